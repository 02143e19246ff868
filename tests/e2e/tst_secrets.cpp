// The repository password of a whole run, and of the retry of what failed in it, goes to the
// registration commands' standard input and nowhere else: no process's command line or
// environment, no log entry, no saved log, no file written on the way, no debug output.

#include "e2esupport.h"

#include <logwindowfrontend.h>
#include <registrationlogdialog.h>
#include <registrator.h>
#include <sandbox.h>
#include <sdk.h>

#include <QAbstractButton>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using VessanZULManagerPlugin::Internal::LogWindowFrontEnd;
using VessanZULManagerPlugin::Internal::Registrator;
using VessanZULManagerPlugin::Internal::RegistrationLogDialog;
using namespace VzmTest;

namespace {

// Distinctive, and with a character outside ASCII so its UTF-8 form is what is looked for.
const char PASSWORD[] = "Vzm-S3cr3t-q7Zp-9Lx-\u03a9mega";

// The demo's shape: every kind of command, a machine to boot, zypper to install.
const char SCENARIO[] = R"({
 "credentials": {"user": "developer", "password": "@PASSWORD@"},
 "buildEngines": [{"id": "engine", "name": "Build Engine",
                   "targets": ["VessanOS-armv7hl", "VessanOS-i486"]}],
 "emulators": [{"id": "emu1", "name": "Emulator One", "defaultUser": "kavo", "zypper": false},
               {"id": "emu2", "name": "Emulator Two", "defaultUser": "yodsdk",
                "poweredOff": true, "bootDelayMs": 300}]
})";

QByteArray secret()
{
    return QByteArray(PASSWORD);
}

// Looks at the command line and environment of every process, over and over, in a thread of
// its own so that no short-lived process (an ssh client, a tool) slips between two looks.
class ProcessScanner
{
public:
    ~ProcessScanner() { stop(); }

    void start()
    {
        m_running = true;
        m_thread = std::thread([this] {
            while (m_running) {
                scanOnce();
                ++m_scans;
            }
        });
    }
    void stop()
    {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
    }
    int scans() const { return m_scans; }
    QStringList hits() const
    {
        QMutexLocker locker(&m_mutex);
        return m_hits.values();
    }
    void forgetHits()
    {
        QMutexLocker locker(&m_mutex);
        m_hits.clear();
    }
    QSet<int> pidsSeen() const
    {
        QMutexLocker locker(&m_mutex);
        return m_pids;
    }

private:
    void scanOnce()
    {
        const QList<ProcessInfo> all = processes(true);
        QMutexLocker locker(&m_mutex);
        for (const ProcessInfo &p : all) {
            m_pids.insert(p.pid);
            QByteArray readable = p.commandLine;
            readable.replace('\0', ' ');
            if (p.commandLine.contains(secret()))
                m_hits.insert("command line of " + QString::number(p.pid) + ": " + readable);
            if (p.environment.contains(secret()))
                m_hits.insert("environment of " + QString::number(p.pid) + ": " + readable);
        }
    }

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<int> m_scans{0};
    mutable QMutex m_mutex;
    QSet<QString> m_hits;
    QSet<int> m_pids;
};

// Looked at as they come and not kept: with every category on there are tens of thousands, from
// several threads, and a handler that takes a lock can deadlock against one of them.
std::atomic<qint64> s_messageCount{0};
std::atomic<bool> s_secretInMessage{false};
QtMessageHandler s_previousHandler = nullptr;

void keepMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    ++s_messageCount;
    if (message.toUtf8().contains(secret())) {
        s_secretInMessage = true;
        std::fprintf(stderr, "the password is in this debug output: %s\n",
                     message.toLocal8Bit().constData());
    }
    // Kept, not printed: every category's debug output is a lot.
    if (s_previousHandler && type != QtDebugMsg)
        s_previousHandler(type, context, message);
}

// Regular files below `root` changed since `since` that hold the password.
QStringList filesWithSecret(const QString &root, const QDateTime &since, QStringList *looked)
{
    QStringList found;
    // Files of root's own file system only, as find -xdev: a /proc or /dev mounted somewhere
    // below (a chroot in /tmp, say) holds files that are endless or never written by us.
    struct stat rootStat;
    if (::stat(QFile::encodeName(root).constData(), &rootStat) != 0)
        return found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        struct stat fileStat;
        if (!info.isFile() || info.isSymLink() || info.lastModified() < since
            || info.size() > 64 * 1024 * 1024
            || ::lstat(QFile::encodeName(path).constData(), &fileStat) != 0
            || fileStat.st_dev != rootStat.st_dev) {
            continue;
        }
        if (looked)
            looked->append(path);
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret()))
            found << path;
    }
    return found;
}

} // namespace

class tst_Secrets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passwordGoesOnlyToTheRegistrationCommandsInput();
    void vessanZulPassesThePasswordOnlyToTheCommandsInput_data();
    void vessanZulPassesThePasswordOnlyToTheCommandsInput();
};

