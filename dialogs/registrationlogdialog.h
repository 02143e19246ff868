#pragma once

#include "ui_registrationlogdialog.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

QT_BEGIN_NAMESPACE
class QCloseEvent;
class QIODevice;
class QPushButton;
class QHideEvent;
class QTextCursor;
class QTextDocument;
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
    static QString plainTextLine(QStringView text);
    static QString plainTextLine(const QString &text) { return plainTextLine(QStringView(text)); }

    // After a run has ended: shows a "Retry failed" button beside the standard ones. Pressing
    // it puts the window back into its in-progress state and calls `retry`, which starts the
    // next run into this same log. Until it is offered the window has no such button.
    void offerRetry(const std::function<void()> &retry);
    // The stop question of the Abort button, asked from elsewhere (the IDE's progress entry).
    void askToStop() { stop(); }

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

private:
    struct Line
    {
        QString text;
        TEXT_TYPE textType;
    };

    void showFinished();
    void startNewPageWhenFull();
    bool hasTimeLeftInTurn();
    bool runGoesOn() const;
    int drainInterval() const;
    void appendPendingLines();
    void appendAllPendingLines();
    void appendLine(QTextCursor &cursor, const Line &line);
    static void insertLine(QTextCursor &cursor, const Line &line, bool first);
    static void appendPlainTextOf(QString *text, const Line &line);
    bool writeLog(QIODevice &device) const;
    void startRetry();

    Ui::RegistrationLogDialog m_ui;
    bool m_inProgress = false;
    // Lines that did not fit into the turn in which they came, oldest first; appended a
    // batch per turn, so that a burst of output never freezes the window.
    QList<Line> m_pending;
    qsizetype m_pendingStart = 0;
    QTimer m_appendTimer;
    qint64 m_turnSpentNs = 0;
    bool m_turnOpen = false;
    bool m_inBurst = false;
    double m_nsPerCost = 0;
    bool m_finishWhenAppended = false;
    qsizetype m_queuedSinceDrain = 0;
    QElapsedTimer m_yieldClock;
    // The pages of the log that the browser no longer shows, oldest first, and an empty page
    // as the form made it, for the next one.
    QList<QTextDocument *> m_earlierPages;
    QTextDocument *m_blankPage = nullptr;
    QPointer<QPushButton> m_retryButton;
    std::function<void()> m_retry;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin

Q_DECLARE_METATYPE(VessanZULManagerPlugin::Internal::RegistrationLogDialog::TEXT_TYPE)
