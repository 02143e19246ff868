// What both agent classes do through the machinery they share, checked against each of them.

#include <buildenginezulregistrator.h>
#include <emulatorzulregistrator.h>

#include <QtTest>

#include "agenttestsupport.h"

#include <buildengine.h>
#include <emulator.h>
#include <registrationcommands.h>
#include <registrationlogdialog.h>
#include <scriptedrunner.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QThread>
#include <QTranslator>

#include <functional>

#include <memory>

using namespace VessanZULManagerPlugin::Internal;
using VzmTest::LogLine;
using VzmTest::ScriptedReply;
using VzmTest::ScriptedRunner;

namespace {

const char COMPONENT_NAME[] = "Vessan Component";
const char LOGIN[] = "developer-3k";
const char PASSWORD[] = "pw 8&x";

enum class Kind { Engine, Emulator };

QString className(Kind kind)
{
    return kind == Kind::Engine ? "BuildEngineZULRegistrator" : "EmulatorZULRegistrator";
}

QStringList commandsOf(Kind kind)
{
    return {"zul register", "zul updaterepos",
            kind == Kind::Engine ? "zypper refresh" : "zypper --non-interactive refresh"};
}

// Either agent class on the SDK's one component, and everything it emits.
class Driver
{
public:
    explicit Driver(Kind kind) : m_kind(kind)
    {
        if (kind == Kind::Engine) {
            auto agent = std::make_unique<BuildEngineZULRegistrator>(LOGIN, PASSWORD, nullptr);
            record(agent.get());
            m_agent = std::move(agent);
        } else {
            auto agent = std::make_unique<EmulatorZULRegistrator>();
            record(agent.get());
            m_agent = std::move(agent);
        }
    }

    void start()
    {
        if (m_kind == Kind::Engine) {
            static_cast<BuildEngineZULRegistrator *>(m_agent.get())
                ->startRegistration(RegistrationCommands(), "root", engine());
        } else {
            static_cast<EmulatorZULRegistrator *>(m_agent.get())
                ->startRegistration(LOGIN, PASSWORD, emulator());
        }
    }

    // The SDK's one component of each kind.
    static Hoxa::BuildEngine *engine() { return Hoxa::Sdk::buildEngines().value(0); }
    static Hoxa::Emulator *emulator() { return Hoxa::Sdk::emulators().value(0); }
    static Hoxa::VirtualMachine *machine(Kind kind)
    {
        return kind == Kind::Engine ? engine()->virtualMachine() : emulator()->virtualMachine();
    }

    bool removeComponent()
    {
        return m_kind == Kind::Engine ? Hoxa::Sdk::removeBuildEngine(engine())
                                      : Hoxa::Sdk::removeEmulator(emulator());
    }

    QList<LogLine> lines;
    QList<int> results;
    qsizetype linesAtResult = -1;
    std::function<void(const LogLine &)> onLine; // after the line is recorded

private:
    template<typename Agent>
    void record(Agent *agent)
    {
        QObject::connect(agent, &Agent::logStep, agent,
                         [this](const QString &text, RegistrationLogDialog::TEXT_TYPE type) {
                             lines.append({text, int(type)});
                             if (onLine)
                                 onLine(lines.last());
                         });
        QObject::connect(agent, &Agent::registrationFinished, agent,
                         [this](typename Agent::Status status) {
                             results.append(status);
                             linesAtResult = lines.size();
                         });
    }

    Kind m_kind;
    std::unique_ptr<QObject> m_agent;
};

// Marks every text with the context it was looked up in: the two agents' translations are the
// same words, so only this shows whose context a text came from.
class ContextMarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *disambiguation,
                      int n) const override
    {
        Q_UNUSED(disambiguation)
        Q_UNUSED(n)
        const QByteArray name(context);
        if (!name.startsWith("VessanZULManagerPlugin::Internal::"))
            return {};
        return '<' + QString::fromLatin1(name.mid(name.lastIndexOf(':') + 1)) + "> "
               + QString::fromUtf8(sourceText);
    }
};

