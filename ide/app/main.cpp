/*
 * Starts the IDE, runs it and shuts it down again. The command line is resolved into Options
 * first, since these say where settings, translations, SDK and plugins come from; then the window,
 * the core and the plugin manager are built, the host's menus made and the plugins loaded.
 * Problems met on the way go to stderr and do not stop the start; plugin refusals and SDK errors
 * are also kept until the event loop runs, when warning boxes show them. Signals reach the event
 * loop through a socket pair, so they too end in an orderly plugin shutdown.
 */
#include "aboutpluginsdialog.h"
#include "hostconstants.h"
#include "mainwindow.h"

#include <coreplugin/actionmanager/actioncontainer.h>
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/actionmanager/command.h>
#include <coreplugin/coreconstants.h>
#include <coreplugin/icore.h>
#include <extensionsystem/pluginmanager.h>
#include <extensionsystem/pluginentry.h>
#include <utils/filepath.h>
#include <utils/qtcsettings.h>

#include <sdk.h>

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QTranslator>

#include <cstdio>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace VessanIde;

namespace {

// Gives the free functions here a tr() with a translation context of its own, as they belong to no
// QObject class.
struct Tr
{
    Q_DECLARE_TR_FUNCTIONS(VessanIde::Host)
};

void printError(const QString &message)
{
    // Both texts go in with one arg() call, so a "%1" inside the message, from a file name say, is
    // not taken for a placeholder.
    std::fputs(qPrintable(QString("%1: %2\n").arg(Constants::APPLICATION_NAME, message)),
               stderr);
}

// The start parameters after command line, environment and defaults have been weighed up;
// readOptions() fills in all of them.
struct Options
{
    QString settingsFile;
    QString pluginPath;
    QString resourcePath;
    QString sdkFile;
    bool sdkFileChosen = false; // by option or environment, so its absence is an error
    bool sdkMenu = true;
    bool listPlugins = false;
};

// Used for both parsers in main(), so that --help, answered without a display, lists the same
// options as a normal start accepts.
void addOptions(QCommandLineParser &parser)
{
    parser.setApplicationDescription(Tr::tr("Vessan IDE: the IDE of the Vessan SDK."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption({"settings", Tr::tr("Reads and keeps the settings in <file> (INI format)."),
                      Tr::tr("file")});
    parser.addOption({"plugin-path", Tr::tr("Loads the plugins from <folder>."),
                      Tr::tr("folder")});
    parser.addOption({"resource-path",
                      Tr::tr("Takes the resources (translations) from <folder>."),
                      Tr::tr("folder")});
    parser.addOption({"sdk",
                      Tr::tr("Reads the SDK configuration from <file> (default: $%1 or %2).")
                          .arg(Constants::SDK_CONFIG_VARIABLE,
                               QString("~/.config/%1").arg(Constants::DEFAULT_SDK_FILE)),
                      Tr::tr("file")});
    parser.addOption({"no-sdk-menu",
                      Tr::tr("Starts without the SDK's \"Vessan SDK\" submenu of Tools, as an "
                             "IDE without the SDK integration.")});
    parser.addOption({"list-plugins",
                      Tr::tr("Starts up, prints the table of plugins and exits.")});
}

// Tries the candidates in order against `base`. With base /opt/x/bin, "../lib/vessan-ide/plugins"
// becomes /opt/x/lib/vessan-ide/plugins; an absolute candidate is taken as it is, without the
// base.
template<size_t N>
QString firstExistingFolder(const QString &base, const char *const (&candidates)[N])
{
    for (const char *candidate : candidates) {
        const QString path = QDir::cleanPath(QDir(base).filePath(candidate));
        if (QFileInfo(path).isDir())
            return path;
    }
    // With no folder found, the first candidate is returned all the same, so the caller has a path
    // to name in its message. It need not exist.
    return QDir::cleanPath(QDir(base).filePath(candidates[0]));
}

// Needs the application object, which applicationDirPath() relies on. Paths given by the user are
// kept as typed, so relative ones refer to the working directory, not to the binary's folder.
Options readOptions(const QCommandLineParser &parser)
{
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString configDir = QStandardPaths::writableLocation(
        QStandardPaths::GenericConfigLocation);
    Options options;
    options.settingsFile = parser.isSet("settings")
                               ? parser.value("settings")
                               : QDir(configDir).filePath(Constants::DEFAULT_SETTINGS_FILE);
    options.pluginPath = parser.isSet("plugin-path")
                             ? parser.value("plugin-path")
                             : firstExistingFolder(binDir, Constants::DEFAULT_PLUGIN_PATHS);
    options.resourcePath = parser.isSet("resource-path")
                               ? parser.value("resource-path")
                               : firstExistingFolder(binDir, Constants::DEFAULT_RESOURCE_PATHS);
    // The --sdk option wins over the variable, and the variable over the default file. A variable
    // that is set but empty counts as not set.
    const QString fromEnvironment = qEnvironmentVariable(Constants::SDK_CONFIG_VARIABLE);
    if (parser.isSet("sdk")) {
        options.sdkFile = parser.value("sdk");
        options.sdkFileChosen = true;
    } else if (!fromEnvironment.isEmpty()) {
        options.sdkFile = fromEnvironment;
        options.sdkFileChosen = true;
    } else {
        options.sdkFile = QDir(configDir).filePath(Constants::DEFAULT_SDK_FILE);
    }
    options.sdkMenu = !parser.isSet("no-sdk-menu");
    options.listPlugins = parser.isSet("list-plugins");
    return options;
}

// --help and --version must work without a display, so they are answered before a
// QApplication (which needs one) exists.
bool asksForInformationOnly(int argc, char *argv[])
{
    const QList<QByteArray> informational = {"-h", "--help", "-?", "--help-all", "-v",
                                             "--version"};
    for (int i = 1; i < argc; ++i) {
        if (informational.contains(QByteArray(argv[i])))
            return true;
    }
    return false;
}

// Looks for names built from the locale: "qtbase" with a German locale finds qtbase_de.qm. The
// translator is a child of qApp, so the application must exist, and it stays alive as long as the
// application does.
void installTranslator(const QLocale &locale, const QString &fileName, const QString &directory)
{
    auto translator = new QTranslator(qApp);
    if (translator->load(locale, fileName, "_", directory))
        QCoreApplication::installTranslator(translator);
    else
        delete translator; // the texts stay English
}

// Returns an error text, or an empty one when the SDK was loaded (or there is none to load).
QString loadSdk(const Options &options)
{
    // A missing default file is merely reported: the empty return keeps main() from showing a
    // warning box. A missing file that was chosen goes on to load() and its error handling.
    if (!options.sdkFileChosen && !QFileInfo::exists(options.sdkFile)) {
        printError(Tr::tr("No SDK configuration at %1; choose one with --sdk FILE or $%2.")
                       .arg(options.sdkFile, Constants::SDK_CONFIG_VARIABLE));
        return {};
    }
    QString errorString;
    if (Hoxa::Sdk::load(options.sdkFile, &errorString))
        return {};
    // The caller tells failure from success by the text being non-empty, so a failed load without
    // a reason gets one here.
    if (errorString.isEmpty())
        errorString = Tr::tr("%1 could not be read.").arg(options.sdkFile);
    printError(Tr::tr("The SDK configuration could not be loaded: %1").arg(errorString));
    return errorString;
}

// The error is looked at before the state, so an entry with an error reads "refused" whatever
// state it had reached.
QString stateName(const ExtensionSystem::PluginEntry &entry)
{
    if (entry.hasError())
        return Tr::tr("refused");
    switch (entry.state()) {
    case ExtensionSystem::PluginEntry::Running:
        return Tr::tr("running");
    case ExtensionSystem::PluginEntry::Stopped:
        return Tr::tr("stopped");
    default:
        return Tr::tr("not running");
    }
}

// Collects all rows before printing, as a column's width depends on its longest cell, the heading
// included.
void printPluginTable(const ExtensionSystem::PluginManager &manager)
{
    QList<QStringList> rows = {
        {Tr::tr("Id"), Tr::tr("Name"), Tr::tr("Version"), Tr::tr("Compat"), Tr::tr("State"),
         Tr::tr("Location")}};
    const QList<ExtensionSystem::PluginEntry *> plugins = manager.plugins();
    for (const ExtensionSystem::PluginEntry *entry : plugins) {
        const auto orDash = [](const QString &text) { return text.isEmpty() ? "-" : text; };
        rows.append({orDash(entry->id()), orDash(entry->name()), orDash(entry->version()),
                     orDash(entry->compatVersion()), stateName(*entry),
                     entry->isBuiltin() ? Tr::tr("(built in)") : entry->filePath()});
    }
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList &row : std::as_const(rows)) {
        for (qsizetype column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row.at(column).size());
    }
    for (const QStringList &row : std::as_const(rows)) {
        QString line;
        for (qsizetype column = 0; column < row.size(); ++column) {
            const bool last = column == row.size() - 1;
            // Two spaces part the columns: if "refused" is the longest state, 7 characters, that
            // column is padded to 9. The last column is left unpadded, which avoids trailing
            // spaces.
            line += last ? row.at(column) : row.at(column).leftJustified(widths[column] + 2);
        }
        std::fputs(qPrintable(line + '\n'), stdout);
    }
    // Puts the table out before the caller goes on to shut down the plugins.
    std::fflush(stdout);
}

void showWarning(QWidget *parent, const QString &text, const QString &informative,
                 const QString &details = {})
{
    // Not modal: the IDE stays usable while the box is open.
    auto box = new QMessageBox(QMessageBox::Warning, Tr::tr("Vessan IDE"), text,
                               QMessageBox::Close, parent);
    box->setObjectName("hostWarning");
    box->setInformativeText(informative);
    if (!details.isEmpty())
        box->setDetailedText(details);
    // Nobody keeps a pointer to the box: it deletes itself when closed, or goes with its parent if
    // still open. It must therefore be on the heap, since show() returns at once.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

// End 0 is written by the signal handler, end 1 is read in the event loop. Global because a signal
// handler is passed no context.
int s_signalSocket[2] = {-1, -1};

// Runs in the middle of whatever was interrupted, so it may call only async-signal-safe functions
// such as write(); Qt calls and memory allocation are ruled out. Which signal came does not
// matter, so any byte will do.
void onQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(s_signalSocket[0], &byte, 1);
}

// Ctrl-C, SIGTERM and SIGHUP end the IDE as File > Exit does, so that plugins shut down and
// the SSH connections they opened are closed. The handler only writes to a socket; the event
// loop does the rest.
void quitOnSignals(QApplication &app)
{
    // Created before the handlers are installed, so that a handler always has a valid descriptor.
    // If it fails, the signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_signalSocket) != 0)
        return;
    auto notifier = new QSocketNotifier(s_signalSocket[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        // The byte has to be taken out, or the socket would stay readable and the notifier would
        // fire again on each turn of the loop.
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(s_signalSocket[1], &byte, 1);
        QCoreApplication::quit();
    });
    // The word struct is needed: a function of the same name hides the type.
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    // Lets restartable system calls resume after the handler instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(signalNumber, &action, nullptr);
}

// The File, Help and Tools containers must exist by now, as their pointers are used unchecked.
void createHostMenus(MainWindow &window, const ExtensionSystem::PluginManager &manager,
                     bool sdkMenu)
{
    auto exitAction = new QAction(Tr::tr("E&xit"), &window);
    exitAction->setShortcut(QKeySequence::Quit);
    QObject::connect(exitAction, &QAction::triggered, &window, &QWidget::close);
    Core::ActionManager::actionContainer(Core::Constants::M_FILE)
        ->addAction(Core::ActionManager::registerAction(exitAction, Constants::EXIT_ACTION));

    auto aboutPlugins = new QAction(Tr::tr("About &Plugins..."), &window);
    // Window and manager are captured by reference, so both must outlive any triggering of the
    // action. The dialog is built anew each time and thus shows the current states.
    QObject::connect(aboutPlugins, &QAction::triggered, &window, [&window, &manager] {
        AboutPluginsDialog dialog(manager, &window);
        dialog.exec();
    });
    Core::ActionManager::actionContainer(Core::Constants::M_HELP)
        ->addAction(Core::ActionManager::registerAction(aboutPlugins,
                                                        Constants::ABOUT_PLUGINS_ACTION));

    if (sdkMenu) {
        // What the SDK's own integration does in the real IDE, before other plugins load.
        Core::ActionContainer *sdk = Core::ActionManager::createMenu(Constants::M_SDK_TOOLS);
        sdk->menu()->setTitle(Tr::tr("Vessan SDK"));
        Core::ActionManager::actionContainer(Core::Constants::M_TOOLS)->addMenu(sdk);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    // Set before either application object is made; --version prints the name and version given
    // here.
    QCoreApplication::setApplicationName(Constants::APPLICATION_NAME);
    QCoreApplication::setOrganizationName(Constants::ORGANIZATION_NAME);
    QCoreApplication::setApplicationVersion(VZM_IDE_VERSION);

    if (asksForInformationOnly(argc, argv)) {
        QCoreApplication app(argc, argv);
        QCommandLineParser parser;
        addOptions(parser);
        parser.process(app); // prints and exits
        return 0;
    }

    QApplication app(argc, argv);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app);
    // Parsing comes ahead of the translators because it yields the resource folder they load from;
    // the option descriptions were therefore made before any translation was installed.
    const Options options = readOptions(parser);

    // Declared before the window, the core and the plugin manager, so it is destroyed after them;
    // the manager is handed a pointer to it.
    Utils::QtcSettings settings(options.settingsFile, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        printError(Tr::tr("The settings file %1 could not be read.").arg(options.settingsFile));
    ExtensionSystem::PluginManager::setSettings(&settings);

    const QVariant language = settings.value(Constants::SETTINGS_OVERRIDE_LANGUAGE);
    // Without the setting, the default locale applies; a value of "de" selects German whatever the
    // system uses.
    const QLocale locale = language.isValid() ? QLocale(language.toString()) : QLocale();
    const Utils::FilePath resources = Utils::FilePath::fromString(options.resourcePath)
                                          .absoluteFilePath();
    installTranslator(locale, "qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // Qt searches the translator installed last first, so the IDE's own texts take precedence over
    // Qt's.
    installTranslator(locale, Constants::APPLICATION_NAME,
                      resources.pathAppended("translations").toFSPathString());

    const QString sdkError = loadSdk(options);

    // Locals are destroyed in reverse order: first the plugin manager, then the core, then the
    // window they work with.
    MainWindow window;
    Core::ICore core(resources, &window);
    ExtensionSystem::PluginManager pluginManager;
    pluginManager.addBuiltinPlugin(Core::Constants::CORE_PLUGIN_ID,
                                   Core::Constants::CORE_PLUGIN_NAME,
                                   Core::Constants::IDE_VERSION,
                                   Core::Constants::IDE_VERSION_COMPAT, "Vessan");
    // Made before loadPlugins(), so that plugins find these menus when they start.
    createHostMenus(window, pluginManager, options.sdkMenu);

    if (!QFileInfo(options.pluginPath).isDir())
        printError(Tr::tr("The plugin folder %1 does not exist.").arg(options.pluginPath));
    pluginManager.loadPlugins(options.pluginPath);
    QStringList refusals;
    const QList<ExtensionSystem::PluginEntry *> plugins = pluginManager.plugins();
    for (const ExtensionSystem::PluginEntry *entry : plugins) {
        if (!entry->hasError())
            continue;
        const QString refusal = Tr::tr("The plugin %1 was not loaded: %2")
                                    .arg(entry->filePath(), entry->errorString());
        printError(refusal);
        refusals.append(refusal);
    }

    // The plugins have really been loaded here, so they are shut down as after a normal run. The
    // window is not shown, no event loop runs, and the exit code is 0 even with refused plugins.
    if (options.listPlugins) {
        printPluginTable(pluginManager);
        pluginManager.shutdown();
        return 0;
    }

    quitOnSignals(app);
    window.show();
    // Runs on the first turn of the event loop, after show(), so the boxes open over a visible
    // window. Capturing main()'s locals by reference works because exec() returns before they go.
    QTimer::singleShot(0, &window, [&] {
        if (!refusals.isEmpty()) {
            showWarning(&window, Tr::tr("%n plugin(s) could not be loaded.", nullptr,
                                        int(refusals.size())),
                        Tr::tr("Help > About Plugins lists every plugin and its state."),
                        refusals.join('\n'));
        }
        if (!sdkError.isEmpty()) {
            showWarning(&window, Tr::tr("The SDK configuration could not be loaded."),
                        sdkError);
        }
    });
    const int exitCode = app.exec();
    // Follows the end of the loop, whether by menu or signal, while window, core and settings
    // still exist for the plugins to use.
    pluginManager.shutdown();
    return exitCode;
}
