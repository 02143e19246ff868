/*
 * Builds an SDK configuration in a temporary directory and backs each machine in it with a
 * loopback TCP server. load() starts the servers, writes empty key files and a JSON description,
 * and hands that to Hoxa, which then finds the machines by their ports. The port is also what ties
 * a recorded connection back to a machine's name. The servers live until the destructor, so clear
 * Hoxa's SDK before this object goes.
 */
#include "testsdk.h"

#include <buildengine.h>
#include <emulator.h>
#include <sdk.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

namespace VzmTest {

TestSdk::TestSdk() = default;

TestSdk::~TestSdk()
{
    qDeleteAll(m_machines);
}

QStringList TestSdk::targetsOf(const QString &engine)
{
    // "E:t1,t2" gives t1 and t2. Plain "E" has no second section and must return early, since
    // splitting an empty string would give one empty target name.
    const QString targets = engine.section(':', 1);
    return targets.isEmpty() ? QStringList() : targets.split(',');
}

int TestSdk::startMachine(const QString &name)
{
    auto server = new QTcpServer;
    m_machines << server;
    QObject::connect(server, &QTcpServer::newConnection, server, [server] {
        // Several connections can wait behind one signal, so all of them are taken. Each gets the
        // greeting at once and deletes itself when the other side leaves.
        while (QTcpSocket *socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->write("SSH-2.0-test\r\n");
        }
    });
    if (!server->listen(QHostAddress::LocalHost))
        return -1;
    // No port was asked for, so the system picked a free one, and the name can only be recorded
    // after listen().
    m_machineOfPort.insert(server->serverPort(), name);
    return server->serverPort();
}

bool TestSdk::load(const QStringList &emulators, const QStringList &engines)
{
    const auto machine = [this](const QString &name, const QString &defaultUser) {
        const int port = startMachine(name);
        QString id = name;
        // Names may hold characters unfit for a path: "Engine <br>2" gets the directory
        // "Engine__br_2". The JSON keeps the name as it was given.
        id.replace(QRegularExpression("[^A-Za-z0-9_-]"), "_");
        const QString keyDir = m_dir.filePath("keys/" + id);
        QDir().mkpath(keyDir);
        // There is a key for root beside the default user's, because a machine may be logged into
        // as either.
        for (const QString &user : {defaultUser, QString("root")}) {
            QFile key(keyDir + "/id_" + user);
            key.open(QIODevice::WriteOnly);
        }
        return QJsonObject{{"host", "127.0.0.1"},
                           {"port", port},
                           {"user", defaultUser},
                           {"privateKey", keyDir + "/id_" + defaultUser}};
    };

    QJsonArray engineArray;
    for (const QString &engine : engines) {
        const QString name = engine.section(':', 0, 0);
        QJsonArray targets;
        for (const QString &target : targetsOf(engine))
            targets.append(QJsonObject{{"name", target}});
        engineArray.append(QJsonObject{{"name", name},
                                       {"machine", machine(name, "yodsdk")},
                                       {"targets", targets}});
    }
    QJsonArray emulatorArray;
    for (const QString &emulator : emulators)
        emulatorArray.append(QJsonObject{{"name", emulator},
                                         {"machine", machine(emulator, "kavo")}});

    const QString file = m_dir.filePath("sdk.json");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        m_errorString = out.errorString();
        return false;
    }
    out.write(QJsonDocument(QJsonObject{{"buildEngines", engineArray},
                                        {"emulators", emulatorArray}}).toJson());
    // Closing flushes the text to disk before the SDK reads the file back by its name.
    out.close();
    return Hoxa::Sdk::load(file, &m_errorString);
}

bool TestSdk::remove(const QString &name)
{
    for (Hoxa::BuildEngine *engine : Hoxa::Sdk::buildEngines()) {
        // Returning right after the removal ends the walk over the list. Engines are searched
        // first, so an engine wins over an emulator of the same name.
        if (engine->name() == name)
            return Hoxa::Sdk::removeBuildEngine(engine);
    }
    for (Hoxa::Emulator *emulator : Hoxa::Sdk::emulators()) {
        if (emulator->name() == name)
            return Hoxa::Sdk::removeEmulator(emulator);
    }
    return false;
}

bool TestSdk::stopMachine(const QString &name)
{
    // A reverse lookup from name to port. An unknown name gives -1, which no listening server has,
    // so the result is false; so does stopping the same machine twice.
    const int port = m_machineOfPort.key(name, -1);
    for (QTcpServer *server : std::as_const(m_machines)) {
        if (server->isListening() && server->serverPort() == port) {
            server->close();
            return true;
        }
    }
    return false;
}

QString TestSdk::relativePath(const QString &path) const
{
    return QDir(m_dir.path()).relativeFilePath(path);
}

} // namespace VzmTest