QString joined(const QList<LogLine> &lines)
{
    QStringList texts;
    for (const LogLine &line : lines)
        texts.append(line.text);
    return texts.join('\n');
}

ScriptedReply reply(int exitCode, const QByteArray &output = {}, const QByteArray &errors = {})
{
    ScriptedReply reply;
    reply.exitCode = exitCode;
    reply.standardOutput = output;
    reply.standardError = errors;
    return reply;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class tst_AgentMachinery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void machineryTextsAreTranslatedInTheAgentsOwnContext_data();
    void machineryTextsAreTranslatedInTheAgentsOwnContext();
    void standardInputIsClosedOnceTheAgentHasWrittenItsPart_data();
    void standardInputIsClosedOnceTheAgentHasWrittenItsPart();
    void outputIsLoggedAsTheRunnerKeptIt_data();
    void outputIsLoggedAsTheRunnerKeptIt();
    void removedComponentsOutputEndsBeforeItsAgent_data();
    void removedComponentsOutputEndsBeforeItsAgent();

private:
    bool load(Kind kind, quint16 port, const QJsonObject &start = {});

    std::unique_ptr<VzmTest::TestSdk> m_sdk;
    std::unique_ptr<VzmTest::AnsweringMachine> m_machine;
};

void tst_AgentMachinery::init()
{
    ScriptedRunner::reset();
    m_sdk = std::make_unique<VzmTest::TestSdk>();
    m_machine = std::make_unique<VzmTest::AnsweringMachine>();
    QVERIFY(m_machine->listen());
}

void tst_AgentMachinery::cleanup()
{
    m_sdk.reset();
    m_machine.reset();
    ScriptedRunner::reset();
}

// One component of the kind on a machine at the port; connected first when nothing starts it.
bool tst_AgentMachinery::load(Kind kind, quint16 port, const QJsonObject &start)
{
    QJsonObject component{{"name", COMPONENT_NAME},
                          {"machine", m_sdk->machine(port, "keys/one/id_yodsdk", start)}};
    QJsonArray engines, emulators;
    if (kind == Kind::Engine) {
        component.insert("targets", QJsonArray());
        engines.append(component);
    } else {
        emulators.append(component);
    }
    QString errorString;
    if (!m_sdk->load({{"buildEngines", engines}, {"emulators", emulators}}, &errorString)) {
        qWarning() << errorString;
        return false;
    }
    if (!start.isEmpty())
        return true;
    Hoxa::VirtualMachine *machine = Driver::machine(kind);
    QObject context;
    machine->connectTo({}, &context, [](bool) {});
    return QTest::qWaitFor(
        [machine] { return machine->state() == Hoxa::VirtualMachine::Connected; });
}

void tst_AgentMachinery::machineryTextsAreTranslatedInTheAgentsOwnContext_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("path");
    // Lines that must come in this order, each marked with the agent's context.
    QTest::addColumn<QStringList>("expected");

    const QString name = VzmTest::nameText(COMPONENT_NAME);
    for (Kind kind : {Kind::Engine, Kind::Emulator}) {
        const QByteArray tag = className(kind).toLatin1() + ", ";
        QTest::newRow(tag + "results, output and a broken connection")
            << kind << "broken"
            << QStringList{name + " connection state: true",
                           VzmTest::commandLine("zul register").text, "Command return code: 0",
                           "Output:", "Error output:", "Authorization is successful",
                           "Connection error", VzmTest::commandLine("zul updaterepos").text,
                           "Command return code: -1"};
        QTest::newRow(tag + "refused with a long line")
            << kind << "refused"
            << QStringList{"Output:", "[1000 more characters of the line above left out]",
                           "Authorization has failed"};
        QTest::newRow(tag + "machine started") << kind << "started"
                                               << QStringList{name + " connection state: false",
                                                              "Starting " + name,
                                                              name + " connection state: true",
                                                              name + " is running"};
        QTest::newRow(tag + "machine fails to start")
            << kind << "fails"
            << QStringList{name + " connection state: false", "Starting " + name,
                           name + " could not be connected: "};
        QTest::newRow(tag + "component removed while its machine starts")
            << kind << "removed"
            << QStringList{"Starting " + name,
                           name + " was removed from the SDK during its registration"};
    }
}

