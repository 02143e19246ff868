// What both agent classes do through the machinery they share, checked against each of them.

#include <buildenginezulregistrator.h>
#include <emulatorzulregistrator.h>

#include <QtTest>

#include "agenttestsupport.h"

#include <buildengine.h>
#include <emulator.h>
#include <englishcatalogue.h>
#include <machinewait.h>
#include <markingtranslator.h>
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

// Used as defaults by load() and Driver, so a test that passes no name or credentials can compare
// log lines and written bytes with these same constants.
const char COMPONENT_NAME[] = "Vessan Component";
const char LOGIN[] = "developer-3k";
// The space and the ampersand must reach the command as they are: the test of the written input
// compares the exact bytes, so quoting or escaping them would show.
const char PASSWORD[] = "pw 8&x";

enum class Kind { Engine, Emulator };

// Serves twice: as the start of the row names and as the translation context that the marking
// translator is expected to put in front of the agent's own lines.
QString className(Kind kind)
{
    return kind == Kind::Engine ? "BuildEngineZULRegistrator" : "EmulatorZULRegistrator";
}

// Tests pick these by index, so the order is fixed: 0 registers, 1 updates the repositories, 2
// refreshes. The pkcon commands an emulator may run in between are not in the list; tests that
// need them script them by name.
QStringList commandsOf(Kind kind)
{
    return {"zul register", "zul updaterepos",
            kind == Kind::Engine ? "zypper refresh" : "zypper --non-interactive refresh"};
}

// Either agent class on the SDK's one component, and everything it emits.
class Driver
{
public:
    // The engine's agent takes the credentials in its constructor, the emulator's only in
    // startRegistration(), so both are kept here until start(). record() is called while the
    // pointer still has its concrete type, because the signals and the Status type belong to that
    // class and cannot be reached through the QObject pointer kept afterwards.
    explicit Driver(Kind kind, const QString &login = LOGIN, const QString &password = PASSWORD)
        : m_kind(kind)
        , m_login(login)
        , m_password(password)
    {
        if (kind == Kind::Engine) {
            auto agent = std::make_unique<BuildEngineZULRegistrator>(login, password, nullptr);
            record(agent.get());
            m_agent = std::move(agent);
        } else {
            auto agent = std::make_unique<EmulatorZULRegistrator>();
            record(agent.get());
            m_agent = std::move(agent);
        }
    }

    // The static_cast relies on m_kind naming the class the constructor created. load() must have
    // run before, because engine() and emulator() take their component from the SDK as it is at
    // this moment.
    void start()
    {
        if (m_kind == Kind::Engine) {
            static_cast<BuildEngineZULRegistrator *>(m_agent.get())
                ->startRegistration(RegistrationCommands(), "root", engine());
        } else {
            static_cast<EmulatorZULRegistrator *>(m_agent.get())
                ->startRegistration(m_login, m_password, emulator());
        }
    }

    void stop()
    {
        if (m_kind == Kind::Engine)
            static_cast<BuildEngineZULRegistrator *>(m_agent.get())->stopRegistration();
        else
            static_cast<EmulatorZULRegistrator *>(m_agent.get())->stopRegistration();
    }

    // The SDK's one component of each kind.
    static Hoxa::BuildEngine *engine() { return Hoxa::Sdk::buildEngines().value(0); }
    static Hoxa::Emulator *emulator() { return Hoxa::Sdk::emulators().value(0); }
    // Needs a loaded component of this kind. load() fills only the list of the kind asked for, and
    // value(0) on the other, empty list gives a null pointer, which is dereferenced here.
    static Hoxa::VirtualMachine *machine(Kind kind)
    {
        return kind == Kind::Engine ? engine()->virtualMachine() : emulator()->virtualMachine();
    }

    // Looks the component up anew, so it must still be in the SDK. The tests check the returned
    // value, since a removal that did not happen would leave them checking an ordinary run.
    bool removeComponent()
    {
        return m_kind == Kind::Engine ? Hoxa::Sdk::removeBuildEngine(engine())
                                      : Hoxa::Sdk::removeEmulator(emulator());
    }

