#include "loglinecodec.h"

#include <QList>
#include <QStringBuilder>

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

bool isHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// The elements Qt's rich-text import knows: a tag of another name does not make a line rich.
bool isKnownElement(QStringView name)
{
    static const char *const elements[] = {
        "a",     "address", "b",     "big",   "blockquote", "body",  "br",    "caption",
        "center", "cite",   "code",  "dd",    "dfn",   "div",   "dl",    "dt",    "em",
        "font",  "h1",      "h2",    "h3",    "h4",    "h5",    "h6",    "head",  "hr",
        "html",  "i",       "img",   "kbd",   "li",    "link",  "meta",  "nobr",  "ol",
        "p",     "pre",     "qt",    "s",     "samp",  "script", "small", "span", "strong",
        "style", "sub",     "sup",   "table", "tbody", "td",    "tfoot", "th",    "thead",
        "title", "tr",      "tt",    "u",     "ul",    "var"};
    return std::any_of(std::begin(elements), std::end(elements),
                       [name](const char *element) { return name == QLatin1String(element); });
}

// Elements whose content is no text of the document.
bool isSkippedElement(QStringView name)
{
    return name == QLatin1String("head") || name == QLatin1String("style")
           || name == QLatin1String("script") || name == QLatin1String("title");
}

// Elements whose start or end ends the paragraph before them.
bool isBlockElement(QStringView name)
{
    static const char *const blocks[] = {"address", "blockquote", "body", "center", "dd",
                                         "div",     "dl",         "dt",   "h1",     "h2",
                                         "h3",      "h4",         "h5",   "h6",     "hr",
                                         "html",    "li",         "ol",   "p",      "pre",
                                         "table",   "td",         "th",   "tr",     "ul"};
    return std::any_of(std::begin(blocks), std::end(blocks),
                       [name](const char *block) { return name == QLatin1String(block); });
}

// The character a reference at the start of `text` stands for, and the reference's length; 0
// for none that the log's lines use.
qsizetype readReference(QStringView text, QString *out)
{
    const qsizetype end = text.indexOf(u';');
    if (end < 2 || end > 10)
        return 0;
    const QStringView name = text.sliced(1, end - 1);
    if (name.startsWith(u'#')) {
        bool ok = false;
        const uint code = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X')
                              ? name.sliced(2).toUInt(&ok, 16)
                              : name.sliced(1).toUInt(&ok, 10);
        if (!ok || code == 0 || code > 0x10ffff || QChar::isSurrogate(code))
            return 0;
        out->append(QStringView(QChar::fromUcs4(code)));
        return end + 1;
    }
    static const Reference named[] = {{QLatin1String("lt"), u'<'},
                                      {QLatin1String("gt"), u'>'},
                                      {QLatin1String("amp"), u'&'},
                                      {QLatin1String("quot"), u'"'},
                                      {QLatin1String("apos"), u'\''},
                                      {QLatin1String("nbsp"), QChar(QChar::Nbsp)}};
    for (const Reference &r : named) {
        if (name == r.reference) {
            out->append(r.character);
            return end + 1;
        }
    }
    return 0;
}