void tst_AgentMachinery::machineryTextsAreTranslatedInTheAgentsOwnContext()
{
    QFETCH(Kind, kind);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);

    ContextMarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    const QStringList commands = commandsOf(kind);
    ScriptedRunner::setReply(commands.at(1), reply(0));
    ScriptedRunner::setReply(commands.at(2), reply(0));
    QStringList outputLines; // as the log gets them
    VzmTest::AnsweringMachine later;
    QObject context;
    quint16 port = m_machine->port();
    QJsonObject start;
    if (path == "broken") {
        outputLines = {VzmTest::outputLine("out line").text, VzmTest::outputLine("err line").text};
        ScriptedRunner::setReply(commands.at(0), reply(0, "out line\n", "err line\n"));
        ScriptedReply broken = reply(-1);
        broken.connectionError = true;
        ScriptedRunner::setReply(commands.at(1), broken);
    } else if (path == "refused") {
        const QByteArray longLine(MAX_OUTPUT_LINE_CHARS + 1000, 'x');
        outputLines = {VzmTest::outputLine(longLine.left(MAX_OUTPUT_LINE_CHARS)).text};
        ScriptedRunner::setReply(commands.at(0), reply(1, longLine + '\n'));
    } else {
        ScriptedRunner::setReply(commands.at(0), reply(0));
        port = VzmTest::AnsweringMachine::silentPort();
        const QStringList program = path == "started" ? QStringList{"/bin/true"}
                                    : path == "fails" ? QStringList{"/bin/false"}
                                                      : QStringList{"/bin/sleep", "30"};
        start = VzmTest::TestSdk::start(program.first(), program.mid(1), 20000);
    }
    QVERIFY(load(kind, port, start));
    if (path == "started") {
        Hoxa::VirtualMachine *machine = Driver::machine(kind);
        connect(machine, &Hoxa::VirtualMachine::stateChanged, &context,
                [&later, machine, port] {
                    if (machine->state() == Hoxa::VirtualMachine::Starting)
                        later.listen(port);
                });
    }

    Driver driver(kind);
    driver.start();
    if (path == "removed") {
        QTRY_VERIFY(!driver.lines.isEmpty() && driver.lines.last().text.contains("Starting"));
        QVERIFY(driver.removeComponent());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!driver.results.isEmpty(), 20000);

    const QString mark = '<' + className(kind) + "> ";
    qsizetype next = 0;
    for (const LogLine &line : std::as_const(driver.lines)) {
        if (outputLines.contains(line.text))
            continue;
        QVERIFY2(line.text.startsWith(mark), qPrintable(line.text.left(200)));
        if (next < expected.size() && line.text.mid(mark.size()).startsWith(expected.at(next)))
            ++next;
    }
    QVERIFY2(next == expected.size(),
             qPrintable("missing from the log: " + expected.value(next) + "\nlog: "
                        + joined(driver.lines)));
}

void tst_AgentMachinery::standardInputIsClosedOnceTheAgentHasWrittenItsPart_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("build engine") << Kind::Engine;
    QTest::newRow("emulator, zypper installed on the way") << Kind::Emulator;
}

