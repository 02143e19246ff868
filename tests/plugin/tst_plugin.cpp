// The plugin library as built: its metadata as the IDE reads it, its single instance, and
// its command in the menus of a framework set up here as the host sets it up.

#include <coreplugin/actionmanager/actioncontainer.h>
#include <coreplugin/actionmanager/actionmanager.h>
#include <coreplugin/actionmanager/command.h>
#include <coreplugin/icontext.h>
#include <coreplugin/icore.h>
#include <extensionsystem/iplugin.h>
#include <extensionsystem/pluginmanager.h>
#include <utils/filepath.h>
#include <utils/qtcsettings.h>

#include <QAction>
#include <QApplication>
#include <QCborMap>
#include <QCborValue>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QMenu>
#include <QPluginLoader>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QtPlugin>
#include <QtTest>

#include <memory>

namespace {

const char ContextName[] = "VessanZULManagerPlugin::Internal::VessanZULManagerPluginPlugin";
const char EnglishText[] = "ZUL Registration";
const char GermanText[] = "ZUL-Registrierung (Test)";

QStringList *s_debugMessages = nullptr;

void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg && s_debugMessages)
        s_debugMessages->append(message);
}

QString translationsDir()
{
    return Utils::FilePath::fromString(TEST_RESOURCE_DIR).pathAppended("translations")
        .toFSPathString();
}

// The framework as the host sets it up before plugins load: settings, the core with its
// Tools menu, and (unless left out) the SDK's "Vessan SDK" submenu.
class Ide
{
public:
    Ide(const QVariant &language, bool sdkMenu)
        : m_settings(m_dir.filePath("vessan-ide.ini"), QSettings::IniFormat)
        , m_core(Utils::FilePath::fromString(TEST_RESOURCE_DIR))
    {
        if (language.isValid())
            m_settings.setValue("General/OverrideLanguage", language);
        ExtensionSystem::PluginManager::setSettings(&m_settings);
        if (sdkMenu) {
            m_sdkMenu = Core::ActionManager::createMenu("Yod.Tools.Menu");
            m_sdkMenu->menu()->setTitle("Vessan SDK");
            tools()->addMenu(m_sdkMenu);
        }
    }

    ~Ide()
    {
        delete m_plugin; // before the framework it registered with
        ExtensionSystem::PluginManager::setSettings(nullptr);
    }

    ExtensionSystem::IPlugin *loadPlugin()
    {
        m_plugin = qobject_cast<ExtensionSystem::IPlugin *>(m_loader.instance());
        return m_plugin;
    }

    // Loads and initializes the plugin as the plugin manager does.
    bool initializePlugin()
    {
        if (!loadPlugin())
            return false;
        QString errorString = "untouched";
        const bool ok = m_plugin->initialize({}, &errorString);
        return ok && errorString == "untouched";
    }

    static Core::ActionContainer *tools()
    {
        return Core::ActionManager::actionContainer("QtCreator.Menu.Tools");
    }

    ExtensionSystem::IPlugin *plugin() const { return m_plugin; }
    Core::ActionContainer *sdkMenu() const { return m_sdkMenu; }

private:
    QTemporaryDir m_dir;
    Utils::QtcSettings m_settings;
    Core::ICore m_core;
    QPluginLoader m_loader{PLUGIN_FILE};
    Core::ActionContainer *m_sdkMenu = nullptr;
    QPointer<ExtensionSystem::IPlugin> m_plugin;
};

} // namespace

class tst_Plugin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void metaDataNamesThePluginItsVersionsAndItsDependencyOnCore();
    void embeddedMetaDataIsAVersionHeaderAndACborMap();
    void pluginInstanceIsSharedUntilItIsDestroyed();

    void commandJoinsTheExistingSdkSubmenuUnderItsTitle();
    void commandGetsAnUntitledSubmenuOfToolsWhenNoneExists();
    void commandIsRegisteredInTheGlobalContextAndNotScriptable();
    void commandTextFollowsTheLanguage_data();
    void commandTextFollowsTheLanguage();
    void commandAndTranslatorGoWithThePlugin();
    void pluginShutsDownSynchronously();
    void triggeringTheCommandStartsARunThatCancelLeavesNothingBehind();

    void hostLoadsThePluginAndRunsIt();

