/*
 * Checks which SSH connections EarlyConnections opens for a run, and when. Each row loads a small
 * SDK, stops or removes some machines, builds the lists a run would take and calls open().
 * ScriptedRunner records the connections, which are compared as sorted text. The rows differ in
 * whether the machines were first looked at before or after open(), and whether the run was still
 * going on. Since looks happen in the event loop, the places where the test lets it turn matter.
 */
#include <earlyconnections.h>

#include "testsdk.h"

#include <buildengine.h>
#include <emulator.h>
#include <runlifetime.h>
#include <scriptedrunner.h>
#include <sdk.h>
#include <sdkcomponents.h>
#include <virtualmachine.h>

#include <QTest>

using namespace VessanZULManagerPlugin::Internal;
using VzmTest::ScriptedRunner;
using VzmTest::TestSdk;

class tst_EarlyConnections : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theRunsMachinesThatAreUpAreLoggedIntoOnce_data();
    void theRunsMachinesThatAreUpAreLoggedIntoOnce();

private:
    QStringList openedPlaces() const;
    static QList<Hoxa::VirtualMachine *> machines();
    static bool allLookedAt();

    std::unique_ptr<TestSdk> m_sdk;
};

void tst_EarlyConnections::init()
{
    // The record of opened connections is shared by the whole process, so it is emptied before
    // every row.
    ScriptedRunner::reset();
    m_sdk = std::make_unique<TestSdk>();
}

void tst_EarlyConnections::cleanup()
{
    // The SDK is cleared while its servers and key files still exist; only then are they torn
    // down.
    Hoxa::Sdk::clear();
    m_sdk.reset();
}

// "machine user key", sorted: the order in which machines answer their first look is theirs.
QStringList tst_EarlyConnections::openedPlaces() const
{
    QStringList places;
    for (const QSsh::SshConnectionParameters &p : ScriptedRunner::openedConnections()) {
        places << QString("%1 %2 %3").arg(m_sdk->machineOfPort(p.port()), p.userName(),
                                          m_sdk->relativePath(p.privateKeyFile));
    }
    places.sort();
    return places;
}

QList<Hoxa::VirtualMachine *> tst_EarlyConnections::machines()
{
    QList<Hoxa::VirtualMachine *> result;
    for (Hoxa::Emulator *emulator : Hoxa::Sdk::emulators())
        result << emulator->virtualMachine();
    for (Hoxa::BuildEngine *engine : Hoxa::Sdk::buildEngines())
        result << engine->virtualMachine();
    return result;
}

bool tst_EarlyConnections::allLookedAt()
{
    const QList<Hoxa::VirtualMachine *> all = machines();
    // Unknown is the state before the first look. A stopped machine also counts as looked at once
    // it has been found down.
    return std::none_of(all.cbegin(), all.cend(), [](Hoxa::VirtualMachine *machine) {
        return machine->state() == Hoxa::VirtualMachine::Unknown;
    });
}

void tst_EarlyConnections::theRunsMachinesThatAreUpAreLoggedIntoOnce_data()
{
    QTest::addColumn<QStringList>("down");
    QTest::addColumn<QString>("removed"); // from the SDK after the run took its lists
    QTest::addColumn<bool>("lookedAtFirst");
    QTest::addColumn<bool>("runEndedFirst");
    QTest::addColumn<QStringList>("expected");

    // E appears twice as yodsdk, once for each of its targets t1 and t2, and once as root for the
    // engine itself. B is missing because the rows that use this list stop it.
    const QStringList all{"A root keys/A/id_root", "E root keys/E/id_root",
                          "E yodsdk keys/E/id_yodsdk", "E yodsdk keys/E/id_yodsdk"};
    QTest::newRow("looked at before the run starts: opened at once")
        << QStringList{"B"} << QString() << true << false << all;
    QTest::newRow("looked at while the run goes on: opened once up")
        << QStringList{"B"} << QString() << false << false << all;
    QTest::newRow("the run has ended when the looks come: nothing opened")
        << QStringList{"B"} << QString() << false << true << QStringList{};
    // Here B is up and A is taken out: B's line replaces A's, and mid(1) keeps the three lines of
    // E.
    QTest::newRow("a component gone from the SDK: not logged into")
        << QStringList{} << QString("A") << false << false
        << QStringList{"B root keys/B/id_root"} + all.mid(1);
}

void tst_EarlyConnections::theRunsMachinesThatAreUpAreLoggedIntoOnce()
{
    QFETCH(QStringList, down);
    QFETCH(QString, removed);
    QFETCH(bool, lookedAtFirst);
    QFETCH(bool, runEndedFirst);
    QFETCH(QStringList, expected);

    QVERIFY2(m_sdk->load({"A", "B"}, {"E:t1,t2"}), qPrintable(m_sdk->errorString()));
    // Stopped before the first look, so that the machine is found down and never seen as up.
    for (const QString &machine : down)
        QVERIFY(m_sdk->stopMachine(machine));
    // No turn of the event loop since the SDK was loaded: nothing has been looked at yet.
    QVERIFY(!allLookedAt());
    if (lookedAtFirst)
        QTRY_VERIFY(allLookedAt());

    // The lists as a run takes them.
    const QList<Hoxa::Emulator *> emulators = Hoxa::Sdk::emulators();
    const QList<Hoxa::BuildEngine *> engines = Hoxa::Sdk::buildEngines();
    // A target carries its engine along, since it is the engine's machine that gets logged into.
    QList<BuildTargetEntry> targets;
    SdkComponents components;
    for (Hoxa::BuildEngine *engine : engines) {
        for (const Hoxa::BuildTargetData &target : engine->buildTargets())
            targets.append({target, engine});
        components.add(engine);
    }
    for (Hoxa::Emulator *emulator : emulators)
        components.add(emulator);
    // The lists above were taken earlier and still name the removed component, so leaving it out
    // has to happen inside open() or later.
    if (!removed.isEmpty())
        QVERIFY(m_sdk->remove(removed));

    QObject run;
    RunLifetime lifetime(&run, [] {});
    // The end comes before open(), so every later look finds a run that is already over.
    if (runEndedFirst)
        lifetime.runEnded();
    EarlyConnections connections(lifetime);
    connections.open(emulators, engines, targets, components);
    // The event loop has not turned since open(): for machines already known to be up, the
    // connections must be there at once.
    if (lookedAtFirst)
        QCOMPARE(openedPlaces(), expected);

    QTRY_VERIFY(allLookedAt());
    // In the rows without an earlier look, the connections can only have come from the looks made
    // during the wait above.
    QCOMPARE(openedPlaces(), expected);
    // A later change of a machine's state is no new first look.
    for (Hoxa::VirtualMachine *machine : machines())
        emit machine->stateChanged();
    // Every machine has just signalled a change; a second connection to any place would show up as
    // an extra line.
    QCOMPARE(openedPlaces(), expected);
}

QTEST_MAIN(tst_EarlyConnections)

#include "tst_earlyconnections.moc"
