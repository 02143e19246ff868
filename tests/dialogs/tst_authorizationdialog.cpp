/*
 * Drives AuthorizationDialog and its LineEdit fields with synthetic events and direct calls, then
 * checks the form's structure, when OK is enabled, what each way of entering text leaves in a
 * field, and how the dialog ends. Small helpers find the widgets by object name, so those names
 * are part of what is tested. A slot ending in _data supplies rows to the slot of the same name,
 * which builds a new dialog for each row. The system clipboard outlives the dialogs and is shared
 * by the tests, so a test that pastes fills it first. insertBy brings text in by a named way, and
 * basePasteResult gets the expected text from a plain QLineEdit.
 */
#include <authorizationdialog.h>
#include <lineedit.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QMimeData>
#include <QMetaMethod>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QValidator>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>
#include <memory>

using VessanZULManagerPlugin::Internal::AuthorizationDialog;
using VessanZULManagerPlugin::Internal::LineEdit;

namespace {

// Counts the calls that reach the override, the way a subclass would extend the paste.
class CountingLineEdit : public LineEdit
{
public:
    // Overrides the virtual slot of LineEdit, not QLineEdit's own paste, so only calls that
    // dispatch through LineEdit are counted.
    void paste() override
    {
        ++calls;
        // The qualified name matters: a plain paste() would call this override again without end.
        LineEdit::paste();
    }
    int calls = 0;
};

// Searches the whole tree below the dialog, so nested layouts are found as well as direct
// children. The result is null when no object of type T bears the name; the dialog keeps
// ownership.
template<typename T>
T *child(AuthorizationDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

// Takes a QString because the data rows carry the field name as one. Asking for LineEdit also
// means a plain QLineEdit of that name would not be found.
LineEdit *field(AuthorizationDialog &dialog, const QString &name)
{
    return dialog.findChild<LineEdit *>(name);
}

// Goes through the button box because the standard buttons are made by the box and identified by
// role, not by an object name of the form.
QPushButton *okButton(AuthorizationDialog &dialog)
{
    return child<QDialogButtonBox>(dialog, "controlBox")->button(QDialogButtonBox::Ok);
}

QPushButton *cancelButton(AuthorizationDialog &dialog)
{
    return child<QDialogButtonBox>(dialog, "controlBox")->button(QDialogButtonBox::Cancel);
}

// Sends the platform's first key binding for paste, whereas insertBy presses fixed key
// combinations.
void pasteByKey(QWidget *widget)
{
    QTest::keySequence(widget, QKeySequence(QKeySequence::Paste));
}

// Puts the text into the field the way a user or a caller would; false if that way is not
// there on this platform.
bool insertBy(const QString &way, LineEdit *edit, const QString &text)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Filled for the ways that do not read it too, so text left by an earlier row cannot be what
    // arrives.
    clipboard->setText(text);
    if (way == "Ctrl+V") {
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else if (way == "Shift+Insert") {
        QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (way == "paste() slot") {
        // Looks the slot up by name in the meta-object, as a queued or string-based call would,
        // and returns false if there is no such slot.
        return QMetaObject::invokeMethod(edit, "paste");
    } else if (way == "context menu Paste") {
        // The caller owns the menu Qt returns, so the unique_ptr deletes it once the action has
        // been triggered.
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        QAction *paste = nullptr;
        for (QAction *action : menu->actions()) {
            // The action's text can hold a mnemonic mark and the shortcut after the name, so the
            // mark is removed and only the beginning compared: "&Paste" followed by a shortcut
            // still matches. The menu has to be in English for this.
            if (action->text().remove('&').startsWith("Paste"))
                paste = action;
        }
        // Triggering a disabled action does nothing, so it is reported as a way that is not there
        // instead of looking like refused text.
        if (!paste || !paste->isEnabled())
            return false;
        paste->trigger();
    } else if (way == "middle click") {
        if (!clipboard->supportsSelection())
            return false;
        // A middle click pastes from the primary selection, which is separate from the clipboard
        // filled above.
        clipboard->setText(text, QClipboard::Selection);
        QTest::mouseClick(edit, Qt::MiddleButton);
    } else if (way == "drop") {
        // Lives on the stack while the events only point to it. That works because sendEvent
        // delivers at once; posted events would outlive the data.
        QMimeData data;
        data.setText(text);
        const QPointF where(5, edit->height() / 2);
        // A drop is preceded by a drag entering the widget, so both events are sent, at a point
        // just inside the left edge and halfway down.
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(edit, &enter);
        QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(edit, &drop);
        // Tells that the field took the drop event, not that the text went in: the overlong drop
        // row expects true here and an unchanged field.
        return drop.isAccepted();
    } else if (way == "typed") {
        // The line edit inserts the event's text, not its key code, so a single press can deliver
        // several characters, line breaks included.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
        QApplication::sendEvent(edit, &key);
    } else if (way == "input method") {
        // Only a commit string is set, with no preedit text, so the event acts like a finished
        // composition.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(edit, &commit);
    } else {
        // Any way not named above ends here, which the row "only line breaks" relies on, since its
        // name serves as its way.
        edit->setText(text);
    }
    return true;
}

// What a plain QLineEdit makes of a paste of this text: the base behaviour to compare with.
QString basePasteResult(const QString &text, QLineEdit::EchoMode echoMode)
{
    // Replaces whatever the system clipboard held and leaves this text on it.
    QGuiApplication::clipboard()->setText(text);
    QLineEdit edit;
    edit.setEchoMode(echoMode);
    edit.paste();
    return edit.text();
}

} // namespace

class tst_AuthorizationDialog : public QObject
{
    Q_OBJECT

private slots:
    void formIsBuiltAsDesigned();
    void metaObjectsDeclareOnlyTheirOwnMethods();
    void newDialogIsEmptyWithOkDisabledAndFocusInUserName();
    void okFollowsBothFields_data();
    void okFollowsBothFields();
    void emptyingEitherFieldDisablesOkAgain();
    void valuesAreReturnedUntrimmed();
    void pasteKeyTrimsClipboardText_data();
    void pasteKeyTrimsClipboardText();
    void lineBreaksNeverEnterAField_data();
    void lineBreaksNeverEnterAField();
    void overlongTextIsRefusedWholeWithAMessage_data();
    void overlongTextIsRefusedWholeWithAMessage();
    void otherKeysReachTheBaseLineEdit();
    void pasteSlotDispatchesVirtually();
    void dialogEnds_data();
    void dialogEnds();
};

void tst_AuthorizationDialog::formIsBuiltAsDesigned()
{
    AuthorizationDialog dialog;
    QCOMPARE(dialog.objectName(),
             QString("VessanZULManagerPlugin__Internal__AuthorizationDialog"));
    // The dialog has not been shown yet, so this is the size its construction set, before a window
    // system could change it.
    QCOMPARE(dialog.size(), QSize(361, 130));
    QCOMPARE(dialog.sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(dialog.sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
    QCOMPARE(dialog.sizePolicy().horizontalStretch(), 0);
    QCOMPARE(dialog.sizePolicy().verticalStretch(), 0);
    // Compared with a fresh QDialog instead of a literal, so the test asks for Qt's default
    // whatever that is; the window flags below are treated alike.
    QCOMPARE(dialog.sizePolicy().hasHeightForWidth(), QDialog().sizePolicy().hasHeightForWidth());
    QCOMPARE(dialog.windowTitle(), QString("ZUL Registration"));
    QCOMPARE(dialog.windowFlags(), QDialog().windowFlags());
    QCOMPARE(dialog.windowModality(), Qt::NonModal);

    // Creation order shows in the order of the dialog's children; the form layout was
    // created without a parent and went to the vertical layout.
    QStringList children;
    for (QObject *object : dialog.children()) {
        // Only named children are compared, so unnamed objects among the children do not disturb
        // the expected list.
        if (!object->objectName().isEmpty())
            children << QString("%1 %2").arg(object->metaObject()->className(),
                                            object->objectName());
    }
    // The class name comes from the meta-object, so the list also fails if a field is a plain
    // QLineEdit instead of a LineEdit.
    QCOMPARE(children, QStringList({"QVBoxLayout verticalLayout", "QLabel infoLabel",
                                    "VessanZULManagerPlugin::Internal::LineEdit loginEdit",
                                    "QLabel loginLabel",
                                    "VessanZULManagerPlugin::Internal::LineEdit passwordEdit",
                                    "QLabel passwordLabel", "QDialogButtonBox controlBox"}));

    auto layout = qobject_cast<QVBoxLayout *>(dialog.layout());
    // A failed QVERIFY leaves the test function, which keeps the lines below from using a null
    // layout.
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QString("verticalLayout"));
    auto form = child<QFormLayout>(dialog, "formLayout");
    QVERIFY(form);
    QCOMPARE(form->parent(), layout);
    // Three items, so the indexes 0 to 2 used below are valid.
    QCOMPARE(layout->count(), 3);
    QCOMPARE(layout->itemAt(0)->widget(), child<QLabel>(dialog, "infoLabel"));
    QCOMPARE(layout->itemAt(1)->layout(), form);
    QCOMPARE(layout->itemAt(2)->widget(), child<QDialogButtonBox>(dialog, "controlBox"));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(layout->stretch(i), 0);

    QCOMPARE(form->rowCount(), 2);
    QCOMPARE(form->itemAt(0, QFormLayout::FieldRole)->widget(), field(dialog, "loginEdit"));
    QCOMPARE(form->itemAt(0, QFormLayout::LabelRole)->widget(),
             child<QLabel>(dialog, "loginLabel"));
    QCOMPARE(form->itemAt(1, QFormLayout::FieldRole)->widget(), field(dialog, "passwordEdit"));
    QCOMPARE(form->itemAt(1, QFormLayout::LabelRole)->widget(),
             child<QLabel>(dialog, "passwordLabel"));

    QCOMPARE(child<QLabel>(dialog, "infoLabel")->text(),
             QString("Enter username and password for ZUL registration"));
    QCOMPARE(child<QLabel>(dialog, "loginLabel")->text(), QString("Username:"));
    QCOMPARE(child<QLabel>(dialog, "passwordLabel")->text(), QString("Password:"));
    // Without a buddy a label passes no focus to its field, so the labels offer no keyboard
    // shortcut to it.
    QVERIFY(!child<QLabel>(dialog, "loginLabel")->buddy());
    QVERIFY(!child<QLabel>(dialog, "passwordLabel")->buddy());
    QVERIFY(!child<QLabel>(dialog, "infoLabel")->wordWrap());

    QCOMPARE(field(dialog, "loginEdit")->echoMode(), QLineEdit::Normal);
    QCOMPARE(field(dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
    for (const char *name : {"loginEdit", "passwordEdit"}) {
        LineEdit *edit = field(dialog, name);
        QCOMPARE(edit->placeholderText(), QString());
        // The form sets none; the line edit's own lets its validator see an overlong text
        // whole (overlongTextIsRefusedWholeWithAMessage).
        QCOMPARE(edit->maxLength(), LineEdit().maxLength());
        QCOMPARE(edit->inputMask(), QString());
        // Its one validator is the line edit's own, which keeps line breaks out
        // (lineBreaksNeverEnterAField); the form adds none.
        QVERIFY(edit->validator());
        // The validator being a child of its edit ties its lifetime to the field. The cast gives
        // QCOMPARE two arguments of the same type.
        QCOMPARE(edit->validator()->parent(), static_cast<QObject *>(edit));
    }
    QCOMPARE(child<QDialogButtonBox>(dialog, "controlBox")->standardButtons(),
             QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

// Pins what each class adds to its meta-object. The offset is the number of inherited entries, so
// count minus offset is the number the class declares itself, and the entry at the offset is its
// first own one. A new signal, slot, invokable method or property in either class makes this test
// fail and has to be entered here.
void tst_AuthorizationDialog::metaObjectsDeclareOnlyTheirOwnMethods()
{
    const QMetaObject &dialog = AuthorizationDialog::staticMetaObject;
    QCOMPARE(dialog.className(), "VessanZULManagerPlugin::Internal::AuthorizationDialog");
    QCOMPARE(dialog.methodCount() - dialog.methodOffset(), 1);
    const QMetaMethod validate = dialog.method(dialog.methodOffset());
    QCOMPARE(validate.methodSignature(), QByteArray("validateFields()"));
    QCOMPARE(validate.methodType(), QMetaMethod::Slot);
    QCOMPARE(validate.access(), QMetaMethod::Private);
    QCOMPARE(dialog.propertyCount(), dialog.propertyOffset());

    const QMetaObject &edit = LineEdit::staticMetaObject;
    QCOMPARE(edit.className(), "VessanZULManagerPlugin::Internal::LineEdit");
    // Comparing the pointer shows that no other class with a meta-object of its own stands between
    // LineEdit and QLineEdit.
    QCOMPARE(edit.superClass(), &QLineEdit::staticMetaObject);
    // The one own method is paste(), which the class declares anew over the slot of the same
    // signature in QLineEdit. A lookup by name therefore finds this one.
    QCOMPARE(edit.methodCount() - edit.methodOffset(), 1);
    const QMetaMethod paste = edit.method(edit.methodOffset());
    QCOMPARE(paste.methodSignature(), QByteArray("paste()"));
    QCOMPARE(paste.methodType(), QMetaMethod::Slot);
    QCOMPARE(paste.access(), QMetaMethod::Public);
    QCOMPARE(edit.propertyCount(), edit.propertyOffset());
    QCOMPARE(edit.enumeratorCount(), edit.enumeratorOffset());
    QCOMPARE(edit.classInfoCount(), edit.classInfoOffset());
}

void tst_AuthorizationDialog::newDialogIsEmptyWithOkDisabledAndFocusInUserName()
{
    AuthorizationDialog dialog;
    QCOMPARE(field(dialog, "loginEdit")->text(), QString());
    QCOMPARE(field(dialog, "passwordEdit")->text(), QString());
    QVERIFY(!okButton(dialog)->isEnabled());
    QVERIFY(cancelButton(dialog)->isEnabled());

    dialog.show();
    // Qt reports a focus widget only while one of the application's windows is active, so the
    // focus checks have to wait for that.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(QApplication::focusWidget(), field(dialog, "loginEdit"));
    // Tab follows the order of creation: user name, password, then the buttons.
    QTest::keyClick(field(dialog, "loginEdit"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), field(dialog, "passwordEdit"));
}

void tst_AuthorizationDialog::okFollowsBothFields_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("both empty") << "" << "" << false;
    QTest::newRow("only user name") << "user" << "" << false;
    QTest::newRow("only password") << "" << "secret" << false;
    QTest::newRow("both") << "user" << "secret" << true;
    QTest::newRow("one character each") << "u" << "s" << true;
    // Blanks count as content: OK asks whether a field is empty, not whether anything is left
    // after trimming.
    QTest::newRow("user name of blanks") << "  " << "secret" << true;
    QTest::newRow("password of a blank") << "user" << " " << true;
}

void tst_AuthorizationDialog::okFollowsBothFields()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(bool, enabled);

    AuthorizationDialog dialog;
    // The dialog is never shown; QTest sends the keys straight to the field. An empty string sends
    // none, so those rows check the state the field started with.
    QTest::keyClicks(field(dialog, "loginEdit"), login);
    QTest::keyClicks(field(dialog, "passwordEdit"), password);
    QCOMPARE(okButton(dialog)->isEnabled(), enabled);
    QVERIFY(cancelButton(dialog)->isEnabled());
}

// Empties and refills each field in turn while the other keeps its text, so OK has to be worked
// out again from both fields on each change, in both directions.
void tst_AuthorizationDialog::emptyingEitherFieldDisablesOkAgain()
{
    AuthorizationDialog dialog;
    LineEdit *login = field(dialog, "loginEdit");
    LineEdit *password = field(dialog, "passwordEdit");
    QTest::keyClicks(login, "u");
    QVERIFY(!okButton(dialog)->isEnabled());
    QTest::keyClicks(password, "p");
    QVERIFY(okButton(dialog)->isEnabled());
    // The field holds a single character here, so one Backspace empties it.
    QTest::keyClick(login, Qt::Key_Backspace);
    QVERIFY(!okButton(dialog)->isEnabled());
    QTest::keyClicks(login, "v");
    QVERIFY(okButton(dialog)->isEnabled());
    QTest::keyClick(password, Qt::Key_Backspace);
    QVERIFY(!okButton(dialog)->isEnabled());
    QTest::keyClicks(password, "q");
    QVERIFY(okButton(dialog)->isEnabled());
    // Undo takes the text away again (the password field offers no undo), and the button
    // follows.
    QTest::keySequence(login, QKeySequence(QKeySequence::Undo));
    QCOMPARE(login->text(), QString());
    QVERIFY(!okButton(dialog)->isEnabled());
}

void tst_AuthorizationDialog::valuesAreReturnedUntrimmed()
{
    AuthorizationDialog dialog;
    QTest::keyClicks(field(dialog, "loginEdit"), "  ");
    QTest::keyClicks(field(dialog, "passwordEdit"), " pass word ");
    QCOMPARE(dialog.login(), QString("  "));
    QCOMPARE(dialog.password(), QString(" pass word "));

    // Moves the cursor before the two blanks, so typing "user" gives "user" followed by both of
    // them, and login() has to return them too.
    QTest::keyClick(field(dialog, "loginEdit"), Qt::Key_Home);
    QTest::keyClicks(field(dialog, "loginEdit"), "user");
    QCOMPARE(dialog.login(), QString("user  "));
}

void tst_AuthorizationDialog::pasteKeyTrimsClipboardText_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("trimmed");

    for (const char *name : {"loginEdit", "passwordEdit"}) {
        // Starts a row with the field name already filled in and returns it, so each call below
        // streams just the remaining four columns, in the order they were added.
        const auto row = [name](const char *what) -> QTestData & {
            return QTest::addRow("%s: %s", name, what) << QString::fromLatin1(name);
        };
        row("blanks before, line break after") << "" << false << "  user\n" << "user";
        row("tabs, carriage return and form feed") << "" << false << "\t user\r\n\f" << "user";
        row("nothing to trim") << "" << false << "user" << "user";
        // The last column is what the clipboard holds afterwards, inner line break included; the
        // field itself gets "ab cde".
        row("inner blanks kept, inner line break dropped") << "" << false << " ab c\nde \n"
                                                           << "ab c\nde";
        row("inserted at the cursor") << "ab" << false << " cd " << "cd";
        row("replaces the selection") << "old" << true << " new\n" << "new";
        // The text trims to nothing, yet the paste still replaces the selected "old", so the field
        // ends empty.
        row("empty after trimming, selection removed") << "old" << true << " \r\n\t " << "";
        // Nothing is selected here, so pasting nothing leaves "kept" as it was.
        row("empty clipboard") << "kept" << false << "" << "";
    }
}

void tst_AuthorizationDialog::pasteKeyTrimsClipboardText()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, before);
    QFETCH(bool, selectAll);
    QFETCH(QString, clipboard);
    QFETCH(QString, trimmed);

    AuthorizationDialog dialog;
    LineEdit *edit = field(dialog, fieldName);
    // An inner line break stays in the clipboard but never enters the field.
    const QString inserted = QString(trimmed).remove('\n').remove('\r');
    // Worked out before the clipboard is filled, because basePasteResult overwrites it. Earlier
    // text stays in front unless it is selected: "ab" and " cd " give "abcd", while a selected
    // "old" and " new\n" give just "new".
    const QString expected = before.isEmpty() || selectAll
                                 ? basePasteResult(inserted, edit->echoMode())
                                 : before + basePasteResult(inserted, edit->echoMode());
    if (!before.isEmpty())
        edit->setText(before);
    if (selectAll)
        edit->selectAll();

    QGuiApplication::clipboard()->setText(clipboard);
    // Created after the clipboard is set, so that it counts only the change the paste itself
    // makes.
    QSignalSpy clipboardSpy(QGuiApplication::clipboard(), &QClipboard::dataChanged);
    pasteByKey(edit);

    QCOMPARE(edit->text(), expected);
    // Written back every time, also when nothing or everything was trimmed.
    QCOMPARE(clipboardSpy.count(), 1);
    QCOMPARE(QGuiApplication::clipboard()->text(), trimmed);
    // The password field shows the pasted characters masked.
    if (edit->echoMode() == QLineEdit::Password) {
        const QChar mask(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                  edit));
        // One mask character for each character of the text. The style chooses it, so it is asked
        // for instead of being written out.
        QCOMPARE(edit->displayText(), QString(expected.size(), mask));
    }
    QCOMPARE(okButton(dialog)->isEnabled(),
             !field(dialog, "loginEdit")->text().isEmpty()
                 && !field(dialog, "passwordEdit")->text().isEmpty());
}

void tst_AuthorizationDialog::lineBreaksNeverEnterAField_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // The paste key and the paste slot trim (Qt 6.8's context menu calls QLineEdit's own
    // paste, past the field's); every way drops the line breaks inside.
    const QString text = " developer\r\nsecret\nINJECTED-LINE\n";
    // Differs from the untrimmed text only by the leading blank, and that blank tells whether the
    // field's own paste ran or text came in past it.
    const QString trimmed = "developersecretINJECTED-LINE";
    const QString untrimmed = " developersecretINJECTED-LINE";
    for (const char *name : {"loginEdit", "passwordEdit"}) {
        const auto row = [name](const char *way) -> QTestData & {
            return QTest::addRow("%s: %s", name, way) << QString::fromLatin1(name)
                                                      << QString::fromLatin1(way);
        };
        row("Ctrl+V") << text << trimmed;
        row("Shift+Insert") << text << trimmed;
        row("paste() slot") << text << trimmed;
        row("context menu Paste") << text << untrimmed;
        row("middle click") << text << untrimmed;
        row("drop") << text << untrimmed;
        // Has a text of its own, with both kinds of line break between letters, so the three
        // letters must close up.
        row("typed") << "a\rb\nc" << "abc";
        row("input method") << text << untrimmed;
        row("setText") << text << untrimmed;
        // The name doubles as the way, which insertBy does not know, so this text arrives through
        // setText. Nothing is left of it, and OK must stay disabled.
        row("only line breaks") << "\r\n\n" << "";
    }
}