private:
    QLocale m_defaultLocale;
    QStringList m_debugMessages;
};

void tst_Plugin::initTestCase()
{
    m_defaultLocale = QLocale();
    QVERIFY2(QFileInfo::exists(QDir(translationsDir()).filePath("VessanZULManager_de.qm")),
             "the test's own German translation was not built");
}

void tst_Plugin::cleanup()
{
    QLocale::setDefault(m_defaultLocale);
    qInstallMessageHandler(nullptr);
    s_debugMessages = nullptr;
    m_debugMessages.clear();
}

void tst_Plugin::metaDataNamesThePluginItsVersionsAndItsDependencyOnCore()
{
    QPluginLoader loader(PLUGIN_FILE);
    const QJsonObject data = loader.metaData();
    QCOMPARE(data.value("IID").toString(), "org.qt-project.Qt.QtCreatorPlugin");
    QCOMPARE(data.value("className").toString(), "VessanZULManagerPluginPlugin");

    const QJsonObject expected = QJsonDocument::fromJson(R"({
        "CompatVersion": "16.0.0",
        "Copyright": "(C) 2026 Vessan",
        "Dependencies": [ { "Id": "core", "Version": "16.0.0" } ],
        "Description": "ZUL registration management in Vessan SDK",
        "Id": "vessanzulmanager",
        "License": "Proprietary",
        "Name": "VessanZULManager",
        "Url": "https://vessan.example",
        "Vendor": "Vessan",
        "VendorId": "vessan",
        "Version": "16.0.0"
    })").object();
    const QJsonObject metaData = data.value("MetaData").toObject();
    QCOMPARE(metaData.keys(), expected.keys());
    for (const QString &key : expected.keys())
        QCOMPARE(metaData.value(key), expected.value(key));
}

void tst_Plugin::embeddedMetaDataIsAVersionHeaderAndACborMap()
{
    QLibrary library(PLUGIN_FILE);
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    using Query = QPluginMetaData (*)();
    const auto query = reinterpret_cast<Query>(library.resolve("qt_plugin_query_metadata_v2"));
    QVERIFY(query);
    const QPluginMetaData raw = query();
    QVERIFY(raw.size > 4);
    const auto bytes = static_cast<const uchar *>(raw.data);

    QCOMPARE(int(bytes[0]), 1); // metadata format version
    QCOMPARE(int(bytes[1]), QT_VERSION_MAJOR);
    QCOMPARE(int(bytes[2]), QT_VERSION_MINOR);
    // The processor level this build's compiler flags assume (1 is plain x86-64 with SSE2), and
    // 0x80 for a debug build; no debug bit in a release build.
    QCOMPARE(int(bytes[3]), int(QPluginMetaData::archRequirements()));
#ifdef QT_NO_DEBUG
    QCOMPARE(bytes[3] & 0x80, 0);
#endif

    QCborParserError error;
    const QByteArray cbor(reinterpret_cast<const char *>(bytes + 4), qsizetype(raw.size - 4));
    const QCborValue value = QCborValue::fromCbor(cbor, &error);
    QCOMPARE(error.error, QCborError::NoError);
    QVERIFY(value.isMap());
    const QCborMap map = value.toMap();
    QCOMPARE(map.keys(), (QList<QCborValue>{2, 3, 4}));
    QCOMPARE(map.value(2).toString(), "org.qt-project.Qt.QtCreatorPlugin");
    QCOMPARE(map.value(3).toString(), "VessanZULManagerPluginPlugin");
    QVERIFY(map.value(4).isMap());
    const QCborMap json = map.value(4).toMap();
    QCOMPARE(json.toJsonObject(),
             QPluginLoader(PLUGIN_FILE).metaData().value("MetaData").toObject());
    // Kept sorted by key, as the tooling writes it.
    QStringList keys;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it)
        keys.append(it.key().toString());
    QStringList sorted = keys;
    sorted.sort();
    QCOMPARE(keys, sorted);
    QCOMPARE(keys.size(), 11);
}

