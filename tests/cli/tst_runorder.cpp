/*
 * Checks the order in which a run takes the components of an SDK, how given names pick some of
 * them, and how a recap file is written, read and used for a retry. One SDK description is loaded
 * through Hoxa::Sdk before the first test, and componentsInRunOrder() draws on it without being
 * handed anything, so the tests on order, names and retry depend on that load. The tests on the
 * recap file itself work on entries made by hand. Components are compared as short texts, so that
 * a failed comparison prints something readable.
 */
#include <recapfile.h>
#include <runorder.h>

#include <buildengine.h>
#include <emulator.h>
#include <sdk.h>

#include <QtTest>

using namespace VessanZULManagerPlugin::Internal;

namespace {
// Machines on a port nothing answers on; this suite never connects.
const char SDK[] = R"({
 "buildEngines": [
  {"name": "E1", "machine": @M@, "targets": [{"name": "t1"}, {"name": "t2"}]},
  {"name": "E2", "machine": @M@, "targets": [{"name": "t3"}, {"name": "t1"}]},
  {"name": "E3", "machine": @M@, "targets": []}],
 "emulators": [{"name": "A", "machine": @M@}, {"name": "B", "machine": @M@},
               {"name": "E1", "machine": @M@}]})";
// Takes the place of each @M@ mark above, so all six machines share one host and port; the tests
// tell components apart by kind, name and engine, not by address.
const char MACHINE[] = R"({"host": "127.0.0.1", "port": 9, "user": "yodsdk",
                           "privateKey": "/keys/id_yodsdk"})";

// "emulator A", "build-target t1 (E2)": how the tables name components.
QString key(RunRecap::Kind kind, const QString &name, const QString &engine)
{
    QString text = componentKindId(kind) + QLatin1Char(' ') + name;
    if (!engine.isEmpty())
        text += QStringLiteral(" (%1)").arg(engine);
    return text;
}

// Keeps the order of the list, so comparing two results checks the order as well as the members.
QStringList keys(const QList<RunRecap::Component> &components)
{
    QStringList result;
    for (const RunRecap::Component &c : components) {
        // The engine is shown for a build target alone; an engineName left in another kind of
        // component does not change its key.
        result.append(key(c.kind, c.name,
                          c.kind == RunRecap::Kind::BuildTarget ? c.engineName : QString()));
    }
    return result;
}

// Drops outcome and time: a comparison made through this overload says which components are listed
// and nothing about how they ended.
QStringList keys(const QList<RunRecap::Entry> &entries)
{
    QList<RunRecap::Component> components;
    for (const RunRecap::Entry &e : entries)
        components.append(e.component);
    return keys(components);
}

// An entry as a recap file holds it: without the SDK's objects.
RunRecap::Entry entry(RunRecap::Kind kind, const QString &name, const QString &engine,
                      RunRecap::Outcome outcome, qint64 timeMs = 0)
{
    // With a null emulator and an empty target, kind, name and engine name are all that links the
    // entry to the SDK's components, and a retry has to match on them.
    return {{kind, nullptr, {}, name, engine}, outcome, timeMs};
}

// Joins the parts as raw text without checking them, so a row can pass in something malformed such
// as [1] or {}. Format and version are the accepted ones here; rows that need others replace them
// afterwards.
QByteArray recapJson(const QByteArray &components, const QByteArray &counts)
{
    return R"({"format": "vessan-zul-recap", "version": 1, "counts": )" + counts
           + R"(, "components": )" + components + "}";
}
} // namespace

class tst_RunOrder : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this by its name, once before the first test function, and cleanupTestCase()
    // once after the last.
    void initTestCase();
    void cleanupTestCase();

    void componentsComeInTheRunsOrder();
    void onlyTakesTheNamedComponentsInTheRunsOrder_data();
    void onlyTakesTheNamedComponentsInTheRunsOrder();
    void retryTakesWhatIsNotRegisteredInTheRunsOrder();
    void recapSurvivesItsFile();
    void recapFileKeepsItsBytes();
    void faultyRecapIsRefusedWithWhereAndWhat_data();
    void faultyRecapIsRefusedWithWhereAndWhat();

private:
    // Holds sdk.json and removes it together with the directory when the suite object is
    // destroyed.
    QTemporaryDir m_dir;
};

