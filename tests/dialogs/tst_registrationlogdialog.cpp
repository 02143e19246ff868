/*
 * Drives a real RegistrationLogDialog through its slots, buttons and modal windows, and compares
 * what the browser shows with the bytes Save writes. A ModalDriver must be told the expected
 * answers before the click, because the click returns only once the modal windows are gone; the
 * driver's timer answers them from inside their event loops. The burst tests log more lines than
 * one turn of the event loop takes, save while some still wait, and then let the document catch
 * up. initTestCase() first moves HOME to a temporary folder, on which the file dialog's start
 * folder depends.
 */
#include <registrationlogdialog.h>

#include <markingtranslator.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWindow>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

using VessanZULManagerPlugin::Internal::RegistrationLogDialog;

namespace {

const char CONTEXT[] = "VessanZULManagerPlugin::Internal::RegistrationLogDialog";

// Copied from a box while it is open, since the box may be gone by the time the test looks at the
// answers.
struct MessageBoxSeen
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// The settings of a file dialog at the moment it is answered, before the name is typed into it.
struct FileDialogSeen
{
    QString title;
    QString directory;
    QStringList nameFilters;
    QFileDialog::Options options;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
};

// Answers the modal windows that appear, one expected step after the other, as a user would:
// it waits until the next expected kind of window is the active modal widget, then answers it.
class ModalDriver : public QObject
{
public:
    // One driver at a time: two would compete for the same windows.
    ModalDriver()
    {
        // The timeouts also arrive in the nested event loop of a modal window. That is how poll()
        // gets its turn while the test itself is still inside click() or exec().
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start(5);
    }

    // Types the name into the next file dialog and saves; an empty name cancels the dialog.
    void fileDialog(const QString &name) { m_steps.append({FileStep, name, {}, {}}); }
    // beforeAnswer runs while the box is open, as events of the run would.
    void messageBox(QMessageBox::StandardButton answer,
                    const std::function<void()> &beforeAnswer = {})
    {
        // Steps are answered strictly in the order in which they were queued, so a test has to
        // list a file dialog's overwrite question after the file dialog and before the boxes that
        // follow.
        m_steps.append({BoxStep, {}, answer, beforeAnswer});
    }

    // All expected windows answered, and no other appeared.
    bool finished() const { return m_steps.isEmpty() && unexpected.isEmpty(); }
    // Grows over the driver's whole life. A test that uses one driver for several rounds therefore
    // finds the newest box at the end and the boxes of earlier rounds before it.
    QList<MessageBoxSeen> boxes;
    QStringList unexpected;
    QList<FileDialogSeen> fileDialogs;

private:
    enum Kind { FileStep, BoxStep };
    // A FileStep uses the name alone; a BoxStep uses the answer and, if set, the function to run
    // before it.
    struct Step
    {
        Kind kind;
        QString name;
        QMessageBox::StandardButton answer;
        std::function<void()> beforeAnswer;
    };

    // Looks at the active modal widget every few milliseconds. If it is not of the kind the first
    // step waits for, the step stays queued and the next call looks again, so windows may take any
    // time to appear.
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // An answered window stays the active modal widget until its queued click has been carried
        // out. Without the list, the next timeout would spend the following step on the same
        // window.
        if (!modal || !modal->isVisible() || m_answered.contains(modal))
            return;
        if (m_steps.isEmpty()) {
            // A question nobody expected is recorded and dismissed instead of blocking.
            if (auto dialog = qobject_cast<QDialog *>(modal);
                dialog && (qobject_cast<QMessageBox *>(dialog)
                           || qobject_cast<QFileDialog *>(dialog))) {
                m_answered.append(dialog);
                unexpected.append(dialog->windowTitle());
                QTimer::singleShot(0, dialog, &QDialog::reject);
            }
            return;
        }
        // A copy, because removeFirst() below destroys the element in the list while its name and
        // function are still needed.
        const Step step = m_steps.first();
        if (step.kind == FileStep) {
            auto dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog)
                return;
            m_steps.removeFirst();
            m_answered.append(dialog);
            fileDialogs.append({dialog->windowTitle(), dialog->directory().absolutePath(),
                                dialog->nameFilters(), dialog->options(),
                                dialog->acceptMode()});
            // "buttonBox" and "fileNameEdit" are the object names within Qt's own widget file
            // dialog, so the driver depends on that dialog being the one shown.
            auto buttons = dialog->findChild<QDialogButtonBox *>("buttonBox");
            if (step.name.isEmpty()) {
                later(buttons->button(QDialogButtonBox::Cancel));
                return;
            }
            // The tests pass a full path, so the file goes where the test wants it, whatever
            // folder the dialog has opened in.
            dialog->findChild<QLineEdit *>("fileNameEdit")->setText(step.name);
            later(buttons->button(QDialogButtonBox::Save));
        } else {
            auto box = qobject_cast<QMessageBox *>(modal);
            if (!box)
                return;
            m_steps.removeFirst();
            m_answered.append(box);
            boxes.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                          box->standardButton(box->defaultButton())});
            // The box's exec() is still running at this point. What the function does therefore
            // reaches the log dialog in the middle of its own question.
            if (step.beforeAnswer)
                step.beforeAnswer();
            // QMessageBox::Escape is no button of the box, so button() returns null for it and the
            // box is rejected, as by the Escape key.
            if (QAbstractButton *button = box->button(step.answer))
                later(button);
            else
                QTimer::singleShot(0, box, &QDialog::reject);
        }
    }

    // Clicked from the event loop: a click may open the next modal window, whose loop must
    // not run inside this timer's own call.
    static void later(QAbstractButton *button)
    {
        // The button is the context object of the timer: if it is destroyed before the click is
        // due, the click is dropped.
        QTimer::singleShot(0, button, &QAbstractButton::click);
    }

    QTimer m_timer;
    QList<Step> m_steps;
    // QPointer turns null when its window is destroyed, so a later window created at the same
    // address is not mistaken for one already answered.
    QList<QPointer<QWidget>> m_answered;
};

QDialogButtonBox *buttonBox(RegistrationLogDialog &dialog)
{
    return dialog.findChild<QDialogButtonBox *>("buttonBox");
}

QPushButton *button(RegistrationLogDialog &dialog, QDialogButtonBox::StandardButton which)
{
    return buttonBox(dialog)->button(which);
}

// Returns once the windows that Save opens are closed, so a ModalDriver with its steps must exist
// before the call.
void clickSave(RegistrationLogDialog &dialog)
{
    button(dialog, QDialogButtonBox::Save)->click();
}

// Save, with `path` chosen in the file dialog; whether every modal window was answered.
bool saveAs(RegistrationLogDialog &dialog, const QString &path)
{
    // Expects the file dialog and nothing else. An overwrite question or an error box would be
    // recorded as unexpected and give false, so callers choose a name not yet taken. True says
    // that the windows went as expected; what was written is checked by reading the file.
    ModalDriver driver;
    driver.fileDialog(path);
    clickSave(dialog);
    return driver.finished();
}

QTextBrowser *browser(RegistrationLogDialog &dialog)
{
    return dialog.findChild<QTextBrowser *>("logBrowser");
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // The marker keeps a missing file from passing for an empty one in a comparison.
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // A short write counts as a failure too; the file is closed, and its buffer flushed, when the
    // QFile goes out of scope.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The text as the document holds it, with the separators of blocks and lines as line feeds
// (unlike toPlainText(), which also turns no-break spaces into blanks).
// While it lives, no file of the process grows past `bytes`: a write past it fails.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The former limits are kept whole, and just the soft limit is lowered. A process may
        // raise its soft limit again up to the hard one without privileges, which the destructor
        // relies on.
        getrlimit(RLIMIT_FSIZE, &m_before);
        // Writing past the limit raises SIGXFSZ, whose default action ends the process. Ignored,
        // it leaves the write to fail with an error, which is what the dialog has to report.
        m_signal = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_before;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes first and the signal's former handling second, so that there is no moment
        // at which the low limit stands and the signal could end the process.
        setrlimit(RLIMIT_FSIZE, &m_before);
        signal(SIGXFSZ, m_signal);
    }

private:
    rlimit m_before{};
    sighandler_t m_signal = SIG_DFL;
};

