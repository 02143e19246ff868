#pragma once

#include "hoxa_global.h"

#include <sshconnection.h>

#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Hoxa {

class HOXA_EXPORT VirtualMachine : public QObject
{
    Q_OBJECT

public:
    enum State {
        Unknown = 0,   // not probed yet
        PoweredOff = 1,
        Starting = 2,  // start command running, SSH not answering yet
        Failed = 3,    // start failed or timed out; errorString() says why
        Connected = 4  // SSH answers
    };
    Q_ENUM(State)

    enum ConnectOption {
        NoConnectOption = 0x0
    };
    Q_DECLARE_FLAGS(ConnectOptions, ConnectOption)

    ~VirtualMachine() override;

    QString name() const;
    State state() const;
    QString errorString() const;
    QSsh::SshConnectionParameters sshParameters() const;

    // Returns at once. A machine that answers is connected at once; otherwise its start
    // command runs and it is probed until SSH answers or the boot time limit ends the wait.
    // The callback is called once with the outcome, unless context is gone by then.
    void connectTo(QFlags<ConnectOption> options, const QObject *context,
                   const std::function<void(bool)> &callback);

    // How long a start program that is still running when its machine object goes (at the
    // latest when the application quits) has between SIGTERM and SIGKILL.
    static constexpr int StartCommandStopGraceMs = 5000;
    // How many machines are probed at once, in the whole process; the others wait their turn
    // (a machine not looked at yet stays Unknown until then). Each probe holds one socket.
    static constexpr int MaxConcurrentProbes = 32;
    // Of those, how many are never taken by the probes that only find out the state after
    // loading: a connectTo's probe begins at once.
    static constexpr int ProbesKeptForConnecting = 4;

signals:
    void stateChanged();

private:
    friend class Sdk;
    // SIGTERM to a start program still running; the destructor then waits out the rest of
    // the grace period before SIGKILL.
    void askStartCommandToEnd();
    struct StartCommand
    {
        QString program;
        QStringList arguments;
        int timeoutMs = 60000;
    };
    VirtualMachine(const QString &name, const QSsh::SshConnectionParameters &parameters,
                   const StartCommand &start, QObject *parent);

    class Private;
    std::unique_ptr<Private> d;
};

} // namespace Hoxa

Q_DECLARE_OPERATORS_FOR_FLAGS(Hoxa::VirtualMachine::ConnectOptions)