    QList<LogLine> lines;
    // Held as int because the two agents have different Status types; this lets one test body
    // compare the results of either. Each emission adds an entry, so a second registrationFinished
    // shows up as a longer list.
    QList<int> results;
    // The number of lines when registrationFinished last came, or -1 before that. If it equals
    // lines.size() at the end of a test, nothing was logged after the result.
    qsizetype linesAtResult = -1;
    std::function<void(const LogLine &)> onLine; // after the line is recorded

private:
    // Agent is deduced from the argument, which gives access to its nested Status. The agent is
    // also the context object of both connections, so they end together with it.
    template<typename Agent>
    void record(Agent *agent)
    {
        QObject::connect(agent, &Agent::logStep, agent,
                         [this](const QString &text, RegistrationLogDialog::TEXT_TYPE type) {
                             // Recorded before the callback runs, so a handler that looks at lines
                             // finds the new line there. The handler gets a reference into the
                             // list, which holds only until the next line is appended.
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

    // Decides every cast in start() and stop(), so it must keep naming the class that m_agent
    // really has.
    Kind m_kind;
    QString m_login;
    QString m_password;
    // Declared last and therefore destroyed first: the agent and its connections are gone before
    // the lists and the callback that the connected lambdas use.
    std::unique_ptr<QObject> m_agent;
};

// The number differs between the classes: the emulator has InstallationError before Stopped, so
// Stopped is 5 there and 4 for the build engine. The lower values 0 to 3 mean the same for both,
// which is why tests write those as plain numbers.
int stoppedStatus(Kind kind)
{
    return kind == Kind::Engine ? int(BuildEngineZULRegistrator::Stopped)
                                : int(EmulatorZULRegistrator::Stopped);
}

QString joined(const QList<LogLine> &lines)
{
    QStringList texts;
    for (const LogLine &line : lines)
        texts.append(line.text);
    return texts.join('\n');
}

// Leaves connectionError and hold at their defaults. A test that wants a broken connection or a
// command that stays open sets them on the returned value.
ScriptedReply reply(int exitCode, const QByteArray &output = {}, const QByteArray &errors = {})
{
    ScriptedReply reply;
    reply.exitCode = exitCode;
    reply.standardOutput = output;
    reply.standardError = errors;
    return reply;
}

} // namespace

// The data tables carry Kind in QVariants, which need it as a meta type. The macro specialises a
// Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class tst_AgentMachinery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around each data row, not once per test function, so
    // every row gets a new SDK folder, a new listener and an empty script.
    void init();
    void cleanup();

    // Qt Test calls a _data function once, before init() of its first row. Such a function
    // therefore cannot use m_sdk or m_machine and builds its values from static helpers alone.
    void metaObjectListsSignalsAndSlotsInTheirOrder_data();
    void metaObjectListsSignalsAndSlotsInTheirOrder();
    void statusIsKnownByItsFullName_data();
    void statusIsKnownByItsFullName();
    void machineryTextsAreTranslatedInTheAgentsOwnContext_data();
    void machineryTextsAreTranslatedInTheAgentsOwnContext();
    void standardInputIsClosedOnceTheAgentHasWrittenItsPart_data();
    void standardInputIsClosedOnceTheAgentHasWrittenItsPart();
    void outputIsLoggedAsTheRunnerKeptIt_data();
    void outputIsLoggedAsTheRunnerKeptIt();
    void removedComponentsOutputEndsBeforeItsAgent_data();
    void removedComponentsOutputEndsBeforeItsAgent();
    void componentNameIsTextInEveryLine_data();
    void componentNameIsTextInEveryLine();
    void machineNeedingStartIsStartedFirst_data();
    void machineNeedingStartIsStartedFirst();
    void machineThatNeverConnectsEndsWithConnectionError_data();
    void machineThatNeverConnectsEndsWithConnectionError();
    void credentialsGoOnlyToTheRegistrationCommandsInput_data();
    void credentialsGoOnlyToTheRegistrationCommandsInput();
    void connectionErrorEndsTheRegistration_data();
    void connectionErrorEndsTheRegistration();
    void confirmedStopCancelsACommandThatHangs_data();
    void confirmedStopCancelsACommandThatHangs();
    void stopAfterTheEndChangesNothing_data();
    void stopAfterTheEndChangesNothing();
    void stopWhileWaitingForTheMachineEndsAtOnce_data();
    void stopWhileWaitingForTheMachineEndsAtOnce();

private:
    bool load(Kind kind, quint16 port, const QJsonObject &start = {},
              const QString &name = COMPONENT_NAME, bool connectFirst = true);

    // Its destructor clears the SDK library, which ends the life of the loaded components;
    // cleanup() decides when that happens.
    std::unique_ptr<VzmTest::TestSdk> m_sdk;
    std::unique_ptr<VzmTest::AnsweringMachine> m_machine;
};

// A failed check here makes Qt Test skip all the test functions, so none of them compares log
// texts without the catalogue in place.
void tst_AgentMachinery::initTestCase()
{
    QVERIFY(VzmTest::installEnglishCatalogue("VessanZULManager"));
}

// The listener must be up before a test calls load(): its port is written into the configuration,
// and load() may connect to it at once.
void tst_AgentMachinery::init()
{
    ScriptedRunner::reset();
    m_sdk = std::make_unique<VzmTest::TestSdk>();
    m_machine = std::make_unique<VzmTest::AnsweringMachine>();
    QVERIFY(m_machine->listen());
}

// Runs after the test function has returned, so the Driver and its agent, being locals, are gone
// before the SDK is cleared. The SDK goes before the listener, so its machines do not see their
// connection drop while they are being taken down.
void tst_AgentMachinery::cleanup()
{
    m_sdk.reset();
    m_machine.reset();
    ScriptedRunner::reset();
}

// One component of the kind on a machine at the port; connected first when nothing starts it
// (unless told not to).
bool tst_AgentMachinery::load(Kind kind, quint16 port, const QJsonObject &start,
                              const QString &name, bool connectFirst)
{
    QJsonObject component{{"name", name},
                          {"machine", m_sdk->machine(port, "keys/one/id_yodsdk", start)}};
    // Both lists go into the configuration, but only the one of the asked kind gets an entry. The
    // component is thus at index 0, where Driver looks for it.
    QJsonArray engines, emulators;
    if (kind == Kind::Engine) {
        component.insert("targets", QJsonArray());
        engines.append(component);
    } else {
        emulators.append(component);
    }
    QString errorString;
    // The reason is printed here because the callers only check the returned bool; without the
    // warning a failing row would say no more than that load() was false.
    if (!m_sdk->load({{"buildEngines", engines}, {"emulators", emulators}}, &errorString)) {
        qWarning() << errorString;
        return false;
    }
    // A machine with a start command stays unconnected, so that the agent has to bring it up
    // itself. Passing connectFirst as false does the same for a machine without a start command,
    // whose port nobody answers.
    if (!start.isEmpty() || !connectFirst)
        return true;
    return VzmTest::connectMachine(Driver::machine(kind));
}

// The position of a method in these lists is its index in the class, counted from methodOffset().
// Moc puts signals before slots and keeps the order of declaration, so moving a declaration in the
// header changes the list: stopRegistration() stands first among the engine's slots and last among
// the emulator's.
void tst_AgentMachinery::metaObjectListsSignalsAndSlotsInTheirOrder_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("build engine")
        << Kind::Engine
        << QStringList({"public signal registrationFinished(Status)",
                        "public signal logStep(QString,RegistrationLogDialog::TEXT_TYPE)",
                        "public slot stopRegistration()",
                        "private slot performNextRegistrationStep(QString)",
                        "private slot finishRegistrationOnSshConnectionError()",
                        "private slot authorize()",
                        "private slot runZulRegistrationOnVirtualMachineConnected()"});
    QTest::newRow("emulator")
        << Kind::Emulator
        << QStringList({"public signal registrationFinished(Status)",
                        "public signal logStep(QString,RegistrationLogDialog::TEXT_TYPE)",
                        "private slot performNextRegistrationStep(QString)",
                        "private slot finishRegistrationOnSshConnectionError()",
                        "private slot authorize()",
                        "private slot runZulRegistrationOnEmulatorConnected()",
                        "public slot stopRegistration()"});
}

void tst_AgentMachinery::metaObjectListsSignalsAndSlotsInTheirOrder()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, expected);

    const QMetaObject &meta = kind == Kind::Engine ? BuildEngineZULRegistrator::staticMetaObject
                                                   : EmulatorZULRegistrator::staticMetaObject;
    QStringList methods;
    // Starting at methodOffset() leaves out what is inherited from QObject, such as destroyed()
    // and deleteLater().
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod method = meta.method(i);
        // Only two answers are told apart in each case: whatever is not a signal reads as a slot,
        // and whatever is not public reads as private.
        const char *type = method.methodType() == QMetaMethod::Signal ? "signal" : "slot";
        const char *access = method.access() == QMetaMethod::Public ? "public" : "private";
        // The signature is in Qt's normalised form, without parameter names, and with const
        // QString & reduced to QString. The expected texts have to be written the same way.
        methods.append(QStringLiteral("%1 %2 %3")
                           .arg(access, type, QString::fromLatin1(method.methodSignature())));
    }
    QCOMPARE(methods, expected);
}

