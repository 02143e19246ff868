#include "vessanzulmanagertests.h"

#include "runinide.h"
#include "vessanzulmanagerconstants.h"

#include <coreplugin/actionmanager/actioncontainer.h>
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/actionmanager/command.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/icontext.h>
#include <coreplugin/icore.h>
#include <coreplugin/outputwindow.h>
#include <coreplugin/progressmanager/futureprogress.h>
#include <extensionsystem/iplugin.h>
#include <utils/infobar.h>
#include <utils/stringutils.h>

#include <registrationlogdialog.h>
#include <registrator.h>
#include <runuser.h>

#include <vessansdkconstants.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// Null when no container is registered under the id, so callers verify the result before they use
// it.
QMenu *sdkMenu()
{
    Core::ActionContainer *container
        = Core::ActionManager::actionContainer(VessanSdk::Constants::SDK_MENU_ID);
    return container ? container->menu() : nullptr;
}

using VzmTest::RunUser;

// A beginning only, to be used with filter(), which matches parts of lines. FINISHED and STOPPED
// are whole lines, which contains() on the log compares in full.
const char STARTING[] = "[bold] Starting to register ";
const char FINISHED[] = "[bold] Registration of the components is finished";
const char STOPPED[] = "[bold] Registration of the components is stopped";
// The sandbox SDK's one engine and its one target, all registered.
const char RECAP_ALL[] = "Recap: 2 of 2 registered, 0 failed";

// A macro, not a function: QSKIP returns from the function it stands in, and from a helper the
// check itself would go on. The do-while makes it one statement that takes a semicolon.
#define SKIP_WITHOUT_SANDBOX() \
    do { \
        if (!qEnvironmentVariableIsSet("VZM_SANDBOX_LOGIN")) \
            QSKIP("no sandbox SDK given (VZM_SANDBOX_LOGIN)"); \
    } while (false)

// The action that the IDE shows for the command, not the plugin's own QAction; a trigger of it is
// passed on to the plugin's.
QAction *commandAction()
{
    Core::Command *command = Core::ActionManager::command(Constants::ACTION_ID);
    return command ? command->action() : nullptr;
}

void enterSandboxCredentials(RunUser &user)
{
    user.enterCredentials(qEnvironmentVariable("VZM_SANDBOX_LOGIN"),
                          qEnvironmentVariable("VZM_SANDBOX_PASSWORD"));
}

// Starts a run through the menu command and closes its window with Escape once the first
// component is under way; null when that did not happen.
QPointer<RegistrationLogDialog> startRunAndEscape()
{
    RunUser user;
    enterSandboxCredentials(user);
    QPointer<RegistrationLogDialog> window;
    // False means not yet: Escape before the first start line would close the window at a moment
    // the callers do not count on. They rely on a component being in progress when this function
    // returns.
    user.onLogDialog([&window](RegistrationLogDialog *dialog) {
        if (RunUser::logLines(dialog).filter(STARTING).isEmpty())
            return false;
        window = dialog;
        QTest::keyClick(dialog, Qt::Key_Escape);
        return true;
    });
    commandAction()->trigger(); // returns when the window has closed
    if (!user.done())
        qWarning("%s", qPrintable(user.failure()));
    // A QPointer, so that a caller sees null instead of a dangling pointer if the dialog is
    // deleted later. Callers need the hidden window to read its log and to tell whether the same
    // one comes back.
    return user.done() ? window : nullptr;
}

// The General Messages' text (the IDE's output windows).
QString generalMessages()
{
    // Joins the text of all output windows of the IDE, in no fixed order, so it is fit for a
    // search for one message but not for comparing the whole.
    QString text;
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        if (auto output = qobject_cast<Core::OutputWindow *>(widget))
            text += output->toPlainText();
    }
    return text;
}

// Searches the whole main window, not just the info bar, and returns the first button whose text
// matches exactly, or null.
QAbstractButton *infoBarButton(const QString &text)
{
    const QList<QAbstractButton *> buttons
        = Core::ICore::mainWindow()->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

bool hasRunEndedEntry()
{
    return Core::ICore::infoBar()->containsInfo(Utils::Id(Constants::RUN_ENDED_INFO_ID));
}

} // namespace

