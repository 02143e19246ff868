#pragma once

#include "ui_registrationlogdialog.h"

#include <loglinekind.h>

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringView>

#include <functional>

QT_BEGIN_NAMESPACE
class QCloseEvent;
class QPushButton;
class QHideEvent;
class QShowEvent;
QT_END_NAMESPACE

namespace VessanZULManagerPlugin {
namespace Internal {

class LogAppender;

// The line kinds are the engine's (LogLineKind), taken in as RegistrationLogDialog::TEXT_TYPE,
// RegistrationLogDialog::TITLE, ...: an empty base, no virtual function of its own.
class RegistrationLogDialog : public QDialog, public LogLineKind
{
    Q_OBJECT

public:
    explicit RegistrationLogDialog(QWidget *parent = nullptr);
    ~RegistrationLogDialog() override;

    // A line of outside text (remote output, command lines) in a form that updateLogText
    // shows and saves exactly as given, whatever characters it holds, for every kind.
    static QString plainTextLine(QStringView text);
    static QString plainTextLine(const QString &text) { return plainTextLine(QStringView(text)); }

    // After a run has ended: shows a "Retry failed" button beside the standard ones. Pressing
    // it puts the window back into its in-progress state and calls `retry`, which starts the
    // next run into this same log. Until it is offered the window has no such button.
    void offerRetry(const std::function<void()> &retry);
    void askToStop() { stop(); }
    bool hasWaitingLines() const;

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
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void startRetry();

    Ui::RegistrationLogDialog m_ui;
    bool m_inProgress = false;
    LogAppender *m_appender = nullptr;
    QPointer<QPushButton> m_retryButton;
    std::function<void()> m_retry;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
