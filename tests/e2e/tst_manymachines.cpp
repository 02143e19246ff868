// An SDK of 5000 machines under the descriptor limit of a usual session (1024 open files),
// nearly all of them taking TCP and staying silent: it loads at once, the run's windows show,
// and a run over it registers its first component, a real sandbox machine, while thousands of
// machines still wait for their first probe.

#include "e2esupport.h"

#include <heldport.h>
#include <logwindowfrontend.h>
#include <registrator.h>
#include <sandbox.h>
#include <emulator.h>
#include <sdk.h>
#include <virtualmachine.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

using VessanZULManagerPlugin::Internal::LogWindowFrontEnd;
using VessanZULManagerPlugin::Internal::Registrator;
using namespace VzmTest;

namespace {

const int SILENT_MACHINES = 4999;

const char SCENARIO[] = R"({
 "emulators": [{"id": "emu", "name": "Vessan Emulator", "defaultUser": "kavo"}]
})";

int unknownMachines()
{
    const QList<Hoxa::Emulator *> all = Hoxa::Sdk::emulators();
    return int(std::count_if(all.cbegin(), all.cend(), [](Hoxa::Emulator *emulator) {
        return emulator->virtualMachine()->state() == Hoxa::VirtualMachine::Unknown;
    }));
}

} // namespace

class tst_ManyMachines : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void runStartsWhileThousandsOfMachinesWaitForTheirProbe();
};

void tst_ManyMachines::initTestCase()
{
    // The menu command's runs, as the IDE makes them.
    LogWindowFrontEnd::install();
    if (geteuid() != 0)
        QSKIP("the sandbox's machines are real sshd instances: run as root");
}

void tst_ManyMachines::cleanup()
{
    Hoxa::Sdk::clear();
}

void tst_ManyMachines::runStartsWhileThousandsOfMachinesWaitForTheirProbe()
{
    Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    const HeldPort silent(HeldPort::Silent);
    QVERIFY(silent.isValid());
    const quint16 port = silent.port();

    // The sandbox's machine last: the run takes the emulators from the end, so it comes first
    // and the silent ones after it.
    QJsonObject sdk = QJsonDocument::fromJson(readFile(sandbox.sdkFile())).object();
    const QJsonArray real = sdk.value("emulators").toArray();
    QCOMPARE(real.size(), 1);
    QJsonArray emulators;
    QJsonObject machine = real.at(0).toObject().value("machine").toObject();
    machine.insert("port", port);
    machine.remove("start");
    for (int i = 0; i < SILENT_MACHINES; ++i)
        emulators.append(QJsonObject{{"name", QString("Emulator %1").arg(i)},
                                     {"machine", machine}});
    emulators.append(real.at(0));
    sdk.insert("emulators", emulators);
    QVERIFY(writeFile(sandbox.sdkFile(), QJsonDocument(sdk).toJson()));

    rlimit original{};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &original) == 0);
    rlimit limit = original;
    limit.rlim_cur = qMin<rlim_t>(1024, original.rlim_cur);
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &limit) == 0);
    const auto restore = qScopeGuard([&original] { ::setrlimit(RLIMIT_NOFILE, &original); });

    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));
    QCOMPARE(Hoxa::Sdk::emulators().size(), SILENT_MACHINES + 1);

    RunDriver driver;
    driver.enterCredentials(sandbox.login(), sandbox.password());
    QPointer<Registrator> registrator = new Registrator;
    LogDialog *dialog = newestLogDialog();
    QVERIFY(dialog);
    LogWatch watch(dialog);
    const QString registered = "Registration of the Emulator is successful";
    const QString next = QString("Starting to register Emulator %1").arg(SILENT_MACHINES - 1);
    int unknownWhenRegistered = -1;
    watch.onLine(registered, [&] { unknownWhenRegistered = unknownMachines(); });
    watch.remember(next);
    driver.clickStopWhen([&] { return watch.timeOf(next) >= 0; });
    driver.answerMessageBox(QMessageBox::Yes);
    driver.closeLogWhenFinished();

    registrator->startRegistration();
    QVERIFY2(driver.done(), qPrintable(driver.failure()));

    const QStringList log = driver.logAtClose();
    const QString missing = missingInOrder(
        log, {literal("[bold] Starting to register Vessan Emulator"),
              literal("[green] " + registered), literal("[bold] " + next),
              literal("[bold] Registration of the components is stopped")});
    QVERIFY2(missing.isEmpty(), qPrintable(missing + "\nlog:\n" + log.mid(0, 60).join('\n')));
    // Registered long before the SDK has looked at all its machines: it did not wait for them.
    QVERIFY2(unknownWhenRegistered > SILENT_MACHINES / 2,
             qPrintable(QString("%1 machines not looked at yet").arg(unknownWhenRegistered)));
    QTRY_VERIFY(registrator.isNull());
}

QTEST_MAIN(tst_ManyMachines)

#include "tst_manymachines.moc"