void tst_Secrets::initTestCase()
{
    // The menu command's runs, as the IDE makes them.
    LogWindowFrontEnd::install();
    if (geteuid() != 0)
        QSKIP("the sandbox's machines are real sshd instances: run as root");
    // Every category's debug output is produced, so that all of it is looked at.
    QLoggingCategory::setFilterRules("*.debug=true");
    s_previousHandler = qInstallMessageHandler(keepMessage);
}

void tst_Secrets::passwordGoesOnlyToTheRegistrationCommandsInput()
{
    // Timestamps of files have a resolution of their own: a little slack before the run.
    const QDateTime since = QDateTime::currentDateTime().addSecs(-2);
    QTemporaryDir work;
    QVERIFY(work.isValid());

    ProcessScanner scanner;
    scanner.start();

    // The scan can see the password where it is: a process that carries it on its command
    // line and in its environment.
    {
        QProcess control;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VZM_CONTROL", QString::fromUtf8(secret()));
        control.setProcessEnvironment(environment);
        // The shell itself waits (a builtin, no child), with the password as its $0.
        control.start("/bin/sh", {"-c", "read line", QString::fromUtf8(secret())});
        QVERIFY(control.waitForStarted());
        const auto seen = [&scanner](const char *where) {
            const QStringList hits = scanner.hits();
            return std::any_of(hits.begin(), hits.end(),
                               [where](const QString &hit) { return hit.startsWith(where); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(seen("command line of ") && seen("environment of "), 10000);
        control.kill();
        control.waitForFinished();
        // A scan under way may still have seen it: forget what came before two new ones.
        const int scansDone = scanner.scans();
        QTRY_VERIFY(scanner.scans() >= scansDone + 2);
        scanner.forgetHits();
    }

    Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, QByteArray(SCENARIO).replace("@PASSWORD@", secret()));
    QCOMPARE(sandbox.password().toUtf8(), secret());
    // Emulator Two refuses the first registration; it is mended before Retry failed.
    QVERIFY2(sandbox.set("emu2", "zul.register.exit", "2"), qPrintable(sandbox.errorString()));
    QString error;
    QVERIFY2(Hoxa::Sdk::load(sandbox.sdkFile(), &error), qPrintable(error));
    const QSet<int> pidsBefore = scanner.pidsSeen();
    const int scansBefore = scanner.scans();

    RunDriver driver(120000);
    driver.enterCredentials(sandbox.login(), sandbox.password());
    bool mended = false;
    driver.step("mend Emulator Two and press Retry failed", [&](QWidget *modal) {
        auto dialog = qobject_cast<RegistrationLogDialog *>(modal);
        auto buttons = dialog ? dialog->findChild<QDialogButtonBox *>("buttonBox") : nullptr;
        auto retry = buttons ? buttons->findChild<QAbstractButton *>("retryButton") : nullptr;
        if (!retry || !retry->isVisible()
            || !buttons->button(QDialogButtonBox::Close)->isEnabled()) {
            return false;
        }
        mended = sandbox.set("emu2", "zul.register.exit", "");
        // Later: the retry asks for the password again in a modal loop of its own.
        QTimer::singleShot(0, retry, &QAbstractButton::click);
        return true;
    });
    // Its authorization failed: the password is asked for again, and goes the same way.
    driver.enterPasswordAgain(sandbox.password());
    const QString savedLog = work.filePath("run-log.txt");
    driver.saveLogWhenFinished(savedLog);
    driver.closeLogWhenFinished();
    QPointer<Registrator> registrator = new Registrator;
    registrator->startRegistration();
    QVERIFY2(driver.done(), qPrintable(driver.failure()));
    QTRY_VERIFY(registrator.isNull());
    scanner.stop();

    // The password did its work: every registration command took it from its input, the
    // refused one's included, and the retry registered that one.
    QVERIFY(mended);
    const QStringList log = driver.logAtClose();
    QCOMPARE(log.filter("[bold] Registration of the components is finished").size(), 2);
    QCOMPARE(log.filter("[bold] Retry for the components not registered: 1").size(), 1);
    QVERIFY2(log.last().startsWith("[green] Emulator Emulator Two: registered ("),
             qPrintable(log.last()));
    QCOMPARE(log.filter(QRegularExpression("^\\[green\\] Registration of the .* is successful$"))
                 .size(), 5);
    QCOMPARE(log.filter("Authorization is successful").size(), 5);
    QCOMPARE(log.filter("Authorization has failed").size(), 1);
    QCOMPARE(log.filter(" has failed").size(), 2);

    // Processes: the run's ssh clients, masters, sshd sessions and tools were all looked at.
    qInfo("%d scans of /proc during the run, %lld processes seen", scanner.scans() - scansBefore,
          qsizetype(scanner.pidsSeen().size()));
    QVERIFY(scanner.scans() - scansBefore > 10);
    QVERIFY(scanner.pidsSeen().size() > pidsBefore.size() + 10);
    QVERIFY2(scanner.hits().isEmpty(), qPrintable(scanner.hits().join('\n')));

    // The log on screen and on disk.
    for (const QString &line : log)
        QVERIFY2(!line.toUtf8().contains(secret()), qPrintable(line));
    const QByteArray saved = readFile(savedLog);
    QVERIFY(saved.contains("Registration of the components is finished"));
    QVERIFY(saved.contains("Emulator Emulator Two: registered"));
    QVERIFY(!saved.contains(secret()));

    // Files written on the way. The sandbox's credentials file is the test's own input and
    // holds the password: that it is found shows the file scan works.
    QStringList looked;
    const QString credentials = sandbox.dir() + "/credentials";
    QCOMPARE(filesWithSecret(sandbox.dir(), since, &looked), QStringList{credentials});
    QVERIFY(looked.contains(sandbox.sshdLog("engine")));
    const QString buildTree = QDir(qEnvironmentVariable("VZM_BINARY_DIR")).absolutePath() + '/';
    const QString sourceTree = QDir(qEnvironmentVariable("VZM_SOURCE_DIR")).absolutePath() + '/';
    QStringList elsewhere;
    for (const QString &root : {QDir::tempPath(), QDir::homePath() + "/.config",
                                QDir::homePath() + "/.local", QDir::homePath() + "/.cache",
                                QDir::homePath() + "/.ssh"}) {
        if (!QFileInfo(root).isDir())
            continue;
        for (const QString &path : filesWithSecret(root, since, &looked)) {
            // The sandbox's own input (its credentials and the scenario it was made from), and
            // this test's own build (its binary holds the password as a literal).
            if (path != credentials && !path.startsWith(QFileInfo(sandbox.dir()).path() + "/")
                && !path.startsWith(buildTree) && !path.startsWith(sourceTree))
                elsewhere << path;
        }
    }
    QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join('\n')));
    qInfo("%lld files looked at", qsizetype(looked.size()));

    // Debug output, with every category switched on.
    QVERIFY(s_messageCount > 0);
    QVERIFY(!s_secretInMessage);
    qInfo("%lld debug messages looked at", qint64(s_messageCount));

    Hoxa::Sdk::clear();
}