void tst_AgentMachinery::standardInputIsClosedOnceTheAgentHasWrittenItsPart()
{
    QFETCH(Kind, kind);

    QVERIFY(load(kind, m_machine->port()));
    const QStringList commands = commandsOf(kind);
    ScriptedRunner::setReply(commands.at(0), reply(0));
    ScriptedRunner::setReply(commands.at(1), reply(0));
    const int firstRefresh = kind == Kind::Emulator ? 127 : 0;
    ScriptedRunner::setReplies(commands.at(2), {reply(firstRefresh), reply(0)});
    ScriptedRunner::setReply("pkcon refresh", reply(0));
    ScriptedRunner::setReply("pkcon install -y zypper", reply(0));

    Driver driver(kind);
    driver.start();
    QTRY_COMPARE(driver.results, QList<int>{0});

    const QList<VzmTest::ScriptedRun> runs = ScriptedRunner::runs();
    QCOMPARE(runs.size(), kind == Kind::Emulator ? 7 : 3);
    // Closed after the credentials: a write after the close would have been refused.
    QCOMPARE(runs.at(0).writes,
             QList<QByteArray>({QByteArray(LOGIN) + '\n', QByteArray(PASSWORD) + '\n'}));
    for (const VzmTest::ScriptedRun &run : runs) {
        QVERIFY2(run.inputClosed, qPrintable(run.command));
        if (run.command != commands.at(0))
            QVERIFY2(run.writes.isEmpty(), qPrintable(run.command));
    }
}

void tst_AgentMachinery::outputIsLoggedAsTheRunnerKeptIt_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("errorStream");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("expected"); // after the heading; a note as "[note] TEXT"

    const auto numbered = [](qsizetype from, qsizetype to, bool lastLineFeed = true) {
        QByteArray bytes;
        for (qsizetype i = from; i < to; ++i)
            bytes += "line " + QByteArray::number(i) + '\n';
        if (!lastLineFeed)
            bytes.chop(1);
        return bytes;
    };
    const auto lines = [](QByteArrayView bytes) {
        QStringList result;
        for (const QByteArray &line : bytes.toByteArray().split('\n')) {
            if (!line.isEmpty())
                result.append(QString::fromUtf8(line));
        }
        return result;
    };
    const auto note = [](qint64 bytes, qint64 lineFeeds) {
        return QString("[note] [%1 bytes of output (%2 lines) left out here]")
            .arg(bytes)
            .arg(lineFeeds);
    };

    // Past the runner's bound its kept start and end, with one note between.
    const QByteArray yes = QByteArray("y\n").repeated(QSsh::KeptOutput::Limit);
    QSsh::KeptOutput keptYes;
    keptYes.append(yes);
    const QSsh::LeftOutOutput leftOut = keptYes.leftOut();
    const QByteArray keptBytes = keptYes.take();
    QVERIFY(leftOut.at > 0 && leftOut.bytes > 0);
    const QStringList yesKept = lines(QByteArrayView(keptBytes).first(leftOut.at))
                                + QStringList{note(leftOut.bytes, leftOut.lineFeeds)}
                                + lines(QByteArrayView(keptBytes).sliced(leftOut.at));

    for (Kind kind : {Kind::Engine, Kind::Emulator}) {
        const QByteArray tag = className(kind).toLatin1() + ", ";
        const QByteArray many = numbered(0, 100000);
        QTest::newRow(tag + "100 000 lines: all of them") << kind << false << many << lines(many);
        QTest::newRow(tag + "error output as well") << kind << true << many << lines(many);
        const QByteArray blanks = numbered(0, 10) + QByteArray(20000, '\n') + numbered(10, 20);
        QTest::newRow(tag + "blank lines dropped") << kind << false << blanks << lines(blanks);
        const QByteArray open = numbered(0, 30000, false);
        QTest::newRow(tag + "the last line without a line feed")
            << kind << false << open << lines(open);
        QTest::newRow(tag + "past the bytes the runner keeps") << kind << false << yes << yesKept;
        QTest::newRow(tag + "past them in error output") << kind << true << yes << yesKept;
    }
}

