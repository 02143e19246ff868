#include <logappender.h>
#include <registrationlogdialog.h>

#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextLayout>

using VessanZULManagerPlugin::Internal::LogAppender;
using VessanZULManagerPlugin::Internal::LogFileWriter;
using VessanZULManagerPlugin::Internal::LogLineCodec;
using VessanZULManagerPlugin::Internal::LogMemoryLimits;
using VessanZULManagerPlugin::Internal::RegistrationLogDialog;

Q_DECLARE_METATYPE(LogMemoryLimits)

namespace {

const qint64 KiB = 1024;

QString lineText(int i)
{
    return QString("line %1").arg(i);
}

// Every thousandth line one of the run's own (not outside text).
QString mixedText(int i)
{
    return i % 1000 == 999 ? QString("own %1").arg(i) : lineText(i);
}

QString mixedLine(int i)
{
    return i % 1000 == 999 ? mixedText(i) : LogLineCodec::plainLine(mixedText(i));
}

QStringList saved(LogAppender &appender)
{
    QByteArray bytes;
    LogFileWriter writer([&bytes](QByteArrayView data) {
        bytes.append(data);
        return true;
    });
    appender.writeTo(writer);
    if (!writer.finish() || !bytes.endsWith('\n'))
        return {"<not ended by a line feed>"};
    bytes.chop(1);
    return QString::fromUtf8(bytes).split('\n');
}

struct Announced
{
    QString error; // empty when every line is either in the log, in order, or counted
    int leftOut = 0;
    int notes = 0;
    int own = 0;
};

Announced announced(const QStringList &log, int lines, const std::function<QString(int)> &text)
{
    Announced a;
    int next = 0;
    for (const QString &line : log) {
        if (line.startsWith("left out: ")) {
            const int count = line.mid(10).toInt();
            if (count <= 0)
                return {"a note counts no line: " + line};
            next += count;
            a.leftOut += count;
            ++a.notes;
            continue;
        }
        if (line != text(next))
            return {QString("%1 where %2 belongs").arg(line, text(next))};
        a.own += line.startsWith("own ");
        ++next;
    }
    if (next != lines)
        a.error = QString("%1 lines shown or counted of %2").arg(next).arg(lines);
    return a;
}

} // namespace

class tst_LogAppender : public QObject
{
    Q_OBJECT

private slots:
    void everyLineIsSavedAndShownOrAnnounced_data();
    void everyLineIsSavedAndShownOrAnnounced();
    void fullLogTakesTheNewestLinesOnlyAtTheRunsEnd_data();
    void fullLogTakesTheNewestLinesOnlyAtTheRunsEnd();
    void fullLogKeepsTheRunsOwnLines_data();
    void fullLogKeepsTheRunsOwnLines();
    void hiddenWindowTakesTheLinesInSlices();
    void linesLoggedASliceEachTurnGoInBatches();
};

void tst_LogAppender::everyLineIsSavedAndShownOrAnnounced_data()
{
    QTest::addColumn<LogMemoryLimits>("limits");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("leavesOut");
    QTest::addColumn<bool>("pages");
    QTest::addColumn<bool>("ownLines");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("savedWhole");

    for (const bool hidden : {false, true}) {
        const char *const in = hidden ? ", the window hidden" : "";
        const LogMemoryLimits roomy;
        QTest::addRow("within the bounds%s", in)
            << roomy << 20000 << false << false << false << hidden << true;
        LogMemoryLimits waiting = roomy;
        waiting.waiting = 256 * KiB;
        waiting.newest = 64 * KiB;
        QTest::addRow("past the bound of the waiting lines%s", in)
            << waiting << 20000 << true << false << false << hidden << true;
        LogMemoryLimits waitingLines = roomy;
        waitingLines.waitingLines = 3000;
        waitingLines.newestLines = 500;
        QTest::addRow("past the bound in lines%s", in)
            << waitingLines << 20000 << true << false << false << hidden << true;
        QTest::addRow("the run's own lines are never left out%s", in)
            << waitingLines << 20000 << true << false << true << hidden << true;
        LogMemoryLimits page = roomy;
        page.page = 512 * KiB;
        QTest::addRow("pages dropped by their size%s", in)
            << page << 20000 << false << true << false << hidden << true;
        LogMemoryLimits both = waiting;
        both.page = 512 * KiB;
        QTest::addRow("both%s", in) << both << 20000 << true << true << false << hidden << true;
        // The lines left out of the page are saved until the saved text is full; past that the
        // saved log counts them too, in their place.
        LogMemoryLimits saved = waitingLines;
        saved.kept = 48 * KiB;
        saved.keptAtEnd = 64 * KiB;
        QTest::addRow("past the bound of the saved text too%s", in)
            << saved << 20000 << true << false << false << hidden << false;
    }
}

