/*
 * Checks the exact bytes a TerminalWriter sends to a terminal and to a pipe: colours, the progress
 * line, escaping of control characters, and what happens when the reader stalls or lines are
 * batched. Output makes the descriptor to write to, a pseudo-terminal or a pipe, and reads back
 * what arrived. Environment gives the tests that depend on NO_COLOR and TERM a known start and
 * restores both afterwards. The stalled and batched tests also run the event loop by hand, since
 * the writer does part of its work there.
 */
#include <messages.h>
#include <terminalwriter.h>

#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace VessanZULManagerPlugin::Internal;

namespace {

// Where the writer writes, and what arrived there.
class Output
{
public:
    enum Kind { Terminal, Pipe };

    // The columns matter for a terminal only; a pipe has no width.
    explicit Output(Kind kind, unsigned short columns = 80)
    {
        if (kind == Terminal) {
            winsize size{};
            size.ws_col = columns;
            size.ws_row = 24;
            // openpty() gives the master end first: the test reads there, while the writer gets
            // the slave end, which is a real terminal of the size set above.
            if (::openpty(&m_readFd, &m_writeFd, nullptr, nullptr, &size) != 0)
                qFatal("openpty failed");
            // The bytes as the writer wrote them, without the line discipline's \r before \n.
            termios raw{};
            ::tcgetattr(m_writeFd, &raw);
            ::cfmakeraw(&raw);
            ::tcsetattr(m_writeFd, TCSANOW, &raw);
        } else {
            int fds[2];
            if (::pipe(fds) != 0)
                qFatal("pipe failed");
            m_readFd = fds[0];
            m_writeFd = fds[1];
        }
        ::fcntl(m_readFd, F_SETFL, ::fcntl(m_readFd, F_GETFL) | O_NONBLOCK);
    }
    // An Output has to be declared before the writer that uses it: locals are destroyed in reverse
    // order, so the descriptor stays open until the writer is gone.
    ~Output()
    {
        ::close(m_readFd);
        ::close(m_writeFd);
    }
    int fd() const { return m_writeFd; }

