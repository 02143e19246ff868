#include "authorizationdialog.h"

#include "lineedit.h"

#include <QMessageBox>
#include <QPushButton>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

const char TOO_LONG_MESSAGE[] = "tooLongMessage";

// Window-modal and without a loop of its own: it comes from inside the field's edit. One
// box for a burst of refusals (a paste may be refused twice over).
void showTooLong(QDialog *dialog, const QString &text)
{
    auto box = dialog->findChild<QMessageBox *>(QLatin1String(TOO_LONG_MESSAGE));
    if (!box) {
        box = new QMessageBox(QMessageBox::Warning, AuthorizationDialog::tr("ZUL Registration"),
                              text, QMessageBox::Ok, dialog);
        box->setObjectName(QLatin1String(TOO_LONG_MESSAGE));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return;
    }
    box->setText(text);
}

} // namespace

AuthorizationDialog::AuthorizationDialog(QWidget *parent)
    : QDialog(parent)
{
    m_ui.setupUi(this);
    m_ui.controlBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(m_ui.loginEdit, &QLineEdit::textChanged, this, &AuthorizationDialog::validateFields);
    connect(m_ui.passwordEdit, &QLineEdit::textChanged,
            this, &AuthorizationDialog::validateFields);
    // A credential that does not fit is refused whole; the user must learn why nothing came.
    connect(m_ui.loginEdit, &QLineEdit::inputRejected, this, [this] {
        showTooLong(this, tr("A user name can be at most %1 characters long. The text was not "
                             "inserted.")
                              .arg(LineEdit::MaximumTextLength));
    });
    connect(m_ui.passwordEdit, &QLineEdit::inputRejected, this, [this] {
        showTooLong(this, tr("A password can be at most %1 characters long. The text was not "
                             "inserted.")
                              .arg(LineEdit::MaximumTextLength));
    });
}

AuthorizationDialog::~AuthorizationDialog() = default;

QString AuthorizationDialog::login() const
{
    return m_ui.loginEdit->text();
}

void AuthorizationDialog::setLogin(const QString &login)
{
    m_ui.loginEdit->setText(login);
    m_ui.passwordEdit->setFocus();
}

QString AuthorizationDialog::password() const
{
    return m_ui.passwordEdit->text();
}

void AuthorizationDialog::validateFields()
{
    // Blanks count: a user name or password may legitimately consist of them.
    m_ui.controlBox->button(QDialogButtonBox::Ok)->setEnabled(
        m_ui.loginEdit->text().length() > 0 && m_ui.passwordEdit->text().length() > 0);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