void tst_AgentMachinery::statusIsKnownByItsFullName_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QList<int>>("values"); // every enumerator in its order: 0, 1, 2, ...

    using Engine = BuildEngineZULRegistrator;
    using Emulator = EmulatorZULRegistrator;
    // The values are listed in the order of declaration and the test compares each with its
    // position, so Success must be 0 and Stopped, as the last of five, must be 4. A new enumerator
    // in the middle would shift those after it and break the plain numbers used in other tests.
    QTest::newRow("build engine")
        << Kind::Engine
        << QByteArray("VessanZULManagerPlugin::Internal::BuildEngineZULRegistrator::Status")
        << QList<int>{Engine::Success, Engine::ConnectionError, Engine::AuthorizationError,
                      Engine::RefreshError, Engine::Stopped};
    QTest::newRow("emulator")
        << Kind::Emulator
        << QByteArray("VessanZULManagerPlugin::Internal::EmulatorZULRegistrator::Status")
        << QList<int>{Emulator::Success, Emulator::ConnectionError, Emulator::AuthorizationError,
                      Emulator::RefreshError, Emulator::InstallationError, Emulator::Stopped};
}

void tst_AgentMachinery::statusIsKnownByItsFullName()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, name);
    QFETCH(QList<int>, values);

    // Comes before the lookups by name, because QMetaType::fromName() finds a type only once it
    // has been registered. The variable is otherwise unused; what counts is that the agent's
    // constructor has run.
    const Driver driver(kind); // an agent of the class exists
    const QMetaType status = kind == Kind::Engine
                                 ? QMetaType::fromType<BuildEngineZULRegistrator::Status>()
                                 : QMetaType::fromType<EmulatorZULRegistrator::Status>();
    const QMetaMethod finished
        = kind == Kind::Engine
              ? QMetaMethod::fromSignal(&BuildEngineZULRegistrator::registrationFinished)
              : QMetaMethod::fromSignal(&EmulatorZULRegistrator::registrationFinished);
    // An unknown name gives an invalid type, so validity is checked first; a missing registration
    // then fails differently from a name that belongs to another type.
    const QMetaType byName = QMetaType::fromName(name);
    QVERIFY(byName.isValid());
    QCOMPARE(byName, status);
    QCOMPARE(QByteArray(status.name()), name);
    // The signal's own parameter must lead to the same type as the name does, or a receiver that
    // looks the type up by name would not agree with what the signal carries.
    QCOMPARE(finished.parameterMetaType(0), status);
    for (qsizetype i = 0; i < values.size(); ++i)
        QCOMPARE(values.at(i), int(i));
    // The kind its lines carry, known by the log window's name as soon as an agent exists.
    const QMetaType lineKind = QMetaType::fromName(
        "VessanZULManagerPlugin::Internal::RegistrationLogDialog::TEXT_TYPE");
    QVERIFY(lineKind.isValid());
    const QMetaMethod logStep = kind == Kind::Engine
                                    ? QMetaMethod::fromSignal(&BuildEngineZULRegistrator::logStep)
                                    : QMetaMethod::fromSignal(&EmulatorZULRegistrator::logStep);
    QCOMPARE(logStep.parameterMetaType(1), lineKind);
}

