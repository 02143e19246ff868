// A sandbox SDK of 50 components registered in whole runs, one after the other in one
// process: every run releases what it made (its Registrator, log window, agents, runners),
// and neither the objects nor the memory of the process grow from run to run.

#include "e2esupport.h"
#include "objectwatch.h"

#include <authorizationdialog.h>
#include <buildenginezulregistrator.h>
#include <emulatorzulregistrator.h>
#include <logwindowfrontend.h>
#include <registrationlogdialog.h>
#include <registrator.h>
#include <sandbox.h>
#include <sdk.h>
#include <sshremoteprocessrunner.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <malloc.h>
#include <unistd.h>

using namespace VessanZULManagerPlugin::Internal;
using namespace VzmTest;

namespace {

const int ENGINES = 5;
const int TARGETS_PER_ENGINE = 5;
const int EMULATORS = 20;
const int COMPONENTS = ENGINES + ENGINES * TARGETS_PER_ENGINE + EMULATORS;
const int RUNS_IN_A_ROW = 20;

// Memory the process may gain over the runs after the first: the allocator keeps some of
// what a run freed in its arenas (fragments that malloc_trim cannot return). A run that kept
// its log window alone would add about 1 MB, so 20 of them exceed this many times over.
const qint64 RSS_TOLERANCE_BYTES = 3 * 1024 * 1024;
// The heap in use may grow while Qt's caches fill (about 250 KiB over the first runs here),
// but not go on growing: the last ten runs may not hold more than 256 KiB above the first ten
// (44 KiB of allocator noise has been seen; a leak of 1 KB per component adds 500 KiB there).
const qint64 HEAP_TOLERANCE_BYTES = 1024 * 1024;
const qint64 HEAP_CLIMB_TOLERANCE_BYTES = 256 * 1024;

// Each engine and each emulator is a machine of its own (25 sshd); a quarter of the
// emulators lack zypper until the first run installs it. Each machine's and target's first
// refresh is the real zypper's, the later ones repeat it: the runs are to load this process,
// and zypper's own work was a fifth of their time.
QByteArray scenario()
{
    const QJsonObject replay{{"zypper.refresh.replay", "1"}};
    QJsonArray engines;
    for (int e = 1; e <= ENGINES; ++e) {
        QJsonArray targets;
        for (int t = 1; t <= TARGETS_PER_ENGINE; ++t)
            targets.append(QString("VessanOS-e%1-t%2").arg(e).arg(t));
        engines.append(QJsonObject{{"id", QString("eng%1").arg(e)},
                                   {"name", QString("Build Engine %1").arg(e)},
                                   {"targets", targets},
                                   {"behaviour", replay}});
    }
    QJsonArray emulators;
    for (int m = 1; m <= EMULATORS; ++m) {
        emulators.append(QJsonObject{{"id", QString("emu%1").arg(m)},
                                     {"name", QString("Emulator %1").arg(m)},
                                     {"defaultUser", m % 2 ? "kavo" : "yodsdk"},
                                     {"zypper", m % 4 != 0},
                                     {"behaviour", replay}});
    }
    return QJsonDocument(QJsonObject{{"buildEngines", engines}, {"emulators", emulators}})
        .toJson();
}

// Bytes the allocator has handed out and not got back: what the process really holds,
// without the allocator's free but kept pages.
qint64 heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

qint64 residentBytes()
{
    QFile statm("/proc/self/statm");
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toLongLong() * sysconf(_SC_PAGESIZE);
}

// The live objects by class, without the threads of Qt's own thread pool (host lookups and
// the like), which come and go with their idle time, not with runs.
QMap<QString, int> lastingClasses()
{
    QMap<QString, int> classes = LiveObjects::classes();
    const int poolThreads = classes.take("QThreadPoolThread");
    classes["QEventDispatcherGlib"] -= poolThreads;
    if (classes.value("QEventDispatcherGlib") == 0)
        classes.remove("QEventDispatcherGlib");
    return classes;
}

struct RunResult
{
    qint64 milliseconds = 0;
    QStringList log;
};

} // namespace

class tst_Load : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void runsReleaseEverythingAndTheProcessDoesNotGrow();