    // Everything written so far.
    QByteArray take()
    {
        QByteArray bytes;
        char buffer[4096];
        for (;;) {
            pollfd in{m_readFd, POLLIN, 0};
            // Fifty milliseconds of quiet end the reading. An empty result therefore means that
            // nothing came within that time, and bytes arriving later are left for the next call.
            if (::poll(&in, 1, 50) <= 0)
                break;
            const ssize_t n = ::read(m_readFd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, n);
        }
        return bytes;
    }

private:
    int m_readFd = -1;
    int m_writeFd = -1;
};

// The variables the writer looks at, set for one test and put back.
class Environment
{
public:
    // Has to stand before the writer in a test, so that neither its construction nor its output
    // follows the variables of the shell that started the suite.
    Environment()
    {
        for (const char *name : {"NO_COLOR", "TERM"}) {
            m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
            qunsetenv(name);
        }
        // A terminal type that is not "dumb", so that colours and progress are on unless a test
        // turns them off.
        qputenv("TERM", "xterm");
    }
    // Runs on an early return from a failed check too, so one failing row does not change the
    // variables for the next.
    ~Environment()
    {
        for (const Saved &s : std::as_const(m_saved)) {
            if (s.set)
                qputenv(s.name, s.value);
            else
                qunsetenv(s.name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        // Kept apart from the value because qgetenv() gives an empty array both for an unset
        // variable and for an empty one.
        bool set;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

} // namespace

class tst_TerminalWriter : public QObject
{
    Q_OBJECT

private slots:
    void linesAreColouredOnATerminalAndPlainElsewhere_data();
    void linesAreColouredOnATerminalAndPlainElsewhere();
    void progressStaysOnOneLineOfATerminalOnly();
    void progressIsCutToTheTerminalsWidth();
    void colourFollowsNoColorAndDumbTerminals_data();
    void colourFollowsNoColorAndDumbTerminals();
    void aStalledReaderAfterAStopHoldsNoLineAndLearnsWhatWasLeftOut_data();
    void aStalledReaderAfterAStopHoldsNoLineAndLearnsWhatWasLeftOut();
    void aBatchedWriterWritesATurnsLinesAtItsEndAndBeforeAMessage();
};

void tst_TerminalWriter::linesAreColouredOnATerminalAndPlainElsewhere_data()
{
    // Kinds are plain numbers here, so that rows can also pass values such as 7 and -1, for which
    // not even a line break may come out.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("onTerminal");
    QTest::addColumn<QByteArray>("plain");

    QTest::newRow("title is bold") << 0 << "Starting to register A"
                                   << QByteArray("\x1b[1mStarting to register A\x1b[0m\n")
                                   << QByteArray("Starting to register A\n");
    QTest::newRow("info is as it comes") << 1 << "Build targets left for registration: 2"
                                         << QByteArray("Build targets left for registration: 2\n")
                                         << QByteArray("Build targets left for registration: 2\n");
    QTest::newRow("error is red") << 2 << "Registration of the Emulator has failed"
                                  << QByteArray("\x1b[31mRegistration of the Emulator has "
                                                "failed\x1b[0m\n")
                                  << QByteArray("Registration of the Emulator has failed\n");
    QTest::newRow("success is green") << 3 << "Registration of the target is successful"
                                      << QByteArray("\x1b[32mRegistration of the target is "
                                                    "successful\x1b[0m\n")
                                      << QByteArray("Registration of the target is successful\n");
    QTest::newRow("a kind the window does not know is dropped")
        << 7 << "dropped" << QByteArray() << QByteArray();
    QTest::newRow("a negative kind is dropped") << -1 << "dropped" << QByteArray() << QByteArray();
    // The colour is ended before each line break and begun again after it, so no line depends on
    // the one before.
    QTest::newRow("each line of an entry gets its colour")
        << 2 << "first\nsecond" << QByteArray("\x1b[31mfirst\x1b[0m\n\x1b[31msecond\x1b[0m\n")
        << QByteArray("first\nsecond\n");
    QTest::newRow("an empty entry is an empty line") << 1 << "" << QByteArray("\n")
                                                     << QByteArray("\n");
    // ESC ] 0 ; up to the BEL character is how a terminal is told to set its window title. The
    // pipe gets the escaped text too.
    QTest::newRow("a remote title change is shown, not done")
        << 1 << "\x1b]0;owned\x07rest" << QByteArray("\\x1b]0;owned\\x07rest\n")
        << QByteArray("\\x1b]0;owned\\x07rest\n");
    // The writer's own red codes arrive as real escape bytes while those in the text are spelled
    // out, so the text has to be escaped before the colour is put around it.
    QTest::newRow("a remote screen clear inside a red line is shown")
        << 2 << "out\x1b[2J\x1b[Hput" << QByteArray("\x1b[31mout\\x1b[2J\\x1b[Hput\x1b[0m\n")
        << QByteArray("out\\x1b[2J\\x1b[Hput\n");
    // The NUL is appended as a QChar because fromUtf16() without a length stops at the first one.
    // NUL and DEL are shown with two hex digits, U+009B with four.
    QTest::newRow("C1 control sequence introducer, DEL, NUL")
        << 1 << QString::fromUtf16(u"a\u009b2Jb\u007fc") + QChar() + "d"
        << QByteArray("a\\u009b2Jb\\x7fc\\x00d\n") << QByteArray("a\\u009b2Jb\\x7fc\\x00d\n");
    QTest::newRow("a carriage return cannot overwrite the line")
        << 3 << "registered\rfailed" << QByteArray("\x1b[32mregistered\\x0dfailed\x1b[0m\n")
        << QByteArray("registered\\x0dfailed\n");
    // Remote output that would make the line read otherwise on a terminal; a pipe or file
    // gets the text as the saved log has it.
    QTest::newRow("format characters and separators are shown on a terminal")
        << 1 << QString::fromUtf16(u"ok\u202Eliaf\u2028x\uFEFFy\u200Dz")
        << QString::fromUtf16(u"ok\\u202eliaf\\u2028x\\ufeffy\u200Dz\n").toUtf8()
        << QString::fromUtf16(u"ok\u202Eliaf\u2028x\uFEFFy\u200Dz\n").toUtf8();
    // A tab is a control character as well, yet it passes unescaped, and U+1F600 shows that a
    // surrogate pair is not taken apart.
    QTest::newRow("tabs and other characters stay")
        << 1 << QString::fromUtf16(u"a\tb \u00e4\u4e2d\U0001F600")
        << QString::fromUtf16(u"a\tb \u00e4\u4e2d\U0001F600\n").toUtf8()
        << QString::fromUtf16(u"a\tb \u00e4\u4e2d\U0001F600\n").toUtf8();
}

void tst_TerminalWriter::linesAreColouredOnATerminalAndPlainElsewhere()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QByteArray, onTerminal);
    QFETCH(QByteArray, plain);
    Environment environment;

    Output terminal(Output::Terminal);
    TerminalWriter terminalWriter(terminal.fd());
    QVERIFY(terminalWriter.isTerminal());
    QVERIFY(terminalWriter.isColoured());
    terminalWriter.line(kind, text);
    QCOMPARE(terminal.take(), onTerminal);

    Output pipe(Output::Pipe);
    TerminalWriter pipeWriter(pipe.fd());
    QVERIFY(!pipeWriter.isTerminal());
    pipeWriter.line(kind, text);
    const QByteArray written = pipe.take();
    QCOMPARE(written, plain);
    // Holds for each row, whatever the expected text says: a pipe never gets a raw escape byte,
    // neither from a colour nor from the remote text.
    QVERIFY(!written.contains('\x1b'));
}

void tst_TerminalWriter::progressStaysOnOneLineOfATerminalOnly()
{
    Environment environment;
    // Both writers get the same calls, so the difference between the two results comes from the
    // kind of descriptor alone.
    const auto drive = [](TerminalWriter &writer) {
        writer.progress("Registering A");
        writer.progress("Registering A, B");
        writer.line(TerminalWriter::Info, "line of A");
        writer.progress("Registering B");
        writer.finished();
        writer.line(TerminalWriter::Title, "Recap");
    };

    Output terminal(Output::Terminal);
    TerminalWriter terminalWriter(terminal.fd());
    drive(terminalWriter);
    // Each progress text starts with a return to the first column and a clear to the end of the
    // line. A normal line clears the progress, prints, and the last progress is drawn again below
    // it. After finished() nothing is redrawn, so the recap stands alone.
    QCOMPARE(terminal.take(), QByteArray("\r\x1b[KRegistering A"
                                         "\r\x1b[KRegistering A, B"
                                         "\r\x1b[Kline of A\n"
                                         "\r\x1b[KRegistering A, B"
                                         "\r\x1b[KRegistering B"
                                         "\r\x1b[K"
                                         "\x1b[1mRecap\x1b[0m\n"));

    Output pipe(Output::Pipe);
    TerminalWriter pipeWriter(pipe.fd());
    drive(pipeWriter);
    QCOMPARE(pipe.take(), QByteArray("line of A\nRecap\n"));
}

void tst_TerminalWriter::progressIsCutToTheTerminalsWidth()
{
    Environment environment;
    Output terminal(Output::Terminal, 12);
    TerminalWriter writer(terminal.fd());
    // A character outside the BMP at the cut is not split into half a surrogate pair.
    writer.progress(QString::fromUtf16(u"Registerin\U0001F600 A"));
    writer.progress(QString::fromUtf16(u"Register\x1b\U0001F600 A"));
    // At most 11 of the 12 columns are used. "Registerin" takes 10 and the next character needs
    // two UTF-16 units, so it is left out whole. In the second text "Register" takes 8 and the
    // escape byte is shown as four characters, of which three fit: the cut comes after the
    // escaping.
    QCOMPARE(terminal.take(), QByteArray("\r\x1b[KRegisterin"
                                         "\r\x1b[KRegister\\x1"));
}

void tst_TerminalWriter::colourFollowsNoColorAndDumbTerminals_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("NO_COLOR set: plain lines, progress stays")
        << QByteArray("NO_COLOR") << QByteArray("1") << QByteArray("\r\x1b[Kbusy\r\x1b[Kfailed\n"
                                                                   "\r\x1b[Kbusy");
    // Differs from the row above only in the red codes, which are back; a check for mere presence
    // of the variable would fail here.
    QTest::newRow("NO_COLOR empty counts as unset")
        << QByteArray("NO_COLOR") << QByteArray("")
        << QByteArray("\r\x1b[Kbusy\r\x1b[K\x1b[31mfailed\x1b[0m\n\r\x1b[Kbusy");
    // Progress needs the carriage return and the clear code, so on a dumb terminal it is left out
    // altogether and the line alone remains.
    QTest::newRow("a dumb terminal gets no escape code at all")
        << QByteArray("TERM") << QByteArray("dumb") << QByteArray("failed\n");
}

void tst_TerminalWriter::colourFollowsNoColorAndDumbTerminals()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);
    Environment environment;
    // Overrides the defaults that Environment has just set, and its destructor undoes this as
    // well.
    qputenv(variable.constData(), value);

    Output terminal(Output::Terminal);
    TerminalWriter writer(terminal.fd());
    writer.progress("busy");
    writer.line(TerminalWriter::Error, "failed");
    QCOMPARE(terminal.take(), expected);
}