// A burst far faster than the window: whatever the bounds, Save writes every line in order,
// during the burst and after it alike; the page holds the first lines, then (past the bound of
// the waiting lines) a note counting those left out of it, then the newest, and every one of
// the run's own lines, a note before it counting the lines left out there; the window ends
// with the newest line.
void tst_LogAppender::everyLineIsSavedAndShownOrAnnounced()
{
    QFETCH(LogMemoryLimits, limits);
    QFETCH(int, lines);
    QFETCH(bool, leavesOut);
    QFETCH(bool, pages);
    QFETCH(bool, ownLines);
    QFETCH(bool, hidden);
    QFETCH(bool, savedWhole);
    const auto text = [ownLines](int i) { return ownLines ? mixedText(i) : lineText(i); };

    QTextBrowser browser;
    browser.show();
    LogAppender appender(&browser, "page note",
                         [](qint64 count) { return QString("left out: %1").arg(count); },
                         nullptr, limits);
    appender.setWindowHidden(hidden);
    for (int i = 0; i < lines; ++i) {
        appender.append({ownLines ? mixedLine(i) : LogLineCodec::plainLine(lineText(i)),
                         RegistrationLogDialog::INFO});
    }
    appender.endRun();
    const QStringList during = saved(appender);

    QTRY_VERIFY_WITH_TIMEOUT(!appender.hasWaitingLines(), 60000);
    appender.setWindowHidden(false);
    const QStringList after = saved(appender);
    // Once the saved text is full, lines still waiting when Save came are only counted later.
    if (savedWhole)
        QCOMPARE(after, during);
    const Announced afterwards = announced(after, lines, text);
    QVERIFY2(afterwards.error.isEmpty(), qPrintable(afterwards.error));
    QCOMPARE(afterwards.leftOut == 0, savedWhole);
    // Full for good, the newest lines too are only counted.
    QCOMPARE(browser.document()->lastBlock().text(), savedWhole ? text(lines - 1) : after.last());
    QCOMPARE(browser.document()->firstBlock().text() == "page note", pages);
    if (pages)
        QVERIFY(browser.document()->blockCount() < lines / 2);

    const Announced log = announced(during, lines, text);
    QVERIFY2(log.error.isEmpty(), qPrintable(log.error));
    QCOMPARE(log.leftOut == 0, savedWhole);
    if (savedWhole)
        QCOMPARE(during.size(), lines);
    else
        QVERIFY(during.size() > 3000); // more than the page's lines before the note
    if (pages)
        return; // the first pages are gone
    QStringList page;
    for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next())
        page.append(block.text());
    const Announced shown = announced(page, lines, text);
    QVERIFY2(shown.error.isEmpty(), qPrintable(shown.error));
    QCOMPARE(shown.leftOut > 0, leavesOut);
    QCOMPARE(shown.own, ownLines ? lines / 1000 : 0);
    if (!ownLines)
        QVERIFY(shown.notes <= (savedWhole ? 1 : 2)); // one gap; full for good, one more
    if (leavesOut && !ownLines) {
        // The newest lines are kept up to their bound: each costs at least 96 + 2 x 49 bytes.
        const qsizetype newest = page.size() - page.indexOf(QRegularExpression("left out.*"))
                                 - 1;
        QVERIFY(newest > 0);
        QVERIFY(newest <= qMin(limits.newest / 194 + 1, limits.newestLines));
    }
}