VessanZULManagerTests::VessanZULManagerTests(ExtensionSystem::IPlugin *plugin)
    : m_plugin(plugin)
{}

void VessanZULManagerTests::testCommandIsTheOnlyEntryOfTheSdkSubmenuOfTools()
{
    QMenu *submenu = sdkMenu();
    QVERIFY(submenu);
    QMenu *tools = Core::ActionManager::actionContainer(Core::Constants::M_TOOLS)->menu();
    const QList<QAction *> toolsEntries = tools->actions();
    // A count, not a mere presence: adding the submenu twice would fail here.
    QCOMPARE(toolsEntries.count(submenu->menuAction()), 1);
    if (qEnvironmentVariableIsSet("VZM_EXPECTED_MENU_TITLE"))
        QCOMPARE(Utils::stripAccelerator(submenu->title()),
                 qEnvironmentVariable("VZM_EXPECTED_MENU_TITLE"));

    // The IDE shows the command's own action, which stands for the plugin's.
    const QList<QAction *> entries = submenu->actions();
    QCOMPARE(entries.size(), 1);
    Core::Command *command = Core::ActionManager::command(Constants::ACTION_ID);
    QVERIFY(command);
    QCOMPARE(entries.first(), command->action());
    // The search goes through all descendants, so a second QAction anywhere below the plugin, also
    // under its run object, breaks the count of 1.
    const QList<QAction *> own = m_plugin->findChildren<QAction *>();
    QCOMPARE(own.size(), 1);
    QCOMPARE(own.first()->text(), entries.first()->text());
}

void VessanZULManagerTests::testCommandIsRegisteredInTheGlobalContextAndNotScriptable()
{
    Core::Command *command = Core::ActionManager::command(Constants::ACTION_ID);
    QVERIFY(command);
    QVERIFY(command->context().contains(Utils::Id(Core::Constants::C_GLOBAL)));
    QVERIFY(!command->isScriptable());
    QVERIFY(command->action());
    QVERIFY(sdkMenu());
    // value(0) gives null for an empty menu, where first() would not be allowed; the comparison
    // then fails in the ordinary way.
    QCOMPARE(sdkMenu()->actions().value(0), command->action());
}

void VessanZULManagerTests::testCommandTextIsInTheLanguageOfTheSettings()
{
    QVERIFY(sdkMenu());
    QAction *command = sdkMenu()->actions().value(0);
    QVERIFY(command);
    const QString expected = qEnvironmentVariableIsSet("VZM_EXPECTED_COMMAND_TEXT")
                                 ? qEnvironmentVariable("VZM_EXPECTED_COMMAND_TEXT")
                                 : QString("ZUL Registration");
    QCOMPARE(command->text(), expected);
    // One translator of the plugin's own: the language's catalogue when a translation is
    // expected, else the English one with the plural forms.
    const QList<QTranslator *> translators = m_plugin->findChildren<QTranslator *>();
    QCOMPARE(translators.size(), 1);
    QVERIFY(!translators.first()->isEmpty());
    QCOMPARE(translators.first()->filePath().endsWith("/VessanZULManager_en.qm"),
             expected == "ZUL Registration");
}

void VessanZULManagerTests::testPluginShutsDownSynchronously()
{
    // The call only returns the flag and changes nothing, so the IDE goes on to the next check.
    QCOMPARE(m_plugin->aboutToShutdown(), ExtensionSystem::IPlugin::SynchronousShutdown);
}