void tst_AuthorizationDialog::lineBreaksNeverEnterAField()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, way);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    AuthorizationDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    LineEdit *edit = field(dialog, fieldName);
    edit->setFocus();
    // Checked before insertBy, whose false would count as a failure instead of a skipped row.
    if (way == "middle click" && !QGuiApplication::clipboard()->supportsSelection())
        QSKIP("This platform has no primary selection to paste from.");
    QVERIFY(insertBy(way, edit, text));

    QCOMPARE(edit->text(), expected);
    const QString other = fieldName == "loginEdit" ? "passwordEdit" : "loginEdit";
    QCOMPARE(field(dialog, other)->text(), QString());
    // With the other field filled, OK depends on the field under test alone.
    QTest::keyClicks(field(dialog, other), "x");
    QCOMPARE(okButton(dialog)->isEnabled(), !expected.isEmpty());
    QCOMPARE(fieldName == "loginEdit" ? dialog.login() : dialog.password(), expected);
}

void tst_AuthorizationDialog::overlongTextIsRefusedWholeWithAMessage_data()
{
    QTest::addColumn<QString>("fieldName");
    QTest::addColumn<QString>("way");
    QTest::addColumn<int>("before");     // characters in the field first, all selected if < 0
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fits");

    // Taken from the class, but the messages expected in the test spell the number out as 32767,
    // so a new limit has to be entered there too.
    const int limit = LineEdit::MaximumTextLength;
    const QString full(limit, 'p');
    for (const char *name : {"loginEdit", "passwordEdit"}) {
        const auto row = [name](const char *what, const char *way) -> QTestData & {
            return QTest::addRow("%s: %s", name, what) << QString::fromLatin1(name)
                                                       << QString::fromLatin1(way);
        };
        row("paste of the most it takes", "Ctrl+V") << 0 << full << true;
        row("paste of one character more", "Ctrl+V") << 0 << full + 'p' << false;
        row("paste fits once trimmed", "Ctrl+V") << 0 << "  " + full + "\r\n" << true;
        // The raw text is two characters over the limit, and its line feeds are inside, where
        // trimming does not reach. It fits only if the length is judged after they are removed.
        row("paste fits once its line breaks are gone", "Ctrl+V")
            << 0 << full.left(100) + "\n\n" + full.mid(100) << true;
        // The 3 characters already there and the limit - 2 pasted ones make limit + 1, one too
        // many, though the paste alone would fit.
        row("paste beside text already there", "Ctrl+V") << 3 << full.left(limit - 2) << false;
        // The 100 selected characters are replaced, so they must not count towards the length.
        row("paste replacing a selection", "Ctrl+V") << -100 << full << true;
        row("paste of 100 000 characters", "Shift+Insert") << 0 << QString(100000, 'p') << false;
        // More than the line control holds: it cuts such a text before any check sees it, so
        // what is left once the line breaks are gone ("a") is not what was meant either.
        row("paste of a million characters, nearly all line breaks", "paste() slot")
            << 0 << "a" + QString(1000000, '\n') + "secret" << false;
        row("context menu paste", "context menu Paste") << 0 << QString(40000, 'p') << false;
        row("drop", "drop") << 0 << QString(40000, 'p') << false;
        row("input method", "input method") << 0 << QString(40000, 'p') << false;
        // The field is full and nothing is selected, so even one typed character must be refused.
        row("typed into a full field", "typed") << limit << "z" << false;
    }
}

