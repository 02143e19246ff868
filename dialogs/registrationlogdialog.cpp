#include "registrationlogdialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaType>
#include <QPushButton>
#include <QScrollBar>
#include <QStringBuilder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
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

// What one event-loop turn may spend on appending lines; the rest of the turn stays for
// painting, input, the stop question and the run itself.
constexpr qint64 TURN_BUDGET_NS = 10 * 1000 * 1000;
// While the run goes on, the waiting lines go in a batch at most this often (afterwards every
// turn): a batch and the paint after it hold up whatever of the run comes meanwhile.
constexpr int RUN_DRAIN_INTERVAL_MS = 50;
// While the run keeps logging (an agent logs a large output a slice per turn), the window
// waits for a pause in the lines, but shows a batch at least this often.
constexpr qint64 RUN_YIELD_LIMIT_MS = 500;
// The cost of a line, in the units the batches are sized in: a block plus its characters.
constexpr qsizetype COST_PER_LINE = 64;
// A first guess of the time per unit, corrected by every batch.
constexpr double INITIAL_NS_PER_COST = 250;

// Qt's text layout places nothing below 8 388 607 pixels (INT_MAX / 256): lines past it are
// neither laid out nor shown, and every paint walks the whole document. A page of the log stays
// below that, with room for the lines of a batch and for some wrapping; then a new page begins.
// (One command's kept output of ordinary lines, up to some 500 000, fits on one page.)
constexpr int PAGE_HEIGHT_LIMIT = 7000000;
// Lines appended between two looks at the page's height when all waiting lines go in at once.
constexpr qsizetype LINES_PER_PAGE_CHECK = 1000;

qsizetype lineCost(const QString &text)
{
    return COST_PER_LINE + text.size();
}

// The character references that plainTextLine() writes. Appends the character that `text`
// starts with a reference to; returns the reference's length, 0 for none of them.
qsizetype appendReferencedCharacter(QString *out, QStringView text)
{
    static const struct { QLatin1String reference; QChar character; } references[] = {
        {QLatin1String("&lt;"), u'<'}, {QLatin1String("&gt;"), u'>'},
        {QLatin1String("&amp;"), u'&'}, {QLatin1String("&quot;"), u'"'},
        {QLatin1String("&#37;"), u'%'}};
    for (const auto &r : references) {
        if (text.startsWith(r.reference)) {
            out->append(r.character);
            return r.reference.size();
        }
    }
    return 0;
}

enum class PlainLineText {
    ForDocument, // its line breaks as line separators, as the rich-text import makes them
    AsSaved,     // as toPlainText() gives it once laid into the log
};

// Appends the text that plainTextLine() wrote into `line`, for lines in exactly that form;
// false, with nothing appended, for any other line. AsSaved gives the line breaks and line
// separators as line feeds and no-break spaces as blanks, and is false for a line holding what
// the document would take as a paragraph or frame mark. Save writes every waiting line this
// way, so runs of ordinary characters are copied whole.
bool appendTextOfPlainLine(QString *out, const QString &line, PlainLineText form)
{
    const QLatin1String start(PLAIN_LINE_START);
    const QLatin1String end(PLAIN_LINE_END);
    if (!line.startsWith(start) || !line.endsWith(end))
        return false;
    const QStringView body = QStringView(line).sliced(start.size(),
                                                      line.size() - start.size() - end.size());
    const bool asSaved = form == PlainLineText::AsSaved;
    const QChar lineBreak = asSaved ? QChar(u'\n') : QChar(QChar::LineSeparator);
    const qsizetype mark = out->size();
    const auto fail = [&] {
        out->truncate(mark);
        return false;
    };
    // Which characters below U+0080 the rich-text import of a plain line keeps as they are (all
    // from U+0080 on are kept).
    static const auto copied = [] {
        std::array<bool, 0x80> table{};
        for (char16_t c = 0x20; c < 0x80; ++c)
            table[c] = c != u'&' && c != u'<' && c != u'>';
        table[u'\t'] = true;
        return table;
    }();
    const char16_t *const characters = body.utf16();
    const qsizetype size = body.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = characters[i];
        if (c < 0x80 ? copied[c]
                     : !asSaved
                           || (c != QChar::Nbsp && c != QChar::LineSeparator
                               && c != QChar::ParagraphSeparator && c != 0xFDD0 && c != 0xFDD1)) {
            continue;
        }
        out->append(body.sliced(runStart, i - runStart));
        if (c == u'&') {
            const qsizetype length = appendReferencedCharacter(out, body.sliced(i));
            if (length == 0)
                return fail();
            i += length - 1;
        } else if (c == u'<') {
            const QLatin1String lineBreakElement(PLAIN_LINE_BREAK);
            if (!body.sliced(i).startsWith(lineBreakElement))
                return fail();
            out->append(lineBreak);
            i += lineBreakElement.size() - 1;
        } else if (c == QChar::LineSeparator) {
            out->append(u'\n');
        } else if (c == QChar::Nbsp) {
            out->append(u' ');
        } else {
            return fail(); // a mark of the document, or a control character the form never has
        }
        runStart = i + 1;
    }
    out->append(body.sliced(runStart));
    return true;
}

