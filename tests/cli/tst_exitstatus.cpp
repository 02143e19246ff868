#include <exitstatus.h>

#include <runrecap.h>

#include <QtTest>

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
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<int>("status");

    QTest::newRow("nothing to register") << Outcomes{} << false << 0;
    QTest::newRow("everything registered") << Outcomes{O::Registered, O::Registered} << false
                                           << 0;
    QTest::newRow("a stop after everything had registered")
        << Outcomes{O::Registered} << true << 0;
    QTest::newRow("a refresh failed") << Outcomes{O::Registered, O::RefreshFailed} << false << 1;
    QTest::newRow("an installation failed") << Outcomes{O::InstallationFailed} << false << 1;
    QTest::newRow("skipped: gone from the SDK") << Outcomes{O::Skipped} << false << 1;
    QTest::newRow("a machine off") << Outcomes{O::Registered, O::ConnectionFailed} << false << 4;
    QTest::newRow("a wrong password") << Outcomes{O::AuthorizationFailed} << false << 3;
    QTest::newRow("the rest not reached after a wrong password")
        << Outcomes{O::AuthorizationFailed, O::NotReached, O::NotReached} << false << 3;
    QTest::newRow("a wrong password comes before a failure and a machine off")
        << Outcomes{O::ConnectionFailed, O::RefreshFailed, O::AuthorizationFailed} << false
        << 3;
    QTest::newRow("a failure comes before a machine off")
        << Outcomes{O::ConnectionFailed, O::RefreshFailed} << false << 1;
    QTest::newRow("stopped comes first")
        << Outcomes{O::AuthorizationFailed, O::Stopped, O::NotReached} << true << 130;
    QTest::newRow("not reached without a reason of its own") << Outcomes{O::NotReached} << false
                                                             << 1;
}

void tst_ExitStatus::theStatusSaysWhatToDoNext()
{
    QFETCH(Outcomes, outcomes);
    QFETCH(bool, stopped);
    QFETCH(int, status);

    RunRecap recap;
    for (const RunRecap::Outcome outcome : std::as_const(outcomes))
        recap.add(RunRecap::Entry{{}, outcome, 0});
    QCOMPARE(ExitStatus::ofRun(recap, stopped), status);
}

QTEST_GUILESS_MAIN(tst_ExitStatus)
#include "tst_exitstatus.moc"