// Two blocks "a" and "b" and one block with a line separator between them both give "a\nb". The
// kind of break is lost, so tests that care check the block count as well.
QString shownText(QTextDocument *document)
{
    QString text = document->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

QString escapedForMessage(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            result += QString::fromLatin1("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

} // namespace

class tst_RegistrationLogDialog : public QObject
{
    Q_OBJECT

signals:
    // Serves textTypeIsKnownByItsFullName(), which sends a line through a queued connection and so
    // needs a signal with this argument type.
    void logLine(const QString &text, RegistrationLogDialog::TEXT_TYPE textType);

private slots:
    void initTestCase();

    void formIsBuiltAsDesigned();
    void metaObjectListsMethodsInOrder();
    void textTypeIsKnownByItsFullName();

    void lineKindsAreRendered_data();
    void lineKindsAreRendered();
    void unknownKindsAreDropped_data();
    void unknownKindsAreDropped();
    void firstLineTakesTheInitialEmptyParagraph();
    void linkInTheLogIsNotFollowed_data();
    void linkInTheLogIsNotFollowed();
    void plainTextLineIsShownAndSavedAsWritten_data();
    void plainTextLineIsShownAndSavedAsWritten();
    void plainTextLineKeepsChainedArgumentsOut();

    void savedFileGetsTxtSuffix_data();
    void savedFileGetsTxtSuffix();
    void savingOverExistingFileTruncatesIt();
    void appendedSuffixNamingExistingFileAsksBeforeReplacing_data();
    void appendedSuffixNamingExistingFileAsksBeforeReplacing();
    void emptyLogSavesOneLineBreak();
    void savedFileIsUtf8WithoutByteOrderMark();
    void largeLogIsSavedAsItsUtf8Text_data();
    void largeLogIsSavedAsItsUtf8Text();
    void cancelledSaveWritesNothing();
    void unwritableFolderShowsFileError();
    void failedWriteIsReportedNotPassedAsSaved();
    void saveNeverWritesThroughALink_data();
    void saveNeverWritesThroughALink();
    void saveNeverWaitsOnAFifo();
    void saveWorksInEveryState_data();
    void saveWorksInEveryState();

    void burstIsShownAndSavedAsLineByLine_data();
    void burstIsShownAndSavedAsLineByLine();
    void burstFollowsTheNewestLineUnlessScrolledUp();
    void runLoggingEveryTurnIsNotHeldUpByTheWindow();
    void emptyLinesWaitingAtTheFrontAreSavedDuringABurst();
    void logTallerThanTheLayoutGoesOnOnANewPageAndIsSavedWhole();

    void stopQuestionAnswers_data();
    void stopQuestionAnswers();
    void stopConfirmedAfterTheRunEndedStillEmits();
    void confirmedStopIsToldAtOnce();
    void closeRequestDuringRunAsksAndStaysOpen_data();
    void closeRequestDuringRunAsksAndStaysOpen();
    void escapeClosesDuringRunWithoutQuestion();
    void finishedRunClosesWithoutQuestion_data();
    void finishedRunClosesWithoutQuestion();
    void offeredRetryTurnsTheFinishedWindowBackIntoARun();
    void retryIsOfferedAtTheRunsEndWhileLinesStillWait();

private:
    // Lives as long as the test object, so the home folder set in initTestCase() exists for all
    // slots and is removed after the last one.
    QTemporaryDir m_home;
};

void tst_RegistrationLogDialog::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The file dialog starts in the home folder and keeps its own settings there.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    // Without this, a configuration folder set in the caller's environment would take precedence
    // over the one under HOME, and the test would read and write real settings.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(".config")));
}

void tst_RegistrationLogDialog::formIsBuiltAsDesigned()
{
    RegistrationLogDialog dialog;
    QCOMPARE(dialog.objectName(),
             QString("VessanZULManagerPlugin__Internal__RegistrationLogDialog"));
    // Taken before the window is shown, so this is the size the form sets and not one given by a
    // window manager.
    QCOMPARE(dialog.size(), QSize(634, 371));
    QCOMPARE(dialog.windowTitle(), QString("ZUL registration"));
    // Compared with a fresh QDialog and not with fixed flags, so the check says "nothing changed"
    // whatever defaults Qt has.
    QCOMPARE(dialog.windowFlags(), QDialog().windowFlags());
    QCOMPARE(dialog.windowModality(), Qt::NonModal);

    // Creation order shows in the order of the dialog's children.
    QStringList children;
    for (QObject *child : dialog.children()) {
        // Objects without a name are left out; the list is to hold what the form itself names.
        if (!child->objectName().isEmpty())
            children << QString("%1 %2").arg(child->metaObject()->className(),
                                            child->objectName());
    }
    QCOMPARE(children, QStringList({"QVBoxLayout verticalLayout", "QTextBrowser logBrowser",
                                    "QDialogButtonBox buttonBox"}));

    auto layout = qobject_cast<QVBoxLayout *>(dialog.layout());
    QVERIFY(layout);
    QCOMPARE(layout->objectName(), QString("verticalLayout"));
    QCOMPARE(layout->count(), 2);
    QCOMPARE(layout->itemAt(0)->widget(), browser(dialog));
    QCOMPARE(layout->itemAt(1)->widget(), buttonBox(dialog));
    // No stretch and no alignment on either item: how the space is shared follows from the
    // widgets' own size policies, checked next.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(layout->stretch(i), 0);
        QCOMPARE(layout->itemAt(i)->alignment(), Qt::Alignment());
    }

    QTextBrowser *log = browser(dialog);
    const QSizePolicy policy = log->sizePolicy();
    QCOMPARE(policy.horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(policy.verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(policy.controlType(), QSizePolicy::DefaultType);
    QCOMPARE(policy.horizontalStretch(), 0);
    QCOMPARE(policy.verticalStretch(), 0);
    QCOMPARE(policy.hasHeightForWidth(), QTextBrowser().sizePolicy().hasHeightForWidth());
    // Read from the viewport, because a text browser's visible area is a widget of its own with
    // its own cursor.
    const QVariant cursor = log->viewport()->property("cursor");
    QVERIFY(cursor.isValid());
    QCOMPARE(cursor.value<QCursor>().shape(), Qt::ArrowCursor);
    QVERIFY(log->isReadOnly());
    // A log, not a browser: it follows no link.
    QVERIFY(!log->openLinks());
    QVERIFY(!log->openExternalLinks());

    // The designer-written document: one empty paragraph in the fonts it names.
    QTextDocument *document = log->document();
    QCOMPARE(document->blockCount(), 1);
    QCOMPARE(document->toPlainText(), QString());
    // An empty paragraph has no text fragment to ask, so the font is read from the block's
    // character format.
    const QTextCharFormat format = document->begin().charFormat();
    QCOMPARE(format.fontFamilies().toStringList(), QStringList("Ubuntu"));
    QCOMPARE(format.fontPointSize(), 11.0);

    QCOMPARE(buttonBox(dialog)->standardButtons(),
             QDialogButtonBox::Save | QDialogButtonBox::Abort | QDialogButtonBox::Close);
    QCOMPARE(buttonBox(dialog)->orientation(), Qt::Horizontal);
    // A new window counts as a run in progress: Close is disabled, while Save and Abort can be
    // used before the first line has come.
    QVERIFY(!button(dialog, QDialogButtonBox::Close)->isEnabled());
    QVERIFY(button(dialog, QDialogButtonBox::Save)->isEnabled());
    QVERIFY(button(dialog, QDialogButtonBox::Abort)->isEnabled());
    QVERIFY(!button(dialog, QDialogButtonBox::Abort)->isHidden());
}

void tst_RegistrationLogDialog::metaObjectListsMethodsInOrder()
{
    const QMetaObject &meta = RegistrationLogDialog::staticMetaObject;
    QCOMPARE(meta.className(), "VessanZULManagerPlugin::Internal::RegistrationLogDialog");
    QCOMPARE(meta.superClass(), &QDialog::staticMetaObject);
    QStringList methods;
    // Starting at methodOffset() leaves out what QDialog and its bases declare, so the list is
    // exactly the class's own signals and slots.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Tells public from anything else; a protected method would be listed as "private" as
        // well.
        const char *access = method.access() == QMetaMethod::Public ? "public" : "private";
        const char *type = method.methodType() == QMetaMethod::Signal ? "signal" : "slot";
        methods << QString("%1 %2 %3").arg(access, type,
                                           QString::fromLatin1(method.methodSignature()));
    }
    // The list is complete, so it also shows that plainTextLine() and offerRetry(), used further
    // down, are not slots. Adding, renaming or reordering a signal or slot has to be matched here.
    QCOMPARE(methods, QStringList({"public signal stopRegistration()",
                                   "public slot updateLogText(QString,TEXT_TYPE)",
                                   "public slot onRegistrationFinished()",
                                   "private slot saveLog()",
                                   "private slot stop()"}));
    // A count equal to its offset means that the class adds none of its own: no property, no
    // enumerator known to the meta-object, no class info.
    QCOMPARE(meta.propertyCount(), meta.propertyOffset());
    QCOMPARE(meta.enumeratorCount(), meta.enumeratorOffset());
    QCOMPARE(meta.classInfoCount(), meta.classInfoOffset());
}

void tst_RegistrationLogDialog::textTypeIsKnownByItsFullName()
{
    RegistrationLogDialog dialog;
    // fromName() finds registered types alone, so a valid result proves that TEXT_TYPE is
    // registered under its full name, the one needed when a type is looked up from text.
    const QMetaType type = QMetaType::fromName(
        "VessanZULManagerPlugin::Internal::RegistrationLogDialog::TEXT_TYPE");
    QVERIFY(type.isValid());
    QCOMPARE(type, QMetaType::fromType<RegistrationLogDialog::TEXT_TYPE>());
    QCOMPARE(type.sizeOf(), qsizetype(sizeof(int)));

    // Carried as a signal argument, also through the event loop.
    connect(this, &tst_RegistrationLogDialog::logLine, &dialog,
            &RegistrationLogDialog::updateLogText, Qt::QueuedConnection);
    emit logLine("queued", RegistrationLogDialog::ERROR);
    // The emit has merely queued the call. The log is still empty here, and the text appears when
    // QTRY_COMPARE runs the event loop.
    QCOMPARE(browser(dialog)->toPlainText(), QString());
    QTRY_COMPARE(browser(dialog)->toPlainText(), QString("queued"));
    // Red shows that the kind came through the queue together with the text; a lost or altered
    // value would give another format.
    QCOMPARE(browser(dialog)->document()->begin().begin().fragment().charFormat().foreground()
                 .color(), QColor(Qt::red));
}

void tst_RegistrationLogDialog::lineKindsAreRendered_data()
{
    QTest::addColumn<QString>("text");
    // Kept as an int and cast in the test: 0 is the title, 1 info, 2 error and 3 success.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("bold");
    // An empty colour means that no foreground may be set at all, and an empty italicPart that no
    // fragment may be italic.
    QTest::addColumn<QString>("color");
    QTest::addColumn<QString>("italicPart");

    QTest::newRow("title is bold") << "Starting to register engine" << 0
                                   << "Starting to register engine" << true << "" << "";
    QTest::newRow("info is plain") << "Command return code: 0" << 1
                                   << "Command return code: 0" << false << "" << "";
    QTest::newRow("error is red") << "Connection failed" << 2 << "Connection failed" << false
                                  << "#ff0000" << "";
    QTest::newRow("success is green") << "Registered" << 3 << "Registered" << false
                                      << "#008000" << "";
    QTest::newRow("markup in a title is markup") << "Register <i>engine</i> now" << 0
                                                 << "Register engine now" << true << ""
                                                 << "engine";
    QTest::newRow("lone less-than in info shown as typed") << "1 < 2 and 3 > 2" << 1
                                                           << "1 < 2 and 3 > 2" << false << ""
                                                           << "";
}

void tst_RegistrationLogDialog::lineKindsAreRendered()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QFETCH(bool, bold);
    QFETCH(QString, color);
    QFETCH(QString, italicPart);

    RegistrationLogDialog dialog;
    dialog.updateLogText(text, RegistrationLogDialog::TEXT_TYPE(kind));

    QTextDocument *document = browser(dialog)->document();
    QCOMPARE(document->blockCount(), 1);
    QCOMPARE(document->toPlainText(), shown);

    // The loop would also pass if the italic word were missing or merged into its neighbours. The
    // flag makes sure that the fragment was met, or that none was when none is expected.
    bool italicSeen = false;
    for (auto it = document->begin().begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
        // Asks for the property itself, because foreground() returns a default brush when none is
        // set and could not show the difference.
        if (color.isEmpty())
            QVERIFY(!format.hasProperty(QTextFormat::ForegroundBrush));
        else
            QCOMPARE(format.foreground().color().name(), color);
        const bool italic = format.fontItalic();
        // The text must match as a whole fragment: in "Register engine now" the word "engine" is
        // italic and the words around it are not.
        QCOMPARE(italic, !italicPart.isEmpty() && fragment.text() == italicPart);
        italicSeen = italicSeen || italic;
    }
    QCOMPARE(italicSeen, !italicPart.isEmpty());
}