void tst_AgentMachinery::machineryTextsAreTranslatedInTheAgentsOwnContext_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("path");
    // Lines that must come in this order, each marked with the agent's context.
    QTest::addColumn<QStringList>("expected");

    // The agents pass the name through plainTextLine() before putting it into a line, so the
    // expected texts are built from the same converted form.
    const QString name = VzmTest::nameText(COMPONENT_NAME);
    for (Kind kind : {Kind::Engine, Kind::Emulator}) {
        const QByteArray tag = className(kind).toLatin1() + ", ";
        // Here the second command breaks. The connection error is expected before the report of
        // the command that broke, and the return code of -1 after it.
        QTest::newRow(tag + "results, output and a broken connection")
            << kind << "broken"
            << QStringList{name + " connection state: true",
                           VzmTest::commandLine("zul register").text, "Command return code: 0",
                           "Output:", "Error output:", "Authorization is successful",
                           "Connection error", VzmTest::commandLine("zul updaterepos").text,
                           "Command return code: -1"};
        QTest::newRow(tag + "refused with a long line")
            << kind << "refused"
            << QStringList{"Output:", "[1000 more character(s) of the line above left out]",
                           "Authorization has failed"};
        QTest::newRow(tag + "machine started") << kind << "started"
                                               << QStringList{name + " connection state: false",
                                                              "Starting " + name,
                                                              name + " connection state: true",
                                                              name + " is running"};
        // The last text stops after the colon. What follows is the reason given by the machine,
        // and the comparison by startsWith() leaves that part open.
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

    VzmTest::MarkingTranslator translator;
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The translator is a local, and a failed QVERIFY returns from the middle of the function. The
    // guard takes the translator out on each of those paths, so later rows do not get marked
    // texts.
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });

    const QStringList commands = commandsOf(kind);
    ScriptedRunner::setReply(commands.at(1), reply(0));
    ScriptedRunner::setReply(commands.at(2), reply(0));
    // Output of the remote command is not translated and so carries no mark. These lines are
    // listed here so that the check at the end can pass over them.
    QStringList outputLines; // as the log gets them
    VzmTest::AnsweringMachine later;
    // The state handler below captures locals of this function, while the machine lives in the SDK
    // until cleanup(). The connection ends with this object when the function returns.
    QObject context;
    // Keeps a port reserved without answering on it. The machine looks switched off until
    // listen(silent) takes over the same socket, and no other process can get the port in between.
    VzmTest::HeldPort silent;
    quint16 port = m_machine->port();
    QJsonObject start;
    if (path == "broken") {
        outputLines = {VzmTest::outputLine("out line").text, VzmTest::outputLine("err line").text};
        ScriptedRunner::setReply(commands.at(0), reply(0, "out line\n", "err line\n"));
        // Needs both parts: connectionError makes the runner report a broken connection, and the
        // exit code of -1 is what the log is expected to show for it.
        ScriptedReply broken = reply(-1);
        broken.connectionError = true;
        ScriptedRunner::setReply(commands.at(1), broken);
    } else if (path == "refused") {
        // The line is 1000 characters over the limit, so the log gets the first
        // MAX_OUTPUT_LINE_CHARS of it and then the note that 1000 more were left out. The exit
        // code of 1 makes the registration end as refused.
        const QByteArray longLine(MAX_OUTPUT_LINE_CHARS + 1000, 'x');
        outputLines = {VzmTest::outputLine(longLine.left(MAX_OUTPUT_LINE_CHARS)).text};
        ScriptedRunner::setReply(commands.at(0), reply(1, longLine + '\n'));
    } else {
        ScriptedRunner::setReply(commands.at(0), reply(0));
        port = silent.port();
        // Chosen by how the program ends: true succeeds at once, false fails at once, and sleep
        // stays running for 30 seconds, which leaves time to remove the component while its start
        // is under way.
        const QStringList program = path == "started" ? QStringList{"/bin/true"}
                                    : path == "fails" ? QStringList{"/bin/false"}
                                                      : QStringList{"/bin/sleep", "30"};
        start = VzmTest::TestSdk::start(program.first(), program.mid(1), 20000);
    }
    QVERIFY(load(kind, port, start));
    // Connected before the agent starts, so that the change to Starting is not missed. Answering
    // earlier could let the agent find the machine already connected, and the lines about starting
    // it would not come.
    if (path == "started") {
        Hoxa::VirtualMachine *machine = Driver::machine(kind);
        connect(machine, &Hoxa::VirtualMachine::stateChanged, &context,
                [&later, &silent, machine] {
                    if (machine->state() == Hoxa::VirtualMachine::Starting)
                        later.listen(silent);
                });
    }

    Driver driver(kind);
    driver.start();
    if (path == "removed") {
        // Waits for the agent to report the start, so that the removal falls into the time it
        // spends waiting. The text is looked for anywhere in the line because the translator's
        // mark stands in front of it.
        QTRY_VERIFY(!driver.lines.isEmpty() && driver.lines.last().text.contains("Starting"));
        QVERIFY(driver.removeComponent());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!driver.results.isEmpty(), 20000);

    const QString mark = '<' + className(kind) + "> ";
    // Counts how many expected texts have been found so far. It moves on only when a line begins
    // with the next one, so other lines may stand in between but the order must hold; every line
    // that is not output must still carry the mark.
    qsizetype next = 0;
    for (const LogLine &line : std::as_const(driver.lines)) {
        if (outputLines.contains(line.text))
            continue;
        QVERIFY2(line.text.startsWith(mark), qPrintable(line.text.left(200)));
        if (next < expected.size() && line.text.mid(mark.size()).startsWith(expected.at(next)))
            ++next;
    }
    // The message uses value() because next may equal the size of the list once everything was
    // found; it then gives an empty string where at() would be out of range.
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
    // 127 is the shell's code for a command that was not found. The emulator's agent answers it by
    // installing zypper and then repeats the update and the refresh, so the second scripted reply
    // of 0 lets the registration succeed.
    const int firstRefresh = kind == Kind::Emulator ? 127 : 0;
    ScriptedRunner::setReplies(commands.at(2), {reply(firstRefresh), reply(0)});
    ScriptedRunner::setReply("pkcon refresh", reply(0));
    ScriptedRunner::setReply("pkcon install -y zypper", reply(0));

    Driver driver(kind);
    driver.start();
    QTRY_COMPARE(driver.results, QList<int>{0});

    const QList<VzmTest::ScriptedRun> runs = ScriptedRunner::runs();
    // The engine runs its three commands. The emulator runs seven: register, update, the refresh
    // that gives 127, pkcon refresh, pkcon install, then update and refresh again.
    QCOMPARE(runs.size(), kind == Kind::Emulator ? 7 : 3);
    // Closed after the credentials: a write after the close would have been refused.
    QCOMPARE(runs.at(0).writes,
             QList<QByteArray>({QByteArray(LOGIN) + '\n', QByteArray(PASSWORD) + '\n'}));
    // Holds for commands that are sent no input as well: with the channel left open, a remote
    // command that reads its input would wait for an end that does not come.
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
    // Empty pieces are dropped for two reasons: the log leaves blank lines out, and splitting text
    // that ends in a line feed gives one empty piece at the end.
    const auto lines = [](QByteArrayView bytes) {
        QStringList result;
        for (const QByteArray &line : bytes.toByteArray().split('\n')) {
            if (!line.isEmpty())
                result.append(QString::fromUtf8(line));
        }
        return result;
    };
    // The marker in front tells the test that this line is the agent's own, so it is compared as
    // it stands and not converted like remote output.
    const auto note = [](qint64 bytes, qint64 lineFeeds) {
        return QString("[note] [%1 bytes of output (%2 lines) left out here]")
            .arg(bytes)
            .arg(lineFeeds);
    };

    // Past the runner's bound its kept start and end, with one note between.
    const QByteArray yes = QByteArray("y\n").repeated(QSsh::KeptOutput::Limit);
    // The same class that bounds the runner's output works out the expected cut. The input is two
    // bytes repeated Limit times, so twice what is kept, and part of it must be left out.
    QSsh::KeptOutput keptYes;
    keptYes.append(yes);
    const QSsh::LeftOutOutput leftOut = keptYes.leftOut();
    const QByteArray keptBytes = keptYes.take();
    // Without a real gap the two rows built from this would pass without testing one, so the cut
    // has to lie inside the kept bytes and have a size.
    QVERIFY(leftOut.at > 0 && leftOut.bytes > 0);
    // leftOut.at is an offset into the kept bytes: what lies before it is the start of the output
    // and what follows is its end. The note belongs exactly between the two.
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
    // Any exit code other than 0 for the registration command ends the run with
    // AuthorizationError, so the log holds the output of one command only. That both the exit code
    // and the expected status are 2 is a coincidence.
    ScriptedRunner::setReply(commandsOf(kind).at(0),
                             errorStream ? reply(2, {}, output) : reply(2, output));
    Driver driver(kind);
    driver.start();
    // Allows a minute, because the largest rows log 100000 lines one by one.
    QTRY_COMPARE_WITH_TIMEOUT(driver.results, QList<int>{2}, 60000);

    const LogLine heading = errorStream ? VzmTest::error("Error output:")
                                        : VzmTest::info("Output:");
    // indexOf() gives -1 when the heading is missing, which makes first 0 and fails the next
    // check, so the loop does not start at an unrelated line.
    const qsizetype first = driver.lines.indexOf(heading) + 1;
    QVERIFY(first > 0);
    QStringList shown;
    // Leaves out the last line, which is the verdict and is compared separately below. Notes must
    // have the same type as the output around them, so the type is checked for every line.
    for (qsizetype i = first; i < driver.lines.size() - 1; ++i) {
        const LogLine &line = driver.lines.at(i);
        QCOMPARE(line.type, heading.type);
        shown.append(line.text.startsWith('[') ? "[note] " + line.text : line.text);
    }
    QStringList expectedShown;
    for (const QString &line : std::as_const(expected))
        expectedShown.append(line.startsWith("[note] ") ? line
                                                        : VzmTest::outputLine(line).text);
    // Sizes come first: with lists this long a differing count says more than the first differing
    // entry.
    QCOMPARE(shown.size(), expectedShown.size());
    QCOMPARE(shown, expectedShown);
    QCOMPARE(driver.lines.last(), VzmTest::error("Authorization has failed"));
}

