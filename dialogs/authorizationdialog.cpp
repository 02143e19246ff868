#include "authorizationdialog.h"

#include <QPushButton>

namespace VessanZULManagerPlugin {
namespace Internal {

AuthorizationDialog::AuthorizationDialog(QWidget *parent)
    : QDialog(parent)
{
    m_ui.setupUi(this);
    m_ui.controlBox->button(QDialogButtonBox::Ok)->setEnabled(false);
    connect(m_ui.loginEdit, &QLineEdit::textChanged, this, &AuthorizationDialog::validateFields);
    connect(m_ui.passwordEdit, &QLineEdit::textChanged,
            this, &AuthorizationDialog::validateFields);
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