void tst_RegistrationLogDialog::unknownKindsAreDropped_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("7") << 7;
    QTest::newRow("-1") << -1;
    // The kinds run from 0 to 3, so 4 is the nearest wrong value above and -1 the nearest below.
    QTest::newRow("4, just past the last kind") << 4;
}

void tst_RegistrationLogDialog::unknownKindsAreDropped()
{
    QFETCH(int, kind);
    RegistrationLogDialog dialog;
    dialog.updateLogText("kept", RegistrationLogDialog::INFO);
    // The HTML taken before and after also shows a change of format or an empty paragraph, which a
    // comparison of the visible text could miss.
    const QString html = browser(dialog)->toHtml();

    dialog.updateLogText("dropped", RegistrationLogDialog::TEXT_TYPE(kind));

    QCOMPARE(browser(dialog)->document()->blockCount(), 1);
    QCOMPARE(browser(dialog)->toPlainText(), QString("kept"));
    QCOMPARE(browser(dialog)->toHtml(), html);
}

void tst_RegistrationLogDialog::firstLineTakesTheInitialEmptyParagraph()
{
    // A new document already has one empty block. The first line fills it, giving 1 block, and the
    // second adds one, giving 2. Were the first line added behind the empty block, the log would
    // open with a blank line, and so would the saved file.
    RegistrationLogDialog dialog;
    dialog.updateLogText("first", RegistrationLogDialog::TITLE);
    QCOMPARE(browser(dialog)->document()->blockCount(), 1);
    dialog.updateLogText("second", RegistrationLogDialog::INFO);
    QCOMPARE(browser(dialog)->document()->blockCount(), 2);
    QCOMPARE(browser(dialog)->toPlainText(), QString("first\nsecond"));

    ModalDriver driver;
    driver.fileDialog(m_home.filePath("first"));
    clickSave(dialog);
    QVERIFY(driver.finished());
    QCOMPARE(readFile(m_home.filePath("first.txt")), QByteArray("first\nsecond\n"));
}

void tst_RegistrationLogDialog::linkInTheLogIsNotFollowed_data()
{
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("clicked") << false;
    QTest::newRow("chosen with Tab and Enter") << true;
}

void tst_RegistrationLogDialog::linkInTheLogIsNotFollowed()
{
    QFETCH(bool, byKeyboard);

    QTemporaryDir folder;
    const QString target = folder.filePath("other.txt");
    // The target exists and has text of its own, so following the link would change the browser's
    // text or its source.
    QFile other(target);
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("root:x:0:0:root:/root:/bin/bash\n");
    other.close();

    RegistrationLogDialog dialog;
    dialog.updateLogText("before", RegistrationLogDialog::INFO);
    dialog.updateLogText(QString("<a href=\"%1\">click here</a>")
                             .arg(QUrl::fromLocalFile(target).toString()),
                         RegistrationLogDialog::ERROR);
    dialog.updateLogText("after", RegistrationLogDialog::INFO);
    dialog.show();
    // The position of the link and the keyboard focus both need a window that is really on the
    // screen and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTextBrowser *log = browser(dialog);
    const QString before = log->toPlainText();
    QSignalSpy clicked(log, &QTextBrowser::anchorClicked);

    if (byKeyboard) {
        log->setFocus();
        QTest::keyClick(log, Qt::Key_Tab); // inside the log, Tab moves to the next link
        QTest::keyClick(log, Qt::Key_Return);
    } else {
        QTextCursor cursor(log->document());
        // Two characters into the link's text, so that the point lies within the link and not on
        // its edge. cursorRect() gives viewport coordinates, and therefore the click below goes to
        // the viewport.
        cursor.setPosition(log->document()->find("click here").selectionStart() + 2);
        const QPoint where = log->cursorRect(cursor).center();
        // Makes sure that the point hits the link; otherwise a click beside it would look like a
        // link that is not followed.
        QCOMPARE(log->anchorAt(where), QUrl::fromLocalFile(target).toString());
        QTest::mouseClick(log->viewport(), Qt::LeftButton, {}, where);
    }
    // The link was reached, and nothing happened.
    QCOMPARE(clicked.size(), 1);
    QCOMPARE(log->toPlainText(), before);
    QVERIFY(log->source().isEmpty());
}

void tst_RegistrationLogDialog::plainTextLineIsShownAndSavedAsWritten_data()
{
    QTest::addColumn<QString>("text");
    // Breaks are written as line feeds here, whatever character the document holds for them.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");

    const auto row = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << text << text;
    };
    row("usage line with angle brackets", "Usage: zul register <user>");
    row("ampersand", "a & b");
    row("markup stays text", "<b>not bold</b> <a href=\"file:///etc\">no link</a>");
    row("entity stays text", "&lt;tag&gt; &amp; &#37; &nbsp;");
    row("leading, inner and trailing blanks", "   indented    words  ");
    row("only blanks", "   ");
    row("tabs", "\tcolumn\tcolumn\t");
    row("percent signs", "100% done, %1 %2 %L1");
    row("quotation marks", "say \"hi\" and 'bye'");
    // Of the breaks in these rows, the line feed alone is saved as a real line break; a lone
    // carriage return and the two Unicode separators are spelled out in the file.
    row("line feed inside", "first\nsecond");
    row("line feed at the end", "first\n");
    row("empty text", "");
    QTest::newRow("escape sequences of a terminal, saved visibly")
        << QString("\x1b[32mok\x1b[0m") << QString("\x1b[32mok\x1b[0m")
        << QString("\\x1b[32mok\\x1b[0m");
    QTest::newRow("control characters, saved visibly")
        << QString::fromUtf16(u"\u0001\u0008\u000b\u000c\u001f\u007f")
        << QString::fromUtf16(u"\u0001\u0008\u000b\u000c\u001f\u007f")
        << QString::fromUtf16(u"\\x01\\x08\\x0b\\x0c\\x1f\\x7f");
    QTest::newRow("C1 control characters, saved visibly")
        << QString::fromUtf16(u"a\u0080\u0085\u009fb")
        << QString::fromUtf16(u"a\u0080\u0085\u009fb") << QString("a\\x80\\x85\\x9fb");
    row("character outside the basic plane", QString::fromUtf16(u"emoji \U0001F600"));
    row("non-Latin letters", QString::fromUtf16(u"\u0413\u043e\u0442\u043e\u0432\u043e"));
    row("object replacement and zero-width no-break space",
        QString::fromUtf16(u"a\ufffcb\ufeffc"));

    QTest::newRow("carriage return of a CRLF line ending dropped")
        << QString("done\r") << QString("done") << QString("done");
    QTest::newRow("carriage return before line feed dropped")
        << QString("a\r\nb") << QString("a\nb") << QString("a\nb");
    // Shown as line breaks, but saved visibly: outside text cannot pass for a line of the log.
    QTest::newRow("lone carriage return becomes a line break")
        << QString("10%\r20%") << QString("10%\n20%") << QString("10%\\r20%");
    QTest::newRow("line separator is a line break")
        << QString::fromUtf16(u"a\u2028b") << QString("a\nb") << QString("a\\u2028b");
    QTest::newRow("paragraph separator becomes a line break")
        << QString::fromUtf16(u"a\u2029b") << QString("a\nb") << QString("a\\u2029b");
    // The explicit length keeps fromUtf16() from ending the string at the NUL.
    QTest::newRow("NUL becomes the replacement character")
        << QString::fromUtf16(u"a\u0000b", 3) << QString::fromUtf16(u"a\ufffdb")
        << QString::fromUtf16(u"a\ufffdb");
    QTest::newRow("frame marks become the replacement character")
        << QString::fromUtf16(u"a\ufdd0b\ufdd1c") << QString::fromUtf16(u"a\ufffdb\ufffdc")
        << QString::fromUtf16(u"a\ufffdb\ufffdc");
    QTest::newRow("unpaired surrogate becomes the replacement character")
        << (QString("a") + QChar(0xd800) + "b") << QString::fromUtf16(u"a\ufffdb")
        << QString::fromUtf16(u"a\ufffdb");
    QTest::newRow("no-break space shown, saved as a blank")
        << QString::fromUtf16(u"a\u00a0b") << QString::fromUtf16(u"a\u00a0b")
        << QString("a b");
}