// A log of many MiB goes to its file a slice at a time: one copy of the whole text and another
// of its bytes would cost more to make (fresh memory) than the writing itself.
class LogTextWriter
{
public:
    explicit LogTextWriter(QIODevice &device)
        : m_device(device)
        , m_encoder(QStringEncoder::Utf8) // without a byte order mark
    {
        m_slice.reserve(SLICE_CHARACTERS);
    }

    void add(QStringView text)
    {
        while (!text.isEmpty()) {
            const qsizetype size = qMin(text.size(), SLICE_CHARACTERS);
            m_slice.append(text.first(size));
            text = text.sliced(size);
            sliceGrown();
        }
    }
    // The slice to append to directly; sliceGrown() afterwards.
    QString *slice() { return &m_slice; }
    void sliceGrown()
    {
        if (m_slice.size() >= SLICE_CHARACTERS)
            writeSlice();
    }
    bool finish()
    {
        writeSlice();
        return m_written;
    }

private:
    // Well below what malloc takes from the system afresh for every allocation.
    static constexpr qsizetype SLICE_CHARACTERS = 16 * 1024;

    void writeSlice()
    {
        // The encoder keeps a surrogate pair that a slice's end splits for the next slice.
        m_bytes.resize(m_encoder.requiredSpace(m_slice.size()));
        const qsizetype size = m_encoder.appendToBuffer(m_bytes.data(), m_slice) - m_bytes.data();
        m_written = m_written && m_device.write(m_bytes.constData(), size) == size;
        m_slice.resize(0); // keeps its room
    }