void tst_TerminalWriter::aStalledReaderAfterAStopHoldsNoLineAndLearnsWhatWasLeftOut_data()
{
    QTest::addColumn<bool>("signalWaiting");
    // The stop's signal was taken up by the event loop before the reader stalled.
    QTest::newRow("a stop asked before the stall") << false;
    // A signal not taken up yet ends the first wait.
    QTest::newRow("a signal waiting on the wake descriptor") << true;
}

void tst_TerminalWriter::aStalledReaderAfterAStopHoldsNoLineAndLearnsWhatWasLeftOut()
{
    QFETCH(bool, signalWaiting);
    // Stands in for the pipe a signal handler writes to: the writer gets the read end, and a byte
    // lying in it is a signal not yet taken up.
    int wake[2];
    QCOMPARE(::pipe(wake), 0);
    const auto closeWake = qScopeGuard([&] {
        ::close(wake[0]);
        ::close(wake[1]);
    });
    Output pipe(Output::Pipe);
    TerminalWriter writer(pipe.fd());
    // Declared after the writer, so it runs before the writer's destructor on each way out,
    // including the early return of a failed check while the pipe is still full.
    const auto noWaitOnFailure = qScopeGuard([&] { writer.drain(0); });
    writer.setWakeDescriptor(wake[0]);
    writer.setLeftOutNote([](qint64 lines) { return QString("[%1 left out]").arg(lines); });
    if (signalWaiting)
        QCOMPARE(::write(wake[1], "x", 1), 1);
    else
        writer.stopWaiting();

    // Three times what is held for a stalled reader: without the stop this would wait.
    const int total = 3000;
    // With its number and line break a line has just over 1000 bytes, so 3000 of them make about 3
    // MB, far more than a pipe takes in.
    const QString filler(1000, u'.');
    // Nobody reads during this loop; that it ends at all shows the writer does not wait for the
    // reader.
    for (int i = 0; i < total; ++i)
        writer.line(TerminalWriter::Info, QString::number(i) + filler);
    QVERIFY(writer.linesLeftOut() > 0);
    // Remembered before the reader comes back, to be compared with the note and with the count at
    // the end.
    const qint64 leftOut = writer.linesLeftOut();
    char signalNumber;
    if (signalWaiting) // taken up, as the event loop does
        QCOMPARE(::read(wake[0], &signalNumber, 1), 1);

    // The reader takes everything again; the next line tells it what it missed.
    QByteArray taken;
    // The "-" only lets the loop begin: the body replaces it before the step adds to taken. Each
    // pass lets the event loop send more of what the writer held and then empties the pipe, until
    // a pass brings nothing.
    for (QByteArray more = "-"; !more.isEmpty(); taken += more) {
        QCoreApplication::processEvents();
        more = pipe.take();
    }
    writer.line(TerminalWriter::Info, "end");
    taken += pipe.take();

    QList<QByteArray> lines = taken.split('\n');
    // Three elements are taken off the end below, and takeLast() must not be called on an empty
    // list.
    QVERIFY2(lines.size() >= 3, taken.right(200).constData());
    // The text ends with a line break, so split() gives an empty last element. Before it come
    // "end" and then the note, which the writer has put ahead of the first new line.
    QCOMPARE(lines.takeLast(), QByteArray());
    QCOMPARE(lines.takeLast(), QByteArray("end"));
    QCOMPARE(lines.takeLast(), QString("[%1 left out]").arg(leftOut).toUtf8());
    // What arrived and what was counted as left out make up all 3000: no line is lost without
    // being counted.
    QCOMPARE(lines.size() + leftOut, total);
    // Whole lines, the first ones, in order.
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines.at(i), (QString::number(i) + filler).toUtf8());
    // Telling the reader does not reset the count, and neither the note nor "end" changes it.
    QCOMPARE(writer.linesLeftOut(), leftOut);
}

