#include <registrator.h>

#include "objectwatch.h"
#include "runuser.h"

#include <authorizationdialog.h>
#include <buildenginezulregistrator.h>
#include <emulatorzulregistrator.h>
#include <registrationlogdialog.h>
#include <sandbox.h>
#include <sdk.h>
#include <sshremoteprocessrunner.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace VessanZULManagerPlugin::Internal;
using VzmTest::ObjectWatch;
using VzmTest::RunUser;

namespace {

// The demo's shape: an engine with two targets, an emulator without zypper, and one that is
// powered off until the run starts it.
const char SCENARIO[] = R"({
 "buildEngines": [{"id": "engine", "name": "Build Engine",
                   "targets": ["VessanOS-armv7hl", "VessanOS-i486"]}],
 "emulators": [{"id": "emu1", "name": "Emulator One", "defaultUser": "kavo", "zypper": false},
               {"id": "emu2", "name": "Emulator Two", "defaultUser": "yodsdk",
                "poweredOff": true, "bootDelayMs": 500}]
})";

QStringList counts(int emulators, int engines, int targets)
{
    return {QStringLiteral("Emulators left for registration: %1").arg(emulators),
            QStringLiteral("Build engines left for registration: %1").arg(engines),
            QStringLiteral("Build targets left for registration: %1").arg(targets)};
}

QStringList runLines(const QStringList &log)
{
    QStringList own;
    for (const QString &line : log) {
        if (line.contains(" left for registration: ")
                || line.startsWith("[bold] Starting to register ")
                || line.contains("] Registration of the ")) {
            own << line;
        }
    }
    return own;
}

} // namespace

class tst_RegistratorSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void wholeRunRegistersEveryMachineAndTarget();
};

void tst_RegistratorSandbox::initTestCase()
{
    ObjectWatch::install();
}

void tst_RegistratorSandbox::wholeRunRegistersEveryMachineAndTarget()
{
    VzmTest::Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, SCENARIO);
    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));

    RunUser user;
    user.setPatience(120000);
    user.enterCredentials(sandbox.login(), sandbox.password());
    user.closeLogWhenFinished();

    QPointer<Registrator> registrator = new Registrator;
    QSignalSpy finishedSpy(registrator.data(), &Registrator::registrationFinished);
    registrator->startRegistration();

    QVERIFY2(user.done(), qPrintable(user.failure()));
    const QStringList log = user.logAtClose();
    const QString success = "[green] Registration of the %1 is successful";
    const QStringList expected(counts(2, 1, 2)
                         + QStringList{"[bold] Starting to register Emulator Two",
                                       success.arg("Emulator")}
                         + counts(1, 1, 2)
                         + QStringList{"[bold] Starting to register Emulator One",
                                       success.arg("Emulator")}
                         + counts(0, 1, 2)
                         + QStringList{"[bold] Starting to register Build Engine",
                                       success.arg("Build Engine")}
                         + counts(0, 0, 2)
                         + QStringList{"[bold] Starting to register VessanOS-i486",
                                       success.arg("target")}
                         + counts(0, 0, 1)
                         + QStringList{"[bold] Starting to register VessanOS-armv7hl",
                                       success.arg("target")}
                         + counts(0, 0, 0)
                         + QStringList{"[bold] Registration of the components is finished"});
    if (runLines(log) != expected)
        qWarning().noquote() << "The run's log:\n" + log.join('\n');
    QCOMPARE(runLines(log), expected);
    QCOMPARE(log.last(), "[bold] Registration of the components is finished");
    QCOMPARE(finishedSpy.count(), 1);
    // The powered-off emulator was started by the run; the one without zypper got it.
    QVERIFY(log.contains("Starting Emulator Two"));
    QVERIFY(log.contains("Command: pkcon install -y zypper"));
    for (const QString &line : log)
        QVERIFY2(!line.contains(sandbox.password()), qPrintable(line));
    for (const char *machine : {"emu1", "emu2", "engine"})
        QVERIFY2(sandbox.acceptedLogins(machine) > 0, machine);

    QTRY_VERIFY(registrator.isNull());
    QTRY_COMPARE(ObjectWatch::alive<RegistrationLogDialog>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<AuthorizationDialog>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<EmulatorZULRegistrator>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<BuildEngineZULRegistrator>(), 0);
    QTRY_COMPARE(ObjectWatch::alive<QSsh::SshRemoteProcessRunner>(), 0);
    const QList<ObjectWatch::AgentEnd> ends = ObjectWatch::agentEnds();
    QCOMPARE(ends.size(), 5);
    for (const ObjectWatch::AgentEnd &end : ends)
        QVERIFY2(end.resultEmissionReturned, qPrintable(end.className));

    Hoxa::Sdk::clear();
}

QTEST_MAIN(tst_RegistratorSandbox)

#include "tst_registrator_sandbox.moc"
