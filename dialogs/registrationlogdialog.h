#pragma once

#include "ui_registrationlogdialog.h"

#include <QDialog>
#include <QString>

QT_BEGIN_NAMESPACE
class QCloseEvent;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

class RegistrationLogDialog : public QDialog
{
    Q_OBJECT

public:
    // Fixed underlying type: a value outside the four kinds is a valid value to receive (and
    // drop), not undefined behaviour.
    enum TEXT_TYPE : int { TITLE = 0, INFO = 1, ERROR = 2, SUCCESS = 3 };

    explicit RegistrationLogDialog(QWidget *parent = nullptr);
    ~RegistrationLogDialog() override;

    // A line of outside text (remote output, command lines) in a form that updateLogText
    // shows and saves exactly as given, whatever characters it holds, for every kind.
    static QString plainTextLine(const QString &text);

signals:
    void stopRegistration();

public slots:
    void updateLogText(const QString &text, TEXT_TYPE textType);
    void onRegistrationFinished();

private slots:
    void saveLog();
    void stop();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::RegistrationLogDialog m_ui;
    bool m_inProgress = false;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin

Q_DECLARE_METATYPE(VessanZULManagerPlugin::Internal::RegistrationLogDialog::TEXT_TYPE)
