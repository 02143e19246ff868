#include "lineedit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace VessanZULManagerPlugin {
namespace Internal {

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
{
}

void LineEdit::paste()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Written back on purpose: what the user pastes elsewhere next is the same bare text.
    clipboard->setText(clipboard->text(QClipboard::Clipboard).trimmed(), QClipboard::Clipboard);
    QLineEdit::paste();
}

void LineEdit::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Paste) {
        paste();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
