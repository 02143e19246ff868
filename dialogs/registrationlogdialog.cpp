#include "registrationlogdialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaType>
#include <QPushButton>
#include <QTextStream>

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

const char TITLE_PATTERN[] = "<span><b>%1</b></span>";
const char ERROR_PATTERN[] = "<span style=\"color:#FF0000;\">%1</span>";
const char SUCCESS_PATTERN[] = "<span style=\"color:#008000;\">%1</span>";
const char FILE_ERROR_PATTERN[] = "%1 '%2'";
const char LOG_FILE_SUFFIX[] = ".txt";

// Any span element makes the rich-text detection take the line as HTML, and pre-wrap keeps
// blanks and tabs as they are.
const char PLAIN_LINE_START[] = "<span style=\"white-space:pre-wrap;\">";
const char PLAIN_LINE_END[] = "</span>";
const char PLAIN_LINE_BREAK[] = "<br />";

void registerTextType()
{
    qRegisterMetaType<RegistrationLogDialog::TEXT_TYPE>();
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

// Outside text is data, never markup. What the document can hold is kept as it is: blanks,
// tabs and other control characters are shown and saved unchanged. What it cannot hold is
// mapped the same way every time:
// - a line feed or paragraph separator becomes a line break inside the entry, so that an
//   entry stays one paragraph (saved as a line feed); a line separator already is one;
// - a carriage return that ends the text or precedes a line feed is a line ending and is
//   dropped (the document would otherwise add an empty line); any other becomes a line break;
// - NUL, the two characters the document uses as frame marks (U+FDD0, U+FDD1) and unpaired
//   surrogates become U+FFFD, so the saved log stays valid UTF-8 text;
// - "%" is written as a character reference, so that a later QString::arg() on a line built
//   from this one cannot replace anything inside the outside text.
// Known limit of the document: a no-break space is shown as such but saved as a blank.
QString RegistrationLogDialog::plainTextLine(const QString &text)
{
    QString line = QLatin1String(PLAIN_LINE_START);
    line.reserve(line.size() + text.size() + 16);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'<':
            line += QLatin1String("&lt;");
            break;
        case u'>':
            line += QLatin1String("&gt;");
            break;
        case u'&':
            line += QLatin1String("&amp;");
            break;
        case u'"':
            line += QLatin1String("&quot;");
            break;
        case u'%':
            line += QLatin1String("&#37;");
            break;
        case u'\n':
        case QChar::ParagraphSeparator:
            line += QLatin1String(PLAIN_LINE_BREAK);
            break;
        case u'\r':
            if (i + 1 < size && text.at(i + 1) != u'\n')
                line += QLatin1String(PLAIN_LINE_BREAK);
            break;
        case 0x0000:
        case 0xFDD0:
        case 0xFDD1:
            line += QChar::ReplacementCharacter;
            break;
        default:
            if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                line += c;
                line += text.at(++i);
            } else if (c.isSurrogate()) {
                line += QChar::ReplacementCharacter;
            } else {
                // Kept raw: a numeric reference would map U+0080..U+009F to other characters.
                line += c;
            }
            break;
        }
    }
    line += QLatin1String(PLAIN_LINE_END);
    return line;
}

void RegistrationLogDialog::updateLogText(const QString &text, TEXT_TYPE textType)
{
    QString line;
    switch (textType) {
    case TITLE:
        line = QString::fromLatin1(TITLE_PATTERN).arg(text);
        break;
    case INFO:
        line = text;
        break;
    case ERROR:
        line = QString::fromLatin1(ERROR_PATTERN).arg(text);
        break;
    case SUCCESS:
        line = QString::fromLatin1(SUCCESS_PATTERN).arg(text);
        break;
    default:
        return;
    }
    m_ui.logBrowser->append(line);
}

void RegistrationLogDialog::onRegistrationFinished()
{
    m_inProgress = false;
    m_ui.buttonBox->button(QDialogButtonBox::Close)->setEnabled(true);
    m_ui.buttonBox->button(QDialogButtonBox::Abort)->setVisible(false);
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
    m_retryButton->setVisible(true);
}

void RegistrationLogDialog::startRetry()
{
    if (m_inProgress || !m_retry)
        return;
    m_retryButton->setVisible(false);
    m_inProgress = true;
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

    if (!fileName.endsWith(QLatin1String(LOG_FILE_SUFFIX))) {
        fileName.append(QLatin1String(LOG_FILE_SUFFIX));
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

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QMessageBox::warning(this, tr("File error"),
                             QString::fromLatin1(FILE_ERROR_PATTERN)
                                 .arg(tr("Unable to open file"), fileName));
        return;
    }
    QTextStream stream(&file);
    stream << m_ui.logBrowser->toPlainText() << '\n';
    stream.flush();
    const bool written = stream.status() == QTextStream::Ok;
    file.close();
    // A full disk must not pass for a saved log.
    if (!written || file.error() != QFileDevice::NoError) {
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
    emit stopRegistration();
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
