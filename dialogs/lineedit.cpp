#include "lineedit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QValidator>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// The line control cuts what goes beyond its own maximum before any validator sees it. So it
// may hold more than a field takes, and a text that reaches even this much is refused as
// possibly cut; it also bounds what a huge drop or paste costs before it is refused.
const int CONTROL_MAXIMUM_LENGTH = 2 * LineEdit::MaximumTextLength + 2;

// A credential is one line of the registration command's input: a line feed or carriage
// return inside it would end that line and start another. They are dropped, as a browser's
// password field does, whichever way the text comes in: typed, pasted by key, menu or middle
// click, dropped, committed by an input method or set by a caller. The line edit runs every
// change through its validator, so this is the one place that sees them all.
class LineBreakFilter final : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override
    {
        // Invalid makes the line control take the whole change back and emit inputRejected.
        if (input.size() >= CONTROL_MAXIMUM_LENGTH)
            return Invalid;
        for (qsizetype i = input.size() - 1; i >= 0; --i) {
            const QChar c = input.at(i);
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                input.remove(i, 1);
                if (i < position)
                    --position;
            }
        }
        return input.size() > LineEdit::MaximumTextLength ? Invalid : Acceptable;
    }
};

} // namespace

LineEdit::LineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setMaxLength(CONTROL_MAXIMUM_LENGTH);
    setValidator(new LineBreakFilter(this));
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
