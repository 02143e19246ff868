/*
 * Tests three protections for secrets and files: a file write that refuses links and anything but
 * a regular file, a guard that keeps a crash from leaving a core dump while it lives, and the
 * copying and wiping of credentials. The file tests work in a temporary folder with a "victim"
 * file that must stay unchanged whatever happens to the target. The crash test does its crashing
 * in a forked child, whose exit status tells the parent what happened. Functions ending in _data
 * supply the rows for the test of the same name.
 */
#include <coredumpguard.h>
#include <credentialwipe.h>
#include <safefilewrite.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace VessanZULManagerPlugin::Internal;

class tst_Safekeeping : public QObject
{
    Q_OBJECT

private slots:
    void safeWriteNeverGoesThroughALinkNorIntoAnOddFile_data();
    void safeWriteNeverGoesThroughALinkNorIntoAnOddFile();
    void aLinkPutInPlaceDuringTheWriteIsNotFollowed();
    void aCrashWhileAGuardLivesLeavesNoCore_data();
    void aCrashWhileAGuardLivesLeavesNoCore();
    void aCredentialCopyIsWipedWithoutTouchingTheOriginal();
};

// The marker keeps a file that cannot be opened apart from one that is empty, so a comparison
// fails with a readable cause.
static QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

static bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// What is in the folder beside the target and the file a link points at.
static QStringList folderEntries(const QString &folder)
{
    // System is needed for FIFOs and dangling links, which QDir leaves out otherwise. Hidden
    // brings up a leftover temporary file with a leading dot.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                  | QDir::NoDotAndDotDot, QDir::Name);
}

void tst_Safekeeping::safeWriteNeverGoesThroughALinkNorIntoAnOddFile_data()
{
    QTest::addColumn<QString>("target"); // what "out" is: missing, file, link, dangling, ...
    QTest::addColumn<bool>("written");
    // Looked for in the error text of a refused write; rows that succeed do not use it.
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << true << "";
    QTest::newRow("a regular file") << "file" << true << "";
    QTest::newRow("a link to a file") << "link" << false << "is a symbolic link";
    QTest::newRow("a dangling link") << "dangling" << false << "is a symbolic link";
    QTest::newRow("a FIFO, nobody at its other end") << "fifo" << false
                                                     << "is not a regular file";
    QTest::newRow("a folder") << "folder" << false << "is not a regular file";
}

void tst_Safekeeping::safeWriteNeverGoesThroughALinkNorIntoAnOddFile()
{
    QFETCH(QString, target);
    QFETCH(bool, written);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("out");
    const QString victim = dir.filePath("victim");
    QVERIFY(writeFile(victim, "precious\n"));
    if (target == "file") {
        // Longer than the new content, so that a tail of the old text would show if the file were
        // overwritten without being cut.
        QVERIFY(writeFile(out, "old content that is longer\n"));
        QVERIFY(QFile::setPermissions(out, QFile::ReadOwner | QFile::WriteOwner));
    } else if (target == "link") {
        QVERIFY(QFile::link(victim, out));
    } else if (target == "dangling") {
        // The link's target does not exist. A write that followed it would create that file, which
        // the folder listing would then show.
        QVERIFY(QFile::link(dir.filePath("made-through-the-link"), out));
    } else if (target == "fifo") {
        // Opening a FIFO for writing normally blocks until someone reads, so this row also shows
        // that open() returns at all.
        QCOMPARE(::mkfifo(QFile::encodeName(out).constData(), 0600), 0);
    } else if (target == "folder") {
        QVERIFY(QDir(dir.path()).mkdir("out"));
    }
    const QStringList before = folderEntries(dir.path());

    SafeFileWrite file(out);
    QString error;
    const bool opened = file.open(&error);
    QCOMPARE(opened, written);
    if (opened) {
        QCOMPARE(file.device()->write("new\n"), qint64(4));
        QVERIFY2(file.commit(&error), qPrintable(error));
        QCOMPARE(contents(out), QByteArray("new\n"));
        // Only the two files may be left: any helper file of the write has to be gone after the
        // commit.
        QCOMPARE(folderEntries(dir.path()), QStringList({"out", "victim"}));
        if (target == "file")
            QCOMPARE(QFile::permissions(out), QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ReadUser | QFile::WriteUser);
    } else {
        QVERIFY2(error.contains(reason), qPrintable(error));
        // A refused open must leave the folder as it was, with nothing created or removed.
        QCOMPARE(folderEntries(dir.path()), before);
    }
    QCOMPARE(contents(victim), QByteArray("precious\n"));
}