// A credential that does not fit is never cut to fit: what arrives is refused whole, the field
// keeps what it had, and a message says why.
void tst_AuthorizationDialog::overlongTextIsRefusedWholeWithAMessage()
{
    QFETCH(QString, fieldName);
    QFETCH(QString, way);
    QFETCH(int, before);
    QFETCH(QString, text);
    QFETCH(bool, fits);

    AuthorizationDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    LineEdit *edit = field(dialog, fieldName);
    edit->setFocus();
    // The sign only says whether the text is selected: -100 gives 100 characters, all selected.
    const QString earlier(qAbs(before), 'e');
    edit->setText(earlier);
    if (before < 0)
        edit->selectAll();
    // Filling the field must not raise a message itself, not even at exactly the limit; otherwise
    // the box found later would prove nothing.
    QVERIFY(!dialog.findChild<QMessageBox *>());

    QVERIFY(insertBy(way, edit, text));

    // Looked up at once, without running the event loop, so the box has to exist as a descendant
    // of the dialog when the insertion returns. Its becoming visible may take longer and is waited
    // for below.
    const auto box = dialog.findChild<QMessageBox *>();
    if (fits) {
        const QString inserted = QString(text.trimmed()).remove('\n').remove('\r');
        QCOMPARE(edit->text(), before > 0 ? earlier + inserted : inserted);
        // The rows marked as fitting all come to exactly the limit, so text that was cut would
        // show here.
        QCOMPARE(edit->text().size(), LineEdit::MaximumTextLength);
        QVERIFY(!box);
        return;
    }
    QCOMPARE(edit->text(), earlier);
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    const QString expected = fieldName == "loginEdit"
        ? "A user name can be at most 32767 characters long. The text was not inserted."
        : "A password can be at most 32767 characters long. The text was not inserted.";
    QCOMPARE(box->text(), expected);
    QCOMPARE(box->windowTitle(), QString("ZUL Registration"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    // A paste that is refused still leaves the clipboard trimmed, as every paste by key does.
    if (way == "Ctrl+V" || way == "Shift+Insert" || way == "paste() slot")
        QCOMPARE(QGuiApplication::clipboard()->text(), text.trimmed());
    // One box, whatever refused it twice over; OK closes it and the field is as it was.
    QCOMPARE(dialog.findChildren<QMessageBox *>().size(), 1);
    // Becomes null when the box is destroyed, so the wait below asks for its deletion and not
    // merely for its being hidden.
    const QPointer<QMessageBox> guard(box);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!guard);
    QCOMPARE(edit->text(), earlier);
    QTest::keyClicks(field(dialog, fieldName == "loginEdit" ? "passwordEdit" : "loginEdit"), "x");
    // The other field now holds "x", so OK tells whether the refused field kept its text: disabled
    // for the rows that began empty, enabled for those with 3 or a full field of characters.
    QCOMPARE(okButton(dialog)->isEnabled(), !earlier.isEmpty());
}

void tst_AuthorizationDialog::otherKeysReachTheBaseLineEdit()
{
    LineEdit edit;
    QTest::keyClicks(&edit, "abc");
    QTest::keySequence(&edit, QKeySequence(QKeySequence::SelectAll));
    // Emptied first, so that the "abc" found later can only come from the copy key.
    QGuiApplication::clipboard()->setText(QString());
    QTest::keySequence(&edit, QKeySequence(QKeySequence::Copy));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("abc"));
    // Copying leaves the selection in place, so a single Backspace removes all three letters.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.text(), QString());
}