void tst_AgentMachinery::removedComponentsOutputEndsBeforeItsAgent_data()
{
    QTest::addColumn<Kind>("kind");
    // Both rows expect the same result and the same lines. The removal decides how the
    // registration ends, whichever way the command itself ended.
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
    // The first output line only schedules the removal, which then happens on a later turn of the
    // event loop, outside the agent's signal. For that to fall among the output, logging must take
    // more than one turn: with 1000 lines, every hundredth pausing for 8 ms, there are ten pauses
    // or about 80 ms.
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
    // A line sent after the result would arrive in these turns of the event loop; comparing the
    // counts at once could miss it.
    VzmTest::settle();
    QVERIFY(removed);

    // ConnectionError is expected even in the row where the command returned 0, because the
    // component it registered is no longer there to go on with.
    QCOMPARE(driver.results, QList<int>{1});
    QCOMPARE(driver.linesAtResult, driver.lines.size());
    const qsizetype first = driver.lines.indexOf(VzmTest::info("Output:")) + 1;
    QVERIFY(first > 0);
    QList<LogLine> expected;
    for (int i = 0; i < outputLines; ++i)
        expected.append(VzmTest::outputLine(QString("line %1").arg(i)));
    // All 1000 output lines still come, in order and without gaps, and the line about the removal
    // closes the log. Anything else after the heading fails the comparison.
    expected.append(VzmTest::error(
        VzmTest::nameText(COMPONENT_NAME) + " was removed from the SDK during its registration"));
    QCOMPARE(driver.lines.mid(first), expected);
}

void tst_AgentMachinery::componentNameIsTextInEveryLine_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path"); // connected, started, failed
    QTest::addColumn<QStringList>("expected"); // shown lines, %1 the name

    // Imitates a success line: shown as markup, a component with this name would put green text
    // about a successful registration into the log of a run that may have failed.
    const QString green = "<span style=\"color:#008000;\">Registration successful</span>";
    const QString link = "<a href=\"file:///etc/passwd\">details</a>";
    // Holds three traps: an entity that must not turn into a bare ampersand, an unclosed tag, and
    // a %1 that a further arg() call on the finished text would replace.
    const QString other = "Engine &amp; %1 <b>bold";
    const QStringList connected{"%1 connection state: true"};
    const QStringList started{"%1 connection state: false", "Starting %1", "%1 is running"};
    const QStringList failed{"%1 connection state: false", "Starting %1"};
    QTest::newRow("engine: green span, machine connected")
        << Kind::Engine << green << "connected" << connected;
    QTest::newRow("engine: link, machine connected")
        << Kind::Engine << link << "connected" << connected;
    QTest::newRow("engine: link, machine started") << Kind::Engine << link << "started" << started;
    QTest::newRow("engine: green span, machine started")
        << Kind::Engine << green << "started" << started;
    QTest::newRow("engine: link, machine fails") << Kind::Engine << link << "failed" << failed;
    QTest::newRow("engine: entity and placeholder, machine fails")
        << Kind::Engine << other << "failed" << failed;
    QTest::newRow("emulator: green span, machine started")
        << Kind::Emulator << green << "started"
        << QStringList{"%1 connection state: false", "Starting %1", "%1 connection state: true",
                       "%1 is running"};
    QTest::newRow("emulator: link, machine fails")
        << Kind::Emulator << link << "failed" << failed;
}

void tst_AgentMachinery::componentNameIsTextInEveryLine()
{
    QFETCH(Kind, kind);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QStringList, expected);

    VzmTest::AnsweringMachine later;
    VzmTest::HeldPort silent;
    quint16 port = m_machine->port();
    QJsonObject start;
    if (path != "connected") {
        port = silent.port();
        start = VzmTest::TestSdk::start(path == "started" ? "/bin/true" : "/bin/false", {},
                                        20000);
    }
    // The start object is empty on the connected path, so load() connects the machine itself; on
    // the other paths it stays down for the agent to start.
    QVERIFY(load(kind, port, start, name));
    Hoxa::VirtualMachine *machine = Driver::machine(kind);
    connect(machine, &Hoxa::VirtualMachine::stateChanged, this, [&] {
        if (path == "started" && machine->state() == Hoxa::VirtualMachine::Starting)
            later.listen(silent);
    });
    for (const QString &command : commandsOf(kind))
        ScriptedRunner::setReply(command, reply(0));

    Driver driver(kind);
    driver.start();
    QTRY_VERIFY_WITH_TIMEOUT(!driver.results.isEmpty(), 20000);
    QCOMPARE(driver.results.first(), path == "failed" ? 1 : 0); // ConnectionError, Success

    // The lines go through the real log window, because only there would markup in a name turn
    // into a link or a colour. In the recorded text the difference would not be seen as directly.
    const VzmTest::ShownLog shown = VzmTest::showInLogWindow(driver.lines);
    for (const QString &line : std::as_const(expected)) {
        // The whole shown line must match with the raw name in it, tags included. arg() does not
        // scan inserted text again, so the %1 in the third name stays as it is. Order is not
        // checked here.
        QVERIFY2(shown.lines.contains(line.arg(name)),
                 qPrintable(line.arg(name) + " not in: " + shown.lines.join('|')));
    }
    if (path == "failed") {
        QVERIFY2(shown.lines.last().startsWith(QString("%1 could not be connected: ").arg(name)),
                 qPrintable(shown.lines.last()));
    }
    QVERIFY(!shown.hasLink);
    QVERIFY(!shown.hasGreen);
}

