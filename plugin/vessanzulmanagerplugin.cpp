#include "vessanzulmanagerplugin.h"

#include "runinide.h"
#include "vessanzulmanagerconstants.h"
#include "vessanzulmanagertr.h"

#include <coreplugin/actionmanager/actioncontainer.h>
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/actionmanager/command.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/icontext.h>
#include <coreplugin/icore.h>
#include <extensionsystem/pluginmanager.h>
#include <extensionsystem/pluginspec.h>
#include <utils/filepath.h>
#include <utils/qtcsettings.h>

#include <vessansdkconstants.h>

#include <sdk.h>
#include <translationloader.h>

#ifdef WITH_TESTS
#include "vessanzulmanagertests.h"
#endif

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace VessanZULManagerPlugin {
namespace Internal {

VessanZULManagerPluginPlugin::VessanZULManagerPluginPlugin() = default;

VessanZULManagerPluginPlugin::~VessanZULManagerPluginPlugin() = default;

bool VessanZULManagerPluginPlugin::initialize(const QStringList &arguments,
                                              QString *errorString)
{
    Q_UNUSED(arguments)
    Q_UNUSED(errorString)
    // The translator first, so that the command's text is looked up with it.
    loadTranslations();
    createMenuEntry();
    // onActionTriggered uses this pointer without a null test, so it must be set before the
    // command can be triggered. The checks find the object as a child of the plugin.
    m_runInIde = new RunInIde(this);
#ifdef WITH_TESTS
    addTest<VessanZULManagerTests>(this);
#endif
    return true;
}

void VessanZULManagerPluginPlugin::extensionsInitialized() {}

ExtensionSystem::IPlugin::ShutdownFlag VessanZULManagerPluginPlugin::aboutToShutdown()
{
    // The plugin manager goes on at once and waits for no asynchronousShutdownFinished signal.
    return SynchronousShutdown;
}

void VessanZULManagerPluginPlugin::loadTranslations()
{
    const QVariant language = ExtensionSystem::PluginManager::settings()->value(
        VessanSdk::Constants::OVERRIDE_LANGUAGE_KEY);
    const QLocale locale = language.isValid() ? QLocale(language.toString()) : QLocale();
    const QString directory
        = Core::ICore::resourcePath(VessanSdk::Constants::TRANSLATIONS_FOLDER).toFSPathString();
    // Installed into one user's plugin folder, the translations are beside the plugin.
    const QString besidePlugin = ExtensionSystem::PluginManager::specForPlugin(this)
                                     ->filePath().parentDir()
                                     .pathAppended(VessanSdk::Constants::TRANSLATIONS_FOLDER)
                                     .toFSPathString();
    if (!installTranslation(new QTranslator(this), Constants::TRANSLATION_FILE, {locale},
                            {directory, besidePlugin})) {
        qDebug() << "Failed to load translator:" << directory << Constants::TRANSLATION_FILE;
    }
}

void VessanZULManagerPluginPlugin::createMenuEntry()
{
    auto action = new QAction(Tr::tr("ZUL Registration"), this);
    Core::Command *command = Core::ActionManager::registerAction(
        action, Constants::ACTION_ID, Core::Context(Core::Constants::C_GLOBAL), false);
    connect(action, &QAction::triggered, this, &VessanZULManagerPluginPlugin::onActionTriggered);

    Core::ActionContainer *menu
        = Core::ActionManager::createMenu(VessanSdk::Constants::SDK_MENU_ID);
    menu->addAction(command);
    Core::ActionManager::actionContainer(Core::Constants::M_TOOLS)->addMenu(menu);
}

void VessanZULManagerPluginPlugin::onActionTriggered()
{
    // Asked on every trigger, even when a run's window would only be brought back.
    if (!sdkIsConfigured())
        return;
    m_runInIde->startOrShow();
}

bool VessanZULManagerPluginPlugin::sdkIsConfigured()
{
    // A configuration without components is one: its run reports counts of 0.
    if (!Hoxa::Sdk::configurationFile().isEmpty())
        return true;
    QString text;
    QString howToChoose;
    if (QObject *configuration = ExtensionSystem::PluginManager::getObjectByName(
            VessanSdk::Constants::CONFIGURATION_OBJECT)) {
        const QString file = configuration->property("file").toString();
        const QString error = configuration->property("error").toString();
        text = error.isEmpty() ? Tr::tr("No SDK configuration was found at %1, so there is "
                                        "nothing to register.")
                                     .arg(file)
                               : Tr::tr("The SDK configuration could not be loaded, so there is "
                                        "nothing to register: %1")
                                     .arg(error);
        howToChoose = configuration->property("howToChoose").toString();
    } else {
        text = Tr::tr("No SDK configuration is loaded, so there is nothing to register: the "
                      "Vessan SDK plugin, which loads it, is not running.");
        howToChoose = Tr::tr("Enable it in Help > About Plugins, then start Qt Creator again.");
    }
    QMessageBox box(QMessageBox::Warning, Tr::tr("ZUL Registration"), text, QMessageBox::Ok,
                    Core::ICore::dialogParent());
    box.setObjectName(Constants::NO_SDK_MESSAGE);
    box.setInformativeText(howToChoose);
    box.exec();
    return false;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
