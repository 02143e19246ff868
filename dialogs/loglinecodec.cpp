#include "loglinecodec.h"

#include <QColor>
#include <QFont>
#include <QStringBuilder>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

const char TITLE_PATTERN[] = "<span><b>%1</b></span>";
const char ERROR_PATTERN[] = "<span style=\"color:#FF0000;\">%1</span>";
const char SUCCESS_PATTERN[] = "<span style=\"color:#008000;\">%1</span>";

// Any span element makes the rich-text detection take the line as HTML, and pre-wrap keeps
// blanks and tabs as they are.
const char PLAIN_LINE_START[] = "<span style=\"white-space:pre-wrap;\">";
const char PLAIN_LINE_END[] = "</span>";
// Line breaks inside an entry, by what they stand for: shown alike, saved apart.
const char PLAIN_LINE_BREAK[] = "<br />";
const char PLAIN_CARRIAGE_RETURN[] = "<br class=\"cr\" />";
const char PLAIN_PARAGRAPH_SEPARATOR[] = "<br class=\"ps\" />";

struct LineBreak
{
    QLatin1String element;
    QLatin1String saved;
};

const LineBreak LINE_BREAKS[] = {
    {QLatin1String(PLAIN_LINE_BREAK), QLatin1String("\n")},
    {QLatin1String(PLAIN_CARRIAGE_RETURN), QLatin1String("\\r")},
    {QLatin1String(PLAIN_PARAGRAPH_SEPARATOR), QLatin1String("\\u2029")},
};

struct Reference
{
    QLatin1String reference;
    QChar character;
};

// The character references that plainLine() writes.
const Reference REFERENCES[] = {{QLatin1String("&lt;"), u'<'},
                                {QLatin1String("&gt;"), u'>'},
                                {QLatin1String("&amp;"), u'&'},
                                {QLatin1String("&quot;"), u'"'},
                                {QLatin1String("&#37;"), u'%'}};

// Appends the character that `text` starts with a reference to; returns the reference's
// length, 0 for none of them.
qsizetype appendReferencedCharacter(QString *out, QStringView text)
{
    for (const Reference &r : REFERENCES) {
        if (text.startsWith(r.reference)) {
            out->append(r.character);
            return r.reference.size();
        }
    }
    return 0;
}

QLatin1String referenceOf(QChar c)
{
    for (const Reference &r : REFERENCES) {
        if (r.character == c)
            return r.reference;
    }
    return {};
}

bool isControl(char16_t c)
{
    return (c < 0x20 && c != u'\t') || (c >= 0x7f && c <= 0x9f);
}

// A control character as the saved log shows it: visible, so that a terminal that shows the
// file does nothing it says.
void appendEscaped(QString *out, char16_t c)
{
    static const char digits[] = "0123456789abcdef";
    out->append(QLatin1String("\\x"));
    out->append(QLatin1Char(digits[(c >> 4) & 0xf]));
    out->append(QLatin1Char(digits[c & 0xf]));
}

// The text of a document (its raw text) as the saved log has it: each paragraph a line, a
// line break inside one shown but never beginning a new line, controls visible.
void appendSavedFormOf(QString *out, QStringView raw)
{
    for (const QChar c : raw) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case 0xFDD0: // frame marks
        case 0xFDD1:
            out->append(u'\n');
            break;
        case QChar::LineSeparator:
            out->append(QLatin1String("\\u2028"));
            break;
        case QChar::Nbsp:
            out->append(u' ');
            break;
        default:
            if (isControl(c.unicode()))
                appendEscaped(out, c.unicode());
            else
                out->append(c);
            break;
        }
    }
}

QTextCharFormat kindFormat(RegistrationLogDialog::TEXT_TYPE kind)
{
    QTextCharFormat format;
    switch (kind) {
    case RegistrationLogDialog::TITLE:
        format.setFontWeight(QFont::Bold);
        break;
    case RegistrationLogDialog::ERROR:
        format.setForeground(QColor(0xFF, 0x00, 0x00));
        break;
    case RegistrationLogDialog::SUCCESS:
        format.setForeground(QColor(0x00, 0x80, 0x00));
        break;
    default:
        break;
    }
    return format;
}

} // namespace

