/*
 * Checks that MuxClient passes on why the master takes no session, even when writing the request
 * failed first. Each row pairs a FakeMaster behaviour with a command size, and the client must end
 * with one unavailable() and neither failed() nor finished().
 */
#include "fakemaster.h"

#include <muxclient.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using QSsh::Internal::MuxClient;

// The client against stand-in masters of this process: no machine is needed.
class tst_MuxClient : public QObject
{
    Q_OBJECT

private slots:
    void theMastersAnswerSaysWhyNotOurFailedWrite_data();
    void theMastersAnswerSaysWhyNotOurFailedWrite();
};

void tst_MuxClient::theMastersAnswerSaysWhyNotOurFailedWrite_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<int>("commandSize");
    QTest::addColumn<QString>("reason");

    // Both version rows expect the 3 that FakeMaster puts in its hello.
    const QString otherVersion = "The master speaks version 3 of the multiplexing protocol, not 4.";
    // A request larger than the socket's buffer is still being written when the master answers.
    const int large = 1024 * 1024;
    QTest::newRow("another version, the request sent whole")
        << int(FakeMaster::OtherVersion) << 16 << otherVersion;
    QTest::newRow("another version after our write failed")
        << int(FakeMaster::StopsReadingThenOtherVersion) << large << otherVersion;
    QTest::newRow("closed without a word while the request is written")
        << int(FakeMaster::ClosesAtOnce) << large << "The master closed the control connection";
}

void tst_MuxClient::theMastersAnswerSaysWhyNotOurFailedWrite()
{
    QFETCH(int, behaviour);
    QFETCH(int, commandSize);
    QFETCH(QString, reason);

    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString socket = temp.filePath("control");
    // Locals go in reverse order: the client leaves first, then the master joins its thread and
    // removes the socket, and last the folder goes.
    FakeMaster master(socket, FakeMaster::Behaviour(behaviour));
    QVERIFY(master.isListening());

    MuxClient client;
    QSignalSpy unavailable(&client, &MuxClient::unavailable);
    QSignalSpy failed(&client, &MuxClient::failed);
    QSignalSpy finished(&client, &MuxClient::finished);
    // The fake listens in this very process, so the pid given is our own.
    client.start(socket, QByteArray(commandSize, 'x'), QCoreApplication::applicationPid(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(unavailable.size(), 1, 30000);
    const QString said = unavailable.at(0).at(0).toString();
    // Only the start is compared, as more text may follow the reason.
    QVERIFY2(said.startsWith(reason), qPrintable(said));
    QCOMPARE(unavailable.at(0).at(1).toBool(), true); // later commands need not ask it again
    QCOMPARE(failed.size(), 0);
    QCOMPARE(finished.size(), 0);
    // A second connection would mean the client had tried again by itself.
    QCOMPARE(master.connections(), 1);
}

QTEST_GUILESS_MAIN(tst_MuxClient)

#include "tst_muxclient.moc"