void VessanZULManagerTests::testTriggeringTheCommandStartsARunThatCancelLeavesNothingBehind()
{
    if (qEnvironmentVariableIsSet("VZM_EXPECTED_NO_SDK"))
        QSKIP("this IDE has no SDK configuration");
    QVERIFY(sdkMenu());
    QAction *command = sdkMenu()->actions().value(0);
    QVERIFY(command);

    QString dialogClass;
    // Queued before the trigger, because trigger() does not return while the dialog is open. The
    // timer fires in the dialog's own event loop, notes its class and presses Cancel. If no modal
    // window is up by then, dialogClass stays empty and the comparison below fails.
    QTimer::singleShot(0, this, [&dialogClass] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        dialogClass = modal->metaObject()->className();
        auto buttons = modal->findChild<QDialogButtonBox *>();
        if (buttons && buttons->button(QDialogButtonBox::Cancel))
            buttons->button(QDialogButtonBox::Cancel)->click();
    });
    command->trigger(); // returns when the run's dialogs have closed

    QCOMPARE(dialogClass, "VessanZULManagerPlugin::Internal::AuthorizationDialog");
    // The QTRY macros keep the event loop running while they wait, which lets deferred deletions
    // take place.
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The run's objects go with it: no dialog of it is left, shown or hidden.
    const auto runDialogs = [] {
        // topLevelWidgets() lists hidden windows too, so a dialog that was merely closed and not
        // deleted is still counted.
        int count = 0;
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *widget : widgets) {
            if (widget->inherits("VessanZULManagerPlugin::Internal::AuthorizationDialog")
                || widget->inherits("VessanZULManagerPlugin::Internal::RegistrationLogDialog"))
                ++count;
        }
        return count;
    };
    QTRY_COMPARE(runDialogs(), 0);
}

void VessanZULManagerTests::testWithoutSdkConfigurationTheCommandSaysSoInsteadOfAsking()
{
    if (!qEnvironmentVariableIsSet("VZM_EXPECTED_NO_SDK"))
        QSKIP("this IDE has an SDK configuration");
    QVERIFY(sdkMenu());
    QAction *command = sdkMenu()->actions().value(0);
    QVERIFY(command);

    // Every modal window that comes is noted and answered, so that a credentials dialog after
    // the message is seen instead of waited for.
    QStringList shown;
    QString text;
    QString informative;
    QTimer driver;
    // Looks every 20 ms for the active modal window, within the event loop that the trigger is
    // blocked in. A message box gets Ok, another dialog gets Cancel if it has one.
    connect(&driver, &QTimer::timeout, this, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        shown << modal->objectName();
        if (auto box = qobject_cast<QMessageBox *>(modal)) {
            text = box->text();
            informative = box->informativeText();
            box->button(QMessageBox::Ok)->click();
        } else if (auto buttons = modal->findChild<QDialogButtonBox *>();
                   buttons && buttons->button(QDialogButtonBox::Cancel)) {
            buttons->button(QDialogButtonBox::Cancel)->click();
        }
    });
    driver.start(20);
    command->trigger();
    driver.stop();

    // Compares the whole list: the message must have come exactly once, and no other modal window
    // before or after it. A credentials dialog after the box would add a second item.
    QCOMPARE(shown, QStringList{Constants::NO_SDK_MESSAGE});
    QVERIFY2(text.contains(qEnvironmentVariable("VZM_EXPECTED_NO_SDK")), qPrintable(text));
    QVERIFY(!informative.isEmpty());
}

void VessanZULManagerTests::testSdkLoadErrorIsInTheGeneralMessagesPaneBroughtUp()
{
    if (!qEnvironmentVariableIsSet("VZM_EXPECTED_GENERAL_MESSAGE"))
        QSKIP("the SDK configuration of this IDE is not broken");
    const QString expected = qEnvironmentVariable("VZM_EXPECTED_GENERAL_MESSAGE");
    // The pane must be visible as well as hold the text: an error written to a pane that was not
    // brought up does not count.
    const auto shownInAPane = [&expected] {
        const QWidgetList widgets = QApplication::allWidgets();
        for (QWidget *widget : widgets) {
            auto pane = qobject_cast<Core::OutputWindow *>(widget);
            if (pane && pane->isVisible() && pane->toPlainText().contains(expected))
                return true;
        }
        return false;
    };
    QTRY_VERIFY(shownInAPane());
}

// Works because initialize() makes the plugin the parent of its RunInIde; null if there is none.
RunInIde *runInIde(ExtensionSystem::IPlugin *plugin)
{
    return plugin->findChild<RunInIde *>();
}

