#pragma once

#include "loglinekind.h"

#include <QString>
#include <QStringView>

namespace VessanZULManagerPlugin {
namespace Internal {

// One entry of the log as its writer passed it: markup (or a line of LogLineCodec::plainLine)
// and its kind.
struct LogEntry
{
    QString text;
    LogLineKind::TEXT_TYPE kind;
};

// How an entry is written as markup and read back as the saved log has it, without a window:
// the log window lays entries into its document (LogDocument) by the same rules.
class LogLineCodec
{
public:
    enum class Form {
        Document, // line breaks as line separators, as the rich-text import makes them
        Saved,    // as the saved log has the entry
    };

    LogLineCodec() = delete;

    static bool isKnownKind(int kind);

    static QString plainLine(QStringView text);
    static bool isPlainLine(QStringView line);
    static QString markup(const LogEntry &entry);

    // Appends the text that plainLine() wrote into `line`; false, with nothing appended, for a
    // line of any other form, and in the Saved form also for one holding what the document
    // would take as a paragraph or frame mark.
    static bool decodePlainLine(QString *out, QStringView line, Form form);

    static bool isRichText(QStringView markup);
    // Appends the entry's text as the saved log has it. Markup is read as Qt's rich-text
    // import reads the run's own lines (the patterns, plain lines inside translated texts),
    // without a document.
    static void appendSavedText(QString *out, const LogEntry &entry);
    // Appends the text of a document (its raw text) as the saved log has it: each paragraph a
    // line, a line break inside one never beginning a new line, controls visible.
    static void appendSavedForm(QString *out, QStringView raw);
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
