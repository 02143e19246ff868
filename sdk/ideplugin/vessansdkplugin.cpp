#include "vessansdkplugin.h"

#include "vessansdkconstants.h"
#include "vessansdktr.h"

#include <coreplugin/actionmanager/actioncontainer.h>
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/icore.h>
#include <coreplugin/messagemanager.h>
#include <extensionsystem/pluginmanager.h>
#include <extensionsystem/pluginspec.h>
#include <utils/filepath.h>
#include <utils/qtcsettings.h>

#include <sdk.h>
#include <translationloader.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMenu>
#include <QStandardPaths>
#include <QTranslator>

#include <cstdio>
#include <optional>

namespace VessanSdk {
namespace Internal {

namespace {

QString defaultFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(Hoxa::Sdk::DefaultConfigurationFile);
}

void printLine(const QString &text)
{
    std::fputs(qPrintable(QString("Vessan SDK: %1\n").arg(text)), stderr);
    std::fflush(stderr);
}

} // namespace

bool VessanSdkPlugin::initialize(const QStringList &arguments, QString *errorString)
{
    Q_UNUSED(errorString)
    // The translator first: the SDK's messages are made while it loads.
    loadTranslations();
    // A bad configuration is reported, never a reason to stop the IDE: the SDK then has no
    // components and its commands say so when used.
    loadSdk(arguments);
    createMenu();
    return true;
}

void VessanSdkPlugin::extensionsInitialized()
{
    if (m_loadError.isEmpty())
        return;
    // Written once the main window is up: the IDE restores its panes while it opens, and a
    // pane brought up before would be hidden again.
    connect(Core::ICore::instance(), &Core::ICore::coreOpened, this, [this] {
        Core::MessageManager::writeDisrupting(m_loadError);
    }, Qt::SingleShotConnection);
}

ExtensionSystem::IPlugin::ShutdownFlag VessanSdkPlugin::aboutToShutdown()
{
    if (m_configuration)
        ExtensionSystem::PluginManager::removeObject(m_configuration);
    return SynchronousShutdown;
}

void VessanSdkPlugin::loadTranslations()
{
    const QVariant language = Core::ICore::settings()->value(Constants::OVERRIDE_LANGUAGE_KEY);
    const QLocale locale = language.isValid() ? QLocale(language.toString()) : QLocale();
    // The IDE's own folder (an installation into the IDE's folders), then the one beside this
    // plugin (one user's plugin folder).
    const Utils::FilePath beside = ExtensionSystem::PluginManager::specForPlugin(this)
                                       ->filePath().parentDir()
                                       .pathAppended(Constants::TRANSLATIONS_FOLDER);
    VessanZULManagerPlugin::Internal::installTranslation(
        new QTranslator(this), Constants::TRANSLATION_FILE, {locale},
        {Core::ICore::resourcePath(Constants::TRANSLATIONS_FOLDER).toFSPathString(),
         beside.toFSPathString()});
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
        printLine(Tr::tr("No SDK configuration at %1; choose one with %2 FILE or $%3.")
                      .arg(file, Constants::SDK_ARGUMENT,
                           Hoxa::Sdk::ConfigurationVariable));
        publishConfiguration(file, {});
        return;
    }
    QString error;
    if (Hoxa::Sdk::load(file, &error)) {
        publishConfiguration(file, {});
        return;
    }
    if (error.isEmpty())
        error = Tr::tr("%1 could not be read.").arg(file);
    publishConfiguration(file, error);
    m_loadError = Tr::tr("Vessan SDK: the SDK configuration could not be loaded: %1").arg(error);
    std::fputs(qPrintable(m_loadError + '\n'), stderr);
    std::fflush(stderr);
}

void VessanSdkPlugin::publishConfiguration(const QString &file, const QString &error)
{
    m_configuration = new QObject(this);
    m_configuration->setObjectName(Constants::CONFIGURATION_OBJECT);
    m_configuration->setProperty("file", QDir::toNativeSeparators(file));
    m_configuration->setProperty("error", error);
    m_configuration->setProperty(
        "howToChoose",
        Tr::tr("Choose one with %1 FILE on Qt Creator's command line or with the environment "
               "variable %2, or write it to %3; then start Qt Creator again.")
            .arg(Constants::SDK_ARGUMENT, Hoxa::Sdk::ConfigurationVariable,
                 QDir::toNativeSeparators(defaultFile())));
    ExtensionSystem::PluginManager::addObject(m_configuration);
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
    menu->menu()->setTitle(Tr::tr("&Vessan SDK"));
}

} // namespace Internal
} // namespace VessanSdk
