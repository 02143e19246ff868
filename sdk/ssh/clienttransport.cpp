#include "clienttransport.h"

#include "sshoptions.h"
#include "sshtr.h"

#include <QTimer>

namespace QSsh {
namespace Internal {

// What ssh itself exits with when it could not connect or lost the connection.
static const int SshFailureExitCode = 255;

ClientTransport::ClientTransport(const SshConnectionParameters &parameters,
                                 const QString &socketPath,
                                 QProcess::InputChannelMode inputMode, Role role)
    : m_parameters(parameters)
    , m_socketPath(socketPath)
    , m_inputMode(inputMode)
    , m_role(role)
{}

ClientTransport::~ClientTransport()
{
    close();
}

QStringList ClientTransport::arguments(const QString &remoteCommand) const
{
    // ControlMaster=no: whatever the user's setup, a command never becomes a master itself.
    QStringList arguments = commonSshOptions(m_parameters);
    arguments << "-T"
              << "-o" << "ControlMaster=no"
              << "-o" << pathOption("ControlPath", m_socketPath)
              << "-o" << "EscapeChar=none"
              << "--" << m_parameters.host() << remoteCommand;
    return arguments;
}

void ClientTransport::start(const QString &remoteCommand, int)
{
    m_process = new QProcess(this);
    setParentDeathSignal(m_process);
    if (m_role == Role::Helper) {
        m_process->setStandardInputFile(QProcess::nullDevice());
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
    } else {
        m_process->setInputChannelMode(m_inputMode);
    }
    connect(m_process, &QProcess::readyReadStandardOutput, this,
            [this] { emit standardOutputRead(m_process->readAllStandardOutput()); });
    connect(m_process, &QProcess::readyReadStandardError, this,
            [this] { emit standardErrorRead(m_process->readAllStandardError()); });
    connect(m_process, &QProcess::finished, this, &ClientTransport::processFinished);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        const QString reason = Tr::tr("Cannot start ssh: %1").arg(m_process->errorString());
        m_process->disconnect(this);
        m_process->deleteLater();
        m_process = nullptr;
        // May come from within start(): reported from the event loop like any failure.
        QTimer::singleShot(0, this, [this, reason] {
            if (!m_closed)
                emit failed(reason, false);
        });
    });
    m_process->start(sshProgram(), arguments(remoteCommand));
}

void ClientTransport::processFinished(int code, QProcess::ExitStatus status)
{
    // The last output may hold the start marker: a slot of the runner's may then close us.
    emit standardOutputRead(m_process->readAllStandardOutput());
    if (m_closed)
        return;
    emit standardErrorRead(m_process->readAllStandardError());
    if (m_closed)
        return;
    m_process->disconnect(this);
    m_process->deleteLater();
    m_process = nullptr;
    if (status == QProcess::CrashExit)
        emit failed(Tr::tr("The ssh client ended unexpectedly."), false);
    else if (code == SshFailureExitCode)
        emit endedWithoutStatus();
    else
        emit exited(code);
}

void ClientTransport::write(const QByteArray &data)
{
    if (m_process)
        m_process->write(data);
}

void ClientTransport::closeWriteChannel()
{
    if (m_process)
        m_process->closeWriteChannel();
}

bool ClientTransport::mayHaveStarted() const
{
    return m_process != nullptr;
}

bool ClientTransport::endNow()
{
    if (!m_process)
        return true;
    m_process->kill(); // signalled when it has ended
    return false;
}

void ClientTransport::endProcess(int waitMs)
{
    if (!m_process)
        return;
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(waitMs);
    }
    m_process->deleteLater();
    m_process = nullptr;
}

void ClientTransport::close()
{
    m_closed = true;
    endProcess(2000);
}

void ClientTransport::letFinish(QObject *)
{
    // The remote group is being ended: briefly given the time to.
    m_closed = true;
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->waitForFinished(3000);
    endProcess(1000);
    deleteLater();
}

CommandTransport *ClientTransport::another() const
{
    return new ClientTransport(m_parameters, m_socketPath, m_inputMode, Role::Helper);
}

} // namespace Internal
} // namespace QSsh