    QIODevice &m_device;
    QStringEncoder m_encoder;
    QString m_slice;
    QByteArray m_bytes;
    bool m_written = true;
};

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
    m_blankPage = m_ui.logBrowser->document()->clone(this);

    QPushButton *closeButton = m_ui.buttonBox->button(QDialogButtonBox::Close);
    connect(closeButton, &QAbstractButton::clicked, this, &QDialog::reject);
    closeButton->setEnabled(false);
    connect(m_ui.buttonBox->button(QDialogButtonBox::Save), &QAbstractButton::clicked,
            this, &RegistrationLogDialog::saveLog);
    connect(m_ui.buttonBox->button(QDialogButtonBox::Abort), &QAbstractButton::clicked,
            this, &RegistrationLogDialog::stop);
    m_appendTimer.setInterval(0);
    connect(&m_appendTimer, &QTimer::timeout, this, &RegistrationLogDialog::appendPendingLines);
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
QString RegistrationLogDialog::plainTextLine(QStringView text)
{
    // Most output lines need no mapping at all: then one allocation and one copy.
    const auto needsMapping = [](QChar c) {
        switch (c.unicode()) {
        case u'<':
        case u'>':
        case u'&':
        case u'"':
        case u'%':
        case u'\n':
        case u'\r':
        case 0x0000:
        case 0xFDD0:
        case 0xFDD1:
        case QChar::ParagraphSeparator:
            return true;
        default:
            return c.isSurrogate();
        }
    };
    if (std::none_of(text.begin(), text.end(), needsMapping))
        return QLatin1String(PLAIN_LINE_START) % text % QLatin1String(PLAIN_LINE_END);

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
    switch (textType) {
    case TITLE:
    case INFO:
    case ERROR:
    case SUCCESS:
        break;
    default:
        return;
    }
    // While the window keeps up, a line is appended at once; once a turn has had its share,
    // lines wait for the next turns, behind every line that came before them.
    if (!m_inBurst && m_pendingStart == m_pending.size() && hasTimeLeftInTurn()) {
        QElapsedTimer clock;
        clock.start();
        QTextCursor cursor(m_ui.logBrowser->document());
        QScrollBar *bar = m_ui.logBrowser->verticalScrollBar();
        const bool atBottom = bar->value() >= bar->maximum();
        cursor.beginEditBlock();
        appendLine(cursor, {text, textType});
        cursor.endEditBlock();
        startNewPageWhenFull();
        if (atBottom)
            bar->setValue(bar->maximum());
        m_turnSpentNs += clock.nsecsElapsed();
        return;
    }
    // A burst: until a turn passes without a new line, every line waits its turn, so that the
    // lines go in batches (several times cheaper) rather than one by one.
    m_inBurst = true;
    m_pending.append({text, textType});
    ++m_queuedSinceDrain;
    if (!m_appendTimer.isActive())
        m_appendTimer.start(drainInterval());
}

bool RegistrationLogDialog::runGoesOn() const
{
    return m_inProgress && !m_finishWhenAppended;
}

int RegistrationLogDialog::drainInterval() const
{
    return runGoesOn() ? RUN_DRAIN_INTERVAL_MS : 0;
}

bool RegistrationLogDialog::hasTimeLeftInTurn()
{
    if (!m_turnOpen) {
        // The next turn of the event loop starts a new share.
        m_turnOpen = true;
        m_turnSpentNs = 0;
        QTimer::singleShot(0, this, [this] { m_turnOpen = false; });
    }
    return m_turnSpentNs < TURN_BUDGET_NS;
}

// As QTextEdit::append() adds a line: a new block at the end (the first line fills the empty
// document), in the view's formats, the text read as markup when it looks like markup; then,
// as append() does, the view's character format is kept as it was before the line.
void RegistrationLogDialog::appendLine(QTextCursor &cursor, const Line &line)
{
    QTextDocument *document = cursor.document();
    const QTextCursor viewCursor = m_ui.logBrowser->textCursor();
    const QTextCharFormat viewCharFormat = viewCursor.charFormat();
    cursor.movePosition(QTextCursor::End);
    const bool first = document->isEmpty();
    if (!first)
        cursor.insertBlock(viewCursor.blockFormat(), viewCharFormat);
    else
        cursor.setCharFormat(viewCharFormat);
    insertLine(cursor, line, first);
    if (!viewCursor.hasSelection())
        m_ui.logBrowser->setCurrentCharFormat(viewCharFormat);
}

