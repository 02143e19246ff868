#include <listcommand.h>
#include <parallelrun.h>
#include <runorder.h>
#include <terminalwriter.h>

#include <heldport.h>
#include <sdk.h>

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace VessanZULManagerPlugin::Internal;

namespace {
// Four machines on ports that refuse connections, each "started" by a start program that
// succeeds while the machine never answers: each component fails after its boot time limit,
// so that the groups overlap as real ones do.
const char SDK[] = R"({
 "buildEngines": [{"name": "E1", "machine": @M1@, "targets": [{"name": "t1"}, {"name": "t2"}]}],
 "emulators": [{"name": "A", "machine": @M2@}, {"name": "B", "machine": @M3@},
               {"name": "C", "machine": @M4@}]})";

class SilentFrontEnd final : public RunFrontEnd
{
public:
    void line(const QString &, LogLineKind::TEXT_TYPE) override {}
};

struct Progress
{
    qsizetype done = -1;
    qsizetype all = -1;
    QStringList running;
    qsizetype left = -1;
};

Progress parsed(const QString &text)
{
    static const QRegularExpression pattern(
        R"(^\[(\d+)/(\d+)\] (?:running on (.+)|nothing running); (\d+) left$)");
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).toInt(), match.captured(2).toInt(),
            match.captured(3).isEmpty() ? QStringList() : match.captured(3).split(", "),
            match.captured(4).toInt()};
}
} // namespace

class tst_ParallelRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void progressIsRightAtEveryMoment_data();
    void progressIsRightAtEveryMoment();

private:
    QTemporaryDir m_dir;
    VzmTest::HeldPort m_ports[4];
};

void tst_ParallelRun::initTestCase()
{
    QByteArray sdk(SDK);
    for (int m = 1; m <= 4; ++m) {
        const VzmTest::HeldPort &port = m_ports[m - 1]; // refuses connections
        QVERIFY(port.isValid());
        sdk.replace(QString("@M%1@").arg(m).toUtf8(),
                    QString(R"({"host": "127.0.0.1", "port": %1, "user": "yodsdk",
                                "privateKey": "/keys/id_yodsdk",
                                "start": {"program": "true", "timeoutMs": 200}})")
                        .arg(port.port()).toUtf8());
    }
    const QString fileName = m_dir.filePath("sdk.json");
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(sdk);
    file.close();
    QString error;
    QVERIFY2(Hoxa::Sdk::load(fileName, &error), qPrintable(error));
}

void tst_ParallelRun::progressIsRightAtEveryMoment_data()
{
    QTest::addColumn<int>("jobs");
    QTest::newRow("fewer jobs than machines") << 2;
    QTest::newRow("a job for every machine") << 4;
    QTest::newRow("more jobs than machines") << 9;
}

void tst_ParallelRun::progressIsRightAtEveryMoment()
{
    QFETCH(int, jobs);
    const QList<RunRecap::Component> order = componentsInRunOrder();
    const qsizetype all = order.size();
    QCOMPARE(all, 6);
    QStringList machineNames;
    for (const RunRecap::Component &component : order)
        machineNames << component.machine()->name();

    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    QVERIFY(devNull >= 0);
    const auto closeIt = qScopeGuard([devNull] { ::close(devNull); });
    TerminalWriter writer(devNull);
    SilentFrontEnd frontEnd;
    ParallelRun run(order, jobs, &frontEnd, &writer);
    QStringList texts;
    connect(&run, &ParallelRun::progressChanged, this,
            [&texts](const QString &text) { texts << text; });
    QSignalSpy finished(&run, &ParallelRun::finished);
    // As vessan-zul starts it: once every machine has been looked at.
    ListCommand::waitForFirstLook(order);
    run.start("developer", "secret");
    // Right after the start every job is on a machine (it read "running on 0" here).
    const int machines = std::min(jobs, 4);
    const Progress first = parsed(run.progressText());
    QCOMPARE(first.done, 0);
    QCOMPARE(first.running.size(), machines);
    QVERIFY(finished.wait(60000));

    QVERIFY(!texts.isEmpty());
    qsizetype done = 0;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const Progress p = parsed(texts.at(i));
        QVERIFY2(p.all == all, qPrintable(texts.at(i)));
        // What is done never goes back; what runs is on at most --jobs real machines.
        QVERIFY2(p.done >= done, qPrintable(texts.at(i)));
        done = p.done;
        QVERIFY2(p.running.size() <= machines, qPrintable(texts.at(i)));
        for (const QString &name : p.running)
            QVERIFY2(machineNames.contains(name), qPrintable(texts.at(i)));
        QCOMPARE(p.running.size(), QSet<QString>(p.running.cbegin(), p.running.cend()).size());
        // Done, under way (at most one a machine) and left add up to all.
        const qsizetype underWay = all - p.done - p.left;
        QVERIFY2(underWay >= 0 && underWay <= p.running.size(), qPrintable(texts.at(i)));
    }
    // At the end nothing runs and nothing is left.
    QCOMPARE(texts.last(), QString("[6/6] nothing running; 0 left"));
    QCOMPARE(run.progressText(), texts.last());
}

QTEST_GUILESS_MAIN(tst_ParallelRun)
#include "tst_parallelrun.moc"