void tst_AuthorizationDialog::pasteSlotDispatchesVirtually()
{
    CountingLineEdit edit;

    QGuiApplication::clipboard()->setText(" slot \n");
    // CountingLineEdit has no Q_OBJECT, so the name is found in LineEdit's meta-object; the
    // override still runs because that slot is virtual.
    QVERIFY(QMetaObject::invokeMethod(&edit, "paste"));
    QCOMPARE(edit.calls, 1);
    QCOMPARE(edit.text(), QString("slot"));

    edit.clear();
    QGuiApplication::clipboard()->setText(" key \n");
    pasteByKey(&edit);
    // One more than after the slot call: the key press also has to reach the field through the
    // virtual paste, once.
    QCOMPARE(edit.calls, 2);
    QCOMPARE(edit.text(), QString("key"));

    // Through a QLineEdit pointer the hidden base paste runs: no trimming, no override.
    edit.clear();
    QGuiApplication::clipboard()->setText(" base ");
    QLineEdit *base = &edit;
    // QLineEdit's paste is not virtual, so the type of the pointer decides which function runs,
    // and the count stays at 2.
    base->paste();
    QCOMPARE(edit.calls, 2);
    QCOMPARE(edit.text(), basePasteResult(" base ", QLineEdit::Normal));
    QCOMPARE(edit.text(), QString(" base "));
    QCOMPARE(QGuiApplication::clipboard()->text(), QString(" base "));
}