void RegistrationLogDialog::insertLine(QTextCursor &cursor, const Line &line, bool first)
{
    // A line of plainTextLine() is taken as the text it stands for: the import would give
    // the same, at many times the cost.
    QString plain;
    if (appendTextOfPlainLine(&plain, line.text, PlainLineText::ForDocument)) {
        QTextCharFormat format;
        switch (line.textType) {
        case TITLE:
            format.setFontWeight(QFont::Bold);
            break;
        case ERROR:
            format.setForeground(QColor(0xFF, 0x00, 0x00));
            break;
        case SUCCESS:
            format.setForeground(QColor(0x00, 0x80, 0x00));
            break;
        default:
            break;
        }
        cursor.insertText(plain, format);
        // The import gives the block the form of its own, which has no properties, and so
        // the formats of the log's first block too.
        cursor.setBlockFormat(QTextBlockFormat());
        if (first)
            cursor.setBlockCharFormat(QTextCharFormat());
        return;
    }

    QString html;
    switch (line.textType) {
    case TITLE:
        html = QString::fromLatin1(TITLE_PATTERN).arg(line.text);
        break;
    case ERROR:
        html = QString::fromLatin1(ERROR_PATTERN).arg(line.text);
        break;
    case SUCCESS:
        html = QString::fromLatin1(SUCCESS_PATTERN).arg(line.text);
        break;
    default:
        html = line.text;
        break;
    }
    if (Qt::mightBeRichText(html))
        cursor.insertHtml(html);
    else
        cursor.insertText(html);
}

// One batch of waiting lines in one edit block, sized by what the last batches cost, so that
// the turn stays within its share however long the lines are.
void RegistrationLogDialog::appendPendingLines()
{
    if (m_pendingStart == m_pending.size()) {
        m_inBurst = false;
        m_appendTimer.stop();
        return;
    }
    // The run's own work comes first: the window does not compete with its logging.
    const bool linesCame = std::exchange(m_queuedSinceDrain, 0) > 0;
    if (runGoesOn() && linesCame) {
        if (!m_yieldClock.isValid())
            m_yieldClock.start();
        if (m_yieldClock.elapsed() < RUN_YIELD_LIMIT_MS)
            return;
    }
    m_yieldClock.invalidate();
    if (m_appendTimer.interval() != drainInterval())
        m_appendTimer.start(drainInterval());
    if (m_nsPerCost <= 0)
        m_nsPerCost = INITIAL_NS_PER_COST;
    const qsizetype costLimit = qMax<qsizetype>(1, qsizetype(TURN_BUDGET_NS / m_nsPerCost));

    QElapsedTimer clock;
    clock.start();
    QScrollBar *bar = m_ui.logBrowser->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    QTextCursor cursor(m_ui.logBrowser->document());
    cursor.beginEditBlock();
    qsizetype cost = 0;
    do {
        const Line &line = m_pending.at(m_pendingStart++);
        appendLine(cursor, line);
        cost += lineCost(line.text);
    } while (m_pendingStart < m_pending.size()
             && cost + lineCost(m_pending.at(m_pendingStart).text) <= costLimit);
    cursor.endEditBlock();
    startNewPageWhenFull();
    if (atBottom)
        bar->setValue(bar->maximum());

    // Weighted towards the latest batches: the cost of a line changes with the document.
    const double nsPerCost = double(clock.nsecsElapsed()) / double(cost);
    m_nsPerCost = (m_nsPerCost * 3 + nsPerCost) / 4;

    if (m_pendingStart == m_pending.size()) {
        // The timer stays on for one more turn, which ends the burst if no line came.
        m_pending.clear();
        m_pendingStart = 0;
        if (m_finishWhenAppended)
            showFinished();
    } else if (m_pendingStart > 4096 && m_pendingStart * 2 > m_pending.size()) {
        m_pending.remove(0, m_pendingStart);
        m_pendingStart = 0;
    }
}

void RegistrationLogDialog::appendAllPendingLines()
{
    if (m_pendingStart == m_pending.size())
        return;
    while (m_pendingStart < m_pending.size()) {
        QTextCursor cursor(m_ui.logBrowser->document());
        cursor.beginEditBlock();
        const qsizetype end = qMin(m_pending.size(), m_pendingStart + LINES_PER_PAGE_CHECK);
        while (m_pendingStart < end)
            appendLine(cursor, m_pending.at(m_pendingStart++));
        cursor.endEditBlock();
        startNewPageWhenFull();
    }
    m_pending.clear();
    m_pendingStart = 0;
    m_queuedSinceDrain = 0;
    m_yieldClock.invalidate();
    m_inBurst = false;
    m_appendTimer.stop();
    if (m_finishWhenAppended)
        showFinished();
}