private:
    bool run(const VzmTest::Sandbox &sandbox, RunResult *result);
    // Lets the run's objects go, then measures: our objects must all be gone.
    bool settle(qint64 *resident, int *objects);

    qint64 m_heap = 0; // heap in use at the last settle
};

void tst_Load::initTestCase()
{
    // The menu command's runs, as the IDE makes them.
    LogWindowFrontEnd::install();
    if (geteuid() != 0)
        QSKIP("the sandbox's machines are real sshd instances: run as root");
    LiveObjects::install();
    ObjectWatch::install();
}

bool tst_Load::run(const VzmTest::Sandbox &sandbox, RunResult *result)
{
    RunDriver driver(180000);
    driver.enterCredentials(sandbox.login(), sandbox.password());
    driver.closeLogWhenFinished();
    QPointer<Registrator> registrator = new Registrator;
    QElapsedTimer clock;
    clock.start();
    registrator->startRegistration();
    result->milliseconds = clock.elapsed();
    result->log = driver.logAtClose();
    [&] { QVERIFY2(driver.done(), qPrintable(driver.failure())); }();
    if (QTest::currentTestFailed())
        return false;
    [&] { QTRY_VERIFY(registrator.isNull()); }();
    return !QTest::currentTestFailed();
}

bool tst_Load::settle(qint64 *resident, int *objects)
{
    [&] {
        QTRY_COMPARE(ObjectWatch::alive<Registrator>(), 0);
        QTRY_COMPARE(ObjectWatch::alive<RegistrationLogDialog>(), 0);
        QTRY_COMPARE(ObjectWatch::alive<AuthorizationDialog>(), 0);
        QTRY_COMPARE(ObjectWatch::alive<EmulatorZULRegistrator>(), 0);
        QTRY_COMPARE(ObjectWatch::alive<BuildEngineZULRegistrator>(), 0);
        QTRY_COMPARE(ObjectWatch::alive<QSsh::SshRemoteProcessRunner>(), 0);
    }();
    if (QTest::currentTestFailed())
        return false;
    // The watch's own record of how agents ended grows with every run: not the run's memory.
    ObjectWatch::forgetAgents();
    // Whatever else went with deleteLater, and what the allocator can give back.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    malloc_trim(0);
    *resident = residentBytes();
    *objects = LiveObjects::count();
    m_heap = heapInUse();
    return true;
}

