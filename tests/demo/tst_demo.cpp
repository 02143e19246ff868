// The demo as a new user runs it without a display: the real Qt Creator under Xvfb, driven
// through its Tools menu, the credentials dialog and the log window's Save button.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <unistd.h>

class tst_Demo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headlessRunSavesTheExpectedLogAndAScreenshot_data();
    void headlessRunSavesTheExpectedLogAndAScreenshot();
    void retryRegistersTheMendedEmulatorAlone();
    void quitDuringALongRegistrationAnsweredYesLeavesNothingOnTheMachine();
    void interruptedDemoLeavesNoMachineRunning();

private:
    QProcessEnvironment demoEnvironment(const QString &outDir) const;
    void runDemo(const QStringList &arguments, const QString &outDir, QByteArray *printed);
    static QString workDir(const QByteArray &printed);
    static QStringList sshdBelow(const QString &dir);

    QString m_sourceDir;
};

void tst_Demo::initTestCase()
{
    if (geteuid() != 0)
        QSKIP("the sandbox's machines need root");
    m_sourceDir = qEnvironmentVariable("VZM_SOURCE_DIR");
    QVERIFY(QFile::exists(m_sourceDir + "/scripts/demo"));
}

QProcessEnvironment tst_Demo::demoEnvironment(const QString &outDir) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    env.insert("VZM_DEMO_NO_BUILD", "1");
    env.insert("VZM_BUILD_DIR", qEnvironmentVariable("VZM_BINARY_DIR"));
    env.insert("VZM_DEMO_OUT", outDir);
    return env;
}

QString tst_Demo::workDir(const QByteArray &printed)
{
    static const QRegularExpression where("sandbox in (/tmp/vzm-demo\\.\\w+)/sdk");
    return where.match(QString::fromUtf8(printed)).captured(1);
}

QStringList tst_Demo::sshdBelow(const QString &dir)
{
    QStringList found;
    const QStringList pids = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        // sshd retitles itself: "sshd: /usr/sbin/sshd -D -f DIR/... [listener]"
        const QByteArray line = cmdline.readAll();
        if (line.contains("sshd") && line.contains(dir.toUtf8() + '/'))
            found << pid;
    }
    return found;
}

// Ends a demo that a failed check left running, as Ctrl-C would.
struct DemoGuard
{
    QProcess &demo;
    ~DemoGuard()
    {
        if (demo.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(demo.processId()), SIGINT);
        if (!demo.waitForFinished(30000))
            demo.kill();
    }
};

// Runs the demo to its end; it must end well. What it printed says where it got stuck.
void tst_Demo::runDemo(const QStringList &arguments, const QString &outDir, QByteArray *printed)
{
    QProcess demo;
    demo.setProcessEnvironment(demoEnvironment(outDir));
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(m_sourceDir + "/scripts/demo", arguments);
    DemoGuard guard{demo};
    const bool finished = demo.waitForFinished(240000);
    *printed = demo.readAll();
    QVERIFY2(finished, printed->constData());
    QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0,
             printed->constData());
}

void tst_Demo::headlessRunSavesTheExpectedLogAndAScreenshot_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("printedSteps");
    QTest::addColumn<QStringList>("moreScreenshots");

    QTest::newRow("window open") << QStringList{"--headless"} << QStringList{}
                                 << QStringList{};
    // Escape during the run; the command brings the window back after the run has ended.
    QTest::newRow("in the background")
        << QStringList{"--headless", "--background"}
        << QStringList{"the log window is closed: the run goes on in the background",
                       "the run has ended in the background; the command brings its window "
                       "back"}
        << QStringList{"background-progress.png", "background-ended.png"};
}

void tst_Demo::headlessRunSavesTheExpectedLogAndAScreenshot()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, printedSteps);
    QFETCH(QStringList, moreScreenshots);

    QTemporaryDir out;
    QVERIFY(out.isValid());
    QByteArray printed;
    runDemo(arguments, out.path(), &printed);
    if (QTest::currentTestFailed())
        return;

    QVERIFY2(printed.contains("Username: developer"), printed.constData());
    for (const QString &step : printedSteps)
        QVERIFY2(printed.contains(step.toUtf8()), printed.constData());

    QFile expectedFile(VZM_EXPECTED_LOG);
    QVERIFY(expectedFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> expected = expectedFile.readAll().split('\n');
    QFile savedFile(out.filePath("registration-log.txt"));
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    const QByteArray savedBytes = savedFile.readAll();
    QVERIFY(savedBytes.endsWith('\n'));
    QList<QByteArray> saved = savedBytes.split('\n');
    // The recap's times (seconds, one decimal) vary from run to run; the expected log has "t".
    static const QRegularExpression time(" \\(\\d+\\.\\d s\\)$");
    for (QByteArray &line : saved)
        line = QString::fromUtf8(line).replace(time, " (t s)").toUtf8();
    for (qsizetype i = 0; i < std::min(saved.size(), expected.size()); ++i)
        QCOMPARE(saved.at(i), expected.at(i));
    QCOMPARE(saved.size(), expected.size());
    // The password the sandbox printed for the user is not in the saved log.
    const QByteArray password = printed.mid(printed.indexOf("Password: ") + 10).split('\n').first();
    QVERIFY(!password.isEmpty());
    QVERIFY(!savedBytes.contains(password));

    // The log window alone, and the whole screen with the IDE around it.
    const QImage shot(out.filePath("registration-log.png"));
    QVERIFY(!shot.isNull());
    QCOMPARE(shot.size(), QSize(634, 371));
    const QImage screen(out.filePath("qtcreator.png"));
    QCOMPARE(screen.size(), QSize(1280, 800));
    for (const QString &file : moreScreenshots)
        QVERIFY2(!QImage(out.filePath(file)).isNull(), qPrintable(file));

    const QString dir = workDir(printed);
    QVERIFY2(!dir.isEmpty(), printed.constData());
    QVERIFY(sshdBelow(dir).isEmpty());
    QVERIFY(!QFile::exists(dir));
}