void tst_RegistrationLogDialog::plainTextLineIsShownAndSavedAsWritten()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, saved);

    const QList<RegistrationLogDialog::TEXT_TYPE> kinds = {
        RegistrationLogDialog::INFO, RegistrationLogDialog::TITLE,
        RegistrationLogDialog::ERROR, RegistrationLogDialog::SUCCESS};
    RegistrationLogDialog dialog;
    // A first line: while the log is empty, an empty entry would be taken by the next one.
    dialog.updateLogText("start", RegistrationLogDialog::INFO);
    for (const RegistrationLogDialog::TEXT_TYPE kind : kinds)
        dialog.updateLogText(RegistrationLogDialog::plainTextLine(text), kind);

    // Every entry stays one paragraph, whatever it holds.
    QTextDocument *document = browser(dialog)->document();
    // The line "start" and one paragraph for each of the 4 kinds make 5 blocks, also for texts
    // with line breaks in them.
    QCOMPARE(document->blockCount(), 1 + int(kinds.size()));
    const QStringList shownLines = QStringList("start") + QStringList(kinds.size(), shown);
    QCOMPARE(escapedForMessage(shownText(document)), escapedForMessage(shownLines.join('\n')));
    const QStringList savedLines = QStringList("start") + QStringList(kinds.size(), saved);

    // The kinds' own markup still applies around the protected text.
    const QTextBlock info = document->findBlockByNumber(1);
    const QTextBlock title = document->findBlockByNumber(2);
    const QTextBlock error = document->findBlockByNumber(3);
    // An empty text leaves no fragment whose format could be read.
    if (!text.isEmpty()) {
        QCOMPARE(info.begin().fragment().charFormat().fontWeight(), int(QFont::Normal));
        QCOMPARE(title.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(error.begin().fragment().charFormat().foreground().color(), QColor(Qt::red));
    }

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath("log.txt");
    ModalDriver driver;
    driver.fileDialog(file);
    clickSave(dialog);
    QVERIFY(driver.finished());
    // Compared as bytes, with one line feed after the last line; escaping is not used here, so a
    // character and its written-out form cannot be confused.
    QCOMPARE(readFile(file), (savedLines.join('\n') + '\n').toUtf8());
}

// With the raw text, the first arg() would give "Output of zypper %2 %1: %2", and the second,
// which fills the lowest number left, would give "Output of zypper %2 refresh: %2". Protected, the
// outside text offers no placeholder, and "refresh" lands at the end.
void tst_RegistrationLogDialog::plainTextLineKeepsChainedArgumentsOut()
{
    // Lines are built as tr("...%1...").arg(plainTextLine(output)).arg(...): the outside
    // text must not offer placeholders to the later arg().
    const QString line = QString("Output of %1: %2")
                             .arg(RegistrationLogDialog::plainTextLine("zypper %2 %1"))
                             .arg("refresh");
    RegistrationLogDialog dialog;
    dialog.updateLogText(line, RegistrationLogDialog::INFO);
    QCOMPARE(browser(dialog)->toPlainText(), QString("Output of zypper %2 %1: refresh"));
}

void tst_RegistrationLogDialog::savedFileGetsTxtSuffix_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("log") << "log" << "log.txt";
    QTest::newRow("log.txt") << "log.txt" << "log.txt";
    // "log.TXT" does not end in ".txt" when case counts, so the suffix is added a second time.
    QTest::newRow("log.TXT, compared case-sensitively") << "log.TXT" << "log.TXT.txt";
}

void tst_RegistrationLogDialog::savedFileGetsTxtSuffix()
{
    QFETCH(QString, chosen);
    QFETCH(QString, written);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RegistrationLogDialog dialog;
    dialog.updateLogText("line", RegistrationLogDialog::INFO);

    ModalDriver driver;
    driver.fileDialog(folder.filePath(chosen));
    clickSave(dialog);
    QVERIFY(driver.finished());
    QVERIFY(driver.boxes.isEmpty());

    // The folder must hold exactly the one file, so a helper file left behind by the save would
    // fail here as well.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList(written));
    QCOMPARE(readFile(folder.filePath(written)), QByteArray("line\n"));

    QCOMPARE(driver.fileDialogs.size(), 1);
    const FileDialogSeen seen = driver.fileDialogs.first();
    QCOMPARE(seen.title, QString("Save log"));
    QCOMPARE(seen.directory, QDir(m_home.path()).absolutePath());
    QCOMPARE(seen.nameFilters, QStringList("Text files (*.txt)"));
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptSave);
    // The dialog must hand back the name of a link and not that of its target, or the check made
    // in saveNeverWritesThroughALink() would have nothing to see.
    QVERIFY(seen.options.testFlag(QFileDialog::DontResolveSymlinks));
    // The file dialog asks by itself about a name that exists as typed; the log dialog adds its
    // own question just for a name changed by the suffix.
    QVERIFY(!seen.options.testFlag(QFileDialog::DontConfirmOverwrite));
}

void tst_RegistrationLogDialog::savingOverExistingFileTruncatesIt()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString file = folder.filePath("log.txt");
    // Far longer than the new text of 6 bytes, so any remainder of the old content would show in
    // the comparison.
    QVERIFY(writeFile(file, QByteArray(4096, 'x')));

    RegistrationLogDialog dialog;
    dialog.updateLogText("short", RegistrationLogDialog::SUCCESS);
    ModalDriver driver;
    driver.fileDialog(file);
    driver.messageBox(QMessageBox::Yes); // the file dialog's own overwrite question
    clickSave(dialog);
    QVERIFY(driver.finished());
    QCOMPARE(readFile(file), QByteArray("short\n"));
}

void tst_RegistrationLogDialog::appendedSuffixNamingExistingFileAsksBeforeReplacing_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("yes replaces") << int(QMessageBox::Yes) << QByteArray("new\n");
    QTest::newRow("no keeps the file") << int(QMessageBox::No) << QByteArray("precious");
}

void tst_RegistrationLogDialog::appendedSuffixNamingExistingFileAsksBeforeReplacing()
{
    QFETCH(int, answer);
    QFETCH(QByteArray, content);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The user types "log", but the file written is "log.txt". The file dialog's question covers
    // the typed name, so the existing file is protected by the log dialog's own question alone.
    QVERIFY(writeFile(folder.filePath("log.txt"), "precious"));

    RegistrationLogDialog dialog;
    dialog.updateLogText("new", RegistrationLogDialog::INFO);
    ModalDriver driver;
    driver.fileDialog(folder.filePath("log")); // no such file: the file dialog does not ask
    driver.messageBox(QMessageBox::StandardButton(answer));
    clickSave(dialog);
    QVERIFY(driver.finished());

    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes.first().title, QString("Save log"));
    QCOMPARE(driver.boxes.first().text,
             QString("%1 already exists.\nDo you want to replace it?")
                 .arg(folder.filePath("log.txt")));
    // Pressing Enter without reading must keep the existing file.
    QCOMPARE(driver.boxes.first().defaultButton, QMessageBox::No);
    QCOMPARE(readFile(folder.filePath("log.txt")), content);
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList("log.txt"));
}

void tst_RegistrationLogDialog::emptyLogSavesOneLineBreak()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RegistrationLogDialog dialog;
    ModalDriver driver;
    driver.fileDialog(folder.filePath("empty.txt"));
    clickSave(dialog);
    QVERIFY(driver.finished());
    // The empty document still has one paragraph, saved as an empty line with its line feed.
    QCOMPARE(readFile(folder.filePath("empty.txt")), QByteArray("\n"));
}

void tst_RegistrationLogDialog::savedFileIsUtf8WithoutByteOrderMark()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString text =
        QString::fromUtf16(u"Gr\u00fc\u00dfe \u2713 \u0413\u043e\u0442\u043e\u0432\u043e");
    RegistrationLogDialog dialog;
    dialog.updateLogText(text, RegistrationLogDialog::TITLE);
    ModalDriver driver;
    driver.fileDialog(folder.filePath("utf8.txt"));
    clickSave(dialog);
    QVERIFY(driver.finished());

    const QByteArray bytes = readFile(folder.filePath("utf8.txt"));
    // UTF-8 needs no byte order mark; one at the front would become part of the first line for
    // tools that read the file as plain text.
    QVERIFY(!bytes.startsWith("\xef\xbb\xbf"));
    QCOMPARE(bytes, text.toUtf8() + '\n');
}

void tst_RegistrationLogDialog::largeLogIsSavedAsItsUtf8Text_data()
{
    QTest::addColumn<QStringList>("lines");
    // A character of two UTF-16 units at every place, odd and even, of a long text.
    const QString face = QString::fromUtf16(u"\U0001F600");
    QStringList lines;
    // The two lines have 201 and 200 units, and with their line feeds a pair takes 403, an odd
    // number. So the faces shift between odd and even places from one pair to the next, and text
    // converted in pieces of a fixed size would sooner or later be cut inside a character.
    for (int i = 0; i < 300; ++i)
        lines << "a" + face.repeated(100) << face.repeated(100);
    QTest::newRow("many lines") << lines;
    // 80001 units here and 80000 in the next row, so a cut at a fixed place splits a character in
    // one of the two rows.
    QTest::newRow("one long line, odd") << QStringList{"a" + face.repeated(40000)};
    QTest::newRow("one long line, even") << QStringList{face.repeated(40000)};
}

// Saved while lines still wait to be shown and once all are shown, the file is the log's text
// in UTF-8, however long it is and wherever its characters of two units fall.
void tst_RegistrationLogDialog::largeLogIsSavedAsItsUtf8Text()
{
    QFETCH(QStringList, lines);
    const QByteArray expected = lines.join('\n').toUtf8() + '\n';
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RegistrationLogDialog dialog;
    dialog.show();
    // The loop does not return to the event loop, so the window gets no turn between the lines.
    for (const QString &line : std::as_const(lines))
        dialog.updateLogText(RegistrationLogDialog::plainTextLine(line), RegistrationLogDialog::INFO);
    dialog.onRegistrationFinished();
    QVERIFY(saveAs(dialog, folder.filePath("during.txt")));
    QCOMPARE(readFile(folder.filePath("during.txt")), expected);

    // Waits until each line has its block, then saves again: the same bytes must come out when the
    // lines are no longer waiting but shown.
    QTRY_COMPARE_WITH_TIMEOUT(browser(dialog)->document()->blockCount(), int(lines.size()), 30000);
    QVERIFY(saveAs(dialog, folder.filePath("after.txt")));
    QCOMPARE(readFile(folder.filePath("after.txt")), expected);
}