void tst_RunOrder::initTestCase()
{
    const QString fileName = m_dir.filePath("sdk.json");
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(SDK).replace("@M@", MACHINE));
    // Closing flushes what QFile still buffers; load() opens the file by its name and could
    // otherwise read a cut-off text.
    file.close();
    QString error;
    QVERIFY2(Hoxa::Sdk::load(fileName, &error), qPrintable(error));
}

void tst_RunOrder::cleanupTestCase()
{
    Hoxa::Sdk::clear();
}

void tst_RunOrder::componentsComeInTheRunsOrder()
{
    // Each list from its end; the targets engine by engine, so the last engine's last first.
    const QList<RunRecap::Component> order = componentsInRunOrder();
    // Emulators come first, then engines, then targets. E3 has no targets and adds none, and t1
    // stands twice, told apart only by its engine.
    QCOMPARE(keys(order), (QStringList{"emulator E1", "emulator B", "emulator A",
                                       "build-engine E3", "build-engine E2", "build-engine E1",
                                       "build-target t1 (E2)", "build-target t3 (E2)",
                                       "build-target t2 (E1)", "build-target t1 (E1)"}));
    for (const RunRecap::Component &c : order) {
        QVERIFY(c.machine());
        // An emulator brings its own machine, while an engine and its targets share the engine's.
        // The else branch therefore also needs target.engine to be set in a component of kind
        // BuildEngine.
        if (c.kind == RunRecap::Kind::Emulator)
            QCOMPARE(c.machine(), c.emulator->virtualMachine());
        else
            QCOMPARE(c.machine(), c.target.engine->virtualMachine());
    }
}

void tst_RunOrder::onlyTakesTheNamedComponentsInTheRunsOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("unknown");

    QTest::newRow("one emulator") << QStringList{"A"} << QStringList{"emulator A"}
                                  << QStringList();
    // The order of the names has no effect: t2 is given first but comes last, because targets
    // follow emulators and engines in a run.
    QTest::newRow("given in another order, taken in the run's")
        << QStringList{"t2", "B", "E3"}
        << QStringList{"emulator B", "build-engine E3", "build-target t2 (E1)"} << QStringList();
    // An engine's name takes the engine itself and not its targets: t1 (E1) and t2 (E1) stay out.
    QTest::newRow("a name of an emulator and an engine takes both")
        << QStringList{"E1"} << QStringList{"emulator E1", "build-engine E1"} << QStringList();
    QTest::newRow("a target name of two engines takes both")
        << QStringList{"t1"} << QStringList{"build-target t1 (E2)", "build-target t1 (E1)"}
        << QStringList();
    // Names are compared with their case, so "a" does not find emulator A. "Z" is given twice but
    // told once, and the unknown names keep the order in which they were first given.
    QTest::newRow("unknown names are told, each once")
        << QStringList{"A", "Z", "a", "Z"} << QStringList{"emulator A"}
        << QStringList{"Z", "a"};
}

void tst_RunOrder::onlyTakesTheNamedComponentsInTheRunsOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, unknown);

    QStringList givenUnknown;
    // This call also fills givenUnknown, so it has to come before the comparison of the unknown
    // names.
    QCOMPARE(keys(componentsNamed(componentsInRunOrder(), names, &givenUnknown)), chosen);
    QCOMPARE(givenUnknown, unknown);
}

void tst_RunOrder::retryTakesWhatIsNotRegisteredInTheRunsOrder()
{
    using K = RunRecap::Kind;
    using O = RunRecap::Outcome;
    // The entries are shuffled on purpose: the order expected below can then come only from the
    // SDK's components, not from the recap.
    const QList<RunRecap::Entry> recap{
        entry(K::BuildTarget, "t1", "E1", O::ConnectionFailed),
        entry(K::Emulator, "B", {}, O::Registered),
        entry(K::BuildEngine, "E1", {}, O::NotReached),
        entry(K::Emulator, "A", {}, O::Stopped),
        entry(K::BuildTarget, "t3", "E2", O::Skipped),
        entry(K::BuildTarget, "t2", "E1", O::Registered),
        entry(K::Emulator, "E1", {}, O::InstallationFailed),
        entry(K::BuildTarget, "t1", "E3", O::AuthorizationFailed), // E3 has no such target
        entry(K::Emulator, "Gone", {}, O::RefreshFailed),
        entry(K::BuildEngine, "Gone too", {}, O::Registered),
    };
    QList<RunRecap::Entry> missing;
    const QList<RunRecap::Component> chosen
        = RecapFile::componentsToRetry(componentsInRunOrder(), recap, &missing);
    QCOMPARE(keys(chosen), (QStringList{"emulator E1", "emulator A", "build-engine E1",
                                        "build-target t1 (E1)"}));
    // A target is matched with its engine, so t1 (E3) is missing although E1 and E2 have a t1.
    // "Gone too" is just as unknown to the SDK but had registered, so there is nothing to retry
    // and it is not told.
    QCOMPARE(keys(missing), (QStringList{"build-target t1 (E3)", "emulator Gone"}));
}