// The raw text a document holds once Qt's rich-text import has read `html`: tags dropped,
// blanks collapsed but in pre-wrap spans (the plain lines), breaks and paragraphs marked.
QString readMarkup(QStringView html)
{
    QString text;
    text.reserve(html.size());
    QList<bool> spans; // whether each open span keeps its blanks
    int skipped = 0;   // open elements whose content is not text: head, style, script
    bool lineHasText = false;
    bool pendingSpace = false;
    bool pendingParagraph = false;
    const auto keepsBlanks = [&spans] {
        return std::find(spans.cbegin(), spans.cend(), true) != spans.cend();
    };
    const auto startText = [&] {
        if (pendingParagraph && !text.isEmpty())
            text.append(QChar(QChar::ParagraphSeparator));
        else if (pendingSpace)
            text.append(u' ');
        pendingParagraph = false;
        pendingSpace = false;
        lineHasText = true;
    };
    const qsizetype size = html.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = html.at(i);
        if (c == u'<') {
            const qsizetype close = html.indexOf(u'>', i);
            if (close < 0)
                break;
            QStringView tag = html.sliced(i + 1, close - i - 1).trimmed();
            i = close;
            const bool closing = tag.startsWith(u'/');
            if (closing)
                tag = tag.sliced(1);
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() && tag.at(nameEnd).isLetterOrNumber())
                ++nameEnd;
            const QString name = tag.first(nameEnd).toString().toLower();
            if (isSkippedElement(name)) {
                if (closing)
                    skipped = std::max(0, skipped - 1);
                else if (!tag.endsWith(u'/'))
                    ++skipped;
                continue;
            }
            if (skipped > 0)
                continue;
            if (name == QLatin1String("br")) {
                startText();
                text.append(QChar(QChar::LineSeparator));
                lineHasText = false;
            } else if (isBlockElement(name)) {
                // A blank that ends a paragraph stays, as one.
                if (pendingSpace)
                    text.append(u' ');
                pendingParagraph = true;
                pendingSpace = false;
                lineHasText = false;
            } else if (name == QLatin1String("span") && closing) {
                if (!spans.isEmpty())
                    spans.removeLast();
            } else if (name == QLatin1String("span") && !tag.endsWith(u'/')) {
                spans.append(tag.contains(QLatin1String("white-space:pre-wrap")));
            }
            continue;
        }
        if (skipped > 0)
            continue;
        if (keepsBlanks() && (c == u'\n' || c == QChar::ParagraphSeparator)) {
            pendingParagraph = true;
            startText();
            lineHasText = false;
            continue;
        }
        if (!keepsBlanks() && isHtmlSpace(c)) {
            pendingSpace = lineHasText;
            continue;
        }
        startText();
        if (c == u'&') {
            const qsizetype length = readReference(html.sliced(i), &text);
            if (length > 0) {
                i += length - 1;
                continue;
            }
        }
        text.append(c);
    }
    // A blank at the end stays, as one.
    if (pendingSpace)
        text.append(u' ');
    return text;
}

// The raw text of a document into which `text` was inserted as text.
QString readText(QStringView text)
{
    QString raw = text.toString();
    raw.replace(u'\n', QChar(QChar::ParagraphSeparator));
    return raw;
}
} // namespace

bool LogLineCodec::isKnownKind(int kind)
{
    switch (kind) {
    case LogLineKind::TITLE:
    case LogLineKind::INFO:
    case LogLineKind::ERROR:
    case LogLineKind::SUCCESS:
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
    case LogLineKind::TITLE:
        return QString::fromLatin1(TITLE_PATTERN).arg(entry.text);
    case LogLineKind::ERROR:
        return QString::fromLatin1(ERROR_PATTERN).arg(entry.text);
    case LogLineKind::SUCCESS:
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

bool LogLineCodec::isRichText(QStringView markup)
{
    qsizetype start = 0;
    while (start < markup.size() && markup.at(start).isSpace())
        ++start;
    if (markup.sliced(start).startsWith(QLatin1String("<!doctype"), Qt::CaseInsensitive))
        return true;
    // The first tag of the first line decides, if it is one Qt knows.
    qsizetype open = start;
    for (; open < markup.size() && markup.at(open) != u'<' && markup.at(open) != u'\n'; ++open) {
        if (markup.sliced(open).startsWith(QLatin1String("&lt;")))
            return true;
    }
    if (open >= markup.size() || markup.at(open) != u'<')
        return false;
    const qsizetype close = markup.indexOf(u'>', open);
    if (close < 0)
        return false;
    QString name;
    for (qsizetype i = open + 1; i < close; ++i) {
        const QChar c = markup.at(i);
        if (c.isLetterOrNumber())
            name.append(c.toLower());
        else if (!name.isEmpty() && (c.isSpace() || (c == u'/' && i + 1 == close)))
            break;
        else if (!c.isSpace() && (!name.isEmpty() || c != u'!'))
            return false;
    }
    return isKnownElement(name);
}

void LogLineCodec::appendSavedForm(QString *out, QStringView raw)
{
    appendSavedFormOf(out, raw);
}

// What the document would hold after the entry was laid into it, as the saved log has it. A
// line break that the import made of the entry's markup is saved as \u2028: whatever it stood
// for, it does not begin a new line.
void LogLineCodec::appendSavedText(QString *out, const LogEntry &entry)
{
    if (decodePlainLine(out, entry.text, Form::Saved))
        return;
    const QString html = markup(entry);
    appendSavedFormOf(out, isRichText(html) ? readMarkup(html) : readText(html));
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