void tst_AgentMachinery::machineNeedingStartIsStartedFirst_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("build engine") << Kind::Engine;
    QTest::newRow("emulator") << Kind::Emulator;
}

void tst_AgentMachinery::machineNeedingStartIsStartedFirst()
{
    QFETCH(Kind, kind);

    VzmTest::AnsweringMachine later;
    VzmTest::HeldPort silent;
    QVERIFY(load(kind, silent.port(), VzmTest::TestSdk::start("/bin/true", {}, 20000)));
    Hoxa::VirtualMachine *machine = Driver::machine(kind);
    // Makes sure the test starts from a machine that is down; with a connected one the agent would
    // have nothing to start.
    QVERIFY(machine->state() != Hoxa::VirtualMachine::Connected);

    // The machine comes up once its start has begun.
    int stateChanges = 0;
    // Connected before the agent exists, so the count covers every change of state during the
    // registration. It is compared below with the number of state lines the agent wrote.
    connect(machine, &Hoxa::VirtualMachine::stateChanged, this, [&] {
        ++stateChanges;
        if (machine->state() == Hoxa::VirtualMachine::Starting)
            later.listen(silent);
    });
    const QStringList commands = commandsOf(kind);
    for (const QString &command : commands)
        ScriptedRunner::setReply(command, reply(0));
    Driver driver(kind);
    driver.start();
    QTRY_COMPARE_WITH_TIMEOUT(driver.results, QList<int>{0}, 20000);

    const QList<LogLine> lines = driver.lines;
    QCOMPARE(lines.value(0), VzmTest::stateLine(COMPONENT_NAME, false));
    QCOMPARE(lines.value(1), VzmTest::startingLine(COMPONENT_NAME));
    const qsizetype running = lines.indexOf(VzmTest::runningLine(COMPONENT_NAME));
    // Indexes 0 and 1 are the first state line and the starting line, so an index above 2 means
    // that at least one change of state was logged in between.
    QVERIFY(running > 2);
    // One state line per change of state, the last one the connected state.
    QCOMPARE(running - 2, stateChanges);
    for (qsizetype i = 2; i < running - 1; ++i)
        QCOMPARE(lines.at(i), VzmTest::stateLine(COMPONENT_NAME, false));
    QCOMPARE(lines.at(running - 1), VzmTest::stateLine(COMPONENT_NAME, true));
    QCOMPARE(lines.value(running + 1), VzmTest::commandLine(commands.first()));
    QCOMPARE(ScriptedRunner::commands(), commands);
    QCOMPARE(lines.count(VzmTest::runningLine(COMPONENT_NAME)), 1);
}

void tst_AgentMachinery::machineThatNeverConnectsEndsWithConnectionError_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QJsonObject>("start");

    for (Kind kind : {Kind::Engine, Kind::Emulator}) {
        const char *prefix = kind == Kind::Engine ? "engine" : "emulator";
        QTest::addRow("%s: start command fails", prefix)
            << kind << VzmTest::TestSdk::start("/bin/false", {}, 20000);
        QTest::addRow("%s: start command is missing", prefix)
            << kind << VzmTest::TestSdk::start("/nonexistent/vzm-boot", {}, 20000);
        // The program would run for 30 seconds but the start is allowed only 600 ms, so the limit
        // is what ends it.
        QTest::addRow("%s: boot takes longer than allowed", prefix)
            << kind << VzmTest::TestSdk::start("/bin/sleep", {"30"}, 600);
        QTest::addRow("%s: no start command", prefix) << kind << QJsonObject();
    }
}

void tst_AgentMachinery::machineThatNeverConnectsEndsWithConnectionError()
{
    QFETCH(Kind, kind);
    QFETCH(QJsonObject, start);

    VzmTest::HeldPort silent;
    // Nothing listens on this port for the whole test. The row without a start command would make
    // load() try to connect and fail, so that is switched off for all rows.
    QVERIFY(load(kind, silent.port(), start, COMPONENT_NAME, false));
    Hoxa::VirtualMachine *machine = Driver::machine(kind);

    Driver driver(kind);
    driver.start();
    QTRY_COMPARE_WITH_TIMEOUT(driver.results, QList<int>{1}, 20000); // ConnectionError
    // The result is already there; these turns of the event loop would bring a second one, or a
    // command sent in spite of the failure.
    VzmTest::settle();
    QCOMPARE(driver.results.size(), 1);
    QVERIFY(ScriptedRunner::commands().isEmpty());
    QCOMPARE(machine->state(), Hoxa::VirtualMachine::Failed);

    const LogLine last = driver.lines.last();
    QCOMPARE(last.type, int(RegistrationLogDialog::ERROR));
    QVERIFY2(last.text.contains(COMPONENT_NAME), qPrintable(last.text));
    // The reason is compared only when the machine gives one, and in the converted form in which
    // the agents log outside text.
    if (!machine->errorString().isEmpty()) {
        QVERIFY2(last.text.contains(RegistrationLogDialog::plainTextLine(machine->errorString())),
                 qPrintable(last.text));
    }
    // Expected in every row, also in the one that has no start command.
    QCOMPARE(driver.lines.value(1), VzmTest::startingLine(COMPONENT_NAME));
}

void tst_AgentMachinery::credentialsGoOnlyToTheRegistrationCommandsInput_data()
{
    using Steps = QList<std::pair<QString, int>>; // command, exit code, in the order they run
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Steps>("steps");

    // The login has a letter outside ASCII, so the comparison of the written bytes also settles
    // that UTF-8 is sent. The password has characters that are special in HTML and in a shell.
    QTest::newRow("build engine")
        << Kind::Engine << QString::fromUtf8("j\u00fcrgen-x9q") << QString("pw Z7#k&<x")
        << Steps{{"zul register", 0}, {"zul updaterepos", 0}, {"zypper refresh", 0}};
    QTest::newRow("emulator, zypper installed on the way")
        << Kind::Emulator << QString("kavo-user-7q") << QString::fromUtf8("s\u00e9cret 9&Zp")
        << Steps{{"zul register", 0},      {"zul updaterepos", 0},
                 {"zypper --non-interactive refresh", 127}, {"pkcon refresh", 0},
                 {"pkcon install -y zypper", 0}, {"zul updaterepos", 0},
                 {"zypper --non-interactive refresh", 0}};
}

