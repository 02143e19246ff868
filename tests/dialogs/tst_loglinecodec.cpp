/*
 * Checks that a log entry reads the same by each route: laid into a QTextDocument by
 * LogDocument::insert, imported by Qt from the codec's markup, and turned into saved text by the
 * appendSavedText functions of LogLineCodec and LogDocument. Each test slot takes its rows from
 * the _data function of the same name, which Qt Test runs first, and repeats its checks for the
 * four kinds in KINDS. Two slots fill two fresh documents and compare their HTML; the third
 * compares the two saved texts with each other. Its rows come from the catalogues under the folder
 * named by the VZM_SOURCE_DIR environment variable.
 */
#include <logdocument.h>
#include <loglinecodec.h>
#include <registrationlogdialog.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QXmlStreamReader>

namespace LogDocument = VessanZULManagerPlugin::Internal::LogDocument;
using VessanZULManagerPlugin::Internal::LogEntry;
using VessanZULManagerPlugin::Internal::LogLineCodec;
using VessanZULManagerPlugin::Internal::RegistrationLogDialog;

namespace {

// The kind decides the markup put around the text, so each entry has to be tried with all of them;
// a kind left out here would be tested by none of the slots.
const QList<RegistrationLogDialog::TEXT_TYPE> KINDS = {
    RegistrationLogDialog::TITLE, RegistrationLogDialog::INFO, RegistrationLogDialog::ERROR,
    RegistrationLogDialog::SUCCESS};

// The entry as QTextEdit::append() lays it into an empty log: Qt's own import.
void importInto(QTextDocument *document, const LogEntry &entry)
{
    const QString markup = LogLineCodec::markup(entry);
    QTextCursor cursor(document);
    // The branch matters for INFO: "1 < 2 and 3 > 2" alone is not taken for rich text and keeps
    // its signs, while another kind's markup sends the same text through insertHtml(), which reads
    // "< 2 and 3 >" as a tag.
    if (Qt::mightBeRichText(markup))
        cursor.insertHtml(markup);
    else
        cursor.insertText(markup);
}

void decodeInto(QTextDocument *document, const LogEntry &entry)
{
    // The callers pass an empty document, so the cursor's start position is also the end, and the
    // result can be compared as a whole with what importInto() made.
    QTextCursor cursor(document);
    LogDocument::insert(cursor, entry, true);
}

QString escaped(const QString &text)
{
    QString result;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            result += QString::fromLatin1("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

// Both ends are included: controls(0x01, 0x1f, {u'\n', u'\r'}) gives 31 - 2 = 29 characters. The
// upper end must stay below 0xffff, or the char16_t counter would wrap round and the loop would
// not end.
QString controls(char16_t from, char16_t to, const QList<char16_t> &except = {})
{
    QString text;
    for (char16_t c = from; c <= to; ++c) {
        if (!except.contains(c))
            text += QChar(c);
    }
    return text;
}

} // namespace

class tst_LogLineCodec : public QObject
{
    Q_OBJECT

private slots:
    void plainLineRoundTrips_data();
    void plainLineRoundTrips();
    void markupEntriesAreReadAsTheImportReadsThem_data();
    void markupEntriesAreReadAsTheImportReadsThem();
    void engineReadsEveryTranslatedLineAsTheDocumentDoes_data();
    void engineReadsEveryTranslatedLineAsTheDocumentDoes();
};

void tst_LogLineCodec::plainLineRoundTrips_data()
{
    QTest::addColumn<QString>("text");
    // What the document holds, with line separators written as line feeds; "saved" is what goes to
    // the file. The two differ for control characters and for breaks other than a line feed.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");

    const auto same = [](const char *name, const QString &text) {
        QTest::newRow(name) << text << text << text;
    };
    same("ordinary line", "(12/300) Installing: vessan-tools-12 ....[done]");
    same("empty text", "");
    same("markup characters", "<b>x</b> & \"y\" > 'z' <a href=\"file:///etc\">no link</a>");
    same("references stay text", "&lt; &amp; &#37; &nbsp; &#x41; &bogus");
    same("percent signs and placeholders", "100% %1 %2 %L1 %%");
    same("blanks and tabs", "  a \t b  \t");
    QTest::newRow("escape sequences of a terminal, saved visibly")
        << "\x1b[31mred\x1b[0m \x1b]0;title\x07" << "\x1b[31mred\x1b[0m \x1b]0;title\x07"
        << "\\x1b[31mred\\x1b[0m \\x1b]0;title\\x07";
    // The tab is the exception in this range: between \x08 and \x0b the saved text has a real tab,
    // while the other 28 characters become a backslash, an x and two hex digits.
    QTest::newRow("C0 controls but NUL, line feed and carriage return, saved visibly")
        << controls(0x01, 0x1f, {u'\n', u'\r'}) << controls(0x01, 0x1f, {u'\n', u'\r'})
        << "\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\t\\x0b\\x0c\\x0e\\x0f"
           "\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1a\\x1b\\x1c\\x1d\\x1e\\x1f";
    QTest::newRow("DEL and C1 controls saved visibly")
        << controls(0x7f, 0x9f) << controls(0x7f, 0x9f)
        << "\\x7f\\x80\\x81\\x82\\x83\\x84\\x85\\x86\\x87\\x88\\x89\\x8a\\x8b\\x8c\\x8d\\x8e"
           "\\x8f\\x90\\x91\\x92\\x93\\x94\\x95\\x96\\x97\\x98\\x99\\x9a\\x9b\\x9c\\x9d\\x9e\\x9f";
    // A complete surrogate pair passes unchanged, unlike the single halves in the row on unpaired
    // surrogates.
    same("astral characters", QString::fromUtf16(u"\U0001F600 \U00010348\U0001F4A9"));
    same("astral characters between markup characters",
         QString::fromUtf16(u"<\U0001F600>&\U0010FFFD%"));
    same("letters of other scripts", QString::fromUtf16(u"\u0413\u043e\u0442\u043e\u0432\u043e "
                                                        u"\u05e9\u05dc\u05d5\u05dd"));
    same("object replacement, zero-width no-break space, bidi controls",
         QString::fromUtf16(u"a\ufffcb\ufeffc\u202ed\u200f"));

    QTest::newRow("line feed inside") << "a\nb" << "a\nb" << "a\nb";
    // A carriage return right before a line feed or at the very end is dropped; one standing
    // elsewhere counts as a break of its own.
    QTest::newRow("CRLF line ending") << "done\r\n" << "done\n" << "done\n";
    QTest::newRow("carriage return at the end") << "done\r" << "done" << "done";
    // Shown as line breaks; saved visibly, never beginning a line of the saved log.
    QTest::newRow("bare carriage return") << "10%\r20%" << "10%\n20%" << "10%\\r20%";
    QTest::newRow("line separator")
        << QString::fromUtf16(u"a\u2028b") << "a\nb" << "a\\u2028b";
    QTest::newRow("paragraph separator")
        << QString::fromUtf16(u"a\u2029b") << "a\nb" << "a\\u2029b";
    QTest::newRow("forged log line after a carriage return")
        << "ok\rEmulator B: authorization failed" << "ok\nEmulator B: authorization failed"
        << "ok\\rEmulator B: authorization failed";
    // The length 3 is passed because fromUtf16() would otherwise stop at the NUL and yield just
    // "a".
    QTest::newRow("NUL")
        << QString::fromUtf16(u"a\u0000b", 3) << QString::fromUtf16(u"a\ufffdb")
        << QString::fromUtf16(u"a\ufffdb");
    QTest::newRow("frame marks")
        << QString::fromUtf16(u"a\ufdd0b\ufdd1") << QString::fromUtf16(u"a\ufffdb\ufffd")
        << QString::fromUtf16(u"a\ufffdb\ufffd");
    QTest::newRow("unpaired surrogates")
        << (QString("a") + QChar(0xdc00) + "b" + QChar(0xd800))
        << QString::fromUtf16(u"a\ufffdb\ufffd") << QString::fromUtf16(u"a\ufffdb\ufffd");
    QTest::newRow("no-break space, saved as a blank")
        << QString::fromUtf16(u"a\u00a0b") << QString::fromUtf16(u"a\u00a0b") << "a b";
}

// Outside text in every kind: laid into the document as what was written, exactly as Qt's
// import of the entry's markup lays it, and saved as one line of the saved log.
void tst_LogLineCodec::plainLineRoundTrips()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QFETCH(QString, saved);

    const QString line = LogLineCodec::plainLine(text);
    // A later arg() on a line built from this one finds no placeholder inside it.
    QVERIFY(!line.contains(u'%'));

    for (const RegistrationLogDialog::TEXT_TYPE kind : KINDS) {
        const LogEntry entry{line, kind};
        // The text already there proves that appendSavedText() adds to the string and neither
        // replaces it nor puts a line break in front or behind.
        QString savedText = "kept ";
        LogLineCodec::appendSavedText(&savedText, entry);
        QCOMPARE(escaped(savedText), escaped("kept " + saved));

        QTextDocument imported;
        importInto(&imported, entry);
        QTextDocument fast;
        decodeInto(&fast, entry);
        // A break inside the entry must be a line separator within the paragraph, not a new block,
        // so that one entry stays one paragraph.
        QCOMPARE(fast.blockCount(), 1);
        // toRawText() keeps a no-break space as it is; toPlainText() would turn it into a blank
        // and hide a difference.
        QCOMPARE(escaped(fast.toRawText().replace(QChar::LineSeparator, u'\n')), escaped(shown));
        // The HTML also carries the character formats, so this catches a wrong weight or colour
        // that the text comparison above cannot see.
        QCOMPARE(fast.toHtml(), imported.toHtml());
    }
}

void tst_LogLineCodec::markupEntriesAreReadAsTheImportReadsThem_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("saved");
    // The result for TITLE, ERROR and SUCCESS, whose markup makes the whole entry rich text;
    // "saved" is the result for INFO. Rows made by the helper below expect the same for both.
    QTest::addColumn<QString>("savedInPattern");

