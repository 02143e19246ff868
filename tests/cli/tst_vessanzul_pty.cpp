/*
 * Runs the program on a pseudo-terminal and types at its prompts, to check what a user sees, when
 * echo is off and how the run ends. Each test starts its own program on an SDK file written once
 * before the tests, whose only machine does not answer, so a run that gets past the prompts fails
 * quickly with exit code 4. The terminal's local modes are read at the start and compared after
 * the exit, since a program that left echo off would spoil the user's shell. The last test
 * compares terminal output with the output of a pipe.
 */
#include "ptyprogram.h"

#include <QtTest>

namespace {

// Unusual enough that finding it anywhere in the terminal's output can only mean that the password
// was shown.
const char PASSWORD[] = "pw-51c9-never-shown";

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
    // The program's texts as the expected ones are written: English, whatever the machine's.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        qunsetenv(name);
    qputenv("LANG", "C.UTF-8");
    QVERIFY(m_dir.isValid());
    m_sdkFile = m_dir.filePath("sdk.json");
    QFile file(m_sdkFile);
    // The file is closed when the function returns, which puts its content on disk before the
    // first test starts a program that reads it.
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
    // Taken before anything is typed, to compare with the modes after the exit. Echo has to be on
    // here, or finding it off at the password prompt would prove nothing.
    const tcflag_t before = program.localModes();
    QVERIFY(before & ECHO);
    if (userAsked) {
        QVERIFY2(program.waitFor("Username: "), program.output().constData());
        QVERIFY(program.localModes() & ECHO);
        // The blanks around the name are typed on purpose; the run must still go on to the
        // password.
        QVERIFY(program.type("  developer \n"));
    }
    QVERIFY2(program.waitFor("Password: "), program.output().constData());
    // With --user given, the name must not be asked for as well.
    QVERIFY(!program.output().contains("Username: ") || userAsked);
    // Looked at as soon as the prompt can be read, so the program has to switch echo off before it
    // writes "Password: ". In the other order, keys typed at once could still be shown.
    QVERIFY(!(program.localModes() & ECHO));
    QVERIFY(program.type(QByteArray(PASSWORD) + '\n'));

    // The run itself: its one machine does not answer.
    QCOMPARE(program.waitForExit(), 4);
    const QByteArray output = program.output();
    // The terminal turns each newline of the program into a carriage return and a newline, hence
    // \r\n here.
    QVERIFY2(output.contains("\x1b[1mStarting to register Emulator\x1b[0m\r\n"),
             output.constData());
    QVERIFY2(output.contains("\x1b[31mEmulator could not be connected"), output.constData());
    QVERIFY2(output.contains("\x1b[1mRecap: 0 of 1 registered, 1 failed\x1b[0m\r\n"),
             output.constData());
    QVERIFY2(!output.contains(PASSWORD), output.constData());
    // The name, unlike the password, was typed with echo on and so is part of the output.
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

    // The byte 0x03 is what Ctrl-C sends; the terminal turns it into SIGINT. The expected code is
    // the shell's convention for that signal, 128 + 2 = 130.
    QTest::newRow("Ctrl-C at the user name") << QByteArray("Username: ") << QByteArray("\x03")
                                             << 130 << QByteArray();
    QTest::newRow("Ctrl-C at the hidden password") << QByteArray("Password: ")
                                                   << QByteArray("pw\x03") << 130 << QByteArray();
    // Ctrl-D (0x04) on an empty line is end of input, not an empty line, which is why its message
    // differs from that of the next row. Both are exit code 2.
    QTest::newRow("Ctrl-D at the password") << QByteArray("Password: ") << QByteArray("\x04") << 2
                                            << QByteArray("vessan-zul: no password given");
    QTest::newRow("an empty password") << QByteArray("Password: ") << QByteArray("\n") << 2
                                       << QByteArray("vessan-zul: the password is empty");
    QTest::newRow("an empty user name") << QByteArray("Username: ") << QByteArray("\n") << 2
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
    // The password prompt comes second, so its rows have to answer the user name first.
    if (prompt == "Password: ") {
        QVERIFY2(program.waitFor("Username: "), program.output().constData());
        QVERIFY(program.type("developer\n"));
    }
    QVERIFY2(program.waitFor(prompt), program.output().constData());
    QVERIFY(program.type(keys));
    QCOMPARE(program.waitForExit(), exitCode);
    QVERIFY2(program.output().contains(message), program.output().constData());
    // A run that ended at the user name must not have gone on to ask for the password.
    QVERIFY2(!program.output().contains("Password: ") || prompt == "Password: ",
             program.output().constData());
    // Echo and the rest as they were, also after Ctrl-C at the hidden prompt.
    QCOMPARE(program.localModes(), before);
}

void tst_VessanZulPty::listIsColouredOnATerminalAndPlainInAPipe()
{
    PtyProgram program({"list", "--sdk", m_sdkFile}, QFile::encodeName(m_dir.path()));
    QCOMPARE(program.waitForExit(), 4);
    const QByteArray onTerminal = program.output();
    QVERIFY2(onTerminal.contains("\x1b[1mComponents of " + QFile::encodeName(m_sdkFile)),
             onTerminal.constData());
    QVERIFY2(onTerminal.contains("\x1b[1mKIND  "), onTerminal.constData());

    // The same command again, but with standard output on QProcess's pipe, where no escape
    // sequence may appear.
    QProcess pipe;
    pipe.start(VZM_CLI_PROGRAM, {"list", "--sdk", m_sdkFile});
    QVERIFY(pipe.waitForFinished(30000));
    QCOMPARE(pipe.exitCode(), 4);
    const QByteArray plain = pipe.readAllStandardOutput();
    QVERIFY(!plain.contains('\x1b'));
    // The same lines, without their colours (and without the terminal's carriage returns).
    QCOMPARE(QByteArray(onTerminal).replace("\x1b[1m", "").replace("\x1b[0m", "")
                 .replace("\r\n", "\n"),
             plain);
}

QTEST_GUILESS_MAIN(tst_VessanZulPty)

#include "tst_vessanzul_pty.moc"