void tst_AgentMachinery::credentialsGoOnlyToTheRegistrationCommandsInput()
{
    using Steps = QList<std::pair<QString, int>>;
    QFETCH(Kind, kind);
    QFETCH(QString, login);
    QFETCH(QString, password);
    // The alias keeps the comma between the pair's types out of the macro call, where it would be
    // read as separating two arguments.
    QFETCH(Steps, steps);

    QVERIFY(load(kind, m_machine->port()));
    // Collects the exit codes per command in the order they are needed. For the emulator the
    // refresh gets 127 and then 0, and the update gets 0 twice, since both commands run two times.
    QHash<QString, QList<ScriptedReply>> replies;
    for (const auto &[command, exitCode] : std::as_const(steps)) {
        // A remote side that answers without repeating the credentials.
        replies[command].append(reply(exitCode, "registered\n"));
    }
    for (auto it = replies.cbegin(); it != replies.cend(); ++it)
        ScriptedRunner::setReplies(it.key(), it.value());

    Driver driver(kind, login, password);
    driver.start();
    QTRY_COMPARE(driver.results, QList<int>{0});

    const QList<VzmTest::ScriptedRun> runs = ScriptedRunner::runs();
    QCOMPARE(runs.size(), steps.size());
    QCOMPARE(runs.at(0).command, steps.first().first);
    QCOMPARE(runs.at(0).writes, QList<QByteArray>({login.toUtf8() + '\n', password.toUtf8() + '\n'}));
    for (qsizetype i = 1; i < runs.size(); ++i)
        QVERIFY2(runs.at(i).writes.isEmpty(), qPrintable(runs.at(i).command));
    for (const VzmTest::ScriptedRun &run : runs) {
        // In this mode the input comes from what is written to the process, so the credentials
        // take that way and the test can see each write.
        QCOMPARE(run.inputMode, QProcess::ManagedInputChannel);
        QVERIFY(!run.command.contains(login));
        QVERIFY(!run.command.contains(password));
    }
    for (const LogLine &line : std::as_const(driver.lines)) {
        QVERIFY2(!line.text.contains(login), qPrintable(line.text));
        // Searches for the first five characters only, because markup characters may look
        // different once converted for the log. For "pw Z7#k&<x" that is "pw Z7", which conversion
        // to HTML leaves alone, so a leaked password would still be found.
        QVERIFY2(!line.text.contains(password.left(5)), qPrintable(line.text));
    }
}

void tst_AgentMachinery::connectionErrorEndsTheRegistration_data()
{
    using Steps = QList<std::pair<QString, int>>; // command, exit code
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Steps>("before");
    QTest::addColumn<QString>("failingAt");
    QTest::addColumn<bool>("stopFirst");

    for (Kind kind : {Kind::Engine, Kind::Emulator}) {
        const char *prefix = kind == Kind::Engine ? "engine" : "emulator";
        const QStringList commands = commandsOf(kind);
        QTest::addRow("%s: at the registration command", prefix)
            << kind << Steps() << commands.at(0) << false;
        QTest::addRow("%s: at the update command", prefix)
            << kind << Steps{{commands.at(0), 0}} << commands.at(1) << false;
        QTest::addRow("%s: at the refresh command", prefix)
            << kind << Steps{{commands.at(0), 0}, {commands.at(1), 0}} << commands.at(2) << false;
    }
    QTest::newRow("engine: after a stop request: stopped")
        << Kind::Engine << Steps{{"zul register", 0}} << "zul updaterepos" << true;
    // The steps that bring an emulator to the installation of zypper: the refresh answers 127. The
    // rows below add what comes after it.
    const Steps missing = {{"zul register", 0}, {"zul updaterepos", 0},
                           {"zypper --non-interactive refresh", 127}};
    QTest::newRow("emulator: at the package source refresh")
        << Kind::Emulator << missing << "pkcon refresh" << false;
    QTest::newRow("emulator: at the installation command")
        << Kind::Emulator << missing + Steps{{"pkcon refresh", 0}} << "pkcon install -y zypper"
        << false;
    QTest::newRow("emulator: during the installation after a stop request: stopped")
        << Kind::Emulator << missing + Steps{{"pkcon refresh", 0}} << "pkcon install -y zypper"
        << true;
}

void tst_AgentMachinery::connectionErrorEndsTheRegistration()
{
    using Steps = QList<std::pair<QString, int>>;
    QFETCH(Kind, kind);
    QFETCH(Steps, before);
    QFETCH(QString, failingAt);
    QFETCH(bool, stopFirst);

    QVERIFY(load(kind, m_machine->port()));
    QStringList expectedCommands;
    for (const auto &[command, exitCode] : std::as_const(before)) {
        ScriptedRunner::setReply(command, reply(exitCode));
        expectedCommands << command;
    }
    ScriptedReply broken = reply(-1, "partial\n", "Connection closed by 127.0.0.1\n");
    broken.connectionError = true;
    // A held command stays open until finishCurrent(), which gives the test a moment when the
    // command is running and the stop can be requested.
    broken.hold = stopFirst;
    ScriptedRunner::setReply(failingAt, broken);
    expectedCommands << failingAt;

    Driver driver(kind);
    driver.start();
    if (stopFirst) {
        // The stop has to come while the failing command runs. Earlier it would end the
        // registration before that command, and the row would test something else.
        QTRY_COMPARE(ScriptedRunner::commands(), expectedCommands);
        VzmTest::settle();
        driver.stop();
        QVERIFY(ScriptedRunner::finishCurrent());
    }
    QTRY_COMPARE(driver.results.size(), 1);
    VzmTest::settle();

    // A confirmed stop holds even when the command then ends with a broken connection.
    QCOMPARE(driver.results, QList<int>{stopFirst ? stoppedStatus(kind) : 1}); // ConnectionError
    QCOMPARE(ScriptedRunner::commands(), expectedCommands);
    // The error comes first, then the report of the command with both of its streams. Only the end
    // of the log is compared, since the lines before it depend on how many commands went well.
    const QList<LogLine> expected = {VzmTest::error("Connection error"),
                                     VzmTest::commandLine(failingAt),
                                     VzmTest::exitCodeLine(-1),
                                     VzmTest::info("Output:"),
                                     VzmTest::outputLine("partial"),
                                     VzmTest::error("Error output:"),
                                     VzmTest::outputLine("Connection closed by 127.0.0.1", true)};
    QCOMPARE(driver.lines.mid(driver.lines.size() - expected.size()), expected);
}