void tst_Load::runsReleaseEverythingAndTheProcessDoesNotGrow()
{
    VzmTest::Sandbox sandbox;
    QElapsedTimer upClock;
    upClock.start();
    VZM_SANDBOX_UP(sandbox, scenario());
    const qint64 upMs = upClock.elapsed();
    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));
    QCOMPARE(Hoxa::Sdk::emulators().size(), qsizetype(EMULATORS));
    QCOMPARE(Hoxa::Sdk::buildEngines().size(), qsizetype(ENGINES));

    qint64 residentBefore = 0;
    int objectsBefore = 0;
    QVERIFY(settle(&residentBefore, &objectsBefore));

    // The first run: every component, with what a first run does once (zypper installed,
    // host keys recorded, master connections opened).
    RunResult first;
    QVERIFY(run(sandbox, &first));
    const QRegularExpression outcome("^\\[(green|red)\\] Registration of the .* (is successful|"
                                     "has failed)$");
    QCOMPARE(first.log.filter(outcome).size(), COMPONENTS);
    QCOMPARE(first.log.filter(QRegularExpression(" has failed$")), QStringList());
    QCOMPARE(withoutRecap(first.log).last(),
             "[bold] Registration of the components is finished");
    QCOMPARE(first.log.last().left(8), "[green] "); // the recap: every component registered
    qint64 residentAfterFirst = 0;
    int objectsAfterFirst = 0;
    QVERIFY(settle(&residentAfterFirst, &objectsAfterFirst));
    const QMap<QString, int> classesAfterFirst = lastingClasses();
    qInfo("first run: %lld ms", first.milliseconds);

    // Then the same again, many times: nothing may pile up.
    const qint64 heapAfterFirst = m_heap;
    QList<qint64> durations;
    QList<qint64> residents;
    QList<qint64> heaps;
    for (int i = 0; i < RUNS_IN_A_ROW; ++i) {
        RunResult again;
        QVERIFY(run(sandbox, &again));
        QCOMPARE(again.log.filter(outcome).size(), COMPONENTS);
        QCOMPARE(again.log.filter(QRegularExpression(" has failed$")), QStringList());
        qint64 resident = 0;
        int objects = 0;
        QVERIFY(settle(&resident, &objects));
        // Exactly the objects there were after the first run (the SDK's machines and the
        // runner's master connections, which live on for the next run).
        const QMap<QString, int> now = lastingClasses();
        if (now != classesAfterFirst) {
            QStringList changed;
            QStringList names = now.keys() + classesAfterFirst.keys();
            names.removeDuplicates();
            for (const QString &name : std::as_const(names)) {
                if (now.value(name) != classesAfterFirst.value(name)) {
                    changed << QString("%1: %2 -> %3").arg(name)
                                   .arg(classesAfterFirst.value(name)).arg(now.value(name));
                }
            }
            QFAIL(qPrintable(QString("run %1 left other objects than the first: %2")
                                 .arg(i + 2).arg(changed.join(", "))));
        }
        Q_UNUSED(objects)
        durations << again.milliseconds;
        residents << resident;
        heaps << m_heap;
    }

    QStringList rss;
    for (qint64 r : std::as_const(residents))
        rss << QString::number(r / 1024);
    QStringList heap;
    for (qint64 h : std::as_const(heaps))
        heap << QString::number(h / 1024);
    qInfo("sandbox of %d components (%d machines) up in %lld ms", COMPONENTS,
          ENGINES + EMULATORS, upMs);
    qInfo("first run of %d components: %lld ms; next %d runs: %s ms", COMPONENTS,
          first.milliseconds, RUNS_IN_A_ROW,
          qPrintable([&] {
              QStringList d;
              for (qint64 ms : std::as_const(durations))
                  d << QString::number(ms);
              return d.join(' ');
          }()));
    qInfo("RSS before: %lld KiB, after the first run: %lld KiB, after each next run: %s KiB",
          residentBefore / 1024, residentAfterFirst / 1024, qPrintable(rss.join(' ')));
    qInfo("heap in use after the first run: %lld KiB, after each next run: %s KiB",
          heapAfterFirst / 1024, qPrintable(heap.join(' ')));
    int lasting = 0;
    for (int n : classesAfterFirst)
        lasting += n;
    qInfo("live QObjects before: %d, after the first run: %d (%d without Qt's pool threads; "
          "the SDK's machines, the runner's master connections), the same after every run",
          objectsBefore, objectsAfterFirst, lasting);

#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed memory in quarantine and replaces malloc, so neither the
    // resident size nor mallinfo says anything about leaks there; LeakSanitizer does, at exit.
    qInfo("memory figures are not checked under AddressSanitizer");
    Hoxa::Sdk::clear();
    return;
#endif
    const qint64 highest = *std::max_element(residents.begin(), residents.end());
    QVERIFY2(highest - residentAfterFirst <= RSS_TOLERANCE_BYTES,
             qPrintable(QString("grew by %1 KiB").arg((highest - residentAfterFirst) / 1024)));
    // The heap in use is exact: after a few runs have filled Qt's caches (fonts, glyphs,
    // patterns) it stays flat. A leak of 1 KB per component would add 50 KB per run.
    const qint64 heapHighest = *std::max_element(heaps.begin(), heaps.end());
    QVERIFY2(heapHighest - heapAfterFirst <= HEAP_TOLERANCE_BYTES,
             qPrintable(QString("heap grew by %1 KiB")
                            .arg((heapHighest - heapAfterFirst) / 1024)));
    const qint64 firstHalfHigh = *std::max_element(heaps.begin(),
                                                   heaps.begin() + RUNS_IN_A_ROW / 2);
    const qint64 secondHalfHigh = *std::max_element(heaps.begin() + RUNS_IN_A_ROW / 2,
                                                    heaps.end());
    QVERIFY2(secondHalfHigh - firstHalfHigh <= HEAP_CLIMB_TOLERANCE_BYTES,
             qPrintable(QString("heap of the second half %1 KiB above the first")
                            .arg((secondHalfHigh - firstHalfHigh) / 1024)));

    Hoxa::Sdk::clear();
}

QTEST_MAIN(tst_Load)

#include "tst_load.moc"