void tst_AuthorizationDialog::dialogEnds_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    // The column is declared as int and QTest checks the type of streamed values, so the enum
    // value is converted explicitly.
    QTest::newRow("ok") << "ok" << int(QDialog::Accepted);
    QTest::newRow("cancel") << "cancel" << int(QDialog::Rejected);
    QTest::newRow("escape") << "escape" << int(QDialog::Rejected);
    QTest::newRow("close()") << "close" << int(QDialog::Rejected);
    // Closes the native window handle instead of calling the widget's close(), so the request
    // comes in from the window side.
    QTest::newRow("title-bar close") << "titlebar" << int(QDialog::Rejected);
}

void tst_AuthorizationDialog::dialogEnds()
{
    QFETCH(QString, how);
    QFETCH(int, result);

    AuthorizationDialog dialog;
    QTest::keyClicks(field(dialog, "loginEdit"), "user");
    QTest::keyClicks(field(dialog, "passwordEdit"), "secret");
    bool foundModal = false;
    // The timer can fire only once exec() runs its event loop, by which time the dialog is up.
    // Capturing by reference works because exec() does not return before the dialog has ended.
    QTimer::singleShot(0, &dialog, [&] {
        auto modal = qobject_cast<AuthorizationDialog *>(QApplication::activeModalWidget());
        foundModal = modal == &dialog;
        // With no modal dialog of this type found, the dialog is rejected so that exec() returns
        // instead of blocking the run; foundModal stays false and fails the test afterwards.
        if (!modal) {
            dialog.reject();
            return;
        }
        if (how == "ok")
            okButton(*modal)->click();
        else if (how == "cancel")
            cancelButton(*modal)->click();
        else if (how == "escape")
            QTest::keyClick(field(*modal, "loginEdit"), Qt::Key_Escape);
        else if (how == "close")
            modal->close();
        else
            modal->windowHandle()->close();
    });
    QCOMPARE(dialog.exec(), result);
    QVERIFY(foundModal);
    QVERIFY(!dialog.isVisible());
    // The values stay readable after the dialog has ended, when it was cancelled or closed as well
    // as when it was accepted.
    QCOMPARE(dialog.login(), QString("user"));
    QCOMPARE(dialog.password(), QString("secret"));
}

// Creates the QApplication that widgets need before it runs the tests. The moc file is included
// below because the class with Q_OBJECT is defined in a source file, not in a header.
QTEST_MAIN(tst_AuthorizationDialog)

#include "tst_authorizationdialog.moc"