void tst_RegistrationLogDialog::cancelledSaveWritesNothing()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The home folder is where the file dialog starts, so a file written in spite of the cancel
    // would most likely turn up there.
    const QStringList homeBefore = QDir(m_home.path()).entryList(QDir::Files);
    RegistrationLogDialog dialog;
    dialog.updateLogText("line", RegistrationLogDialog::INFO);
    ModalDriver driver;
    driver.fileDialog(QString());
    clickSave(dialog);
    QVERIFY(driver.finished());
    QCOMPARE(driver.fileDialogs.size(), 1);
    QVERIFY(driver.boxes.isEmpty());
    QCOMPARE(QDir(m_home.path()).entryList(QDir::Files), homeBefore);
}

void tst_RegistrationLogDialog::unwritableFolderShowsFileError()
{
    // A folder that is a regular file cannot be written into, not even by root.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(writeFile(folder.filePath("plainfile"), "not a folder"));
    const QString chosen = folder.filePath("plainfile/log");

    RegistrationLogDialog dialog;
    dialog.updateLogText("line", RegistrationLogDialog::INFO);
    // Installed around the click alone. Title and text are looked up when the error is shown, so
    // both come marked, while the file name stands outside the marks.
    VzmTest::MarkingTranslator translator(CONTEXT);
    QVERIFY(QCoreApplication::installTranslator(&translator));
    ModalDriver driver;
    driver.fileDialog(chosen);
    driver.messageBox(QMessageBox::Ok);
    clickSave(dialog);
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(driver.finished());

    QCOMPARE(driver.boxes.size(), 1);
    const MessageBoxSeen box = driver.boxes.first();
    QCOMPARE(box.title, QString::fromUtf8("\u00abFile error\u00bb"));
    // The name in the message is the one that was tried, with the suffix added to what the user
    // typed.
    QCOMPARE(box.text, QString::fromUtf8("\u00abUnable to open file\u00bb '%1.txt'").arg(chosen));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(readFile(folder.filePath("plainfile")), QByteArray("not a folder"));
    QCOMPARE(browser(dialog)->toPlainText(), QString("line"));

    // Nothing has changed: the user can save again, elsewhere.
    driver.fileDialog(folder.filePath("log"));
    clickSave(dialog);
    QVERIFY(driver.finished());
    // Still the one box from the first attempt: the second save raised no message.
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(readFile(folder.filePath("log.txt")), QByteArray("line\n"));
}

void tst_RegistrationLogDialog::failedWriteIsReportedNotPassedAsSaved()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString link = folder.filePath("full.txt");
    // The existing content leads to the overwrite question, so two boxes are expected: that
    // question first, the error second.
    QVERIFY(writeFile(link, "old"));

    RegistrationLogDialog dialog;
    dialog.updateLogText("line", RegistrationLogDialog::INFO);
    ModalDriver driver;
    driver.fileDialog(link);
    driver.messageBox(QMessageBox::Yes); // the file dialog's own overwrite question
    driver.messageBox(QMessageBox::Ok);
    {
        // A file that takes no byte opens fine and fails every write, as on a full disk.
        FileSizeLimit noRoom(0);
        // The limit holds for the whole process, so its scope covers the click and nothing more;
        // other files written meanwhile, such as a test report, would fail as well.
        clickSave(dialog);
    }
    QVERIFY(driver.finished());

    QCOMPARE(driver.boxes.size(), 2);
    QCOMPARE(driver.boxes.last().title, QString("File error"));
    // Says "write" and not "open", so the user learns that the file was reached but the log is not
    // in it.
    QCOMPARE(driver.boxes.last().text, QString("Unable to write file '%1'").arg(link));
    QCOMPARE(driver.boxes.last().icon, QMessageBox::Warning);
}

void tst_RegistrationLogDialog::saveNeverWritesThroughALink_data()
{
    // Decides who notices the existing name. "log.txt" is looked up by the file dialog itself,
    // while "log" gets its suffix later and is then the log dialog's concern.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<bool>("fileDialogAsks");
    QTest::addColumn<bool>("linkedWhileAsked"); // a regular file until our question is open

    QTest::newRow("a link to a file, named with its suffix") << "log.txt" << true << true
                                                             << false;
    // A dangling link does not count as an existing file, so no overwrite question comes up; the
    // refusal has to rest on the link itself and not on its target.
    QTest::newRow("a dangling link, named without its suffix") << "log" << false << false
                                                               << false;
    QTest::newRow("a dangling link, named with its suffix") << "log.txt" << false << false
                                                            << false;
    // When the name is chosen, log.txt is still a regular file. It becomes a link while the
    // question is open, so a check made before the question alone would let it through.
    QTest::newRow("a link made while the replace question is open") << "log" << true << false
                                                                    << true;
}

// The log goes to the file named or nowhere: a link there is refused with a message, its
// target left as it was, and the log can be saved elsewhere.
void tst_RegistrationLogDialog::saveNeverWritesThroughALink()
{
    QFETCH(QString, typed);
    QFETCH(bool, targetExists);
    QFETCH(bool, fileDialogAsks);
    QFETCH(bool, linkedWhileAsked);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString target = folder.filePath("target");
    const QString link = folder.filePath("log.txt");
    if (targetExists)
        QVERIFY(writeFile(target, "kept"));
    if (linkedWhileAsked)
        QVERIFY(writeFile(link, "replaced by a link"));
    else
        QVERIFY(QFile::link(target, link));

    RegistrationLogDialog dialog;
    dialog.updateLogText("line", RegistrationLogDialog::INFO);
    ModalDriver driver;
    driver.fileDialog(folder.filePath(typed));
    if (fileDialogAsks)
        driver.messageBox(QMessageBox::Yes); // the file dialog's own overwrite question
    if (linkedWhileAsked) {
        // Runs while the replace question is open, before Yes is pressed. A QVERIFY in here leaves
        // just the lambda, but the failure still counts for the test.
        driver.messageBox(QMessageBox::Yes, [&] {
            QVERIFY(QFile::remove(link));
            QVERIFY(QFile::link(target, link));
        });
    }
    driver.messageBox(QMessageBox::Ok);
    clickSave(dialog);
    QVERIFY(driver.finished());

    const MessageBoxSeen box = driver.boxes.last();
    QCOMPARE(box.title, QString("File error"));
    QCOMPARE(box.text, QString("%1 is a symbolic link.\nThe log is not saved through a link; "
                               "choose another name.").arg(link));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(QFileInfo(link).isSymLink(), true);
    // For the dangling links this also proves that no target was created, which opening the link
    // for writing would have done.
    QCOMPARE(QFileInfo::exists(target), targetExists);
    if (targetExists)
        QCOMPARE(readFile(target), QByteArray("kept"));

    // The refusal must leave the dialog usable: the same log is saved under another name, with no
    // further box.
    driver.fileDialog(folder.filePath("elsewhere"));
    clickSave(dialog);
    QVERIFY(driver.finished());
    QCOMPARE(readFile(folder.filePath("elsewhere.txt")), QByteArray("line\n"));
}

// A FIFO with nobody at its other end would hold the IDE inside open() for ever.
void tst_RegistrationLogDialog::saveNeverWaitsOnAFifo()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString fifo = folder.filePath("log.txt");
    // A FIFO already counts as an existing file, so the file dialog asks its overwrite question
    // before the log dialog gets the name.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    RegistrationLogDialog dialog;
    dialog.updateLogText("line", RegistrationLogDialog::INFO);
    ModalDriver driver;
    driver.fileDialog(fifo);
    driver.messageBox(QMessageBox::Yes); // the file dialog's own overwrite question
    driver.messageBox(QMessageBox::Ok);
    clickSave(dialog);
    QVERIFY(driver.finished());

    const MessageBoxSeen box = driver.boxes.last();
    QCOMPARE(box.title, QString("File error"));
    QCOMPARE(box.text, QString("Unable to open file '%1'").arg(fifo));
    struct stat info{};
    // lstat() looks at the name itself without opening it, so the check cannot block on the FIFO
    // either.
    QCOMPARE(::lstat(QFile::encodeName(fifo).constData(), &info), 0);
    QVERIFY(S_ISFIFO(info.st_mode)); // left as it was
    // The System flag is needed for a FIFO to be listed, and Hidden for a file whose name begins
    // with a dot. Nothing but the FIFO may remain after the refused save.
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                           | QDir::NoDotAndDotDot),
             QStringList({"log.txt"}));
}

void tst_RegistrationLogDialog::saveWorksInEveryState_data()
{
    QTest::addColumn<bool>("stopRequested");
    QTest::addColumn<bool>("finished");
    QTest::newRow("in progress") << false << false;
    QTest::newRow("stop requested") << true << false;
    QTest::newRow("finished") << false << true;
    QTest::newRow("stop requested, then finished") << true << true;
}

void tst_RegistrationLogDialog::saveWorksInEveryState()
{
    QFETCH(bool, stopRequested);
    QFETCH(bool, finished);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    RegistrationLogDialog dialog;
    dialog.show();
    dialog.updateLogText("line", RegistrationLogDialog::INFO);
    if (stopRequested) {
        // A driver of its own in an inner scope, gone before the next one is made, since two would
        // compete for the same windows.
        ModalDriver driver;
        driver.messageBox(QMessageBox::Yes);
        button(dialog, QDialogButtonBox::Abort)->click();
        QVERIFY(driver.finished());
    }
    if (finished)
        dialog.onRegistrationFinished();

    QPushButton *saveButton = button(dialog, QDialogButtonBox::Save);
    QVERIFY(saveButton->isVisible());
    QVERIFY(saveButton->isEnabled());
    ModalDriver driver;
    driver.fileDialog(folder.filePath("state"));
    clickSave(dialog);
    QVERIFY(driver.finished());
    // A confirmed stop is told in the log while the run still goes on.
    const QByteArray stopping = stopRequested ? "Stopping ZUL registration\u2026\n" : "";
    // Without a stop the file is "line\n"; with one, the notice follows as a line of its own,
    // whether or not the run has ended since.
    QCOMPARE(readFile(folder.filePath("state.txt")), "line\n" + stopping);
}

