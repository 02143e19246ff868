#pragma once

#include <QLineEdit>

QT_BEGIN_NAMESPACE
class QKeyEvent;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

// A credential field: a keyboard paste arrives without the blanks and line breaks that
// are easily copied along with a user name or password, and no line break or carriage
// return can enter the field by any way. Text that would make it longer than
// MaximumTextLength is refused whole, never cut: the field stays as it was and emits
// inputRejected().
class LineEdit : public QLineEdit
{
    Q_OBJECT

public:
    // QLineEdit's own default length, which used to cut a longer password without a word.
    static constexpr int MaximumTextLength = 32767;

    explicit LineEdit(QWidget *parent = nullptr);

public slots:
    // Hides the non-virtual QLineEdit::paste(); virtual so that the slot, reached through
    // the meta-object, lands in the most derived override.
    virtual void paste();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
