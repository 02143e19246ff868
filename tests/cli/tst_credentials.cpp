/*
 * Feeds credentials to the reading code the ways a user can: as text, as the first line of a
 * descriptor, and from a password file or FIFO; it also checks that text is overwritten in memory.
 * Pipes and FIFOs are filled by a second thread, because the cases of interest are those where the
 * writer is slow, endless or absent. Refusals are recognised by a part of the English message, so
 * initTestCase has to install that catalogue first.
 */
#include <credentials.h>

#include <QtTest>

#include <englishcatalogue.h>

#include <climits>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace VessanZULManagerPlugin::Internal;

class tst_Credentials : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void valuesAreTakenAsTheDialogTakesThem_data();
    void valuesAreTakenAsTheDialogTakesThem();
    void firstLineOfTheInputIsTheValue_data();
    void firstLineOfTheInputIsTheValue();
    void passwordFileHoldsThePasswordAlone_data();
    void passwordFileHoldsThePasswordAlone();
    void aPasswordFifoNeverHoldsTheProgram_data();
    void aPasswordFifoNeverHoldsTheProgram();
    void wipingOverwritesTheTextItAloneHolds();

private:
    // Holds the password files and FIFOs, each named after its row. Row names therefore must not
    // contain a slash, nor be repeated between the two tests that use it: mkfifo fails on a name
    // that exists.
    QTemporaryDir m_dir;
};

void tst_Credentials::initTestCase()
{
    QVERIFY(VzmTest::installEnglishCatalogue("vessan-zul"));
}

void tst_Credentials::valuesAreTakenAsTheDialogTakesThem_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("error"); // a part of it; empty: taken as it is

    QTest::newRow("bare") << "developer" << "";
    QTest::newRow("blanks at both ends stay") << " \tdeveloper  " << "";
    QTest::newRow("blanks only count as a value") << "   " << "";
    QTest::newRow("a line break inside is refused") << "dev\nx" << "line break";
    QTest::newRow("a carriage return inside is refused") << "se\rcret" << "line break";
    // The length is given because the conversion would otherwise stop at the NUL and test only
    // "se".
    QTest::newRow("a NUL is refused") << QString::fromUtf16(u"se\u0000cret", 7) << "NUL";
    // This row and the next stand on both sides of the limit: 32767 characters pass, 32768 do not.
    QTest::newRow("the dialog's longest") << QString(32767, QLatin1Char('a')) << "";
    QTest::newRow("one character longer") << QString(32768, QLatin1Char('a'))
                                          << "longer than 32767 characters";
}

void tst_Credentials::valuesAreTakenAsTheDialogTakesThem()
{
    QFETCH(QString, given);
    QFETCH(QString, error);
    QString reason;
    QCOMPARE(Credentials::isAcceptable(given, &reason), error.isEmpty());
    if (!error.isEmpty())
        QVERIFY2(reason.contains(error), qPrintable(reason));
}

void tst_Credentials::firstLineOfTheInputIsTheValue_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("closed"); // the writer has gone after the input
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // the text, or a part of the error

    // Input that stays open after its first line must not be waited for.
    QTest::newRow("the line feed ends it; the rest is not read")
        << QByteArray("secret\nnext line\n") << false << true << "secret";
    QTest::newRow("one line, the input left open") << QByteArray("secret\n") << false << true
                                                   << "secret";
    QTest::newRow("a line without line feed at the end of input")
        << QByteArray("secret") << true << true << "secret";
    QTest::newRow("CRLF goes, blanks stay") << QByteArray("  se cret \r\n") << false
                                            << true << "  se cret ";
    // The line feed ends the line and one carriage return goes with it; "secret\r" remains and is
    // refused for the other.
    QTest::newRow("only the last carriage return goes") << QByteArray("secret\r\r\n") << false
                                                        << false << "line break";
    // The explicit size of 8 keeps the bytes after the NUL in the array.
    QTest::newRow("a NUL is refused") << QByteArray("se\0cret\n", 8) << false << false << "NUL";
    // Below the limit of 65536 bytes but above that of 32767 characters, so it is the character
    // limit that must answer.
    QTest::newRow("40 000 characters are refused") << QByteArray(40000, 'a') + '\n' << false
                                                   << false << "longer than 32767 characters";
    QTest::newRow("UTF-8") << QByteArray("p\xc3\xa4ss\n") << false << true
                           << QString::fromUtf16(u"p\u00e4ss");
    QTest::newRow("an empty line is an empty value") << QByteArray("\nsecret\n") << false << true
                                                     << "";
    QTest::newRow("no input at all") << QByteArray() << true << true << "";
    QTest::newRow("not UTF-8") << QByteArray("se\xff\xfe\n") << false << false << "not UTF-8";
    // One byte over the limit, with no line feed that could end the line earlier.
    QTest::newRow("longer than 64 KiB") << QByteArray(64 * 1024 + 1, 'a') << true << false
                                        << "longer than 65536 bytes";
}

