#include "registrationlogdialog.h"

#include "logappender.h"
#include "logdocument.h"

#include <countedtext.h>
#include <logfilewriter.h>
#include <loglinecodec.h>
#include <safefilewrite.h>

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaType>
#include <QPushButton>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

const char FILE_ERROR_PATTERN[] = "%1 '%2'";
const char LOG_FILE_SUFFIX[] = ".txt";

void registerTextType()
{
    LogLineKind::registerKind();
}

} // namespace

// An agent may signal a line before any dialog exists; the constructor registers as well, so
// nothing depends on this initializer being linked in.
Q_CONSTRUCTOR_FUNCTION(registerTextType)

RegistrationLogDialog::RegistrationLogDialog(QWidget *parent)
    : QDialog(parent)
{
    registerTextType();
    m_ui.setupUi(this);
    // A log, not a browser: a link in a line (outside text, say) must not replace the log
    // with whatever it points at, which Save would then write as the log.
    m_ui.logBrowser->setOpenLinks(false);
    m_ui.logBrowser->setOpenExternalLinks(false);
    m_appender = new LogAppender(
        m_ui.logBrowser,
        tr("Earlier lines of this log are no longer shown here; Save writes the whole log."),
        [](qint64 count) {
            return countedText(count, [](int n) {
                return tr("[%n line(s) of the log left out here]", nullptr, n);
            });
        },
        this);

    QPushButton *closeButton = m_ui.buttonBox->button(QDialogButtonBox::Close);
    connect(closeButton, &QAbstractButton::clicked, this, &QDialog::reject);
    closeButton->setEnabled(false);
    connect(m_ui.buttonBox->button(QDialogButtonBox::Save), &QAbstractButton::clicked,
            this, &RegistrationLogDialog::saveLog);
    connect(m_ui.buttonBox->button(QDialogButtonBox::Abort), &QAbstractButton::clicked,
            this, &RegistrationLogDialog::stop);
    m_inProgress = true;
}

RegistrationLogDialog::~RegistrationLogDialog() = default;

QString RegistrationLogDialog::plainTextLine(QStringView text)
{
    return LogLineCodec::plainLine(text);
}

bool RegistrationLogDialog::hasWaitingLines() const
{
    return m_appender->hasWaitingLines();
}

void RegistrationLogDialog::updateLogText(const QString &text, TEXT_TYPE textType)
{
    if (LogLineCodec::isKnownKind(textType))
        m_appender->append({text, textType});
}

// The window follows the run, not how far it has got with showing the run's lines: the lines
// still waiting go in after the end, at full speed.
void RegistrationLogDialog::onRegistrationFinished()
{
    m_inProgress = false;
    m_appender->endRun();
    m_ui.buttonBox->button(QDialogButtonBox::Close)->setEnabled(true);
    m_ui.buttonBox->button(QDialogButtonBox::Abort)->setVisible(false);
    if (m_retryButton && m_retry)
        m_retryButton->setVisible(true);
}

void RegistrationLogDialog::offerRetry(const std::function<void()> &retry)
{
    m_retry = retry;
    if (!m_retryButton) {
        m_retryButton = m_ui.buttonBox->addButton(tr("Retry failed"),
                                                  QDialogButtonBox::ActionRole);
        m_retryButton->setObjectName(QStringLiteral("retryButton"));
        // Enter keeps going to the button it went to before; a retry is asked for by a click.
        m_retryButton->setAutoDefault(false);
        connect(m_retryButton, &QAbstractButton::clicked, this,
                &RegistrationLogDialog::startRetry);
    }
    m_retryButton->setVisible(!m_inProgress);
}

void RegistrationLogDialog::startRetry()
{
    if (m_inProgress || !m_retry)
        return;
    m_retryButton->setVisible(false);
    m_inProgress = true;
    m_appender->startRun();
    m_ui.buttonBox->button(QDialogButtonBox::Close)->setEnabled(false);
    m_ui.buttonBox->button(QDialogButtonBox::Abort)->setVisible(true);
    // Taken out first: the retry may offer itself again before it returns.
    const std::function<void()> retry = std::exchange(m_retry, {});
    retry();
}

void RegistrationLogDialog::saveLog()
{
    QString fileName = QFileDialog::getSaveFileName(this, tr("Save log"), QDir::homePath(),
                                                    tr("Text files (*.txt)"), nullptr,
                                                    QFileDialog::DontResolveSymlinks);
    if (fileName.isEmpty())
        return;

    const auto refuseLink = [this, &fileName] {
        QMessageBox::warning(this, tr("File error"),
                             tr("%1 is a symbolic link.\nThe log is not saved through a link; "
                                "choose another name.")
                                 .arg(fileName));
    };
    const bool suffixAppended = !fileName.endsWith(QLatin1String(LOG_FILE_SUFFIX));
    if (suffixAppended)
        fileName.append(QLatin1String(LOG_FILE_SUFFIX));
    // The log goes to the file named, never through a link to another one.
    if (QFileInfo(fileName).isSymLink()) {
        refuseLink();
        return;
    }
    if (suffixAppended) {
        // The file dialog confirmed the name without the suffix; the file really written
        // may be another one that exists, which must not be replaced unasked.
        if (QFileInfo::exists(fileName)
            && QMessageBox::warning(this, tr("Save log"),
                                    tr("%1 already exists.\nDo you want to replace it?")
                                        .arg(fileName),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                   != QMessageBox::Yes) {
            return;
        }
    }

    // A new file beside it, renamed over it once complete: never through a link that
    // appeared meanwhile, never into a FIFO or a device.
    SafeFileWrite file(fileName);
    QString error;
    if (!file.open(&error)) {
        if (QFileInfo(fileName).isSymLink()) {
            refuseLink();
            return;
        }
        QMessageBox::warning(this, tr("File error"),
                             QString::fromLatin1(FILE_ERROR_PATTERN)
                                 .arg(tr("Unable to open file"), fileName));
        return;
    }
    QFile *device = file.device();
    LogFileWriter writer(
        [device](QByteArrayView bytes) {
            return device->write(bytes.data(), bytes.size()) == bytes.size();
        },
        &LogDocument::appendSavedText);
    m_appender->writeTo(writer);
    // A full disk must not pass for a saved log.
    if (!writer.finish() || !file.commit(&error)) {
        QMessageBox::warning(this, tr("File error"),
                             QString::fromLatin1(FILE_ERROR_PATTERN)
                                 .arg(tr("Unable to write file"), fileName));
    }
}

void RegistrationLogDialog::stop()
{
    const QMessageBox::StandardButton answer =
        QMessageBox::information(this, tr("Stop ZUL-registration"),
                                 tr("Do you want to stop ZUL registration?"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    m_ui.buttonBox->button(QDialogButtonBox::Abort)->setVisible(false);
    // The run stops once its running command has ended, which may take seconds: the window
    // says at once that it is under way, ahead of lines still waiting to be shown.
    if (m_inProgress) {
        m_appender->appendAtOnce(
            {LogLineCodec::plainLine(tr("Stopping ZUL registration…")), INFO});
    }
    emit stopRegistration();
}

// Put away (Escape, minimised, another desktop), the window paints nothing: what waits goes
// in faster, still a slice per turn, so that the IDE goes on answering.
void RegistrationLogDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    m_appender->setWindowHidden(true);
}

void RegistrationLogDialog::showEvent(QShowEvent *event)
{
    m_appender->setWindowHidden(false);
    QDialog::showEvent(event);
}

void RegistrationLogDialog::closeEvent(QCloseEvent *event)
{
    if (m_inProgress) {
        stop();
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
