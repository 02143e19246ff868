#pragma once

#include "commandtransport.h"
#include "sshconnection.h"

#include <QProcess>
#include <QStringList>

namespace QSsh {
namespace Internal {

// The command through an ssh client of its own, which goes over the master's control socket
// as ssh does.
class ClientTransport final : public CommandTransport
{
    Q_OBJECT

public:
    // A helper's input, output and error go nowhere.
    enum class Role { Command, Helper };

    ClientTransport(const SshConnectionParameters &parameters, const QString &socketPath,
                    QProcess::InputChannelMode inputMode, Role role);
    ~ClientTransport() override;

    void start(const QString &remoteCommand, int openLimitMs) override;
    void write(const QByteArray &data) override;
    void closeWriteChannel() override;
    bool mayHaveStarted() const override;
    bool endNow() override;
    void close() override;
    void letFinish(QObject *keeper) override;
    CommandTransport *another() const override;
    bool saysWhyItDidNotStart() const override { return true; }

private:
    QStringList arguments(const QString &remoteCommand) const;
    void processFinished(int code, QProcess::ExitStatus status);
    void endProcess(int waitMs);

    const SshConnectionParameters m_parameters;
    const QString m_socketPath;
    const QProcess::InputChannelMode m_inputMode;
    const Role m_role;
    QProcess *m_process = nullptr;
    bool m_closed = false;
};

} // namespace Internal
} // namespace QSsh