void tst_TerminalWriter::aBatchedWriterWritesATurnsLinesAtItsEndAndBeforeAMessage()
{
    Output output(Output::Pipe);
    TerminalWriter writer(output.fd());
    writer.setBatched(true);
    QByteArray expected;
    // Numbers 0 to 999 with their line breaks are 3890 bytes, little enough to be held until the
    // event loop runs.
    for (int i = 0; i < 1000; ++i) {
        writer.line(TerminalWriter::Info, QString::number(i));
        expected += QByteArray::number(i) + '\n';
    }
    QVERIFY(output.take().isEmpty());
    QCoreApplication::processEvents();
    QCOMPARE(output.take(), expected);

    // More than a turn holds goes out within the turn.
    const QString longLine(100, u'x');
    for (int i = 0; i < 1000; ++i)
        writer.line(TerminalWriter::Info, longLine);
    // 1000 lines of 101 bytes are 101,000 bytes; part of them has to arrive before the event loop
    // has run again.
    QVERIFY(!output.take().isEmpty());
    QCoreApplication::processEvents();
    // Empties the pipe, so that the last comparison sees only the two lines that follow.
    output.take();

    // A message on standard error comes after the lines written before it.
    writer.line(TerminalWriter::Info, QStringLiteral("before"));
    const int savedError = ::dup(STDERR_FILENO);
    QVERIFY(savedError >= 0);
    ::dup2(output.fd(), STDERR_FILENO);
    // The warning is not handed the writer and no event loop runs in between, so the held line has
    // to be written out by the warning itself. No check may stand between the two dup2 calls: a
    // failed one returns and would leave standard error on the pipe.
    Messages::warning(QStringLiteral("after"));
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    QCOMPARE(output.take(), QByteArray("before\nvessan-zul: warning: after\n"));
}

QTEST_GUILESS_MAIN(tst_TerminalWriter)

#include "tst_terminalwriter.moc"