void tst_AgentMachinery::outputIsLoggedAsTheRunnerKeptIt()
{
    QFETCH(Kind, kind);
    QFETCH(bool, errorStream);
    QFETCH(QByteArray, output);
    QFETCH(QStringList, expected);

    QVERIFY(load(kind, m_machine->port()));
    ScriptedRunner::setReply(commandsOf(kind).at(0),
                             errorStream ? reply(2, {}, output) : reply(2, output));
    Driver driver(kind);
    driver.start();
    QTRY_COMPARE_WITH_TIMEOUT(driver.results, QList<int>{2}, 60000);

    const LogLine heading = errorStream ? VzmTest::error("Error output:")
                                        : VzmTest::info("Output:");
    const qsizetype first = driver.lines.indexOf(heading) + 1;
    QVERIFY(first > 0);
    QStringList shown;
    for (qsizetype i = first; i < driver.lines.size() - 1; ++i) {
        const LogLine &line = driver.lines.at(i);
        QCOMPARE(line.type, heading.type);
        shown.append(line.text.startsWith('[') ? "[note] " + line.text : line.text);
    }
    QStringList expectedShown;
    for (const QString &line : std::as_const(expected))
        expectedShown.append(line.startsWith("[note] ") ? line
                                                        : VzmTest::outputLine(line).text);
    QCOMPARE(shown.size(), expectedShown.size());
    QCOMPARE(shown, expectedShown);
    QCOMPARE(driver.lines.last(), VzmTest::error("Authorization has failed"));
}

void tst_AgentMachinery::removedComponentsOutputEndsBeforeItsAgent_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("connectionBreaks"); // the command ends with a broken connection
    for (Kind kind : {Kind::Engine, Kind::Emulator}) {
        const QByteArray tag = className(kind).toLatin1() + ", ";
        QTest::newRow(tag + "the command closed") << kind << false;
        QTest::newRow(tag + "the connection broke") << kind << true;
    }
}

// The run starts the next component from within registrationFinished: a line after it would
// stand among the next component's lines.
void tst_AgentMachinery::removedComponentsOutputEndsBeforeItsAgent()
{
    QFETCH(Kind, kind);
    QFETCH(bool, connectionBreaks);

    QVERIFY(load(kind, m_machine->port()));
    const int outputLines = 1000;
    QByteArray output;
    for (int i = 0; i < outputLines; ++i)
        output += "line " + QByteArray::number(i) + '\n';
    ScriptedReply registered = reply(0, output);
    registered.connectionError = connectionBreaks;
    ScriptedRunner::setReply(commandsOf(kind).at(0), registered);

    QObject context;
    Driver driver(kind);
    int outputSeen = 0;
    bool removed = false;
    driver.onLine = [&](const LogLine &line) {
        if (!line.text.contains("line "))
            return;
        // The SDK drops the component while the output is being logged.
        if (outputSeen++ == 0)
            QTimer::singleShot(0, &context, [&] { removed = driver.removeComponent(); });
        // A window that takes its time over a line now and then: the output is logged over
        // several turns of the event loop.
        if (outputSeen % 100 == 0)
            QThread::msleep(8);
    };
    driver.start();
    QTRY_VERIFY_WITH_TIMEOUT(!driver.results.isEmpty(), 20000);
    VzmTest::settle();
    QVERIFY(removed);

    QCOMPARE(driver.results, QList<int>{1});
    QCOMPARE(driver.linesAtResult, driver.lines.size());
    const qsizetype first = driver.lines.indexOf(VzmTest::info("Output:")) + 1;
    QVERIFY(first > 0);
    QList<LogLine> expected;
    for (int i = 0; i < outputLines; ++i)
        expected.append(VzmTest::outputLine(QString("line %1").arg(i)));
    expected.append(VzmTest::error(
        VzmTest::nameText(COMPONENT_NAME) + " was removed from the SDK during its registration"));
    QCOMPARE(driver.lines.mid(first), expected);
}

QTEST_MAIN(tst_AgentMachinery)

#include "tst_agentmachinery.moc"