void tst_Plugin::pluginInstanceIsSharedUntilItIsDestroyed()
{
    QLibrary library(PLUGIN_FILE);
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    using Instance = QObject *(*)();
    const auto instance = reinterpret_cast<Instance>(library.resolve("qt_plugin_instance"));
    QVERIFY(instance);

    QPointer<QObject> first = instance();
    QVERIFY(first);
    QCOMPARE(first->metaObject()->className(), ContextName);
    QVERIFY(!first->parent());
    first->setObjectName("first");
    QCOMPARE(instance(), first.data());

    delete first.data();
    QVERIFY(first.isNull());
    QPointer<QObject> second = instance();
    QVERIFY(second);
    // A fresh object, not the destroyed one handed out again.
    QCOMPARE(second->objectName(), QString());
    QCOMPARE(second->metaObject()->className(), ContextName);
    QCOMPARE(instance(), second.data());
    delete second.data();
}

void tst_Plugin::commandJoinsTheExistingSdkSubmenuUnderItsTitle()
{
    Ide ide(QVariant(), true);
    QAction *sdkAction = ide.sdkMenu()->menu()->menuAction();
    QVERIFY(ide.initializePlugin());

    QCOMPARE(Core::ActionManager::actionContainer("Yod.Tools.Menu"), ide.sdkMenu());
    QCOMPARE(ide.sdkMenu()->menu()->title(), "Vessan SDK");
    const QList<QAction *> entries = ide.sdkMenu()->menu()->actions();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()->text(), EnglishText);
    QCOMPARE(entries.first()->parent(), ide.plugin());
    // Still one submenu in Tools.
    QCOMPARE(Ide::tools()->menu()->actions(), QList<QAction *>{sdkAction});
}

void tst_Plugin::commandGetsAnUntitledSubmenuOfToolsWhenNoneExists()
{
    Ide ide(QVariant(), false);
    QVERIFY(!Core::ActionManager::actionContainer("Yod.Tools.Menu"));
    QVERIFY(ide.initializePlugin());

    Core::ActionContainer *submenu = Core::ActionManager::actionContainer("Yod.Tools.Menu");
    QVERIFY(submenu);
    QCOMPARE(submenu->menu()->title(), QString());
    QCOMPARE(Ide::tools()->menu()->actions(), QList<QAction *>{submenu->menu()->menuAction()});
    const QList<QAction *> entries = submenu->menu()->actions();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()->text(), EnglishText);
}

void tst_Plugin::commandIsRegisteredInTheGlobalContextAndNotScriptable()
{
    Ide ide(QVariant(), true);
    QVERIFY(ide.initializePlugin());

    Core::Command *command = Core::ActionManager::command("VessanZULManagerPlugin.Action");
    QVERIFY(command);
    QCOMPARE(command->id(), Utils::Id("VessanZULManagerPlugin.Action"));
    QCOMPARE(command->context(), Core::Context("Global Context"));
    QVERIFY(!command->isScriptable());
    QVERIFY(command->action());
    QCOMPARE(command->action()->parent(), ide.plugin());
    QCOMPARE(ide.sdkMenu()->menu()->actions(), QList<QAction *>{command->action()});
}

void tst_Plugin::commandTextFollowsTheLanguage_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QString>("defaultLocale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("translatorLoads");

    QTest::newRow("German setting") << QVariant("de") << "en_US" << GermanText << true;
    QTest::newRow("German with region") << QVariant("de_AT") << "en_US" << GermanText << true;
    QTest::newRow("unset, German default locale")
        << QVariant() << "de_DE" << GermanText << true;
    QTest::newRow("unset, French default locale")
        << QVariant() << "fr_FR" << EnglishText << false;
    QTest::newRow("language without a file") << QVariant("ru") << "de_DE" << EnglishText
                                             << false;
    QTest::newRow("setting wins over the default locale")
        << QVariant("fr") << "de_DE" << EnglishText << false;
}