void tst_Secrets::vessanZulPassesThePasswordOnlyToTheCommandsInput_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::newRow("--password-file") << true;
    QTest::newRow("--password-stdin") << false;
}

void tst_Secrets::vessanZulPassesThePasswordOnlyToTheCommandsInput()
{
    QFETCH(bool, fromFile);

    const QDateTime since = QDateTime::currentDateTime().addSecs(-2);
    Sandbox sandbox;
    VZM_SANDBOX_UP(sandbox, QByteArray(SCENARIO).replace("@PASSWORD@", secret()));
    const QString work = sandbox.dir() + "/cli";
    QVERIFY(QDir().mkpath(work));
    const QString passwordFile = work + "/password";
    if (fromFile) {
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        file.write(secret() + '\n');
    }

    ProcessScanner scanner;
    scanner.start();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every category's debug output, on standard error, is looked at too.
    environment.insert("QT_LOGGING_RULES", "*.debug=true");
    program.setProcessEnvironment(environment);
    QStringList arguments{"register", "--sdk", sandbox.sdkFile(), "--user", sandbox.login(),
                          "--log", work + "/run.log", "--recap-json", work + "/recap.json"};
    arguments << (fromFile ? QStringList{"--password-file", passwordFile}
                           : QStringList{"--password-stdin"});
    program.start(VZM_CLI_PROGRAM, arguments);
    QVERIFY(program.waitForStarted());
    if (!fromFile)
        program.write(secret() + '\n');
    program.closeWriteChannel();
    QVERIFY(program.waitForFinished(120000));
    scanner.stop();
    const QByteArray out = program.readAllStandardOutput();
    const QByteArray err = program.readAllStandardError();
    QCOMPARE(program.exitCode(), 0);

    // It did its work: every registration took the password from its input.
    QCOMPARE(out.count("Authorization is successful"), 5);
    QVERIFY(scanner.pidsSeen().size() > 10);
    QVERIFY2(scanner.hits().isEmpty(), qPrintable(scanner.hits().join('\n')));
    QVERIFY(err.contains("qt.")); // the debug output was there to be looked at
    QVERIFY(!out.contains(secret()));
    QVERIFY(!err.contains(secret()));
    QVERIFY(readFile(work + "/run.log").contains("Registration of the components is finished"));

    // Of the files written on the way only the test's own inputs hold it.
    QStringList expected{sandbox.dir() + "/credentials"};
    if (fromFile)
        expected << passwordFile;
    QStringList found = filesWithSecret(sandbox.dir(), since, nullptr);
    found.sort();
    expected.sort();
    QCOMPARE(found, expected);
    QStringList elsewhere;
    for (const QString &root : {QDir::homePath() + "/.config", QDir::homePath() + "/.local",
                                QDir::homePath() + "/.cache", QDir::homePath() + "/.ssh"}) {
        if (QFileInfo(root).isDir())
            elsewhere << filesWithSecret(root, since, nullptr);
    }
    QVERIFY2(elsewhere.isEmpty(), qPrintable(elsewhere.join('\n')));
}

QTEST_MAIN(tst_Secrets)

#include "tst_secrets.moc"