void tst_LogAppender::fullLogTakesTheNewestLinesOnlyAtTheRunsEnd_data()
{
    QTest::addColumn<qint64>("keptAtEnd");
    QTest::addColumn<bool>("newestShown");
    QTest::newRow("the newest fit at the end") << 64 * KiB << true;
    QTest::newRow("the log is full at the end too") << 8 * KiB << false;
}

// Once the saved text of the lines laid in reaches its bound, the next lines wait (the newest
// of them kept) while the run goes on, and go in after a note when it ends, as far as the
// bound for the end allows; a note counts every line left out.
void tst_LogAppender::fullLogTakesTheNewestLinesOnlyAtTheRunsEnd()
{
    QFETCH(qint64, keptAtEnd);
    QFETCH(bool, newestShown);

    LogMemoryLimits limits;
    limits.kept = 8 * KiB;
    limits.keptAtEnd = keptAtEnd;
    limits.newest = 16 * KiB;
    QTextBrowser browser;
    browser.show();
    LogAppender appender(&browser, "page note",
                         [](qint64 count) { return QString("left out: %1").arg(count); },
                         nullptr, limits);
    const int lines = 5000;
    for (int i = 0; i < lines; ++i)
        appender.append({LogLineCodec::plainLine(lineText(i)), RegistrationLogDialog::INFO});

    appender.appendAllWaitingLines();
    QVERIFY(appender.hasWaitingLines());
    const int shownBeforeTheEnd = browser.document()->blockCount();
    QVERIFY(shownBeforeTheEnd < lines / 2);
    QCOMPARE(browser.document()->lastBlock().text(), lineText(shownBeforeTheEnd - 1));

    appender.endRun();
    appender.appendAllWaitingLines();
    QVERIFY(!appender.hasWaitingLines());
    const QStringList log = saved(appender);
    QVERIFY(log.size() > shownBeforeTheEnd);
    QCOMPARE(log.at(shownBeforeTheEnd - 1), lineText(shownBeforeTheEnd - 1));
    const QString note = log.at(shownBeforeTheEnd);
    QVERIFY2(note.startsWith("left out: "), qPrintable(note));
    const int leftOut = note.mid(10).toInt();
    if (newestShown) {
        QCOMPARE(log.size(), lines - leftOut + 1);
        QVERIFY(log.size() > shownBeforeTheEnd + 1);
        QCOMPARE(log.at(shownBeforeTheEnd + 1), lineText(shownBeforeTheEnd + leftOut));
        QCOMPARE(log.last(), lineText(lines - 1));
    } else {
        QCOMPARE(log.size(), shownBeforeTheEnd + 1);
        QCOMPARE(shownBeforeTheEnd + leftOut, lines);
    }
    QCOMPARE(browser.document()->lastBlock().text(), log.last());
}

void tst_LogAppender::fullLogKeepsTheRunsOwnLines_data()
{
    QTest::addColumn<int>("waitingLines");
    QTest::addColumn<int>("newestLines");
    QTest::addColumn<bool>("fullWhileTheRunGoesOn");
    QTest::newRow("the log fills while lines wait") << 160000 << 16000 << true;
    // Lines wait past the bound already when the log fills: those still waiting before them
    // are older than the newest and only counted, and so are the lines left out after them,
    // whose saved text then makes room again.
    QTest::newRow("the log fills behind the newest") << 2000 << 300 << false;
}

// The run's own lines among those that wait while the log is full go in at the run's end,
// each after the note of the lines left out before it.
void tst_LogAppender::fullLogKeepsTheRunsOwnLines()
{
    QFETCH(int, waitingLines);
    QFETCH(int, newestLines);
    QFETCH(bool, fullWhileTheRunGoesOn);
    LogMemoryLimits limits;
    limits.kept = 8 * KiB;
    limits.keptAtEnd = 64 * KiB;
    limits.newest = 16 * KiB;
    limits.waitingLines = waitingLines;
    limits.newestLines = newestLines;
    QTextBrowser browser;
    browser.show();
    LogAppender appender(&browser, "page note",
                         [](qint64 count) { return QString("left out: %1").arg(count); },
                         nullptr, limits);
    const int lines = 5000;
    for (int i = 0; i < lines; ++i)
        appender.append({mixedLine(i), RegistrationLogDialog::INFO});
    appender.appendAllWaitingLines();
    QCOMPARE(appender.hasWaitingLines(), fullWhileTheRunGoesOn);
    appender.endRun();
    appender.appendAllWaitingLines();
    QVERIFY(!appender.hasWaitingLines());

    const QStringList log = saved(appender);
    const Announced a = announced(log, lines, mixedText);
    QVERIFY2(a.error.isEmpty(), qPrintable(a.error));
    QVERIFY(a.leftOut > 0);
    QCOMPARE(a.own, lines / 1000);
    QCOMPARE(log.last(), mixedText(lines - 1));
    QCOMPARE(browser.document()->lastBlock().text(), log.last());
}

