#pragma once

#include "registrationlogdialog.h"

#include <QString>
#include <QStringView>

QT_BEGIN_NAMESPACE
class QTextCursor;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

// One entry of the log as its writer passed it: markup (or a line of LogLineCodec::plainLine)
// and its kind.
struct LogEntry
{
    QString text;
    RegistrationLogDialog::TEXT_TYPE kind;
};

// How an entry is written as markup and read back, in the document and in the saved log.
class LogLineCodec
{
public:
    enum class Form {
        Document, // line breaks as line separators, as the rich-text import makes them
        Saved,    // as the saved log has the entry
    };

    LogLineCodec() = delete;

    static bool isKnownKind(int kind);

    // Outside text as a line that is shown and saved as the text, whatever it holds.
    static QString plainLine(QStringView text);
    // Whether `line` is outside text written by plainLine().
    static bool isPlainLine(QStringView line);
    // The entry with its kind's pattern, as Qt's rich-text import would read it.
    static QString markup(const LogEntry &entry);

    // Appends the text that plainLine() wrote into `line`; false, with nothing appended, for a
    // line of any other form, and in the Saved form also for one holding what the document
    // would take as a paragraph or frame mark.
    static bool decodePlainLine(QString *out, QStringView line, Form form);

    // Inserts the entry at the cursor as the rich-text import of its markup does; `first` when
    // it fills the document's initial empty block.
    static void insert(QTextCursor &cursor, const LogEntry &entry, bool first);
    // Appends the entry's text as the saved log has it.
    static void appendSavedText(QString *out, const LogEntry &entry);
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