void tst_AgentMachinery::confirmedStopCancelsACommandThatHangs_data()
{
    using Steps = QList<std::pair<QString, int>>; // command, exit code
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Steps>("before");
    QTest::addColumn<QString>("hanging");

    QTest::newRow("build engine, the update")
        << Kind::Engine << Steps{{"zul register", 0}} << "zul updaterepos";
    QTest::newRow("emulator, the installation of zypper")
        << Kind::Emulator
        << Steps{{"zul register", 0}, {"zul updaterepos", 0},
                 {"zypper --non-interactive refresh", 127}, {"pkcon refresh", 0}}
        << "pkcon install -y zypper";
}

void tst_AgentMachinery::confirmedStopCancelsACommandThatHangs()
{
    using Steps = QList<std::pair<QString, int>>;
    QFETCH(Kind, kind);
    QFETCH(Steps, before);
    QFETCH(QString, hanging);

    QVERIFY(load(kind, m_machine->port()));
    QStringList expectedCommands;
    for (const auto &[command, exitCode] : std::as_const(before)) {
        ScriptedRunner::setReply(command, reply(exitCode));
        expectedCommands << command;
    }
    // The test never calls finishCurrent() for this one, so only a cancel from the agent can end
    // it.
    ScriptedReply held;
    held.hold = true;
    ScriptedRunner::setReply(hanging, held);
    expectedCommands << hanging;

    Driver driver(kind);
    driver.start();
    QTRY_COMPARE(ScriptedRunner::commands(), expectedCommands);

    driver.stop();
    // The command never ends by itself; the agent gives it a limited time after the stop.
    QTRY_COMPARE_WITH_TIMEOUT(driver.results, QList<int>{stoppedStatus(kind)}, 20000);
    // Exactly one cancel: none would mean the command ended in another way, and a second would
    // mean that the agent did not notice the first had worked.
    QCOMPARE(ScriptedRunner::cancelCount(), 1);
    // The return code of the cancel, then what it means in words.
    QCOMPARE(driver.lines.mid(driver.lines.size() - 3),
             QList<LogLine>({VzmTest::commandLine(hanging), VzmTest::exitCodeLine(-1),
                             VzmTest::error("The command was cancelled before it ended")}));
    VzmTest::settle();
    QCOMPARE(ScriptedRunner::commands(), expectedCommands);
    // The cancelled installation must not be taken for a finished one, neither by a further
    // command nor by a line that says so.
    QVERIFY(!joined(driver.lines).contains("Zypper is installed"));
}

void tst_AgentMachinery::stopAfterTheEndChangesNothing_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("registerExit");
    QTest::addColumn<int>("status"); // AuthorizationError is 2 for both

    QTest::newRow("build engine, registered") << Kind::Engine << 0 << 0;
    QTest::newRow("build engine, authorization failed") << Kind::Engine << 1 << 2;
    QTest::newRow("emulator, registered") << Kind::Emulator << 0 << 0;
    QTest::newRow("emulator, authorization failed") << Kind::Emulator << 1 << 2;
}

void tst_AgentMachinery::stopAfterTheEndChangesNothing()
{
    QFETCH(Kind, kind);
    QFETCH(int, registerExit);
    QFETCH(int, status);

    QVERIFY(load(kind, m_machine->port()));
    const QStringList commands = commandsOf(kind);
    ScriptedRunner::setReply(commands.at(0), reply(registerExit));
    ScriptedRunner::setReply(commands.at(1), reply(0));
    ScriptedRunner::setReply(commands.at(2), reply(0));
    Driver driver(kind);
    driver.start();
    QTRY_COMPARE(driver.results, QList<int>{status});
    // Taken after the result has come, so it is the complete log; any line that the late stop
    // writes makes the count differ.
    const qsizetype lineCount = driver.lines.size();

    driver.stop();
    VzmTest::settle();
    QCOMPARE(driver.lines.size(), lineCount);
    QCOMPARE(driver.results, QList<int>{status});
    // The commands have ended by now, so there is nothing to cancel, and the runner must not be
    // asked to.
    QCOMPARE(ScriptedRunner::cancelCount(), 0);
}

void tst_AgentMachinery::stopWhileWaitingForTheMachineEndsAtOnce_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("comesUpLater");

    QTest::newRow("build engine that comes up later") << Kind::Engine << true;
    QTest::newRow("build engine that never comes up") << Kind::Engine << false;
    QTest::newRow("emulator that comes up later") << Kind::Emulator << true;
    QTest::newRow("emulator that never comes up") << Kind::Emulator << false;
}

void tst_AgentMachinery::stopWhileWaitingForTheMachineEndsAtOnce()
{
    QFETCH(Kind, kind);
    QFETCH(bool, comesUpLater);

    VzmTest::AnsweringMachine later;
    VzmTest::HeldPort silent;
    // One path needs time for the machine to come up, the other needs the start to fail soon: 3
    // seconds is well inside the 10 seconds the test waits for Failed. The sleep of 30 seconds is
    // longer than either limit, so the machine stays in Starting until then.
    const int bootLimitMs = comesUpLater ? 20000 : 3000;
    QVERIFY(load(kind, silent.port(), VzmTest::TestSdk::start("/bin/sleep", {"30"}, bootLimitMs)));
    Hoxa::VirtualMachine *machine = Driver::machine(kind);
    // Scripted although none may run: if the agent went on after the stop, the commands would
    // succeed and show up in the list checked at the end.
    for (const QString &command : commandsOf(kind))
        ScriptedRunner::setReply(command, reply(0));

    Driver driver(kind);
    driver.start();
    QTRY_COMPARE(machine->state(), Hoxa::VirtualMachine::Starting);

    driver.stop();
    // Compared with no turn of the event loop in between, so stopRegistration() itself has to emit
    // the result when there is only a machine to wait for.
    QCOMPARE(driver.results, QList<int>{stoppedStatus(kind)});
    const qsizetype lineCount = driver.lines.size();

    if (comesUpLater) {
        // The stop ends the agent's wait but not the machine's start, so the machine still reaches
        // Connected. That late change of state must not wake the agent again.
        QVERIFY(later.listen(silent));
        QTRY_COMPARE_WITH_TIMEOUT(machine->state(), Hoxa::VirtualMachine::Connected, 10000);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(machine->state(), Hoxa::VirtualMachine::Failed, 10000);
    }
    VzmTest::settle();
    QCOMPARE(driver.results, QList<int>{stoppedStatus(kind)});
    QCOMPARE(driver.lines.size(), lineCount);
    QVERIFY(ScriptedRunner::commands().isEmpty());
}

// A log window is built in some of the tests, which needs a QApplication; the macro creates one
// when the test is built with Qt Widgets.
QTEST_MAIN(tst_AgentMachinery)

#include "tst_agentmachinery.moc"