// A page that has grown as high as the layout can take is kept for Save, and the browser goes
// on with a new page that starts with a note (shown, not saved). The height is read from the
// scroll bar, which never makes the layout finish a pending relayout at once.
void RegistrationLogDialog::startNewPageWhenFull()
{
    if (m_ui.logBrowser->verticalScrollBar()->maximum() < PAGE_HEIGHT_LIMIT)
        return;
    QTextDocument *page = m_ui.logBrowser->document();
    // The browser deletes a document of its own when it is given another.
    page->setParent(this);
    m_earlierPages.append(page);
    QTextDocument *next = m_blankPage->clone(this);
    next->setDefaultFont(page->defaultFont());
    m_ui.logBrowser->setDocument(next);
    QTextCursor cursor(next);
    appendLine(cursor, {plainTextLine(tr("Earlier lines of this log are no longer shown here; "
                                         "Save writes the whole log.")),
                        INFO});
}

// A line's text as the saved log has it: what the document would hold after the line was laid
// into it, in the form of QTextDocument::toPlainText().
void RegistrationLogDialog::appendPlainTextOf(QString *text, const Line &line)
{
    if (appendTextOfPlainLine(text, line.text, PlainLineText::AsSaved))
        return;
    QTextDocument own;
    QTextCursor cursor(&own);
    insertLine(cursor, line, true);
    text->append(own.toPlainText());
}

// Writes everything logged so far as plain text, followed by a line feed: the earlier pages
// (each without its note), the page shown, and the lines still waiting, written as text of
// their own rather than laid out. False when the device did not take every byte.
bool RegistrationLogDialog::writeLog(QIODevice &device) const
{
    LogTextWriter out(device);
    // Whether the log so far has a line: the next one then goes into a new paragraph, as
    // append() does; into an empty log it goes as its first.
    bool hasLine = false;
    const auto addPage = [&](const QTextDocument *page, bool withNote) {
        const QString pageText = page->toPlainText();
        if (!withNote) {
            out.add(pageText);
            hasLine = !page->isEmpty();
            return;
        }
        const QTextBlock afterNote = page->firstBlock().next();
        if (!afterNote.isValid())
            return;
        // toPlainText() maps each character of the document to one character.
        out.add(u"\n");
        out.add(QStringView(pageText).mid(afterNote.position()));
    };
    for (qsizetype i = 0; i < m_earlierPages.size(); ++i)
        addPage(m_earlierPages.at(i), i > 0);
    addPage(m_ui.logBrowser->document(), !m_earlierPages.isEmpty());
    for (qsizetype i = m_pendingStart; i < m_pending.size(); ++i) {
        QString *text = out.slice();
        if (hasLine)
            text->append(QLatin1Char('\n'));
        const qsizetype before = text->size();
        appendPlainTextOf(text, m_pending.at(i));
        hasLine = hasLine || text->size() > before;
        out.sliceGrown();
    }
    out.add(u"\n");
    return out.finish();
}

void RegistrationLogDialog::onRegistrationFinished()
{
    // The end is shown after every line logged before it.
    if (m_pendingStart < m_pending.size()) {
        m_finishWhenAppended = true;
        // The rest is shown at full speed now that the run no longer needs the turns.
        m_appendTimer.start(drainInterval());
        return;
    }
    showFinished();
}

void RegistrationLogDialog::showFinished()
{
    m_finishWhenAppended = false;
    m_inProgress = false;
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
    // While the run's last lines still wait to be shown the run has not ended in the window:
    // the button comes with its end (showFinished), so a click on it never goes unanswered.
    m_retryButton->setVisible(!m_inProgress);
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
    const bool written = writeLog(file) && file.flush();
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

// Closed, the window shows nothing any more, so what still waits goes in at once: whoever
// reads the log after the window has closed finds every line.
void RegistrationLogDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    appendAllPendingLines();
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