void tst_RunOrder::recapSurvivesItsFile()
{
    using K = RunRecap::Kind;
    using O = RunRecap::Outcome;
    // The first name needs JSON escaping and has letters outside ASCII. The time 9007199254740
    // does not fit in 32 bits but lies below 2^53, so a JSON number held as a double still carries
    // it exactly.
    const QList<RunRecap::Entry> recap{
        entry(K::Emulator, "Emu \"5.0\" ünïcode", {}, O::Registered, 812),
        entry(K::Emulator, "B", {}, O::InstallationFailed, 1),
        entry(K::BuildEngine, "E", {}, O::AuthorizationFailed, 0),
        entry(K::BuildEngine, "F", {}, O::RefreshFailed, 9007199254740),
        entry(K::BuildTarget, "t", "E", O::ConnectionFailed, 95),
        entry(K::BuildTarget, "t", "F", O::Stopped, 40),
        entry(K::BuildTarget, "u", "F", O::Skipped, 0),
        entry(K::Emulator, "C", {}, O::NotReached, 0),
    };
    const QByteArray json = RecapFile::toJson(recap);
    const QJsonObject counts = QJsonDocument::fromJson(json).object().value("counts").toObject();
    // The three groups add up to all eight: one registered; four failed (installation,
    // authorization, refresh, connection); three not completed (stopped, skipped, not reached).
    QCOMPARE(counts.value("components").toInt(), 8);
    QCOMPARE(counts.value("registered").toInt(), 1);
    QCOMPARE(counts.value("failed").toInt(), 4);
    QCOMPARE(counts.value("notCompleted").toInt(), 3);

    QList<RunRecap::Entry> read;
    QString error;
    QVERIFY2(RecapFile::fromJson(json, &read, &error), qPrintable(error));
    // Has to come before the loop: a failed QCOMPARE returns, which keeps read.at(i) within range.
    QCOMPARE(read.size(), recap.size());
    for (qsizetype i = 0; i < recap.size(); ++i) {
        QCOMPARE(read.at(i).component.kind, recap.at(i).component.kind);
        QCOMPARE(read.at(i).component.name, recap.at(i).component.name);
        QCOMPARE(read.at(i).component.engineName, recap.at(i).component.engineName);
        QCOMPARE(read.at(i).outcome, recap.at(i).outcome);
        QCOMPARE(read.at(i).elapsedMs, recap.at(i).elapsedMs);
    }
}

// Files written by earlier versions are read by later ones, and scripts read them: the bytes
// stay as they are.
void tst_RunOrder::recapFileKeepsItsBytes()
{
    using K = RunRecap::Kind;
    using O = RunRecap::Outcome;
    // An engine's own entry names no engine, even if the run knew one.
    RunRecap::Entry engine = entry(K::BuildEngine, "E", {}, O::Registered, 812);
    engine.component.engineName = "ignored";
    const QList<RunRecap::Entry> recap{engine,
                                       entry(K::BuildTarget, "t", "E", O::NotReached, 0)};
    // Keys stand in alphabetical order, a time of 0 is written out, and the text ends with a line
    // break. A change of order or indentation fails here even where fromJson() would still read
    // the result.
    QCOMPARE(RecapFile::toJson(recap),
             QByteArray("{\n"
                        "    \"components\": [\n"
                        "        {\n"
                        "            \"kind\": \"build-engine\",\n"
                        "            \"name\": \"E\",\n"
                        "            \"outcome\": \"registered\",\n"
                        "            \"timeMs\": 812\n"
                        "        },\n"
                        "        {\n"
                        "            \"buildEngine\": \"E\",\n"
                        "            \"kind\": \"build-target\",\n"
                        "            \"name\": \"t\",\n"
                        "            \"outcome\": \"not-reached\",\n"
                        "            \"timeMs\": 0\n"
                        "        }\n"
                        "    ],\n"
                        "    \"counts\": {\n"
                        "        \"components\": 2,\n"
                        "        \"failed\": 0,\n"
                        "        \"notCompleted\": 1,\n"
                        "        \"registered\": 1\n"
                        "    },\n"
                        "    \"format\": \"vessan-zul-recap\",\n"
                        "    \"version\": 1\n"
                        "}\n"));
}