void tst_Demo::retryRegistersTheMendedEmulatorAlone()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QByteArray printed;
    runDemo({"--headless", "--retry"}, out.path(), &printed);
    if (QTest::currentTestFailed())
        return;

    QFile savedFile(out.filePath("registration-log.txt"));
    QVERIFY(savedFile.open(QIODevice::ReadOnly));
    QStringList log = QString::fromUtf8(savedFile.readAll()).split('\n');
    static const QRegularExpression time(" \\(\\d+\\.\\d s\\)$");
    for (QString &line : log)
        line.replace(time, " (t s)");

    // The first run: the emulator whose repository was down failed, the rest registered.
    const qsizetype retryAt = log.indexOf("Retry for the components not registered: 1");
    QVERIFY2(retryAt > 0, qPrintable(log.join('\n')));
    const QStringList firstRecap{"Recap: 4 of 5 registered, 1 failed",
                                 "Emulator Vessan Emulator 4.6: registered (t s)",
                                 "Emulator Vessan Emulator 5.0: repository update or refresh "
                                 "failed (t s)",
                                 "Build engine Vessan Build Engine: registered (t s)",
                                 "Build target VessanOS-i486: registered (t s)",
                                 "Build target VessanOS-armv7hl: registered (t s)"};
    QCOMPARE(log.mid(retryAt - firstRecap.size(), firstRecap.size()), firstRecap);
    QCOMPARE(log.at(retryAt - firstRecap.size() - 1),
             "Registration of the components is finished");

    // The retry: that emulator alone, now registered, then its own recap.
    const QStringList retry = log.mid(retryAt);
    QCOMPARE(retry.filter("Starting to register "),
             QStringList{"Starting to register Vessan Emulator 5.0"});
    // The file ends with a line break: the last part after the split is empty.
    QCOMPARE(retry.mid(retry.size() - 4),
             QStringList({"Registration of the components is finished",
                          "Recap: 1 of 1 registered, 0 failed",
                          "Emulator Vessan Emulator 5.0: registered (t s)", ""}));
    QVERIFY(QFile::exists(out.filePath("registration-log-first-run.txt")));
    QVERIFY(!QImage(out.filePath("registration-log-retry-offered.png")).isNull());
    QVERIFY(!QImage(out.filePath("registration-log.png")).isNull());
}

void tst_Demo::quitDuringALongRegistrationAnsweredYesLeavesNothingOnTheMachine()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QByteArray printed;
    runDemo({"--quit"}, out.path(), &printed);
    if (QTest::currentTestFailed())
        return;

    const QString text = QString::fromUtf8(printed);
    // Before the quit the command and its 20 s wait ran on the machine, where the demo looks.
    const qsizetype running = text.indexOf("zul register runs on emu2:\n");
    const qsizetype quitting = text.indexOf("Escape, then Ctrl+Q");
    QVERIFY2(running >= 0 && quitting > running, printed.constData());
    const QString before = text.mid(running, quitting - running);
    QVERIFY2(before.contains("bin/zul register") && before.contains("sleep 20"),
             printed.constData());
    // Answered Yes: the IDE ended, and nothing of the command stayed.
    QVERIFY2(text.contains("the IDE has ended (exit code 0)"), printed.constData());
    QVERIFY2(text.contains("left of the command on emu2: nothing\n"), printed.constData());
    // It was the run's stop that ended it: the runner's cancel, which ends the command's
    // process group over the connection before that closes.
    const qsizetype commands = text.indexOf("---- the commands that reached emu2 ----\n");
    QVERIFY2(commands > 0, printed.constData());
    const QStringList received = text.mid(commands).split('\n');
    QVERIFY2(!received.filter("zul register").isEmpty(), printed.constData());
    // The cancel's command: the signal to the group, sent first as TERM.
    const QStringList cancels = received.filter("kill -s $1 -- -$g");
    QVERIFY2(!cancels.isEmpty() && cancels.first().contains("k TERM"), printed.constData());
}

void tst_Demo::interruptedDemoLeavesNoMachineRunning()
{
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess demo;
    demo.setProcessEnvironment(demoEnvironment(out.path()));
    demo.setProcessChannelMode(QProcess::MergedChannels);
    demo.start(m_sourceDir + "/scripts/demo", {"--headless"});
    QVERIFY(demo.waitForStarted());
    DemoGuard guard{demo};
    QByteArray printed;
    // The demo has deadlines of its own (the IDE's start, the menu keys sent again): wait for
    // its word or its end, within the bound its whole run gets.
    QTRY_VERIFY_WITH_TIMEOUT((printed += demo.readAll()).contains("registration running")
                                 || demo.state() == QProcess::NotRunning,
                             240000);
    printed += demo.readAll();
    QVERIFY2(printed.contains("registration running"), printed.constData());
    const QString dir = workDir(printed);
    QVERIFY2(!dir.isEmpty(), printed.constData());
    QVERIFY(!sshdBelow(dir).isEmpty());
    ::kill(pid_t(demo.processId()), SIGINT); // Ctrl-C
    QVERIFY(demo.waitForFinished(30000));
    QCOMPARE(demo.exitCode(), 130);
    QVERIFY(sshdBelow(dir).isEmpty());
    QVERIFY(!QFile::exists(dir));
}

QTEST_GUILESS_MAIN(tst_Demo)

#include "tst_demo.moc"
