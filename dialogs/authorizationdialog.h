#pragma once

#include "ui_authorizationdialog.h"

#include <QDialog>
#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// Asks for the user name and password of one registration run; keeps no copy of them.
class AuthorizationDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AuthorizationDialog(QWidget *parent = nullptr);
    ~AuthorizationDialog() override;

    QString login() const;
    // For asking again: the user name given before, the password to be typed.
    void setLogin(const QString &login);
    QString password() const;

private slots:
    void validateFields();

private:
    Ui::AuthorizationDialog m_ui;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