void tst_RunOrder::faultyRecapIsRefusedWithWhereAndWhat_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");

    const QByteArray one = R"([{"kind": "emulator", "name": "A", "outcome": "registered",
                               "timeMs": 5}])";
    // Agrees with the one registered component above; together they make the valid file that the
    // format and version rows then spoil in a single place.
    const QByteArray oneCounts = R"({"components": 1, "registered": 1, "failed": 0,
                                     "notCompleted": 0})";
    // Well formed, but it speaks of one failed component, which fits neither the registered one
    // above nor the stopped ones in the rows below.
    const QByteArray noCounts = R"({"components": 1, "registered": 0, "failed": 1,
                                    "notCompleted": 0})";
    // The counts do not fit these components either, yet the rows expect the component's own
    // fault, so components have to be checked before the counts.
    const auto with = [&](const QByteArray &component) {
        return recapJson("[" + component + "]", noCounts);
    };

    // Columns count from 1: in the second line two spaces, "format" in its quotes, the colon and a
    // space fill columns 1 to 12, so the x stands at 13.
    QTest::newRow("not JSON") << QByteArray("{\n  \"format\": x}") << "line 2, column 13";
    QTest::newRow("an array") << QByteArray("[]") << "the top level must be an object";
    QTest::newRow("another format")
        << QByteArray(recapJson(one, oneCounts)).replace("vessan-zul-recap", "ansible")
        << "\"format\" must be \"vessan-zul-recap\"";
    QTest::newRow("another version")
        << QByteArray(recapJson(one, oneCounts)).replace("\"version\": 1", "\"version\": 2")
        << "\"version\" must be 1";
    QTest::newRow("components missing")
        << QByteArray(R"({"format": "vessan-zul-recap", "version": 1})")
        << "\"components\" must be an array";
    QTest::newRow("a component that is no object") << recapJson("[1]", noCounts)
                                                    << "components[0]: must be an object";
    QTest::newRow("unknown kind")
        << with(R"({"kind": "robot", "name": "A", "outcome": "stopped", "timeMs": 0})")
        << "components[0].kind: must be";
    QTest::newRow("empty name")
        << with(R"({"kind": "emulator", "name": "", "outcome": "stopped", "timeMs": 0})")
        << "components[0].name: must be a name";
    QTest::newRow("a target without its engine")
        << with(R"({"kind": "build-target", "name": "t", "outcome": "stopped", "timeMs": 0})")
        << "components[0].buildEngine: a build target needs";
    QTest::newRow("unknown outcome")
        << with(R"({"kind": "emulator", "name": "A", "outcome": "fine", "timeMs": 0})")
        << "components[0].outcome: must be one of \"registered\", \"connection-failed\"";
    QTest::newRow("negative time")
        << with(R"({"kind": "emulator", "name": "A", "outcome": "stopped", "timeMs": -1})")
        << "components[0].timeMs: must be a whole number";
    QTest::newRow("time as text")
        << with(R"({"kind": "emulator", "name": "A", "outcome": "stopped", "timeMs": "5"})")
        << "components[0].timeMs: must be a whole number";
    // The number of components, 1, agrees, so the first disagreement is registered: 0 in the
    // counts against 1 in the components. With the empty counts of the next row the number of
    // components is told first.
    QTest::newRow("counts that disagree with the components")
        << recapJson(one, noCounts) << "counts.registered must be 1, as its components say";
    QTest::newRow("counts missing")
        << QByteArray(recapJson(one, "{}")) << "counts.components must be 1";
}

void tst_RunOrder::faultyRecapIsRefusedWithWhereAndWhat()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);

    // A refused file must leave the caller's list alone. The list starts with one known entry, so
    // that clearing it or adding to it before the fault is found would show.
    QList<RunRecap::Entry> entries{entry(RunRecap::Kind::Emulator, "untouched", {},
                                         RunRecap::Outcome::Registered)};
    QString givenError;
    QVERIFY(!RecapFile::fromJson(json, &entries, &givenError));
    // Rows hold only the telling part of a message, so rewording the rest does not break them.
    QVERIFY2(givenError.contains(error), qPrintable(givenError));
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().component.name, QStringLiteral("untouched"));
}

QTEST_GUILESS_MAIN(tst_RunOrder)

#include "tst_runorder.moc"