void tst_RegistrationLogDialog::burstIsShownAndSavedAsLineByLine_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("kinds");
    // True puts the filler lines in front, so that some of the lines must wait. The "alone" rows
    // are false because there the very first line of the log is what matters.
    QTest::addColumn<bool>("inABurst");
    QTest::addColumn<bool>("hidden");

    for (const bool hidden : {false, true}) {
        const char *const away = hidden ? ", the window put away" : "";

        QStringList texts;
        QList<int> kinds;
        for (int i = 0; i < 300; ++i) {
            texts << RegistrationLogDialog::plainTextLine(
                QString("(%1/300) Installing: vessan-tools-%1 ....[done]").arg(i));
            // Each fiftieth line is an error, at 49, 99 and so on up to 299, which makes 6 red
            // lines between plain ones.
            kinds << (i % 50 == 49 ? RegistrationLogDialog::ERROR : RegistrationLogDialog::INFO);
        }
        QTest::addRow("package tool output%s", away) << texts << kinds << true << hidden;

        texts.clear();
        kinds.clear();
        // 65536 characters in 256 texts of up to 256 each. The surrogates from 0xd800 to 0xdfff
        // are left out, so 8 of the texts are empty; they test empty plain lines as well.
        for (int first = 0; first < 0x10000; first += 256) {
            QString text;
            for (int c = first; c < first + 256; ++c) {
                if (!QChar::isSurrogate(char32_t(c)))
                    text += QChar(c);
            }
            texts << RegistrationLogDialog::plainTextLine(text);
            // The kind changes with each text, in the order 0, 1, 2, 3 and round again.
            kinds << (first / 256) % 4;
        }
        QTest::addRow("every character of the basic plane, in every kind%s", away)
            << texts << kinds << true << hidden;

        // Kind 7 belongs to "dropped" and does not exist, so that text must appear neither in the
        // window nor in the file. The other entries mix markup, plain lines and two empty ones.
        QTest::addRow("the run's own lines and markup%s", away)
            << QStringList{"Emulators left for registration: 2", "Starting to register <i>A</i>",
                           "Registration of the Emulator is successful", "1 < 2 and 3 > 2",
                           "Authorization has failed", "dropped", "",
                           RegistrationLogDialog::plainTextLine(""), "a&amp;b <b>bold</b>",
                           RegistrationLogDialog::plainTextLine("last\tline &<>\"%\r\nend")}
            << QList<int>{1, 0, 3, 1, 2, 7, 1, 2, 1, 0} << true << hidden;
    }
    // The first line takes the document's initial paragraph, which is a case of its own for each
    // kind.
    for (int kind = 0; kind < 4; ++kind) {
        QTest::addRow("a first line of kind %d, alone", kind)
            << QStringList{RegistrationLogDialog::plainTextLine("first <x> & y"), "second",
                           RegistrationLogDialog::plainTextLine("third")}
            << QList<int>{kind, 1, kind} << false << false;
    }
}

// Lines that come faster than the window takes them one by one are shown exactly as the
// browser's own append() shows them one by one, and saved as the window saves them when they
// come one per turn, in their order.
void tst_RegistrationLogDialog::burstIsShownAndSavedAsLineByLine()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, kinds);
    QFETCH(bool, inABurst);
    QFETCH(bool, hidden);
    // Enough before them that the burst's share of its turn is used up.
    for (int i = 0; inABurst && i < 3000; ++i) {
        texts.prepend(RegistrationLogDialog::plainTextLine(QString("filler %1").arg(i)));
        kinds.prepend(RegistrationLogDialog::INFO);
    }
    // Counted after the filler has been added. Entries of kind 7 are not shown and must not be
    // waited for.
    const int shownLines = int(kinds.size() - kinds.count(7));

    // The reference: each line appended by the browser itself, in the form of its kind.
    RegistrationLogDialog oneByOne;
    oneByOne.show();
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // The position in the list is the number of the kind, from 0 for the title to 3 for
        // success.
        static const QStringList patterns{"<span><b>%1</b></span>", "%1",
                                          "<span style=\"color:#FF0000;\">%1</span>",
                                          "<span style=\"color:#008000;\">%1</span>"};
        // Skips kinds without a pattern, as the dialog is expected to do with them.
        if (kinds.at(i) >= 0 && kinds.at(i) < patterns.size())
            browser(oneByOne)->append(patterns.at(kinds.at(i)).arg(texts.at(i)));
    }
    QCoreApplication::processEvents();
    QCOMPARE(browser(oneByOne)->document()->blockCount(), shownLines);
    RegistrationLogDialog onePerTurn;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        onePerTurn.updateLogText(texts.at(i), RegistrationLogDialog::TEXT_TYPE(kinds.at(i)));
        // Gives the window a turn after each line, so that no burst builds up in this second
        // reference.
        QCoreApplication::processEvents();
    }
    QCOMPARE(browser(onePerTurn)->toHtml(), browser(oneByOne)->toHtml());

    RegistrationLogDialog burst;
    burst.show();
    for (qsizetype i = 0; i < texts.size(); ++i)
        burst.updateLogText(texts.at(i), RegistrationLogDialog::TEXT_TYPE(kinds.at(i)));
    QTextDocument *document = browser(burst)->document();
    if (hidden) {
        // Escape puts the window away at once, with the lines still waiting.
        QTest::keyClick(&burst, Qt::Key_Escape);
        QVERIFY(!burst.isVisible());
        // Fewer blocks than lines proves that some were still waiting when the window was put
        // away; otherwise the hidden case would test nothing.
        QVERIFY(document->blockCount() < shownLines);
    }
    burst.onRegistrationFinished();
    if (inABurst)
        QVERIFY(document->blockCount() < shownLines); // the burst did not go in at once
    // The window follows the run's end, not how far it has got with the lines.
    QVERIFY(button(burst, QDialogButtonBox::Close)->isEnabled());

    // Saved during the burst: every line logged so far.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(saveAs(burst, folder.filePath("burst")));
    // The expected file comes from the dialog that got one line per turn, so both files pass
    // through the same saving code and differ just in how the lines arrived.
    QVERIFY(saveAs(onePerTurn, folder.filePath("oneperturn")));
    QCOMPARE(readFile(folder.filePath("burst.txt")), readFile(folder.filePath("oneperturn.txt")));

    QTRY_COMPARE_WITH_TIMEOUT(document->blockCount(), shownLines, 30000);
    if (hidden) {
        QVERIFY(!burst.isVisible());
        burst.show();
        // Shown again, the document must have the same page size as in a window that was never put
        // away.
        QCOMPARE(document->pageSize(), browser(oneByOne)->document()->pageSize());
    }
    QVERIFY(!button(burst, QDialogButtonBox::Abort)->isVisible());
    // Covers text, formats and order at once. The reference was filled by the browser's own
    // append().
    QCOMPARE(browser(burst)->toHtml(), browser(oneByOne)->toHtml());
}

void tst_RegistrationLogDialog::burstFollowsTheNewestLineUnlessScrolledUp()
{
    RegistrationLogDialog dialog;
    dialog.show();
    QScrollBar *bar = browser(dialog)->verticalScrollBar();
    QTextDocument *document = browser(dialog)->document();
    const auto logBurst = [&](int count) {
        // An empty document still reports one block, hence the special case. Later bursts continue
        // the count, so line n is in block n; this holds just when the previous burst has been
        // shown in full before the next is logged.
        const int first = document->isEmpty() ? 0 : document->blockCount();
        for (int i = first; i < first + count; ++i) {
            dialog.updateLogText(RegistrationLogDialog::plainTextLine(
                                     QString("Retrieving repository %1").arg(i)),
                                 RegistrationLogDialog::INFO);
        }
    };

    logBurst(5000);
    QTRY_COMPARE_WITH_TIMEOUT(document->blockCount(), 5000, 30000);
    // Without a range to scroll, the comparisons of the bar's value below would be true whatever
    // the window did.
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());

    // Scrolled up, the view stays where the user put it.
    bar->setValue(bar->maximum() / 2);
    const int where = bar->value();
    logBurst(5000);
    QTRY_COMPARE_WITH_TIMEOUT(document->blockCount(), 10000, 30000);
    // 5000 more lines have come in below, and the bar has not moved by a single step.
    QCOMPARE(bar->value(), where);
    // Twice the remembered value is at most the old maximum, so this shows that the range has
    // grown while the position stood still.
    QVERIFY(bar->maximum() > 2 * where);

    // Back at the end, it follows again.
    bar->setValue(bar->maximum());
    logBurst(5000);
    QTRY_COMPARE_WITH_TIMEOUT(document->blockCount(), 15000, 30000);
    QTRY_COMPARE(bar->value(), bar->maximum());
    // Three bursts of 5000 lines, counted from 0, end at 14999.
    QCOMPARE(document->lastBlock().text(), QString("Retrieving repository 14999"));
}

// While a run logs a large output a slice per turn, as an agent does, the window leaves the
// turns to it: nothing is appended while the lines keep coming (for half a second at most),
// and once they pause, every line is shown in order although the run is still going on.
void tst_RegistrationLogDialog::runLoggingEveryTurnIsNotHeldUpByTheWindow()
{
    RegistrationLogDialog dialog;
    dialog.show();
    QTextDocument *document = browser(dialog)->document();
    // Eight turns of 2000 lines make 16000 in all.
    const int linesPerTurn = 2000;
    const int turns = 8;
    const auto shown = [document] { return document->isEmpty() ? 0 : document->blockCount(); };
    int logged = 0;
    int shownAfterFirstSlice = -1;
    int appendedWhileLogging = 0;
    QElapsedTimer sinceFirstSlice;
    QTimer agent;
    // With an interval of 0 the timer fires on each turn of the event loop, so the window and the
    // agent share the turns one to one.
    agent.setInterval(0);
    connect(&agent, &QTimer::timeout, [&] {
        // Measured well inside the window's limit, however slow the machine.
        if (shownAfterFirstSlice >= 0 && sinceFirstSlice.elapsed() < 400)
            appendedWhileLogging = shown() - shownAfterFirstSlice;
        for (int i = 0; i < linesPerTurn; ++i, ++logged) {
            dialog.updateLogText(RegistrationLogDialog::plainTextLine(
                                     QString("Retrieving repository %1").arg(logged)),
                                 RegistrationLogDialog::INFO);
        }
        // This is the starting value for the measurement. The first slice is not held against the
        // window, because lines may go in at once while nothing has been logged yet.
        if (shownAfterFirstSlice < 0) { // the first lines may go in at once
            shownAfterFirstSlice = shown();
            sinceFirstSlice.start();
        }
        if (logged >= turns * linesPerTurn)
            agent.stop();
    });
    agent.start();
    QTRY_VERIFY(!agent.isActive());
    QCOMPARE(appendedWhileLogging, 0);

    QTRY_COMPARE_WITH_TIMEOUT(document->blockCount(), turns * linesPerTurn, 30000);
    for (int i : {0, linesPerTurn, turns * linesPerTurn - 1})
        QCOMPARE(document->findBlockByNumber(i).text(), QString("Retrieving repository %1").arg(i));
    // The run has not ended: the window still shows it as going on.
    QVERIFY(!button(dialog, QDialogButtonBox::Close)->isEnabled());
}

