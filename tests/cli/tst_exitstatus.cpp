/*
 * Checks the exit status that ExitStatus::ofRun() derives from the outcomes in a recap and the
 * signal that stopped the run. Each row gives outcomes, a signal number and the status expected,
 * and the test body builds the recap from them. Together the rows fix which cause wins when
 * several meet: a stop, then a wrong password (3), then a failure (1), then a machine off (4).
 */
#include <exitstatus.h>

#include <runrecap.h>

#include <QtTest>

#include <csignal>

using namespace VessanZULManagerPlugin::Internal;

using Outcomes = QList<RunRecap::Outcome>;

class tst_ExitStatus : public QObject
{
    Q_OBJECT

private slots:
    void theStatusSaysWhatToDoNext_data();
    void theStatusSaysWhatToDoNext();
};

void tst_ExitStatus::theStatusSaysWhatToDoNext_data()
{
    using O = RunRecap::Outcome;
    QTest::addColumn<Outcomes>("outcomes");
    QTest::addColumn<int>("stoppedBy"); // the signal, 0: none
    QTest::addColumn<int>("status");

    QTest::newRow("nothing to register") << Outcomes{} << 0 << 0;
    QTest::newRow("everything registered") << Outcomes{O::Registered, O::Registered} << 0
                                           << 0;
    // The signal alone does not decide: SIGINT with no Stopped outcome leaves the status at 0,
    // while the same signal beside Stopped gives 130 below.
    QTest::newRow("a stop after everything had registered")
        << Outcomes{O::Registered} << SIGINT << 0;
    QTest::newRow("a refresh failed") << Outcomes{O::Registered, O::RefreshFailed} << 0 << 1;
    QTest::newRow("an installation failed") << Outcomes{O::InstallationFailed} << 0 << 1;
    QTest::newRow("skipped: gone from the SDK") << Outcomes{O::Skipped} << 0 << 1;
    QTest::newRow("a machine off") << Outcomes{O::Registered, O::ConnectionFailed} << 0 << 4;
    QTest::newRow("a wrong password") << Outcomes{O::AuthorizationFailed} << 0 << 3;
    QTest::newRow("the rest not reached after a wrong password")
        << Outcomes{O::AuthorizationFailed, O::NotReached, O::NotReached} << 0 << 3;
    QTest::newRow("a wrong password comes before a failure and a machine off")
        << Outcomes{O::ConnectionFailed, O::RefreshFailed, O::AuthorizationFailed} << 0
        << 3;
    QTest::newRow("a failure comes before a machine off")
        << Outcomes{O::ConnectionFailed, O::RefreshFailed} << 0 << 1;
    QTest::newRow("stopped comes first")
        << Outcomes{O::AuthorizationFailed, O::Stopped, O::NotReached} << SIGINT << 130;
    // A closing terminal, a CI host ending the job: 128 + SIGHUP, in the same place.
    QTest::newRow("stopped by a hang-up comes first")
        << Outcomes{O::AuthorizationFailed, O::Stopped, O::NotReached} << SIGHUP << 129;
    // SIGTERM gives the same 130 as SIGINT (128 + 2), not 128 plus its own number; among these
    // rows the hang-up alone is told apart.
    QTest::newRow("stopped by SIGTERM") << Outcomes{O::Stopped} << SIGTERM << 130;
    // NotReached by itself counts as a failure, 1; beside a wrong password it gives way to 3.
    QTest::newRow("not reached without a reason of its own") << Outcomes{O::NotReached} << 0
                                                             << 1;
}

void tst_ExitStatus::theStatusSaysWhatToDoNext()
{
    QFETCH(Outcomes, outcomes);
    QFETCH(int, stoppedBy);
    QFETCH(int, status);

    RunRecap recap;
    // Component and time stay empty, so the status can follow only from the outcomes and the
    // signal.
    for (const RunRecap::Outcome outcome : std::as_const(outcomes))
        recap.add(RunRecap::Entry{{}, outcome, 0});
    QCOMPARE(ExitStatus::ofRun(recap, stoppedBy), status);
}

QTEST_GUILESS_MAIN(tst_ExitStatus)
#include "tst_exitstatus.moc"