bool LogLineCodec::isKnownKind(int kind)
{
    switch (kind) {
    case RegistrationLogDialog::TITLE:
    case RegistrationLogDialog::INFO:
    case RegistrationLogDialog::ERROR:
    case RegistrationLogDialog::SUCCESS:
        return true;
    default:
        return false;
    }
}

// Outside text is data, never markup. What the document can hold is shown as it is: blanks,
// tabs and other control characters. What it cannot hold is mapped the same way every time:
// - a line feed, paragraph separator or carriage return becomes a line break inside the
//   entry, so that an entry stays one paragraph; a line separator already is one. In the
//   saved log only a line feed begins a new line: the others are written as \r, \u2028 and
//   \u2029, so that outside text cannot pass for a line of the log;
// - a carriage return that ends the text or precedes a line feed is a line ending and is
//   dropped (the document would otherwise add an empty line);
// - NUL, the two characters the document uses as frame marks (U+FDD0, U+FDD1) and unpaired
//   surrogates become U+FFFD, so the saved log stays valid UTF-8 text;
// - "%" is written as a character reference, so that a later QString::arg() on a line built
//   from this one cannot replace anything inside the outside text.
// The saved log writes the other C0 and C1 controls as \xHH, and a no-break space as a blank.
QString LogLineCodec::plainLine(QStringView text)
{
    // Most output lines need no mapping at all: then one allocation and one copy.
    const auto needsMapping = [](QChar c) {
        switch (c.unicode()) {
        case u'<':
        case u'>':
        case u'&':
        case u'"':
        case u'%':
        case u'\n':
        case u'\r':
        case 0x0000:
        case 0xFDD0:
        case 0xFDD1:
        case QChar::ParagraphSeparator:
            return true;
        default:
            return c.isSurrogate();
        }
    };
    if (std::none_of(text.begin(), text.end(), needsMapping))
        return QLatin1String(PLAIN_LINE_START) % text % QLatin1String(PLAIN_LINE_END);

    QString line = QLatin1String(PLAIN_LINE_START);
    line.reserve(line.size() + text.size() + 16);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'<':
        case u'>':
        case u'&':
        case u'"':
        case u'%':
            line += referenceOf(c);
            break;
        case u'\n':
            line += QLatin1String(PLAIN_LINE_BREAK);
            break;
        case QChar::ParagraphSeparator:
            line += QLatin1String(PLAIN_PARAGRAPH_SEPARATOR);
            break;
        case u'\r':
            if (i + 1 < size && text.at(i + 1) != u'\n')
                line += QLatin1String(PLAIN_CARRIAGE_RETURN);
            break;
        case 0x0000:
        case 0xFDD0:
        case 0xFDD1:
            line += QChar::ReplacementCharacter;
            break;
        default:
            if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                line += c;
                line += text.at(++i);
            } else if (c.isSurrogate()) {
                line += QChar::ReplacementCharacter;
            } else {
                // Kept raw: a numeric reference would map U+0080..U+009F to other characters.
                line += c;
            }
            break;
        }
    }
    line += QLatin1String(PLAIN_LINE_END);
    return line;
}

bool LogLineCodec::isPlainLine(QStringView line)
{
    return line.startsWith(QLatin1String(PLAIN_LINE_START))
           && line.endsWith(QLatin1String(PLAIN_LINE_END));
}

QString LogLineCodec::markup(const LogEntry &entry)
{
    switch (entry.kind) {
    case RegistrationLogDialog::TITLE:
        return QString::fromLatin1(TITLE_PATTERN).arg(entry.text);
    case RegistrationLogDialog::ERROR:
        return QString::fromLatin1(ERROR_PATTERN).arg(entry.text);
    case RegistrationLogDialog::SUCCESS:
        return QString::fromLatin1(SUCCESS_PATTERN).arg(entry.text);
    default:
        return entry.text;
    }
}

