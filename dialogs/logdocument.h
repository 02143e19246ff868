#pragma once

#include <loglinecodec.h>

#include <QString>

QT_BEGIN_NAMESPACE
class QTextCursor;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

// How the log window lays an entry into its document: as Qt's rich-text import of its markup
// does, a plain line at a fraction of the cost.
namespace LogDocument {

// Inserts the entry at the cursor; `first` when it fills the document's initial empty block.
void insert(QTextCursor &cursor, const LogEntry &entry, bool first);
void appendSavedText(QString *out, const LogEntry &entry);

} // namespace LogDocument

} // namespace Internal
} // namespace VessanZULManagerPlugin