// Qt Test calls this after each check and each data row, also after one that failed or skipped. It
// brings the plugin back to having no run, which the next check needs: otherwise its trigger would
// show the old window instead of asking for credentials.
void VessanZULManagerTests::cleanup()
{
    // A check that failed half-way leaves no run behind for the next one. A run that has
    // gone is on its way out first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    RunInIde *ide = runInIde(m_plugin);
    if (!ide || !ide->run())
        return;
    // Two steps, as a run that has ended can still keep its window: first the running one is
    // stopped, then the command brings the window back and the scripted user closes it, after
    // which the run is released.
    if (ide->isRunning()) {
        ide->run()->stopAtOnce();
        QTRY_VERIFY_WITH_TIMEOUT(!ide->isRunning(), 20000);
    }
    RunUser user;
    user.closeLogWhenFinished();
    commandAction()->trigger();
    QVERIFY2(user.done(), qPrintable(user.failure()));
    QTRY_VERIFY(!ide->run());
}

void VessanZULManagerTests::testRunShowsInTheProgressIndicatorWhileItsWindowIsOpen()
{
    SKIP_WITHOUT_SANDBOX();
    RunInIde *ide = runInIde(m_plugin);
    QVERIFY(ide);

    RunUser user;
    enterSandboxCredentials(user);
    QPointer<Core::FutureProgress> entry;
    QString title;
    // No maximum of a real entry is -1, so a handler that found no entry cannot pass for one with
    // a range.
    int maximum = -1;
    // Reads the entry while the run's window is open; after trigger() returns it would be too late
    // to show that both were there together.
    user.onLogDialog([&](RegistrationLogDialog *) {
        entry = ide->progressEntry();
        if (entry) {
            title = entry->title();
            maximum = entry->future().progressMaximum();
        }
        return true;
    });
    user.closeLogWhenFinished();
    commandAction()->trigger();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(entry);
    QCOMPARE(title, QString("ZUL Registration"));
    // The engine and its target are one component each, so the range goes to 2, and the value has
    // reached 2 when the run is finished.
    QCOMPARE(maximum, 2);
    QVERIFY(entry->future().isFinished());
    QCOMPARE(entry->future().progressValue(), 2);
    QVERIFY(!entry->future().isCanceled());
    QVERIFY(user.logAtClose().contains(FINISHED));
    // Ended in sight: nothing else to tell, and the entry goes as Qt Creator's own do.
    QVERIFY(!hasRunEndedEntry());
    // The QPointer becomes null when the entry widget is deleted, which takes the IDE some seconds
    // after the end; hence the longer wait.
    QTRY_VERIFY_WITH_TIMEOUT(!entry, 20000);
    QTRY_VERIFY(!ide->run());
}

void VessanZULManagerTests::testEscapeDuringARunThenItsWindowComesBackWithEverything_data()
{
    QTest::addColumn<bool>("clickEntry");
    // Both ways back must lead to the same result, so the same check runs once for each.
    QTest::newRow("the menu command") << false;
    QTest::newRow("a click on the progress entry") << true;
}

void VessanZULManagerTests::testEscapeDuringARunThenItsWindowComesBackWithEverything()
{
    SKIP_WITHOUT_SANDBOX();
    QFETCH(bool, clickEntry);
    RunInIde *ide = runInIde(m_plugin);
    QVERIFY(ide);
    const QPointer<RegistrationLogDialog> window = startRunAndEscape();
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    QVERIFY(ide->isRunning());
    // The log at the moment of hiding; the one at the end must begin with precisely these lines.
    const QStringList logBefore = RunUser::logLines(window);
    Core::FutureProgress *entry = ide->progressEntry();
    QVERIFY(entry);

    RunUser user;
    bool sameWindow = false;
    user.onLogDialog([&](RegistrationLogDialog *dialog) {
        // Compared by address: a new dialog with a copied log would not do.
        sameWindow = dialog == window;
        return true;
    });
    user.closeLogWhenFinished();
    // The click goes to a point near the entry's top left corner.
    if (clickEntry)
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(4, 4));
    else
        commandAction()->trigger();

    // Waits instead of testing at once, because the click need not block until the window has
    // closed, as a trigger does.
    QTRY_VERIFY2_WITH_TIMEOUT(user.done(), qPrintable(user.failure()), 30000);
    QVERIFY(sameWindow);
    // No second run: no credentials asked, the log goes on from where it was.
    QCOMPARE(user.modalClassesSeen(),
             QStringList{RegistrationLogDialog::staticMetaObject.className()});
    const QStringList log = user.logAtClose();
    // If 3 lines were there at Escape and 9 at the close, the first 3 of the 9 must equal the
    // earlier 3: nothing lost, repeated or reordered.
    QCOMPARE(log.first(logBefore.size()), logBefore);
    // One start line for the engine and one for its target. A run begun anew would have added
    // more.
    QCOMPARE(log.filter(STARTING).size(), 2);
    QVERIFY(log.contains(FINISHED));
    QVERIFY(log.contains(QString("[bold] ") + RECAP_ALL));
    QVERIFY(!hasRunEndedEntry());
    QTRY_VERIFY(!ide->run());
}