// Hidden, the window takes a burst in slices of a turn each, without laying the page out; shown
// again, its page has its size back, and every line is in it and saved, in order.
// As an agent logs a large output, a slice of 6 ms a turn: lines one by one cost several times
// what a batch costs a line, so within such a slice they soon wait to go in batches.
void tst_LogAppender::linesLoggedASliceEachTurnGoInBatches()
{
    QTextBrowser browser;
    browser.resize(600, 400);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    LogAppender appender(&browser, "page note", [](qint64 count) {
        return QString("left out: %1").arg(count);
    }, nullptr);
    int lines = 0;
    bool waited = false;
    for (int turn = 0; turn < 20 && !waited; ++turn) {
        QElapsedTimer slice;
        slice.start();
        while (slice.nsecsElapsed() < 6 * 1000 * 1000) {
            appender.append({LogLineCodec::plainLine(lineText(lines)),
                             RegistrationLogDialog::INFO});
            ++lines;
        }
        waited = appender.hasWaitingLines();
        QCoreApplication::processEvents();
    }
    QVERIFY2(waited, qPrintable(QString("%1 lines went in one by one").arg(lines)));
    appender.endRun();
    QTRY_VERIFY_WITH_TIMEOUT(!appender.hasWaitingLines(), 30000);
    const QStringList log = saved(appender);
    QCOMPARE(log.size(), lines);
    QCOMPARE(log.last(), lineText(lines - 1));
    QCOMPARE(browser.document()->lastBlock().text(), lineText(lines - 1));
}

void tst_LogAppender::hiddenWindowTakesTheLinesInSlices()
{
    const int lines = 100000;
    QTextBrowser browser;
    browser.resize(600, 400);
    browser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    QVERIFY(browser.document()->pageSize().width() > 0);
    LogAppender appender(&browser, "page note", [](qint64 count) {
        return QString("left out: %1").arg(count);
    }, nullptr);
    appender.append({LogLineCodec::plainLine(lineText(0)), RegistrationLogDialog::INFO});
    browser.hide();
    appender.setWindowHidden(true);
    for (int i = 1; i < lines; ++i)
        appender.append({LogLineCodec::plainLine(lineText(i)), RegistrationLogDialog::INFO});
    appender.endRun();

    // Not all at once: the first slices leave most lines waiting.
    QTRY_VERIFY(browser.document()->blockCount() > 1);
    QVERIFY(browser.document()->blockCount() < lines);
    QVERIFY(browser.document()->pageSize().isNull());
    QTRY_VERIFY_WITH_TIMEOUT(!appender.hasWaitingLines(), 60000);
    QCOMPARE(browser.document()->blockCount(), lines);

    browser.show();
    appender.setWindowHidden(false);
    // As wide as the view (the scroll bar came meanwhile), as the view would have made it.
    QCOMPARE(browser.document()->pageSize(), QSizeF(browser.viewport()->width(), -1));
    QCOMPARE(browser.document()->lastBlock().text(), lineText(lines - 1));
    const QStringList log = saved(appender);
    QCOMPARE(log.size(), lines);
    QCOMPARE(log.first(), lineText(0));
    QCOMPARE(log.last(), lineText(lines - 1));
    // The view follows the newest line while the page is laid out again.
    QScrollBar *bar = browser.verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(browser.document()->lastBlock().layout()->lineCount() > 0, 60000);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QVERIFY(bar->maximum() > 0);
}

QTEST_MAIN(tst_LogAppender)

#include "tst_logappender.moc"