void tst_Credentials::firstLineOfTheInputIsTheValue()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, closed);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    int fds[2];
    QCOMPARE(::pipe(fds), 0);
    // A failing QCOMPARE returns from the function at once, so the descriptors are closed by the
    // guard. The writer sets fds[1] to -1 when it closes it, which keeps it from being closed
    // twice.
    const auto closeAll = qScopeGuard([&] {
        ::close(fds[0]);
        if (fds[1] >= 0)
            ::close(fds[1]);
    });
    // More than a pipe holds at once: written by a thread while the reader reads. Input
    // left open is closed by that thread only if the reader has not returned after a long
    // while, so that a reader that waits for the end of input fails here instead of hanging.
    ssize_t written = -1;
    QSemaphore readerReturned;
    bool closedForTheReader = false;
    QThread *writer = QThread::create([&] {
        written = ::write(fds[1], input.constData(), size_t(input.size()));
        // Reached only after the whole input is written. For a row left open, the thread then
        // holds its end until the reader returns, or gives up after 20 seconds.
        if (!closed && !readerReturned.tryAcquire(1, 20000))
            closedForTheReader = true;
        ::close(std::exchange(fds[1], -1));
    });
    writer->start();
    QString text;
    QString error;
    // The result is only compared once the thread has ended: an early return here would leave it
    // running with references to locals that are gone.
    const bool read = Credentials::readFirstLine(fds[0], &text, &error);
    // Must come before the wait, or the writer would sit out its 20 seconds and report a reader
    // that had in fact returned.
    readerReturned.release();
    writer->wait();
    delete writer;
    QVERIFY(!closedForTheReader);
    // The reading end is still open here, so even a reader that stops early does not make the
    // write fail.
    QCOMPARE(written, input.size());

    QCOMPARE(read, ok);
    if (ok)
        QCOMPARE(text, expected);
    else
        QVERIFY2(error.contains(expected), qPrintable(error));
}

void tst_Credentials::passwordFileHoldsThePasswordAlone_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // the password, or a part of the error
    QTest::addColumn<QString>("warning");  // a part of it; empty: none

    QTest::newRow("one line, private") << QByteArray("secret\n") << 0600 << true << "secret"
                                       << "";
    // The line's CRLF goes and its own blanks stay; the lines after it hold nothing but blanks and
    // do not count as a second line.
    QTest::newRow("blank lines after it; its own blanks stay")
        << QByteArray(" secret \r\n\n  \n") << 0400 << true << " secret " << "";
    QTest::newRow("no line feed") << QByteArray("secret") << 0600 << true << "secret" << "";
    // A file others can read gives a warning, not a refusal: the password is still returned.
    QTest::newRow("the group can read it") << QByteArray("secret\n") << 0640 << true << "secret"
                                           << "can be read by other users (mode 0640)";
    QTest::newRow("everyone can read it") << QByteArray("secret\n") << 0644 << true << "secret"
                                          << "can be read by other users (mode 0644)";
    QTest::newRow("a second line is refused")
        << QByteArray("developer\nsecret\n") << 0600 << false << "holds more than one line"
        << "";
    // The "x" comes after 10007 bytes, so a check that stops at the first few kilobytes would miss
    // it.
    QTest::newRow("a second line far behind is refused")
        << QByteArray("secret\n") + QByteArray(10000, '\n') + "x" << 0600 << false
        << "holds more than one line" << "";
    QTest::newRow("an empty file is an empty password") << QByteArray() << 0600 << true << ""
                                                        << "";
    // 0xC3 starts a sequence of two bytes, and "(" cannot be its second.
    QTest::newRow("not UTF-8") << QByteArray("\xc3(\n") << 0600 << false << "not UTF-8" << "";
}