// The lines still waiting are saved as the window will show them, also empty ones that wait
// in front of the others while the log already has lines.
void tst_RegistrationLogDialog::emptyLinesWaitingAtTheFrontAreSavedDuringABurst()
{
    RegistrationLogDialog dialog;
    dialog.show();
    QStringList lines{"first"};
    // Far more than one turn takes: the first go in at once, the rest wait, empty lines first.
    for (int i = 0; i < 20000; ++i)
        lines << QString();
    lines << "last";
    for (const QString &line : std::as_const(lines))
        dialog.updateLogText(RegistrationLogDialog::plainTextLine(line),
                             RegistrationLogDialog::INFO);
    dialog.onRegistrationFinished();
    QTextDocument *document = browser(dialog)->document();
    // If all lines were already shown, the save below would not touch any waiting line, and the
    // test would prove nothing.
    QVERIFY2(document->blockCount() < lines.size(),
             "the burst was shown in one go; nothing waited");
    // "first", 20000 empty lines and "last" make 20002 lines, so each empty line has to appear in
    // the file as a line feed of its own.
    const QByteArray expected = lines.join('\n').toUtf8() + '\n';

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(saveAs(dialog, folder.filePath("during")));
    QCOMPARE(readFile(folder.filePath("during.txt")), expected);
    QTRY_COMPARE_WITH_TIMEOUT(document->blockCount(), int(lines.size()), 60000);
    // The window in the end shows the same lines that were saved while they waited; toPlainText()
    // has no line feed after the last line, so one is added.
    QCOMPARE(browser(dialog)->toPlainText() + '\n', QString::fromUtf8(expected));
}

// Qt's text layout lays out nothing below 8 388 607 pixels. A log that grows taller goes on
// on a new page: the newest line is laid out and in view, the page says why the earlier lines
// are not, and Save writes every line once, during the burst and after it.
void tst_RegistrationLogDialog::logTallerThanTheLayoutGoesOnOnANewPageAndIsSavedWhole()
{
    RegistrationLogDialog dialog;
    QFont font = browser(dialog)->font();
    font.setPixelSize(400); // tall lines: far fewer of them reach the layout's limit
    browser(dialog)->setFont(font);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QStringList lines;
    for (int i = 0; i < 10000; ++i)
        lines << QString("line %1").arg(i);
    for (const QString &line : std::as_const(lines))
        dialog.updateLogText(RegistrationLogDialog::plainTextLine(line),
                             RegistrationLogDialog::INFO);
    dialog.onRegistrationFinished();
    const QByteArray expected = lines.join('\n').toUtf8() + '\n';

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const auto save = [&](const QString &name) { return saveAs(dialog, folder.filePath(name)); };
    // Saved while the log is still being taken in, possibly before any change of page.
    QVERIFY(save("during"));
    QCOMPARE(readFile(folder.filePath("during.txt")), expected);

    // Waits for the text of the last block and not for a number of blocks: lines leave the
    // document when a new page begins, so 10000 blocks are never reached.
    QTRY_COMPARE_WITH_TIMEOUT(browser(dialog)->document()->lastBlock().text(),
                              QString("line 9999"), 120000);
    QTextDocument *shown = browser(dialog)->document();
    const QTextBlock last = shown->lastBlock();
    QCOMPARE(last.text(), QString("line 9999"));
    // A block that the layout did not reach has no height, although its text is in the document.
    QVERIFY2(shown->documentLayout()->blockBoundingRect(last).height() > 0,
             "the newest line is not laid out");
    QScrollBar *bar = browser(dialog)->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
    QWidget *viewport = browser(dialog)->viewport();
    // Asks which block lies 2 pixels above the lower edge of the view, which shows that the newest
    // line is really in view and not just at the end of the scroll range.
    QCOMPARE(browser(dialog)->cursorForPosition(QPoint(2, viewport->height() - 2)).block(),
             last);
    // The notice is part of the page but not of the log: the file compared below must not contain
    // it.
    QCOMPARE(shown->firstBlock().text(),
             QString("Earlier lines of this log are no longer shown here; "
                     "Save writes the whole log."));
    QVERIFY(save("after"));
    QCOMPARE(readFile(folder.filePath("after.txt")), expected);
}

void tst_RegistrationLogDialog::stopQuestionAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stops");
    QTest::newRow("yes stops") << int(QMessageBox::Yes) << true;
    QTest::newRow("no changes nothing") << int(QMessageBox::No) << false;
    // Not a button of the box: ModalDriver rejects the box instead, which has to count as No.
    QTest::newRow("escape answers no") << int(QMessageBox::Escape) << false;
}

void tst_RegistrationLogDialog::stopQuestionAnswers()
{
    QFETCH(int, answer);
    QFETCH(bool, stops);

    RegistrationLogDialog dialog;
    dialog.show();
    QSignalSpy stopSpy(&dialog, &RegistrationLogDialog::stopRegistration);
    ModalDriver driver;
    driver.messageBox(QMessageBox::StandardButton(answer)); // Escape: no such button, rejected
    // Returns after the question has been answered, so the state can be checked right away.
    button(dialog, QDialogButtonBox::Abort)->click();
    QVERIFY(driver.finished());

    QCOMPARE(driver.boxes.size(), 1);
    const MessageBoxSeen box = driver.boxes.first();
    QCOMPARE(box.title, QString("Stop ZUL-registration"));
    QCOMPARE(box.text, QString("Do you want to stop ZUL registration?"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.defaultButton, QMessageBox::No);

    QCOMPARE(stopSpy.count(), stops ? 1 : 0);
    // A confirmed stop takes Abort away so that it cannot be asked for twice, while Close stays
    // disabled until the run has really ended.
    QCOMPARE(button(dialog, QDialogButtonBox::Abort)->isHidden(), stops);
    QVERIFY(!button(dialog, QDialogButtonBox::Close)->isEnabled());
    QVERIFY(dialog.isVisible());

    // Still in progress either way: a close request asks again.
    driver.messageBox(QMessageBox::No);
    // close() returns false when the window refuses the request; the question appears again even
    // after a confirmed stop.
    QVERIFY(!dialog.close());
    QVERIFY(driver.finished());
    QCOMPARE(driver.boxes.size(), 2);
    QCOMPARE(driver.boxes.last().title, QString("Stop ZUL-registration"));
    QVERIFY(dialog.isVisible());
    // Compared with the count from before: the close request answered No has added no further
    // signal.
    QCOMPARE(stopSpy.count(), stops ? 1 : 0);
}

void tst_RegistrationLogDialog::stopConfirmedAfterTheRunEndedStillEmits()
{
    RegistrationLogDialog dialog;
    dialog.show();
    QSignalSpy stopSpy(&dialog, &RegistrationLogDialog::stopRegistration);
    ModalDriver driver;
    // The run ends while the question is open: lines and the end keep arriving meanwhile.
    driver.messageBox(QMessageBox::Yes, [&dialog] {
        // Both calls arrive while the question's own event loop is running, so the dialog is
        // already in its finished state when Yes is handled.
        dialog.updateLogText("late line", RegistrationLogDialog::INFO);
        dialog.onRegistrationFinished();
    });
    button(dialog, QDialogButtonBox::Abort)->click();
    QVERIFY(driver.finished());
    // Exactly this one line: no notice about stopping is added once the run is over.
    QCOMPARE(browser(dialog)->toPlainText(), QString("late line"));
    // The user said yes, so the signal goes out all the same, and the receiver has to cope with it
    // after the end.
    QCOMPARE(stopSpy.count(), 1);
    QVERIFY(button(dialog, QDialogButtonBox::Abort)->isHidden());
    QVERIFY(button(dialog, QDialogButtonBox::Close)->isEnabled());
}

// The stop takes effect once the running command has ended: the window says at once that it
// is under way, in its own words, ahead of lines still waiting to be shown.
void tst_RegistrationLogDialog::confirmedStopIsToldAtOnce()
{
    RegistrationLogDialog dialog;
    dialog.show();
    QTextBrowser *log = browser(dialog);
    for (int i = 0; i < 20000; ++i) {
        dialog.updateLogText(RegistrationLogDialog::plainTextLine(QString("line %1").arg(i)),
                             RegistrationLogDialog::INFO);
    }
    // The lines that went in at once; the remainder must still be waiting for the test to mean
    // anything.
    const int shownBefore = log->document()->blockCount();
    QVERIFY2(shownBefore < 20000, "the burst was shown in one go; nothing waited");
    QSignalSpy stopSpy(&dialog, &RegistrationLogDialog::stopRegistration);
    int shownAtTheStop = -1;
    // Records the block count from inside the signal, because the notice has to be in the log by
    // the time the receiver hears of the stop.
    connect(&dialog, &RegistrationLogDialog::stopRegistration, this,
            [&] { shownAtTheStop = log->document()->blockCount(); });
    VzmTest::MarkingTranslator translator(CONTEXT);
    QVERIFY(QCoreApplication::installTranslator(&translator));
    ModalDriver driver;
    driver.messageBox(QMessageBox::Yes);
    button(dialog, QDialogButtonBox::Abort)->click();
    QCoreApplication::removeTranslator(&translator);
    QVERIFY(driver.finished());

    QCOMPARE(stopSpy.count(), 1);
    QVERIFY(shownAtTheStop > 0);
    const QString stopping = QString::fromUtf8("\u00abStopping ZUL registration\u2026\u00bb");
    // The notice is the last block at the moment of the signal. Its marks show that it comes from
    // the dialog's translated texts.
    QCOMPARE(log->document()->findBlockByNumber(shownAtTheStop - 1).text(), stopping);
    QVERIFY(shownAtTheStop < 20000);
    // The lines that waited follow it, in their order.
    QTRY_COMPARE_WITH_TIMEOUT(log->document()->blockCount(), 20001, 30000);
    QCOMPARE(log->document()->findBlockByNumber(shownAtTheStop).text(),
             QString("line %1").arg(shownAtTheStop - 1));
    QCOMPARE(log->document()->lastBlock().text(), QString("line 19999"));
}

void tst_RegistrationLogDialog::closeRequestDuringRunAsksAndStaysOpen_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::addColumn<int>("answer");
    QTest::newRow("close(), yes") << false << int(QMessageBox::Yes);
    QTest::newRow("close(), no") << false << int(QMessageBox::No);
    QTest::newRow("title-bar close, yes") << true << int(QMessageBox::Yes);
    QTest::newRow("title-bar close, no") << true << int(QMessageBox::No);
}

