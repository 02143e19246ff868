#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

// The program on a terminal of its own (a pty), as a user at a shell runs it: its session's
// controlling terminal, standard input, output and error.
class PtyProgram
{
public:
    PtyProgram(const QStringList &arguments, const QByteArray &home)
    {
        winsize size{};
        size.ws_col = 100;
        size.ws_row = 30;
        if (::openpty(&m_master, &m_slave, nullptr, nullptr, &size) != 0)
            qFatal("openpty failed");
        ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

        // Everything the child needs is made before the fork: after it only system calls.
        QList<QByteArray> argv{QByteArray(VZM_CLI_PROGRAM)};
        for (const QString &argument : arguments)
            argv.append(argument.toLocal8Bit());
        QList<QByteArray> envp;
        const QStringList environment = QProcess::systemEnvironment();
        for (const QString &variable : environment) {
            if (!variable.startsWith("VESSAN_SDK_CONFIG=") && !variable.startsWith("HOME=")
                && !variable.startsWith("NO_COLOR=") && !variable.startsWith("TERM=")) {
                envp.append(variable.toLocal8Bit());
            }
        }
        envp.append("HOME=" + home);
        envp.append("TERM=xterm");
        std::vector<char *> argvPointers;
        for (QByteArray &a : argv)
            argvPointers.push_back(a.data());
        argvPointers.push_back(nullptr);
        std::vector<char *> envpPointers;
        for (QByteArray &e : envp)
            envpPointers.push_back(e.data());
        envpPointers.push_back(nullptr);

        m_pid = ::fork();
        if (m_pid == 0) {
            ::setsid();
            ::ioctl(m_slave, TIOCSCTTY, 0);
            ::dup2(m_slave, STDIN_FILENO);
            ::dup2(m_slave, STDOUT_FILENO);
            ::dup2(m_slave, STDERR_FILENO);
            // The test process may have blocked or ignored them; a shell would not have.
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::execve(argvPointers[0], argvPointers.data(), envpPointers.data());
            ::_exit(127);
        }
    }

    ~PtyProgram()
    {
        if (m_pid > 0 && !m_exited) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_master);
        ::close(m_slave);
    }

    // Reads until the output holds `text` (then true) or the program has ended.
    bool waitFor(const QByteArray &text, int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_output.contains(text)) {
            if (m_exited || deadline.hasExpired())
                return m_output.contains(text);
            readSome(50);
            reap();
        }
        return true;
    }

    // Waits for the program to end and takes in all it wrote; its exit code, or -1.
    int waitForExit(int timeoutMs = 30000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (!m_exited && !deadline.hasExpired()) {
            readSome(50);
            reap();
        }
        while (readSome(0)) {
        }
        return m_exited && WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    bool type(const QByteArray &keys)
    {
        return ::write(m_master, keys.constData(), size_t(keys.size())) == keys.size();
    }

    // What the terminal's line discipline does now, as the program left it.
    tcflag_t localModes() const
    {
        termios settings{};
        ::tcgetattr(m_slave, &settings);
        return settings.c_lflag;
    }

    QByteArray output() const { return m_output; }
    bool hasExited() const { return m_exited; }
    // Takes in what it wrote for up to `ms`.
    void pump(int ms)
    {
        readSome(ms);
        reap();
    }

private:
    bool readSome(int timeoutMs)
    {
        pollfd in{m_master, POLLIN, 0};
        if (::poll(&in, 1, timeoutMs) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_output.append(buffer, n);
        return true;
    }
    void reap()
    {
        if (!m_exited && ::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_exited = true;
    }

    int m_master = -1;
    int m_slave = -1;
    pid_t m_pid = -1;
    bool m_exited = false;
    int m_status = 0;
    QByteArray m_output;
};
