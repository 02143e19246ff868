#include <sandbox.h>

#include <QTcpSocket>
#include <QtTest>

namespace {

// Two engines and two emulators, one of them powered off (its start command would boot it).
const char SCENARIO[] = R"({
 "buildEngines": [{"id": "eng1", "name": "Engine One", "targets": ["t-a", "t b"]},
                  {"id": "eng2", "name": "Engine Two", "targets": ["t-c"]}],
 "emulators": [{"id": "emu1", "name": "Emulator One"},
               {"id": "emu2", "name": "Emulator Two", "poweredOff": true, "bootDelayMs": 0}]})";

struct Expected
{
    QString kind;
    QString name;
    QString engine;
    QString machine; // sandbox id
    bool reachable;
};

const Expected ORDER[] = {
    {"emulator", "Emulator Two", "", "emu2", false},
    {"emulator", "Emulator One", "", "emu1", true},
    {"build-engine", "Engine Two", "", "eng2", true},
    {"build-engine", "Engine One", "", "eng1", true},
    {"build-target", "t-c", "Engine Two", "eng2", true},
    {"build-target", "t b", "Engine One", "eng1", true},
    {"build-target", "t-a", "Engine One", "eng1", true},
};

QString machineName(const QString &id)
{
    static const QHash<QString, QString> names{{"emu1", "Emulator One"},
                                               {"emu2", "Emulator Two"},
                                               {"eng1", "Engine One"},
                                               {"eng2", "Engine Two"}};
    return names.value(id);
}

} // namespace

class tst_VessanZulSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void listShowsTheRunsOrderAndWhatAnswers_data();
    void listShowsTheRunsOrderAndWhatAnswers();

private:
    QByteArray list(const QStringList &options, int *exitCode);

    VzmTest::Sandbox m_sandbox;
};

void tst_VessanZulSandbox::initTestCase()
{
    VZM_SANDBOX_UP(m_sandbox, SCENARIO);
}

void tst_VessanZulSandbox::cleanupTestCase()
{
    QVERIFY2(m_sandbox.down(), qPrintable(m_sandbox.errorString()));
}

QByteArray tst_VessanZulSandbox::list(const QStringList &options, int *exitCode)
{
    QProcess process;
    process.start(VZM_CLI_PROGRAM, QStringList{"list", "--sdk", m_sandbox.sdkFile()} + options);
    process.closeWriteChannel();
    *exitCode = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
                    ? process.exitCode()
                    : -1;
    const QByteArray err = process.readAllStandardError();
    if (!err.isEmpty())
        qWarning("standard error: %s", err.constData());
    return process.readAllStandardOutput();
}

void tst_VessanZulSandbox::listShowsTheRunsOrderAndWhatAnswers_data()
{
    QTest::addColumn<bool>("json");
    QTest::newRow("plain") << false;
    QTest::newRow("--json") << true;
}

void tst_VessanZulSandbox::listShowsTheRunsOrderAndWhatAnswers()
{
    QFETCH(bool, json);

    int exitCode = -1;
    const QByteArray out = list(json ? QStringList{"--json"} : QStringList(), &exitCode);
    QCOMPARE(exitCode, 0);

    if (json) {
        const QJsonObject root = QJsonDocument::fromJson(out).object();
        QCOMPARE(root.value("sdk").toString(), m_sandbox.sdkFile());
        const QJsonArray components = root.value("components").toArray();
        QCOMPARE(components.size(), qsizetype(std::size(ORDER)));
        for (qsizetype i = 0; i < components.size(); ++i) {
            const QJsonObject c = components.at(i).toObject();
            const Expected &e = ORDER[i];
            QCOMPARE(c.value("kind").toString(), e.kind);
            QCOMPARE(c.value("name").toString(), e.name);
            QCOMPARE(c.value("buildEngine").toString(), e.engine);
            QCOMPARE(c.contains("buildEngine"), !e.engine.isEmpty());
            QCOMPARE(c.value("machine").toString(), machineName(e.machine));
            QCOMPARE(c.value("host").toString(), QStringLiteral("127.0.0.1"));
            QCOMPARE(c.value("port").toInt(), m_sandbox.port(e.machine));
            QCOMPARE(c.value("state").toString(), e.reachable ? "connected" : "powered-off");
            QCOMPARE(c.value("reachable").toBool(), e.reachable);
        }
    } else {
        QVERIFY(!out.contains('\x1b'));
        QStringList lines = QString::fromUtf8(out).split('\n');
        QCOMPARE(lines.takeLast(), QString());
        QCOMPARE(lines.takeFirst(), QStringLiteral("Components of %1, in the order a run takes "
                                                   "them:").arg(m_sandbox.sdkFile()));
        const QRegularExpression columns(" {2,}");
        QCOMPARE(lines.takeFirst().split(columns),
                 (QStringList{"KIND", "NAME", "MACHINE", "ADDRESS", "STATE", "REACHABLE"}));
        QCOMPARE(lines.size(), qsizetype(std::size(ORDER)));
        const QHash<QString, QString> kinds{{"emulator", "Emulator"},
                                            {"build-engine", "Build engine"},
                                            {"build-target", "Build target"}};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Expected &e = ORDER[i];
            QCOMPARE(lines.at(i).split(columns),
                     (QStringList{kinds.value(e.kind), e.name, machineName(e.machine),
                                  QStringLiteral("127.0.0.1:%1").arg(m_sandbox.port(e.machine)),
                                  e.reachable ? "connected" : "powered off",
                                  e.reachable ? "yes" : "no"}));
        }
    }

    // It only looked: nobody logged in anywhere, and the machine that was off is off still.
    for (const char *machine : {"emu1", "emu2", "eng1", "eng2"}) {
        QCOMPARE(m_sandbox.acceptedLogins(machine), 0);
        QVERIFY(m_sandbox.commandsReceived(machine).isEmpty());
    }
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", quint16(m_sandbox.port("emu2")));
    QVERIFY(!socket.waitForConnected(5000));
    QCOMPARE(socket.error(), QAbstractSocket::ConnectionRefusedError);
}

QTEST_GUILESS_MAIN(tst_VessanZulSandbox)

#include "tst_vessanzul_sandbox.moc"