void tst_Plugin::commandTextFollowsTheLanguage()
{
    QFETCH(QVariant, setting);
    QFETCH(QString, defaultLocale);
    QFETCH(QString, text);
    QFETCH(bool, translatorLoads);

    QLocale::setDefault(QLocale(defaultLocale));
    s_debugMessages = &m_debugMessages;
    qInstallMessageHandler(captureDebug);

    Ide ide(setting, true);
    QVERIFY(ide.initializePlugin());
    qInstallMessageHandler(nullptr);

    QCOMPARE(ide.sdkMenu()->menu()->actions().value(0)->text(), text);
    const QList<QTranslator *> translators = ide.plugin()->findChildren<QTranslator *>();
    QCOMPARE(translators.size(), 1);
    QCOMPARE(translators.first()->isEmpty(), !translatorLoads);
    if (translatorLoads) {
        QVERIFY(m_debugMessages.isEmpty());
        QCOMPARE(QCoreApplication::translate(ContextName, EnglishText), text);
    } else {
        const QString expected = QString("Failed to load translator: \"%1\" VessanZULManager")
                                     .arg(translationsDir());
        QCOMPARE(m_debugMessages, QStringList{expected});
    }
}

void tst_Plugin::commandAndTranslatorGoWithThePlugin()
{
    Ide ide(QVariant("de"), true);
    QVERIFY(ide.initializePlugin());
    QCOMPARE(QCoreApplication::translate(ContextName, EnglishText), GermanText);
    QPointer<QAction> action = ide.sdkMenu()->menu()->actions().value(0);
    QVERIFY(action);

    delete ide.plugin();

    QVERIFY(action.isNull());
    QVERIFY(ide.sdkMenu()->menu()->actions().isEmpty());
    QCOMPARE(QCoreApplication::translate(ContextName, EnglishText), EnglishText);
    QVERIFY(!Core::ActionManager::command("VessanZULManagerPlugin.Action")->action());
}

void tst_Plugin::pluginShutsDownSynchronously()
{
    Ide ide(QVariant(), true);
    QVERIFY(ide.initializePlugin());
    ide.plugin()->extensionsInitialized();
    QCOMPARE(ide.plugin()->aboutToShutdown(), ExtensionSystem::IPlugin::SynchronousShutdown);
    // Neither changed the menu.
    QCOMPARE(ide.sdkMenu()->menu()->actions().size(), 1);
}

void tst_Plugin::triggeringTheCommandStartsARunThatCancelLeavesNothingBehind()
{
    Ide ide(QVariant(), true);
    QVERIFY(ide.initializePlugin());
    QAction *command = ide.sdkMenu()->menu()->actions().value(0);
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
    QVERIFY(!QApplication::activeModalWidget());
    const auto nothingVisible = [] {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        return std::none_of(widgets.cbegin(), widgets.cend(),
                            [](QWidget *widget) { return widget->isVisible(); });
    };
    QTRY_VERIFY(nothingVisible());
}

void tst_Plugin::hostLoadsThePluginAndRunsIt()
{
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", config.path());
    environment.remove("VESSAN_SDK_CONFIG");
    QProcess host;
    host.setProcessEnvironment(environment);
    host.start(HOST_BINARY, {"--list-plugins", "--plugin-path", PLUGIN_DIR});
    QVERIFY(host.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(host.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());

    QCOMPARE(host.exitCode(), 0);
    QVERIFY2(!err.contains("was not loaded"), qPrintable(err));
    const QStringList lines = out.split('\n');
    const auto row = std::find_if(lines.cbegin(), lines.cend(), [](const QString &line) {
        return line.startsWith("vessanzulmanager ");
    });
    QVERIFY2(row != lines.cend(), qPrintable(out));
    const QStringList columns = row->split(' ', Qt::SkipEmptyParts);
    QCOMPARE(columns.value(1), "VessanZULManager");
    QCOMPARE(columns.value(2), "16.0.0");
    QCOMPARE(columns.value(4), "running");
    QCOMPARE(columns.value(5), QFileInfo(PLUGIN_FILE).absoluteFilePath());
}

QTEST_MAIN(tst_Plugin)

#include "tst_plugin.moc"
