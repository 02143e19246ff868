#include "remotecommand.h"

#include <QRandomGenerator>

namespace QSsh {
namespace Internal {

QByteArray makeStartMarker()
{
    // Random: no output of the login's can pass for it. Then the group's id and a \036.
    const quint64 token = QRandomGenerator::system()->generate64();
    return "\x1evzm-started-" + QByteArray::number(token, 16) + ':';
}

// sshd makes every session its own session and process group, led by the shell it starts;
// the command and whatever it starts stay in it. A group whose id is our pid exists only when
// we lead it (a group's id is its leader's pid, not reused while the group lives), and kill -0
// tells so without reading anything: dash's read takes a byte per system call, and
// /proc/$$/stat costs it about half a millisecond. Only a shell that does not lead its group
// (a ForceCommand that forks) looks it up there, else with ps. Without /proc and ps the id
// stays empty and a cancel only closes.
static const char RemoteGroupLookup[]
    = "g=; if kill -s 0 -- -$$ 2>/dev/null; then g=$$; "
      "elif read -r s </proc/$$/stat 2>/dev/null && s=${s##*) } && set -- $s; then g=$3; fi; "
      "[ -n \"$g\" ] || g=$(ps -o pgid= -p $$ 2>/dev/null); ";

// Every process of a command carries this in its environment, also one that left the process
// group for a session of its own (setsid): a daemon, a double fork. Only a process that clears
// its environment and leaves the group escapes.
static const char CommandIdVariable[] = "VZM_COMMAND_ID";

static QString commandIdText(quint64 id)
{
    return QString("%1").arg(id, 16, 16, QChar('0')); // fixed length: no id is another's prefix
}

// Ends the command: its process group and every process whose environment (/proc/PID/environ,
// readable for the login's own processes) carries its id. SIGTERM, up to 2 s for them to go,
// then SIGKILL for what is left. The entry looked for is put together by the shell: written out
// here it would stand in this session's own environment wherever sshd passes the command on
// (SSH_ORIGINAL_COMMAND under a ForceCommand), and the session would end itself.
// k SIGNAL signals them (the group last: the remote watcher below is a member), a tells
// whether any is left; the group's id is in $g.
static QString killFunctions(quint64 commandId)
{
    return QString("t=%2; v=\"%1=$t\"; "
                   "k() { for f in $(grep -lsF \"$v\" /proc/[0-9]*/environ 2>/dev/null); do "
                   "f=${f#/proc/}; kill -s $1 \"${f%/environ}\" 2>/dev/null; done; "
                   "kill -s $1 -- -$g 2>/dev/null; }; "
                   "a() { kill -s 0 -- -$g 2>/dev/null || "
                   "grep -qsF \"$v\" /proc/[0-9]*/environ 2>/dev/null; }; ")
        .arg(QLatin1String(CommandIdVariable), commandIdText(commandId));
}

QString groupKillCommand(qint64 group, quint64 commandId)
{
    return QString("g=%1; ").arg(group) + killFunctions(commandId)
           + "k TERM; i=0; while [ $i -lt 20 ] && a; do "
             "sleep 0.1 2>/dev/null || sleep 1; i=$((i+1)); done; "
             "k KILL; exit 0";
}

// Without a tty sshd signals nothing when the connection goes (a killed master, a killed
// application, a dropped network): the command would run on for good. A watcher in the
// background, holding none of the session's descriptors, looks once a second whether the
// session's sshd (the parent of the session's leader) is still there, and when it has gone
// while the command runs, ends the command as a cancel does. Forked twice, so that it is
// no child of the command's shell (a bare `wait` there would wait for it); without /proc it
// does nothing.
static QString connectionWatcher(quint64 commandId)
{
    return "( exec </dev/null >/dev/null 2>&1; ( [ -n \"$g\" ] && "
           "read -r s </proc/$$/stat && set -- ${s##*) } && read -r s </proc/$4/stat && "
           "set -- ${s##*) } && p=$2 && [ \"$p\" -gt 1 ] || exit 0; "
           "while [ -d /proc/$p ] && kill -s 0 $$; do sleep 1 || exit 0; done; "
           "kill -s 0 $$ || exit 0; trap '' TERM; "
           + killFunctions(commandId) + "k TERM; sleep 2; k KILL ) & ); ";
}

static QString shellQuoted(const QString &text)
{
    QString quoted = text;
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

QString remoteCommand(const QByteArray &startMarker, quint64 commandId, const QString &command)
{
    // The command is evaluated in the lookup's own shell, the login's: a shell of its own
    // (exec /bin/sh -c) cost each command about a millisecond. eval parses the command only
    // once the marker is out, so a syntax error is the started command's exit code 2, and it
    // numbers the command's lines as sh -c does; dash names it in its messages
    // ("/bin/sh: 1: eval: zypper: not found"). The lookup's variables and positional
    // parameters are gone before the command sees the shell.
    return QString::fromLatin1(RemoteGroupLookup) + connectionWatcher(commandId)
           + QString("printf '%1%s\\036' \"$g\"; unset g s; set --; export %2=%3; eval %4")
                 .arg(QString::fromLatin1(startMarker).replace('\x1e', "\\036"),
                      QLatin1String(CommandIdVariable), commandIdText(commandId),
                      shellQuoted(command));
}

} // namespace Internal
} // namespace QSsh
