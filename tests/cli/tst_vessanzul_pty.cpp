#include <QtTest>

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char PASSWORD[] = "pw-51c9-never-shown";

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
    bool waitFor(const QByteArray &text)
    {
        QDeadlineTimer deadline(30000);
        while (!m_output.contains(text)) {
            if (m_exited || deadline.hasExpired())
                return m_output.contains(text);
            readSome(50);
            reap();
        }
        return true;
    }

    // Waits for the program to end and takes in all it wrote; its exit code, or -1.
    int waitForExit()
    {
        QDeadlineTimer deadline(30000);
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

} // namespace

class tst_VessanZulPty : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void credentialsAreAskedAndThePasswordIsNotShown_data();
    void credentialsAreAskedAndThePasswordIsNotShown();
    void answeringThePromptOtherwise_data();
    void answeringThePromptOtherwise();
    void listIsColouredOnATerminalAndPlainInAPipe();

private:
    QTemporaryDir m_dir;
    QString m_sdkFile;
};

void tst_VessanZulPty::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sdkFile = m_dir.filePath("sdk.json");
    QFile file(m_sdkFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Port 9 on loopback: nothing here answers there; nothing here connects but list's look.
    file.write(R"({"emulators": [{"name": "Emulator", "machine": {"host": "127.0.0.1",
                   "port": 9, "user": "kavo", "privateKey": "/keys/id_kavo"}}]})");
}

void tst_VessanZulPty::credentialsAreAskedAndThePasswordIsNotShown_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("userAsked");

    QTest::newRow("both asked") << QStringList() << true;
    QTest::newRow("the user given, the password asked") << QStringList{"--user", "developer"}
                                                        << false;
    QTest::newRow("--password-stdin on the terminal is asked without echo")
        << QStringList{"--user", "developer", "--password-stdin"} << false;
}

void tst_VessanZulPty::credentialsAreAskedAndThePasswordIsNotShown()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, userAsked);

    PtyProgram program(QStringList{"register", "--sdk", m_sdkFile} + arguments,
                       QFile::encodeName(m_dir.path()));
    const tcflag_t before = program.localModes();
    QVERIFY(before & ECHO);
    if (userAsked) {
        QVERIFY2(program.waitFor("Username: "), program.output().constData());
        QVERIFY(program.localModes() & ECHO);
        QVERIFY(program.type("  developer \n"));
    }
    QVERIFY2(program.waitFor("Password: "), program.output().constData());
    QVERIFY(!program.output().contains("Username: ") || userAsked);
    QVERIFY(!(program.localModes() & ECHO));
    QVERIFY(program.type(QByteArray(PASSWORD) + '\n'));

    // The run itself: its one machine does not answer.
    QCOMPARE(program.waitForExit(), 1);
    const QByteArray output = program.output();
    QVERIFY2(output.contains("\x1b[1mStarting to register Emulator\x1b[0m\r\n"),
             output.constData());
    QVERIFY2(output.contains("\x1b[31mEmulator could not be connected"), output.constData());
    QVERIFY2(output.contains("\x1b[1mRecap: 0 of 1 registered, 1 failed\x1b[0m\r\n"),
             output.constData());
    QVERIFY2(!output.contains(PASSWORD), output.constData());
    if (userAsked)
        QVERIFY(output.contains("developer"));
    QCOMPARE(program.localModes(), before);
}

void tst_VessanZulPty::answeringThePromptOtherwise_data()
{
    QTest::addColumn<QByteArray>("prompt");
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("Ctrl-C at the user name") << QByteArray("Username: ") << QByteArray("\x03")
                                             << 130 << QByteArray();
    QTest::newRow("Ctrl-C at the hidden password") << QByteArray("Password: ")
                                                   << QByteArray("pw\x03") << 130 << QByteArray();
    QTest::newRow("Ctrl-D at the password") << QByteArray("Password: ") << QByteArray("\x04") << 2
                                            << QByteArray("vessan-zul: no password given");
    QTest::newRow("an empty password") << QByteArray("Password: ") << QByteArray("  \n") << 2
                                       << QByteArray("vessan-zul: the password is empty");
    QTest::newRow("a user name of blanks") << QByteArray("Username: ") << QByteArray(" \n") << 2
                                           << QByteArray("vessan-zul: the user name is empty");
}

void tst_VessanZulPty::answeringThePromptOtherwise()
{
    QFETCH(QByteArray, prompt);
    QFETCH(QByteArray, keys);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, message);

    PtyProgram program({"register", "--sdk", m_sdkFile}, QFile::encodeName(m_dir.path()));
    const tcflag_t before = program.localModes();
    if (prompt == "Password: ") {
        QVERIFY2(program.waitFor("Username: "), program.output().constData());
        QVERIFY(program.type("developer\n"));
    }
    QVERIFY2(program.waitFor(prompt), program.output().constData());
    QVERIFY(program.type(keys));
    QCOMPARE(program.waitForExit(), exitCode);
    QVERIFY2(program.output().contains(message), program.output().constData());
    QVERIFY2(!program.output().contains("Password: ") || prompt == "Password: ",
             program.output().constData());
    // Echo and the rest as they were, also after Ctrl-C at the hidden prompt.
    QCOMPARE(program.localModes(), before);
}

void tst_VessanZulPty::listIsColouredOnATerminalAndPlainInAPipe()
{
    PtyProgram program({"list", "--sdk", m_sdkFile}, QFile::encodeName(m_dir.path()));
    QCOMPARE(program.waitForExit(), 0);
    const QByteArray onTerminal = program.output();
    QVERIFY2(onTerminal.contains("\x1b[1mComponents of " + QFile::encodeName(m_sdkFile)),
             onTerminal.constData());
    QVERIFY2(onTerminal.contains("\x1b[1mKIND  "), onTerminal.constData());

    QProcess pipe;
    pipe.start(VZM_CLI_PROGRAM, {"list", "--sdk", m_sdkFile});
    QVERIFY(pipe.waitForFinished(30000));
    QCOMPARE(pipe.exitCode(), 0);
    const QByteArray plain = pipe.readAllStandardOutput();
    QVERIFY(!plain.contains('\x1b'));
    // The same lines, without their colours (and without the terminal's carriage returns).
    QCOMPARE(QByteArray(onTerminal).replace("\x1b[1m", "").replace("\x1b[0m", "")
                 .replace("\r\n", "\n"),
             plain);
}

QTEST_GUILESS_MAIN(tst_VessanZulPty)

#include "tst_vessanzul_pty.moc"