void tst_Credentials::passwordFileHoldsThePasswordAlone()
{
    QFETCH(QByteArray, content);
    QFETCH(int, mode);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    const QString fileName = m_dir.filePath(QTest::currentDataTag());
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    // Set explicitly, since the mode of a newly created file depends on the umask.
    QCOMPARE(::chmod(QFile::encodeName(fileName).constData(), mode_t(mode)), 0);

    QString password;
    QString givenWarning;
    QString error;
    const bool read = Credentials::readPasswordFile(fileName, &password, &givenWarning, &error);
    QCOMPARE(read, ok);
    if (ok)
        QCOMPARE(password, expected);
    else
        QVERIFY2(error.contains(expected) && error.contains(fileName), qPrintable(error));
    // Also checked for refused files: those rows are private and must give no warning.
    if (warning.isEmpty())
        QVERIFY2(givenWarning.isEmpty(), qPrintable(givenWarning));
    else
        QVERIFY2(givenWarning.contains(warning), qPrintable(givenWarning));
}

void tst_Credentials::aPasswordFifoNeverHoldsTheProgram_data()
{
    QTest::addColumn<int>("blankLines"); // after the password; -1: no writer at all
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected"); // the password, or a part of the error
    QTest::newRow("the password, then the end") << 3 << true << "secret";
    // In effect endless: the reader has to give up although no second line with text ever comes.
    QTest::newRow("blank lines without end") << INT_MAX << false << "holds more than one line";
    // Opening a FIFO for reading normally blocks until a writer opens it; here none does, and the
    // call must still return with an error.
    QTest::newRow("nobody at its other end") << -1 << false << "nothing came from it within";
}

void tst_Credentials::aPasswordFifoNeverHoldsTheProgram()
{
    QFETCH(int, blankLines);
    QFETCH(bool, ok);
    QFETCH(QString, expected);

    ::signal(SIGPIPE, SIG_IGN); // the writer learns of the reader's end by EPIPE
    const QString fifo = m_dir.filePath(QTest::currentDataTag());
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::thread writer;
    if (blankLines >= 0) {
        writer = std::thread([fifo, blankLines] {
            // Blocks until the reader opens its end, so the two threads need no other signal to
            // meet.
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            bool going = ::write(fd, "secret\n", 7) == 7;
            // Ends when the reader closes its end, because the write then fails; this is what lets
            // the INT_MAX row finish.
            for (int i = 0; going && i < blankLines; ++i)
                going = ::write(fd, "\n", 1) == 1;
            ::close(fd);
        });
    }
    QString password;
    QString warning;
    QString error;
    const bool read = Credentials::readPasswordFile(fifo, &password, &warning, &error);
    // Joined before any comparison: an early return would destroy a joinable std::thread, which
    // terminates the program.
    if (writer.joinable())
        writer.join();
    QCOMPARE(read, ok);
    if (ok)
        QCOMPARE(password, expected);
    else
        QVERIFY2(error.contains(expected), qPrintable(error));
}

void tst_Credentials::wipingOverwritesTheTextItAloneHolds()
{
    // repeated() builds a new string on the heap, held by this variable alone, where the literal's
    // own data is static.
    QString alone = QStringLiteral("secret").repeated(2);
    Credentials::overwrite(&alone);
    // The length stays: "secret" twice is 12 characters, and 12 null characters must be left.
    QCOMPARE(alone, QString(12, QChar()));

    QString shared = QStringLiteral("other").repeated(2);
    // The copy shares its characters with the original, as QString copies do. Overwriting one must
    // then leave the text of both as it was, or the holder would lose its value.
    const QString holder = shared;
    Credentials::overwrite(&shared);
    QCOMPARE(holder, QStringLiteral("otherother"));
    QCOMPARE(shared, holder);
}

QTEST_GUILESS_MAIN(tst_Credentials)

#include "tst_credentials.moc"