void tst_RegistrationLogDialog::closeRequestDuringRunAsksAndStaysOpen()
{
    QFETCH(bool, titleBar);
    QFETCH(int, answer);

    RegistrationLogDialog dialog;
    QSignalSpy stopSpy(&dialog, &RegistrationLogDialog::stopRegistration);
    ModalDriver driver;
    driver.messageBox(QMessageBox::StandardButton(answer));
    // The three flags start with the opposite of what is expected, so the test fails if the code
    // that sets them never runs.
    bool closed = true;
    bool visibleAfterRequest = false;
    bool closedAfterEnd = false;
    // Asked from inside exec(), as the user would while the run goes on.
    QTimer::singleShot(0, &dialog, [&] {
        // Closing the window handle takes the way of a close request from the window system, while
        // dialog.close() goes straight to the widget. Both must be refused.
        closed = titleBar ? dialog.windowHandle()->close() : dialog.close();
        visibleAfterRequest = dialog.isVisible();
        // Done in a later turn, so that exec() would have had the chance to return if the refused
        // request had ended it.
        QTimer::singleShot(0, &dialog, [&] {
            if (dialog.isVisible()) {
                dialog.onRegistrationFinished();
                // The same call that was refused during the run is accepted once the run has
                // finished.
                closedAfterEnd = dialog.close();
            }
            if (dialog.isVisible())
                dialog.done(-1); // not closed: end exec() with a result that fails below
        });
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(driver.finished());
    QVERIFY(!closed);
    QVERIFY(visibleAfterRequest);
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes.first().title, QString("Stop ZUL-registration"));
    // A close request answered with Yes means stop, so the signal goes out, but the window stays
    // until the end of the run.
    QCOMPARE(stopSpy.count(), answer == QMessageBox::Yes ? 1 : 0);
    // Only the close after the end ended exec(); the guarded request did not.
    QVERIFY(closedAfterEnd);
}

void tst_RegistrationLogDialog::escapeClosesDuringRunWithoutQuestion()
{
    RegistrationLogDialog dialog;
    QSignalSpy stopSpy(&dialog, &RegistrationLogDialog::stopRegistration);
    ModalDriver driver; // expects no question
    QTimer::singleShot(0, &dialog, [&dialog] {
        // Sent to the widget with the focus, as a real key press would be; the dialog takes it if
        // nothing has the focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                    : static_cast<QWidget *>(&dialog),
                        Qt::Key_Escape);
        if (dialog.isVisible())
            dialog.done(-1); // not closed: end exec() with a result that fails below
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(driver.finished());
    // Unlike a close request, Escape just puts the window away: there is no question, no signal,
    // and the run goes on.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stopSpy.count(), 0);
    // The run was not stopped: Abort is still offered, Close still disabled.
    QVERIFY(!button(dialog, QDialogButtonBox::Abort)->isHidden());
    QVERIFY(!button(dialog, QDialogButtonBox::Close)->isEnabled());
}

void tst_RegistrationLogDialog::finishedRunClosesWithoutQuestion_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << "button";
    QTest::newRow("title-bar close") << "titlebar";
    QTest::newRow("close()") << "close";
}

void tst_RegistrationLogDialog::finishedRunClosesWithoutQuestion()
{
    QFETCH(QString, how);

    RegistrationLogDialog dialog;
    // The run is over before exec() starts, so the very first close request must get through.
    dialog.onRegistrationFinished();
    QVERIFY(button(dialog, QDialogButtonBox::Close)->isEnabled());
    QVERIFY(button(dialog, QDialogButtonBox::Abort)->isHidden());
    QVERIFY(!button(dialog, QDialogButtonBox::Save)->isHidden());

    QSignalSpy stopSpy(&dialog, &RegistrationLogDialog::stopRegistration);
    ModalDriver driver; // expects no question
    QTimer::singleShot(0, &dialog, [&dialog, how] {
        // The three ways a user or the program can close the window; each must end exec() with
        // Rejected.
        if (how == "button")
            button(dialog, QDialogButtonBox::Close)->click();
        else if (how == "titlebar")
            dialog.windowHandle()->close();
        else
            dialog.close();
        if (dialog.isVisible())
            dialog.done(-1); // not closed: end exec() with a result that fails below
    });
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY(driver.finished());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stopSpy.count(), 0);
}

void tst_RegistrationLogDialog::offeredRetryTurnsTheFinishedWindowBackIntoARun()
{
    RegistrationLogDialog dialog;
    dialog.show();
    dialog.onRegistrationFinished();
    QDialogButtonBox *box = dialog.findChild<QDialogButtonBox *>("buttonBox");
    // Not offered: the three standard buttons and nothing else.
    QCOMPARE(box->buttons().size(), 3);
    QVERIFY(!box->findChild<QPushButton *>("retryButton"));

    int retries = 0;
    bool closeEnabledInRetry = true;
    bool abortShownInRetry = false;
    // Records the buttons at the moment of the call: the window must already be back in its
    // running state when the retry starts, since the retry may log lines or finish at once.
    const auto retry = [&] {
        ++retries;
        closeEnabledInRetry = button(dialog, QDialogButtonBox::Close)->isEnabled();
        abortShownInRetry = !button(dialog, QDialogButtonBox::Abort)->isHidden();
    };
    dialog.offerRetry(retry);
    auto retryButton = box->findChild<QPushButton *>("retryButton");
    QVERIFY(retryButton);
    QCOMPARE(retryButton->text(), QString("Retry failed"));
    QVERIFY(retryButton->isVisible());
    QCOMPARE(box->buttons().size(), 4);
    // The button is added with a role and not as a standard button, so standardButtons() still
    // lists the same three while the box holds four.
    QCOMPARE(box->buttonRole(retryButton), QDialogButtonBox::ActionRole);
    QCOMPARE(box->standardButtons(), QDialogButtonBox::Save | QDialogButtonBox::Abort
                                         | QDialogButtonBox::Close);

    retryButton->click();
    QCOMPARE(retries, 1);
    QVERIFY(!closeEnabledInRetry);
    QVERIFY(abortShownInRetry);
    QVERIFY(retryButton->isHidden());
    QVERIFY(!button(dialog, QDialogButtonBox::Close)->isEnabled());
    // click() is ignored by a disabled button but not by one that is merely hidden, so hiding it
    // would not be enough to keep the count at 1.
    retryButton->click(); // hidden and used: nothing more
    QCOMPARE(retries, 1);

    // The retry's end: finished again, offered again with the same button.
    dialog.onRegistrationFinished();
    QVERIFY(button(dialog, QDialogButtonBox::Close)->isEnabled());
    QVERIFY(button(dialog, QDialogButtonBox::Abort)->isHidden());
    dialog.offerRetry(retry);
    // Still four buttons: the second offer uses the first button again and does not add another
    // beside it.
    QCOMPARE(box->buttons().size(), 4);
    QVERIFY(retryButton->isVisible());
    retryButton->click();
    // The handler given with the second offer is used, once for each offer.
    QCOMPARE(retries, 2);
}

void tst_RegistrationLogDialog::retryIsOfferedAtTheRunsEndWhileLinesStillWait()
{
    RegistrationLogDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // A burst far larger than one turn takes: most of it waits to be shown.
    for (int i = 0; i < 50000; ++i) {
        dialog.updateLogText(RegistrationLogDialog::plainTextLine(QString("line %1").arg(i)),
                             RegistrationLogDialog::INFO);
    }
    dialog.onRegistrationFinished();
    int retries = 0;
    dialog.offerRetry([&retries] { ++retries; });
    auto retryButton = dialog.findChild<QPushButton *>("retryButton");
    QVERIFY(retryButton);
    QTextDocument *document = browser(dialog)->document();
    // Checked first, because the checks below are about a window that still has lines to show.
    QVERIFY2(document->blockCount() < 50000, "the burst was shown in one go; nothing waited");
    // Offered with the run's end, while most lines still wait; the retry's lines follow them.
    QVERIFY(!retryButton->isHidden());
    QVERIFY(button(dialog, QDialogButtonBox::Close)->isEnabled());
    // Turns the window back into a run while old lines still wait; none of them may be dropped by
    // that.
    retryButton->click();
    QCOMPARE(retries, 1);
    dialog.updateLogText("retried", RegistrationLogDialog::INFO);
    // 50000 lines of the first run and one of the retry.
    QTRY_COMPARE_WITH_TIMEOUT(document->blockCount(), 50001, 60000);
    // The last old line is in block 49999 and the retry's line behind it, so a line logged later
    // does not overtake the ones that waited.
    QCOMPARE(document->findBlockByNumber(49999).text(), QString("line 49999"));
    QCOMPARE(document->lastBlock().text(), QString("retried"));
}

QTEST_MAIN(tst_RegistrationLogDialog)

#include "tst_registrationlogdialog.moc"