void VessanZULManagerTests::testHiddenRunThatEndsSaysSoAndShowLogGivesItsLogAndRecap()
{
    SKIP_WITHOUT_SANDBOX();
    RunInIde *ide = runInIde(m_plugin);
    QVERIFY(ide);
    const QPointer<RegistrationLogDialog> window = startRunAndEscape();
    QVERIFY(window);

    // The window stays closed and the run goes to its end by itself, so the wait has to cover the
    // sandbox's commands.
    QTRY_VERIFY_WITH_TIMEOUT(hasRunEndedEntry(), 60000);
    // The recap in the message is the same text as in the log, where it only has "[bold] " before
    // it.
    const QString told = QString("ZUL registration has ended. ") + RECAP_ALL;
    QTRY_VERIFY(generalMessages().contains(told));
    // Told without taking the user's place: no window came up.
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(window);
    QVERIFY(!window->isVisible());
    // The entry stays, and a click on it would bring the window back.
    QVERIFY(ide->progressEntry());
    QVERIFY(ide->progressEntry()->future().isFinished());

    // Found by its English text, so this check needs an IDE in which the plugin's texts are not
    // translated.
    QAbstractButton *showLog = infoBarButton("Show Log");
    QVERIFY(showLog);
    RunUser user;
    bool sameWindow = false;
    user.onLogDialog([&](RegistrationLogDialog *dialog) {
        sameWindow = dialog == window;
        return true;
    });
    user.closeLogWhenFinished();
    showLog->click();
    QTRY_VERIFY2_WITH_TIMEOUT(user.done(), qPrintable(user.failure()), 30000);
    QVERIFY(sameWindow);
    const QStringList log = user.logAtClose();
    QVERIFY(log.contains(FINISHED));
    // The recap must come directly after the finish line: with that at index 7, it is looked for
    // at 8.
    QCOMPARE(log.at(log.indexOf(FINISHED) + 1), QString("[bold] ") + RECAP_ALL);
    QVERIFY(!hasRunEndedEntry());

    // Shown and closed: the run has gone, and the command starts a new one.
    QTRY_VERIFY(!ide->run());
    // A second scripted user, as the first has done its steps. The credentials dialog must be the
    // first modal window seen, which shows that a new run was started and no old window brought
    // up.
    RunUser next;
    next.cancelCredentials();
    commandAction()->trigger();
    QVERIFY2(next.done(), qPrintable(next.failure()));
    QCOMPARE(next.modalClassesSeen().value(0),
             QString("VessanZULManagerPlugin::Internal::AuthorizationDialog"));
    QTRY_VERIFY(!ide->run());
}

void VessanZULManagerTests::testProgressEntryCancelAsksTheStopQuestion_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("answered Yes: the run stops") << true;
    QTest::newRow("answered No: the run goes on") << false;
}

