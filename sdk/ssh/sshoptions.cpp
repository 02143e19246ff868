#include "sshoptions.h"

#include "knownhostsfile.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace QSsh {
namespace Internal {

QString sshProgram()
{
    static const QString program = QStandardPaths::findExecutable("ssh");
    return program;
}

// A file option as ssh's configuration parser takes it literally: quoted (white space),
// with '%' doubled (ssh expands %-tokens in file names) and quotes and backslashes escaped.
QString pathOption(const char *name, const QString &path)
{
    QString literal = path;
    literal.replace('%', "%%");
    literal.replace('\\', "\\\\");
    literal.replace('"', "\\\"");
    return QString("%1=\"%2\"").arg(QLatin1String(name), literal);
}

QString defaultKnownHostsFile()
{
    // Beside the SDK's default configuration; ssh does not make a missing folder itself.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                           + "/VessanSDK";
    QDir().mkpath(folder);
    return folder + "/known_hosts";
}

QStringList commonSshOptions(const SshConnectionParameters &parameters, const char *logLevel)
{
    const int timeout = qMax(1, parameters.timeoutSeconds);
    QStringList options{
        "-F", "/dev/null",
        "-o", "BatchMode=yes",
        "-o", "IdentitiesOnly=yes",
        "-o", "PasswordAuthentication=no",
        "-o", "KbdInteractiveAuthentication=no",
        "-o", pathOption("IdentityFile", parameters.privateKeyFile),
        "-l", parameters.userName(),
        "-p", QString::number(parameters.port()),
        "-o", QString("ConnectTimeout=%1").arg(timeout),
        "-o", QString("ServerAliveInterval=%1").arg(timeout),
        "-o", "ServerAliveCountMax=3",
        "-o", QString("LogLevel=%1").arg(QLatin1String(logLevel)),
        "-o", "ForwardAgent=no",
        "-o", "ForwardX11=no",
        "-o", "ClearAllForwardings=yes",
        "-o", "PermitLocalCommand=no",
        "-o", "UpdateHostKeys=no",
        // Plain entries for the host name alone: what the master looks for after a new key.
        "-o", "HashKnownHosts=no",
        "-o", "CheckHostIP=no",
    };
    // The SDK's machines never reach the user's ~/.ssh (ssh would record their keys there).
    // A key that cannot be recorded is never accepted: then only known keys are.
    const KnownHostsFile knownHosts = KnownHostsFile::inspect(parameters);
    options << "-o" << (knownHosts.recordsNewKeys ? QString("StrictHostKeyChecking=accept-new")
                                                  : QString("StrictHostKeyChecking=yes"))
            << "-o" << pathOption("UserKnownHostsFile", knownHosts.path)
            << "-o" << "GlobalKnownHostsFile=/dev/null";
    return options;
}

void setParentDeathSignal(QProcess *process)
{
    const pid_t parent = getpid();
    process->setChildProcessModifier([parent] {
        // Out of the terminal's process group: a Ctrl-C is the run's to handle, not ssh's.
        ::setsid();
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // the application died before the prctl
            ::_exit(255);
    });
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    // The modifier only makes system calls, so it may run in a vfork child: a fork of the IDE
    // would copy its page tables for every command and then fault on each page it writes.
    process->setUnixProcessParameters(QProcess::UnixProcessFlag::UseVFork);
#endif
}

} // namespace Internal
} // namespace QSsh
