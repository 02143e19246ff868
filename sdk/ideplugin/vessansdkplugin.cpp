#include "vessansdkplugin.h"

#include "vessansdkconstants.h"

#include <coreplugin/actionmanager/actioncontainer.h>
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/messagemanager.h>

#include <sdk.h>

#include <QFileInfo>
#include <QMenu>

#include <cstdio>
#include <optional>

namespace VessanSdk {
namespace Internal {

namespace {

void printLine(const QString &text)
{
    std::fputs(qPrintable(QString("Vessan SDK: %1\n").arg(text)), stderr);
    std::fflush(stderr);
}

} // namespace

bool VessanSdkPlugin::initialize(const QStringList &arguments, QString *errorString)
{
    Q_UNUSED(errorString)
    // A bad configuration is reported, never a reason to stop the IDE: the SDK then has no
    // components and its commands say so when used.
    loadSdk(arguments);
    createMenu();
    return true;
}

void VessanSdkPlugin::extensionsInitialized()
{
    if (!m_loadError.isEmpty())
        Core::MessageManager::writeDisrupting(m_loadError);
}

ExtensionSystem::IPlugin::ShutdownFlag VessanSdkPlugin::aboutToShutdown()
{
    return SynchronousShutdown;
}

void VessanSdkPlugin::loadSdk(const QStringList &arguments)
{
    std::optional<QString> optionFile;
    const qsizetype option = arguments.indexOf(Constants::SDK_ARGUMENT);
    if (option >= 0 && option + 1 < arguments.size())
        optionFile = arguments.at(option + 1);
    bool chosen = false;
    const QString file = Hoxa::Sdk::findConfigurationFile(optionFile, &chosen);

    if (!chosen && !QFileInfo::exists(file)) {
        printLine(tr("No SDK configuration at %1; choose one with %2 FILE or $%3.")
                      .arg(file, Constants::SDK_ARGUMENT,
                           Hoxa::Sdk::ConfigurationVariable));
        return;
    }
    QString error;
    if (Hoxa::Sdk::load(file, &error))
        return;
    if (error.isEmpty())
        error = tr("%1 could not be read.").arg(file);
    m_loadError = tr("Vessan SDK: the SDK configuration could not be loaded: %1").arg(error);
    std::fputs(qPrintable(m_loadError + '\n'), stderr);
    std::fflush(stderr);
}

void VessanSdkPlugin::createMenu()
{
    // Whichever of the SDK's plugins comes first creates the container and puts it into
    // Tools; the title is the SDK's in either case.
    Core::ActionContainer *menu = Core::ActionManager::actionContainer(Constants::SDK_MENU_ID);
    if (!menu) {
        menu = Core::ActionManager::createMenu(Constants::SDK_MENU_ID);
        Core::ActionManager::actionContainer(Core::Constants::M_TOOLS)->addMenu(menu);
    }
    // With a mnemonic, as the IDE's own menus have: Alt+T, V reaches it from the keyboard.
    menu->menu()->setTitle(tr("&Vessan SDK"));
}

} // namespace Internal
} // namespace VessanSdk