    const auto row = [](const char *name, const QString &text, const QString &saved) {
        QTest::newRow(name) << text << saved << saved;
    };
    row("the run's own markup", "Starting to register <i>A</i>", "Starting to register A");
    row("no markup at all", "Emulators left: 2", "Emulators left: 2");
    // A pattern's markup makes it a tag; without one the line is not taken for markup.
    QTest::newRow("lone less-than sign") << "1 < 2 and 3 > 2" << "1 < 2 and 3 > 2" << "1 2";
    row("references read as such", "a&amp;b <b>bold</b>", "a&b bold");
    row("empty", "", "");
    row("paragraphs are lines", "<p>one</p><p>two</p>", "one\ntwo");
    // The %1 inside the outside text survives because plainLine() leaves no percent sign that
    // arg() could take for a placeholder.
    row("outside text inside a pattern",
        QString("Command: %1 ended")
            .arg(LogLineCodec::plainLine(QString::fromUtf16(u"zul <x> &\U0001F600 %1"))),
        QString::fromUtf16(u"Command: zul <x> &\U0001F600 %1 ended"));
    row("outside line breaks inside a pattern",
        QString("Name: %1.").arg(LogLineCodec::plainLine(QString("A\rEmulator B: failed\nC"))),
        "Name: A\\u2028Emulator B: failed\\u2028C.");
    row("outside controls inside a pattern",
        QString("Command: %1").arg(LogLineCodec::plainLine(QString("\x1b[2J\x1b]0;x\x07\x7f"))),
        "Command: \\x1b[2J\\x1b]0;x\\x07\\x7f");
    row("a DEL in markup", "<b>rm</b>\x7f", "rm\\x7f");
    // This row and the three after it open like a plain line but hold something that must be read
    // as ordinary markup. Recognising a plain line by its opening alone would save the tag of this
    // row as text.
    row("a plain line's frame around a tag",
        "<span style=\"white-space:pre-wrap;\">a<b>b</b></span>", "ab");
    row("a plain line's frame around an unknown reference",
        "<span style=\"white-space:pre-wrap;\">a&nbsp;b</span>", "a b");
    row("a plain line's frame around a paragraph separator",
        QString::fromUtf16(u"<span style=\"white-space:pre-wrap;\">a\u2029b</span>"), "a\nb");
    row("a plain line's frame around a raw line feed",
        "<span style=\"white-space:pre-wrap;\">a\nb</span>", "a\nb");
}

