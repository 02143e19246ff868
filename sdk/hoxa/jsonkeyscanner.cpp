#include "jsonkeyscanner.h"

#include <QSet>

namespace Hoxa {
namespace Internal {

namespace {

// The value of the JSON string that starts at data[*pos] (a quotation mark); *pos moves past
// its end. The text is known to be valid JSON.
QString readJsonString(const QByteArray &data, qsizetype *pos)
{
    QString result;
    qsizetype i = *pos + 1;
    qsizetype chunk = i;
    while (i < data.size() && data.at(i) != '"') {
        if (data.at(i) != '\\') {
            ++i;
            continue;
        }
        result += QString::fromUtf8(data.constData() + chunk, i - chunk);
        const char escaped = i + 1 < data.size() ? data.at(i + 1) : '\\';
        i += 2;
        switch (escaped) {
        case 'b': result += QLatin1Char('\b'); break;
        case 'f': result += QLatin1Char('\f'); break;
        case 'n': result += QLatin1Char('\n'); break;
        case 'r': result += QLatin1Char('\r'); break;
        case 't': result += QLatin1Char('\t'); break;
        case 'u':
            result += QChar(char16_t(data.mid(i, 4).toUShort(nullptr, 16)));
            i += 4;
            break;
        default: result += QLatin1Char(escaped); break;
        }
        chunk = i;
    }
    result += QString::fromUtf8(data.constData() + chunk, qMin(i, data.size()) - chunk);
    *pos = i + 1;
    return result;
}

} // namespace

RepeatedJsonKey findRepeatedJsonKey(const QByteArray &data)
{
    struct Level
    {
        bool object = false;
        QSet<QString> keys;
        QString key; // object: the key whose value is being read
        int index = 0; // array: the element being read
    };
    QList<Level> levels;
    bool expectKey = false;
    for (qsizetype i = 0; i < data.size();) {
        switch (data.at(i)) {
        case '{':
            levels.append({true, {}, {}, 0});
            expectKey = true;
            ++i;
            break;
        case '[':
            levels.append({false, {}, {}, 0});
            expectKey = false;
            ++i;
            break;
        case '}':
        case ']':
            if (!levels.isEmpty())
                levels.removeLast();
            expectKey = false;
            ++i;
            break;
        case ',':
            if (!levels.isEmpty()) {
                if (levels.last().object)
                    expectKey = true;
                else
                    ++levels.last().index;
            }
            ++i;
            break;
        case '"': {
            const qsizetype start = i;
            const QString text = readJsonString(data, &i);
            if (!expectKey || levels.isEmpty() || !levels.last().object)
                break;
            expectKey = false;
            Level &level = levels.last();
            if (!level.keys.contains(text)) {
                level.keys.insert(text);
                level.key = text;
                break;
            }
            RepeatedJsonKey repeated;
            for (qsizetype k = 0; k + 1 < levels.size(); ++k) {
                const Level &outer = levels.at(k);
                repeated.path.append(outer.object ? JsonPathStep{outer.key, -1}
                                                  : JsonPathStep{{}, outer.index});
            }
            repeated.key = text;
            repeated.offset = start;
            return repeated;
        }
        default:
            ++i;
            break;
        }
    }
    return {};
}

} // namespace Internal
} // namespace Hoxa