// Runs of ordinary characters are copied whole: Save reads every waiting line this way.
bool LogLineCodec::decodePlainLine(QString *out, QStringView line, Form form)
{
    const QLatin1String start(PLAIN_LINE_START);
    const QLatin1String end(PLAIN_LINE_END);
    if (!isPlainLine(line))
        return false;
    const QStringView body = line.sliced(start.size(), line.size() - start.size() - end.size());
    const bool asSaved = form == Form::Saved;
    const qsizetype mark = out->size();
    const auto fail = [&] {
        out->truncate(mark);
        return false;
    };
    // Which characters below U+0080 the rich-text import of a plain line keeps as they are;
    // controls other than a tab are kept in the document, written visibly when saved.
    static const auto copied = [](bool saved) {
        std::array<bool, 0x80> table{};
        for (char16_t c = 0x01; c < 0x80; ++c)
            table[c] = c != u'&' && c != u'<' && c != u'>' && c != u'\n' && c != u'\r'
                       && (!saved || !isControl(c));
        return table;
    };
    static const auto copiedToDocument = copied(false);
    static const auto copiedWhenSaved = copied(true);
    const auto &copiedHere = asSaved ? copiedWhenSaved : copiedToDocument;
    const char16_t *const characters = body.utf16();
    const qsizetype size = body.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = characters[i];
        if (c < 0x80 ? copiedHere[c]
                     : !asSaved
                           || (c > 0x9f && c != QChar::Nbsp && c != QChar::LineSeparator
                               && c != QChar::ParagraphSeparator && c != 0xFDD0 && c != 0xFDD1)) {
            continue;
        }
        out->append(body.sliced(runStart, i - runStart));
        if (c == u'&') {
            const qsizetype length = appendReferencedCharacter(out, body.sliced(i));
            if (length == 0)
                return fail();
            i += length - 1;
        } else if (c == u'<') {
            const QStringView rest = body.sliced(i);
            const auto lineBreak = std::find_if(std::begin(LINE_BREAKS), std::end(LINE_BREAKS),
                                                [rest](const LineBreak &b) {
                                                    return rest.startsWith(b.element);
                                                });
            if (lineBreak == std::end(LINE_BREAKS))
                return fail();
            if (asSaved)
                out->append(lineBreak->saved);
            else
                out->append(QChar(QChar::LineSeparator));
            i += lineBreak->element.size() - 1;
        } else if (c == u'\n' || c == u'\r' || c == 0) {
            return fail(); // never raw in the form
        } else if (asSaved && isControl(c)) {
            appendEscaped(out, c);
        } else if (asSaved && c == QChar::LineSeparator) {
            out->append(QLatin1String("\\u2028"));
        } else if (asSaved && c == QChar::Nbsp) {
            out->append(u' ');
        } else {
            return fail(); // a mark of the document, or a character the form never has raw
        }
        runStart = i + 1;
    }
    out->append(body.sliced(runStart));
    return true;
}

void LogLineCodec::insert(QTextCursor &cursor, const LogEntry &entry, bool first)
{
    // A line of plainLine() is taken as the text it stands for: the import would give the
    // same, at many times the cost.
    QString plain;
    if (decodePlainLine(&plain, entry.text, Form::Document)) {
        cursor.insertText(plain, kindFormat(entry.kind));
        // The import gives the block the form of its own, which has no properties, and so
        // the formats of the log's first block too.
        if (cursor.blockFormat() != QTextBlockFormat())
            cursor.setBlockFormat(QTextBlockFormat());
        if (first)
            cursor.setBlockCharFormat(QTextCharFormat());
        return;
    }
    const QString html = markup(entry);
    if (Qt::mightBeRichText(html))
        cursor.insertHtml(html);
    else
        cursor.insertText(html);
}

// What the document would hold after the entry was laid into it, as the saved log has it. A
// line break that Qt's import made of the entry's markup is saved as \u2028: whatever it stood
// for, it does not begin a new line.
void LogLineCodec::appendSavedText(QString *out, const LogEntry &entry)
{
    if (decodePlainLine(out, entry.text, Form::Saved))
        return;
    QTextDocument own;
    QTextCursor cursor(&own);
    insert(cursor, entry, true);
    appendSavedFormOf(out, own.toRawText());
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
