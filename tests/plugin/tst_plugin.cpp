// The plugin libraries as built, outside any IDE: their metadata as the IDE reads it and
// their single instance. What they do inside the real IDE is checked there (tests/ide).

#include <QCborMap>
#include <QCborValue>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>
#include <QPointer>
#include <QtPlugin>
#include <QtTest>

namespace {

// The meta-object reports the class with its namespaces, whereas className in the metadata is the
// bare VessanZULManagerPluginPlugin, so a rename has to be followed in both forms.
const char ContextName[] = "VessanZULManagerPlugin::Internal::VessanZULManagerPluginPlugin";

} // namespace

class tst_Plugin : public QObject
{
    Q_OBJECT

private slots:
    void metaDataNamesThePluginItsVersionsAndItsDependencyOnCore();
    void embeddedMetaDataIsAVersionHeaderAndACborMap();
    void pluginInstanceIsSharedUntilItIsDestroyed();
    void sdkPluginDeclaresItsArgumentAndDependsOnCoreOnly();
};

void tst_Plugin::metaDataNamesThePluginItsVersionsAndItsDependencyOnCore()
{
    // metaData() reads the file without loading the library, so none of the plugin's code runs
    // here.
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
    // Comparing the key lists first catches a key too many as well as one missing; the loop then
    // compares the values key by key.
    QCOMPARE(metaData.keys(), expected.keys());
    for (const QString &key : expected.keys())
        QCOMPARE(metaData.value(key), expected.value(key));
}

void tst_Plugin::embeddedMetaDataIsAVersionHeaderAndACborMap()
{
    QLibrary library(PLUGIN_FILE);
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    using Query = QPluginMetaData (*)();
    // moc generates this exported function; the cast has to match its signature exactly, since the
    // compiler cannot check a resolved symbol.
    const auto query = reinterpret_cast<Query>(library.resolve("qt_plugin_query_metadata_v2"));
    QVERIFY(query);
    const QPluginMetaData raw = query();
    // Four header bytes precede the CBOR, so this guards both the reads up to bytes[3] and the
    // raw.size - 4 below.
    QVERIFY(raw.size > 4);
    // Unsigned, so that a byte with the top bit set compares as itself: 0x81 is 129, not -127.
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
    // The map's top level uses integer keys: 2 holds the IID, 3 the class name and 4 the JSON
    // metadata, as the next comparisons show.
    QCOMPARE(map.keys(), (QList<QCborValue>{2, 3, 4}));
    QCOMPARE(map.value(2).toString(), "org.qt-project.Qt.QtCreatorPlugin");
    QCOMPARE(map.value(3).toString(), "VessanZULManagerPluginPlugin");
    QVERIFY(map.value(4).isMap());
    const QCborMap json = map.value(4).toMap();
    QCOMPARE(json.toJsonObject(),
             QPluginLoader(PLUGIN_FILE).metaData().value("MetaData").toObject());
    // Kept sorted by key, as the tooling writes it.
    QStringList keys;
    // The keys are taken from the CBOR map, which keeps its stored order; a QJsonObject sorts its
    // keys itself and would hide a wrong order.
    for (auto it = json.constBegin(); it != json.constEnd(); ++it)
        keys.append(it.key().toString());
    QStringList sorted = keys;
    sorted.sort();
    QCOMPARE(keys, sorted);
    // The same eleven keys that the expected JSON of the first test lists; a key added there
    // changes this count too.
    QCOMPARE(keys.size(), 11);
}

void tst_Plugin::pluginInstanceIsSharedUntilItIsDestroyed()
{
    QLibrary library(PLUGIN_FILE);
    QVERIFY2(library.load(), qPrintable(library.errorString()));
    using Instance = QObject *(*)();
    const auto instance = reinterpret_cast<Instance>(library.resolve("qt_plugin_instance"));
    QVERIFY(instance);

    // QPointer turns null when its object is destroyed, which is how the deletion below is
    // observed.
    QPointer<QObject> first = instance();
    QVERIFY(first);
    QCOMPARE(first->metaObject()->className(), ContextName);
    QVERIFY(!first->parent());
    // The name marks this object. An address would not do, because the allocator may give the
    // second instance the place of the first.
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
    // The instance has no parent, so the test deletes it. QLibrary's destructor does not unload
    // the library, and a surviving instance would be handed to the next caller in this process.
    delete second.data();
}

void tst_Plugin::sdkPluginDeclaresItsArgumentAndDependsOnCoreOnly()
{
    const QJsonObject data = QPluginLoader(SDK_PLUGIN_FILE).metaData();
    QCOMPARE(data.value("IID").toString(), "org.qt-project.Qt.QtCreatorPlugin");
    const QJsonObject metaData = data.value("MetaData").toObject();
    // Without Id and VendorId Qt Creator 16 passes a plugin over without a word.
    QCOMPARE(metaData.value("Id").toString(), "vessansdk");
    QCOMPARE(metaData.value("VendorId").toString(), "vessan");
    QCOMPARE(metaData.value("Version").toString(), "16.0.0");
    QCOMPARE(metaData.value("CompatVersion").toString(), "16.0.0");
    const QJsonArray dependencies = metaData.value("Dependencies").toArray();
    // Together with the Id below, a size of one proves that core is the only dependency.
    QCOMPARE(dependencies.size(), 1);
    QCOMPARE(dependencies.at(0).toObject().value("Id").toString(), "core");
    const QJsonArray arguments = metaData.value("Arguments").toArray();
    QCOMPARE(arguments.size(), 1);
    // The leading dash is part of the name: this is the option as typed on the IDE's command line,
    // followed by the file its Parameter stands for.
    QCOMPARE(arguments.at(0).toObject().value("Name").toString(), "-vessan-sdk");
    QCOMPARE(arguments.at(0).toObject().value("Parameter").toString(), "file");
}

QTEST_MAIN(tst_Plugin)

#include "tst_plugin.moc"