void VessanZULManagerTests::testProgressEntryCancelAsksTheStopQuestion()
{
    SKIP_WITHOUT_SANDBOX();
    QFETCH(bool, stop);
    RunInIde *ide = runInIde(m_plugin);
    QVERIFY(ide);
    const QPointer<RegistrationLogDialog> window = startRunAndEscape();
    QVERIFY(window);
    QPointer<Core::FutureProgress> entry = ide->progressEntry();
    QVERIFY(entry);

    RunUser user;
    QString question;
    // Reads the title and text of the question while the box is still open; afterwards there is no
    // active modal widget to read them from.
    user.answerStopQuestion(stop ? QMessageBox::Yes : QMessageBox::No, [&question] {
        if (auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            question = box->windowTitle() + " / " + box->text();
    });
    // What the entry's cancel button does.
    entry->future().cancel();
    QTRY_VERIFY2_WITH_TIMEOUT(user.done(), qPrintable(user.failure()), 30000);
    QCOMPARE(question, QString("Stop ZUL-registration / Do you want to stop ZUL registration?"));

    if (!stop) {
        QVERIFY(ide->isRunning());
        // After No the entry is the same widget but stands for a new future: a cancelled QFuture
        // cannot be resumed, so an entry still on the old one would report isCanceled().
        QCOMPARE(ide->progressEntry(), entry.data());
        QVERIFY(!entry->future().isCanceled());
        QVERIFY(!entry->hasError());
    }
    // Both rows end here, by the stop or by finishing the remaining work. The hidden window is
    // kept after the end, so its log can still be read.
    QTRY_VERIFY_WITH_TIMEOUT(!ide->isRunning(), 60000);
    const QStringList log = RunUser::logLines(window);
    // Just one of the two closing lines may be there: with Yes the log has STOPPED and no
    // FINISHED, with No the reverse.
    QCOMPARE(log.contains(STOPPED), stop);
    QCOMPARE(log.contains(FINISHED), !stop);
    if (!stop)
        QVERIFY(log.contains(QString("[bold] ") + RECAP_ALL));
}

void VessanZULManagerTests::testQuitDuringARunAnsweredNoLeavesTheIdeAndTheRunGoingOn()
{
    SKIP_WITHOUT_SANDBOX();
    RunInIde *ide = runInIde(m_plugin);
    QVERIFY(ide);
    const QPointer<RegistrationLogDialog> window = startRunAndEscape();
    QVERIFY(window);

    RunUser user;
    QString question;
    user.answerStopQuestion(QMessageBox::No, [&question] {
        if (auto box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            question = box->text();
    });
    // What Ctrl+Q does: the main window's close, which asks the pre-close listeners first.
    const bool closed = Core::ICore::mainWindow()->close();
    QVERIFY2(user.done(), qPrintable(user.failure()));
    QVERIFY(!closed);
    QCOMPARE(question, QString("A ZUL registration is running. Stop it and quit?"));
    QVERIFY(Core::ICore::mainWindow()->isVisible());
    QVERIFY(ide->isRunning());
    // The refused close must leave the run untouched: it goes on to its normal end and logs the
    // finish line, not the stop line.
    QTRY_VERIFY_WITH_TIMEOUT(!ide->isRunning(), 60000);
    QVERIFY(RunUser::logLines(window).contains(FINISHED));
}

// Quits the IDE: run alone by tst_ide, which then looks at the machine and the IDE's end.
void VessanZULManagerTests::testTermSignalDuringARunStopsItAndQuitsTheIde()
{
    SKIP_WITHOUT_SANDBOX();
    if (!qEnvironmentVariableIsSet("VZM_CHECK_QUIT_SIGNAL"))
        QSKIP("it quits the IDE: tst_ide runs it in an IDE of its own");
    RunInIde *ide = runInIde(m_plugin);
    QVERIFY(ide);
    const QPointer<RegistrationLogDialog> window = startRunAndEscape();
    QVERIFY(window);
    QVERIFY(ide->isRunning());
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    // As Quit answered Yes: the run stops, lets go of everything, and the IDE closes.
    QTRY_VERIFY_WITH_TIMEOUT(!ide->run(), 10000);
    QVERIFY(!window);
    QTRY_VERIFY_WITH_TIMEOUT(!Core::ICore::mainWindow()->isVisible(), 10000);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