// Entries that are not plain lines are laid in as Qt's own import reads them, and saved with
// each paragraph a line; a line break inside a paragraph never begins one.
void tst_LogLineCodec::markupEntriesAreReadAsTheImportReadsThem()
{
    QFETCH(QString, text);
    QFETCH(QString, saved);
    QFETCH(QString, savedInPattern);

    for (const RegistrationLogDialog::TEXT_TYPE kind : KINDS) {
        const LogEntry entry{text, kind};
        QTextDocument imported;
        importInto(&imported, entry);
        QTextDocument fast;
        decodeInto(&fast, entry);
        QCOMPARE(fast.toHtml(), imported.toHtml());
        // For "1 < 2 and 3 > 2" INFO keeps the text as it is, while the other three kinds lose the
        // part read as a tag and leave "1 2".
        const QString expected = kind == RegistrationLogDialog::INFO ? saved : savedInPattern;
        QString savedText;
        LogDocument::appendSavedText(&savedText, entry);
        QCOMPARE(escaped(savedText), escaped(expected));
        // The engine reads it alike, without a document.
        QString readByEngine;
        LogLineCodec::appendSavedText(&readByEngine, entry);
        QCOMPARE(escaped(readByEngine), escaped(expected));
    }
}

void tst_LogLineCodec::engineReadsEveryTranslatedLineAsTheDocumentDoes_data()
{
    QTest::addColumn<QString>("text");

    // Every text of every catalogue, as written and as translated, filled as the run fills
    // them: outside text as plain lines, numbers as they are.
    const QString outside = LogLineCodec::plainLine(
        QString::fromUtf16(u"  zul <x> &amp; \"q\" 5% \t\u00a0end\r\nnext\u2028 "));
    // With the variable unset the path becomes "/translations", and the check for an empty file
    // list below normally ends the function there.
    const QDir translations(QString::fromLocal8Bit(qgetenv("VZM_SOURCE_DIR")) + "/translations");
    const QStringList files = translations.entryList({"*.ts"}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString &fileName : files) {
        QFile file(translations.filePath(fileName));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int message = 0;
        bool numerus = false; // the translation is a plural form per kind of count
        int form = 0;
        // readNextStartElement() also returns false at an end tag, so by itself it would end the
        // loop at the first closing element. atEnd() turns true at the end of the document or on
        // malformed XML, which hasError() tells apart below.
        while (xml.readNextStartElement() || !xml.atEnd()) {
            if (!xml.isStartElement())
                continue;
            // Remembered from the message element, because its translation element comes later and
            // does not carry the attribute itself.
            if (xml.name() == QLatin1String("message"))
                numerus = xml.attributes().value("numerus") == QLatin1String("yes");
            const bool isForm = xml.name() == QLatin1String("numerusform");
            // A plural translation is passed over as a whole and its numerusform children are read
            // one by one; readElementText() on the parent would raise an error at the first child.
            if (xml.name() != QLatin1String("source") && !isForm
                && (xml.name() != QLatin1String("translation") || numerus)) {
                continue;
            }
            const bool isSource = xml.name() == QLatin1String("source");
            const QString text = xml.readElementText();
            // The source text opens a message, so it advances the message number and starts the
            // count of plural forms again; both are needed for distinct row names.
            if (isSource) {
                ++message;
                form = 0;
            }
            const QByteArray part = isSource ? "source"
                                    : isForm ? "translation, form " + QByteArray::number(++form)
                                             : "translation";
            // A form's label as Designer writes it is a whole document, never a log line.
            if (text.startsWith(QLatin1String("<!DOCTYPE")))
                continue;
            QString filled = text;
            filled.replace(QLatin1String("%n"), QLatin1String("3"));
            // %1 becomes the outside text, and %2, %3 and %4 become 14, 21 and 28. The outside
            // text goes in first without harm, since it holds no percent sign for the later rounds
            // to find.
            for (int n = 1; n <= 4; ++n) {
                // In "%%1" the first sign is kept and "%1" is filled, so n = 2 gives "%2".
                const QString placeholder = QStringLiteral("%%1").arg(n);
                filled.replace(placeholder, n == 1 ? outside : QString::number(n * 7));
            }
            QTest::addRow("%s %d %s", qPrintable(fileName), message, part.constData())
                << filled;
            QTest::addRow("%s %d %s, its text alone", qPrintable(fileName), message,
                          part.constData())
                << text;
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    }
    // Blanks where lines and paragraphs meet.
    QTest::newRow("blank before a line break") << "a <br />b";
    QTest::newRow("blank after a line break") << "<b>a</b><br /> b";
    QTest::newRow("blanks around paragraphs") << "<p>a </p><p> b</p> c ";
    QTest::newRow("blank before a plain line") << QString("x %1").arg(outside);
    QTest::newRow("line feed in plain text") << "one\ntwo";
}

// The terminal has no document: what it shows and writes of the run's lines is what the log
// window's Save writes of them.
void tst_LogLineCodec::engineReadsEveryTranslatedLineAsTheDocumentDoes()
{
    QFETCH(QString, text);

    for (const RegistrationLogDialog::TEXT_TYPE kind : KINDS) {
        const LogEntry entry{text, kind};
        // Neither side is measured against a fixed text here; fixed expectations for markup are in
        // the rows of the previous slot.
        QString byDocument;
        LogDocument::appendSavedText(&byDocument, entry);
        QString byEngine;
        LogLineCodec::appendSavedText(&byEngine, entry);
        QCOMPARE(escaped(byEngine), escaped(byDocument));
    }
}

// The moc output is included below because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(tst_LogLineCodec)

#include "tst_loglinecodec.moc"
