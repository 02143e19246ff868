#include "vessanzulmanagertests.h"

#include "vessanzulmanagerconstants.h"

#include <coreplugin/actionmanager/actioncontainer.h>
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/actionmanager/command.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/icontext.h>
#include <coreplugin/icore.h>
#include <coreplugin/outputwindow.h>
#include <extensionsystem/iplugin.h>
#include <utils/stringutils.h>

#include <vessansdkconstants.h>

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTranslator>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

QMenu *sdkMenu()
{
    Core::ActionContainer *container
        = Core::ActionManager::actionContainer(VessanSdk::Constants::SDK_MENU_ID);
    return container ? container->menu() : nullptr;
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
    // One translator of the plugin's own, loaded exactly when a translation is expected.
    const QList<QTranslator *> translators = m_plugin->findChildren<QTranslator *>();
    QCOMPARE(translators.size(), 1);
    QCOMPARE(translators.first()->isEmpty(), expected == "ZUL Registration");
}

void VessanZULManagerTests::testPluginShutsDownSynchronously()
{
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
    QTRY_VERIFY(!QApplication::activeModalWidget());
    // The run's objects go with it: no dialog of it is left, shown or hidden.
    const auto runDialogs = [] {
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

    QCOMPARE(shown, QStringList{Constants::NO_SDK_MESSAGE});
    QVERIFY2(text.contains(qEnvironmentVariable("VZM_EXPECTED_NO_SDK")), qPrintable(text));
    QVERIFY(!informative.isEmpty());
}

void VessanZULManagerTests::testSdkLoadErrorIsInTheGeneralMessagesPaneBroughtUp()
{
    if (!qEnvironmentVariableIsSet("VZM_EXPECTED_GENERAL_MESSAGE"))
        QSKIP("the SDK configuration of this IDE is not broken");
    const QString expected = qEnvironmentVariable("VZM_EXPECTED_GENERAL_MESSAGE");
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

} // namespace Internal
} // namespace VessanZULManagerPlugin