void tst_Safekeeping::aLinkPutInPlaceDuringTheWriteIsNotFollowed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath("out");
    const QString victim = dir.filePath("victim");
    QVERIFY(writeFile(victim, "precious\n"));
    SafeFileWrite file(out);
    QString error;
    QVERIFY(file.open(&error));
    file.device()->write("new\n");
    // Making a link fails when the name is taken, so success here also shows that "out" does not
    // exist between open() and commit().
    QVERIFY(QFile::link(victim, out)); // another user's link, made while the run went on
    // The check made by open() is out of date by now, so commit() has to look at the target again.
    QVERIFY(!file.commit(&error));
    QVERIFY2(error.contains("is a symbolic link"), qPrintable(error));
    QCOMPARE(contents(victim), QByteArray("precious\n"));
    // The link itself has to survive too: it is neither replaced by the new file nor removed.
    QCOMPARE(QFileInfo(out).symLinkTarget(), victim);
    QCOMPARE(folderEntries(dir.path()), QStringList({"out", "victim"}));
}

void tst_Safekeeping::aCrashWhileAGuardLivesLeavesNoCore_data()
{
    QTest::addColumn<int>("guards");  // alive at the crash
    QTest::addColumn<bool>("dumped");
    QTest::newRow("no guard: the system dumps core as it does") << 0 << true;
    QTest::newRow("a guard") << 1 << false;
    QTest::newRow("two nested guards") << 2 << false;
    // A negative number means a guard that was made and has gone again before the crash.
    QTest::newRow("after the last guard went") << -1 << true;
}

// A child that aborts in a folder of its own, allowed any core size.
void tst_Safekeeping::aCrashWhileAGuardLivesLeavesNoCore()
{
    QFETCH(int, guards);
    QFETCH(bool, dumped);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path());
    // The crash has to happen in another process, or it would take the test program with it.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        ::setrlimit(RLIMIT_CORE, &unlimited);
        // Where cores go to the working directory, this one lands in the temporary folder and is
        // removed with it. _exit() leaves without running the exit handlers inherited from the
        // test program.
        if (::chdir(folder.constData()) != 0)
            ::_exit(3);
        // Optionals let the child choose when a guard begins and ends. With 2 both are made; with
        // -1 the outer one is made and then reset, which must allow dumps again.
        std::optional<CoreDumpGuard> outer;
        std::optional<CoreDumpGuard> inner;
        if (guards != 0)
            outer.emplace();
        if (guards == 2)
            inner.emplace();
        if (guards < 0)
            outer.reset();
        if (CoreDumpGuard::coreDumpsAllowed() != (guards <= 0))
            ::_exit(4);
        ::signal(SIGABRT, SIG_DFL);
        ::abort();
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // A child that exited instead of crashing reports its code: 3 if it could not enter the
    // folder, 4 if the guard's own answer did not fit the row.
    QVERIFY2(WIFSIGNALED(status), qPrintable(QString::number(WEXITSTATUS(status))));
    // Only rows that expect a core can tell that the system writes none, and they are skipped
    // then. Rows that expect no core are still compared.
    if (dumped && !WCOREDUMP(status))
        QSKIP("this system writes no core files at all (its core pattern or limits)");
    QCOMPARE(bool(WCOREDUMP(status)), dumped);
}

void tst_Safekeeping::aCredentialCopyIsWipedWithoutTouchingTheOriginal()
{
    // Put together at run time, so the string has a buffer of its own on the heap and not a
    // literal's static data.
    QString original = QString::fromLatin1("s3cret-%1").arg(42);
    QString copy = credentialCopy(original);
    // Plain assignment of a QString would share the buffer, and wiping one would then concern
    // both.
    QVERIFY(copy.constData() != original.constData());
    QVERIFY(copy.isDetached());
    QVERIFY(original.isDetached()); // so that its holder can wipe it too
    QString keep = copy; // a shared buffer: wiping the copy now only lets go of it
    wipeCredential(copy);
    QCOMPARE(keep, original);
    // The copy shares the buffer with "keep" again, and clearing "keep" leaves it the sole owner.
    // The second wipe therefore works on an unshared buffer, unlike the first.
    copy = keep;
    keep.clear();
    QVERIFY(copy.isDetached());
    wipeCredential(copy);
    QVERIFY(copy.isEmpty());
    QCOMPARE(original, QString("s3cret-42"));
}

// No windows are involved, so a core application is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_Safekeeping)

#include "tst_safekeeping.moc"
