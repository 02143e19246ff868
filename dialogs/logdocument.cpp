#include "logdocument.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

QTextCharFormat kindFormat(LogLineKind::TEXT_TYPE kind)
{
    QTextCharFormat format;
    switch (kind) {
    case LogLineKind::TITLE:
        format.setFontWeight(QFont::Bold);
        break;
    case LogLineKind::ERROR:
        format.setForeground(QColor(0xFF, 0x00, 0x00));
        break;
    case LogLineKind::SUCCESS:
        format.setForeground(QColor(0x00, 0x80, 0x00));
        break;
    default:
        break;
    }
    return format;
}

} // namespace

namespace LogDocument {

void insert(QTextCursor &cursor, const LogEntry &entry, bool first)
{
    // A line of plainLine() is taken as the text it stands for: the import would give the
    // same, at many times the cost.
    QString plain;
    if (LogLineCodec::decodePlainLine(&plain, entry.text, LogLineCodec::Form::Document)) {
        cursor.insertText(plain, kindFormat(entry.kind));
        // The import gives the block the form of its own, which has no properties, and so
        // the formats of the log's first block too.
        if (cursor.blockFormat() != QTextBlockFormat())
            cursor.setBlockFormat(QTextBlockFormat());
        if (first)
            cursor.setBlockCharFormat(QTextCharFormat());
        return;
    }
    const QString html = LogLineCodec::markup(entry);
    if (Qt::mightBeRichText(html))
        cursor.insertHtml(html);
    else
        cursor.insertText(html);
}

void appendSavedText(QString *out, const LogEntry &entry)
{
    if (LogLineCodec::decodePlainLine(out, entry.text, LogLineCodec::Form::Saved))
        return;
    QTextDocument own;
    QTextCursor cursor(&own);
    insert(cursor, entry, true);
    LogLineCodec::appendSavedForm(out, own.toRawText());
}

} // namespace LogDocument

} // namespace Internal
} // namespace VessanZULManagerPlugin
