#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

QT_BEGIN_NAMESPACE
class QTcpServer;
QT_END_NAMESPACE

namespace VzmTest {

// A real SDK configuration for Hoxa whose machines answer: one loopback server per machine
// that greets like an SSH server, so that the SDK sees each machine up. The commands then go
// to the scripted runner.
class TestSdk
{
public:
    TestSdk();
    ~TestSdk();

    // Emulator names, and engines as "E:t1,t2" (engine E listing t1, then t2) or "E".
    bool load(const QStringList &emulators, const QStringList &engines);
    QString errorString() const { return m_errorString; }

    // Takes the named engine or emulator out of the SDK, as the SDK's tools may.
    bool remove(const QString &name);
    // The named machine stops answering: a look at it finds it down.
    bool stopMachine(const QString &name);

    QString machineOfPort(int port) const { return m_machineOfPort.value(port, "?"); }
    QString relativePath(const QString &path) const;

    static QStringList targetsOf(const QString &engine);

private:
    int startMachine(const QString &name);

    QTemporaryDir m_dir;
    QList<QTcpServer *> m_machines;
    QHash<int, QString> m_machineOfPort;
    QString m_errorString;
};

} // namespace VzmTest
