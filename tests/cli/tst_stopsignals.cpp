#include <stopsignals.h>

#include <QtTest>

#include <signal.h>
#include <unistd.h>

using namespace VessanZULManagerPlugin::Internal;

class tst_StopSignals : public QObject
{
    Q_OBJECT

private slots:
    void firstSignalAsksToStopEveryLaterOneOrSigtermOrSighupToCancel_data();
    void firstSignalAsksToStopEveryLaterOneOrSigtermOrSighupToCancel();
    void theHandlingBeforeComesBackWhenItGoes();
    void aNewerPipeTakesTheSignalsWhileItLives();
};

void tst_StopSignals::firstSignalAsksToStopEveryLaterOneOrSigtermOrSighupToCancel_data()
{
    QTest::addColumn<QList<int>>("signalNumbers");
    QTest::addColumn<QList<int>>("cancelsAfter"); // after each signal, the cancels so far

    QTest::newRow("Ctrl-C twice") << QList<int>{SIGINT, SIGINT} << QList<int>{0, 1};
    // A CI runner's deadline: stop and cancel at once.
    QTest::newRow("SIGTERM, then Ctrl-C") << QList<int>{SIGTERM, SIGINT} << QList<int>{1, 2};
    QTest::newRow("Ctrl-C, then SIGTERM twice") << QList<int>{SIGINT, SIGTERM, SIGTERM}
                                                << QList<int>{0, 1, 2};
    // A closing terminal, a CI host ending the job: as SIGTERM.
    QTest::newRow("SIGHUP twice") << QList<int>{SIGHUP, SIGHUP} << QList<int>{1, 2};
    QTest::newRow("Ctrl-C, then SIGHUP") << QList<int>{SIGINT, SIGHUP} << QList<int>{0, 1};
}

void tst_StopSignals::firstSignalAsksToStopEveryLaterOneOrSigtermOrSighupToCancel()
{
    QFETCH(QList<int>, signalNumbers);
    QFETCH(QList<int>, cancelsAfter);

    StopSignals stopSignals;
    QVERIFY(stopSignals.isValid());
    QSignalSpy stops(&stopSignals, &StopSignals::stopRequested);
    QSignalSpy cancels(&stopSignals, &StopSignals::cancelRequested);

    for (qsizetype i = 0; i < signalNumbers.size(); ++i) {
        // A real signal to the process: the handler runs, the pipe carries it to the loop.
        QCOMPARE(::kill(::getpid(), signalNumbers.at(i)), 0);
        QTRY_COMPARE(stopSignals.signalsReceived(), i + 1);
        QCOMPARE(stops.count(), 1);
        QCOMPARE(cancels.count(), cancelsAfter.at(i));
        // The exit status tells a hang-up from the others: the first signal's.
        QCOMPARE(stopSignals.stoppedBy(), signalNumbers.first());
    }
}

void tst_StopSignals::theHandlingBeforeComesBackWhenItGoes()
{
    // Ignored before, so that what comes back is told apart from any default.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction original = {};
    QCOMPARE(::sigaction(SIGINT, &ignore, &original), 0);
    const auto restore = qScopeGuard([&] { ::sigaction(SIGINT, &original, nullptr); });

    const auto handlerOf = [](int signalNumber) {
        struct sigaction action = {};
        ::sigaction(signalNumber, nullptr, &action);
        return action.sa_handler;
    };
    const auto interruptBefore = handlerOf(SIGINT);
    const auto terminateBefore = handlerOf(SIGTERM);
    const auto hangUpBefore = handlerOf(SIGHUP);
    QVERIFY(interruptBefore == SIG_IGN);
    {
        StopSignals stopSignals;
        QVERIFY(handlerOf(SIGINT) != interruptBefore);
        QVERIFY(handlerOf(SIGTERM) != terminateBefore);
        QVERIFY(handlerOf(SIGHUP) != hangUpBefore);
    }
    QVERIFY(handlerOf(SIGINT) == interruptBefore);
    QVERIFY(handlerOf(SIGTERM) == terminateBefore);
    QVERIFY(handlerOf(SIGHUP) == hangUpBefore);
}

void tst_StopSignals::aNewerPipeTakesTheSignalsWhileItLives()
{
    StopSignals stopSignals;
    QSignalSpy stops(&stopSignals, &StopSignals::stopRequested);
    {
        // As a prompt during a run would have it.
        SignalPipe prompt;
        QVERIFY(prompt.isValid());
        QCOMPARE(::kill(::getpid(), SIGINT), 0);
        int taken = 0;
        // The condition is evaluated repeatedly, so the sum is kept across attempts.
        QTRY_VERIFY((taken += prompt.takeSignals()) > 0);
        QCOMPARE(taken, 1);
        // Gives the older object's event loop the chance to deliver a wrong signal before the
        // count is checked.
        QCoreApplication::processEvents();
        QCOMPARE(stops.count(), 0);
    }
    // With the prompt's pipe gone, this is the first signal the older object sees, hence a stop.
    QCOMPARE(::kill(::getpid(), SIGINT), 0);
    QTRY_COMPARE(stops.count(), 1);
}

QTEST_GUILESS_MAIN(tst_StopSignals)

#include "tst_stopsignals.moc"
