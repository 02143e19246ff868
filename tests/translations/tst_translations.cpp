// The shipped translations: current with the code, complete, and faithful to placeholders.

#include <countedtext.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One message element of a .ts file. A message that has no translation element keeps an empty list
// and finished == false, so it fails the checks rather than slipping through.
struct Message
{
    QString context;
    QString source;
    QStringList translations; // one, or each plural form
    bool numerus = false;
    bool finished = false;
};

// Streams through the file and fills the latest message as its child elements arrive. On an XML
// error the messages read so far are still returned, so callers must look at *error first; it is
// written only on failure and has to be empty beforehand.
QList<Message> readTs(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Message> messages;
    QString context;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name") {
            // A context's name comes before its messages, so the value is kept and copied into
            // each message until the next name element.
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            messages.append({context, {}, {}, xml.attributes().value("numerus") == u"yes"});
        } else if (xml.name() == u"source" && !messages.isEmpty()) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !messages.isEmpty()) {
            // lupdate sets a type attribute, such as "unfinished", on entries that still need
            // work; a finished translation has none.
            messages.last().finished = xml.attributes().value("type").isEmpty();
            // A plural translation holds numerusform children instead of plain text.
            // readElementText() would raise an error on those, so they are left to the loop, which
            // collects them one by one in the branch below.
            if (!messages.last().numerus)
                messages.last().translations.append(xml.readElementText());
        } else if (xml.name() == u"numerusform" && !messages.isEmpty()) {
            messages.last().translations.append(xml.readElementText());
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// Collects the distinct numbered markers, so order and repetition don't matter: "%2 of %1, %1"
// gives {%1, %2}. %n is not matched and has to be checked separately.
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression marker("%\\d+");
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

} // namespace

// Two data-driven tests: the first checks the .ts files against the source code, the second looks
// texts up in the built catalogues. Qt Test runs each test slot once for every row that the slot
// of the same name with _data adds.
class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    void shippedTranslationsAreCompleteAndCurrent_data();
    void shippedTranslationsAreCompleteAndCurrent();
    void builtTranslationsTranslateTheirTexts_data();
    void builtTranslationsTranslateTheirTexts();
};

void tst_Translations::shippedTranslationsAreCompleteAndCurrent_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("sourceDirs"); // the code whose texts the catalogue holds
    QTest::addColumn<int>("pluralForms");        // the language's, as Qt counts them

    // Directories are relative to the source root, which the test makes lupdate's working
    // directory.
    const QStringList plugin{"plugin", "registration", "agents", "dialogs"};
    const QStringList sdk{"sdk/hoxa", "sdk/ssh", "sdk/ideplugin"};
    const QStringList program{"cli"};
    const QList<std::pair<QString, QStringList>> catalogues{
        {"VessanZULManager", plugin}, {"VessanSdk", sdk}, {"vessan-zul", program}};
    for (const auto &[catalogue, dirs] : catalogues) {
        QTest::addRow("%s, English", qPrintable(catalogue)) << catalogue << "en" << dirs << 2;
        QTest::addRow("%s, German", qPrintable(catalogue)) << catalogue << "de" << dirs << 2;
        QTest::addRow("%s, Russian", qPrintable(catalogue)) << catalogue << "ru" << dirs << 3;
    }
}

// Checks each entry of the shipped file by itself, then lets lupdate update a copy and compares
// the two sets of texts.
void tst_Translations::shippedTranslationsAreCompleteAndCurrent()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, language);
    QFETCH(QStringList, sourceDirs);
    QFETCH(int, pluralForms);
    // The English catalogue holds the plural forms alone; its other texts are the code's.
    const bool pluralsOnly = language == "en";
    const QString sourceDir = qEnvironmentVariable("VZM_SOURCE_DIR");
    const QString shipped
        = QString("%1/translations/%2_%3.ts").arg(sourceDir, catalogue, language);
    QString error;
    const QList<Message> messages = readTs(shipped, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // An English catalogue may be empty, since its code may have no counted texts.
    QVERIFY(pluralsOnly || !messages.isEmpty());

    for (const Message &message : messages) {
        const QString where = message.context + ": " + message.source;
        QVERIFY2(message.finished, qPrintable(where));
        QVERIFY2(message.numerus == message.source.contains("%n"), qPrintable(where));
        QVERIFY2(!pluralsOnly || message.numerus, qPrintable(where));
        // A Russian counted text needs exactly three forms, an English or German one two, and a
        // text without a count a single translation.
        QCOMPARE(message.translations.size(), message.numerus ? pluralForms : 1);
        for (const QString &translation : message.translations) {
            QVERIFY2(!translation.isEmpty(), qPrintable(where));
            QVERIFY2(placeholders(message.source) == placeholders(translation),
                     qPrintable(where));
            // Every form must carry %n, even the singular: the Russian "one" form also serves 21,
            // so a written-out 1 would be wrong there.
            QVERIFY2(translation.contains("%n") == message.numerus, qPrintable(where));
        }
    }

    // What lupdate finds in the code today is exactly what the file holds.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fresh = dir.filePath("fresh.ts");
    // lupdate rewrites the file it is given, so it works on a copy in the temporary directory and
    // the shipped file stays as it is.
    QVERIFY(QFile::copy(shipped, fresh));
    QProcess lupdate;
    lupdate.setWorkingDirectory(sourceDir);
    // With -no-obsolete, entries whose text has left the code are dropped from the copy, which is
    // what lets the comparison below notice them.
    lupdate.start(VZM_LUPDATE, QStringList{"-no-obsolete", "-locations", "none", "-silent"}
                                   + sourceDirs + QStringList{"-ts", fresh});
    // Also false when lupdate could not be started, not only after the 60 seconds.
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);
    const QList<Message> current = readTs(fresh, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QSet<QString> inCode, inFile;
    for (const Message &message : current) {
        // lupdate adds the plain texts to the English copy too; they are skipped here because the
        // shipped English file leaves them out.
        if (message.numerus || !pluralsOnly)
            inCode.insert(message.context + '\n' + message.source);
    }
    // The key includes the context, so the same text in two classes counts as two entries.
    for (const Message &message : messages)
        inFile.insert(message.context + '\n' + message.source);
    // This direction finds texts the code no longer has; the next one finds texts the file still
    // lacks.
    QCOMPARE(inFile - inCode, QSet<QString>());
    QCOMPARE(inCode - inFile, QSet<QString>());
}

void tst_Translations::builtTranslationsTranslateTheirTexts_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    // Qt Test checks the type of each value against its column, hence the ll suffix on the
    // literals below.
    QTest::addColumn<qint64>("count"); // for a text with plural forms; -1 for none
    QTest::addColumn<QString>("translation");

    const QString plugin = "VessanZULManagerPlugin::Internal::VessanZULManagerPluginPlugin";
    QTest::newRow("the command, German") << "VessanZULManager" << "de" << plugin
                                         << "ZUL Registration" << -1ll << "ZUL-Registrierung";
    QTest::newRow("the command, Russian") << "VessanZULManager" << "ru" << plugin
                                          << "ZUL Registration" << -1ll
                                          << QString::fromUtf8("Регистрация ZUL");
    // The numbered markers stay in the expected texts, because the test never calls arg() on the
    // result.
    const QString exited = "The start command of %1 (%2) exited with code %3 before the "
                           "machine answered over SSH.%4";
    QTest::newRow("the SDK library, German")
        << "VessanSdk" << "de" << "Hoxa::VirtualMachine" << exited << -1ll
        << QString::fromUtf8("Der Startbefehl von %1 (%2) endete mit Code %3, bevor die "
                             "Maschine über SSH antwortete.%4");
    QTest::newRow("the SSH library, Russian")
        << "VessanSdk" << "ru" << "QSsh::SshRemoteProcessRunner" << "The command was cancelled."
        << -1ll << QString::fromUtf8("Команда отменена.");
    QTest::newRow("vessan-zul, German")
        << "vessan-zul" << "de" << "VessanZULManagerPlugin::Internal::RegisterCommand"
        << "the user name given with --user cannot be used: %1" << -1ll
        << QString::fromUtf8("der mit --user angegebene Benutzername ist nicht verwendbar: %1");
    QTest::newRow("vessan-zul, Russian")
        << "vessan-zul" << "ru" << "VessanZULManagerPlugin::Internal::ListCommand"
        << "REACHABLE" << -1ll << QString::fromUtf8("ДОСТУПНА");

    // Each plural form, and counts past an int's range written whole in their own form.
    const QString agent = "VessanZULManagerPlugin::Internal::EmulatorZULRegistrator";
    const QString bytes = "[%n byte(s) of output (%1) left out here]";
    // Russian picks the form by the last digits: 21 ends in 1 and takes "one", 3 takes "few", but
    // 11 takes "many". Past an int's range the ending still decides: 3000000002 is "few", while
    // 3000000012 ends in 12 and is "many". A count of 5000000001 cut to 32 bits would show as
    // 705032705, so these rows also prove that the number is written whole.
    const QList<std::tuple<const char *, const char *, qint64, const char *>> plurals{
        {"en", "one", 1, "[1 byte of output (%1) left out here]"},
        {"en", "other", 19, "[19 bytes of output (%1) left out here]"},
        {"en", "past 2^31", 5000000001, "[5000000001 bytes of output (%1) left out here]"},
        {"de", "one", 1, "[1 Byte der Ausgabe (%1) hier ausgelassen]"},
        {"de", "other", 0, "[0 Bytes der Ausgabe (%1) hier ausgelassen]"},
        {"ru", "one", 21, "[здесь пропущен 21 байт вывода (%1)]"},
        {"ru", "few", 3, "[здесь пропущено 3 байта вывода (%1)]"},
        {"ru", "many", 11, "[здесь пропущено 11 байт вывода (%1)]"},
        {"ru", "few past 2^31", 3000000002,
         "[здесь пропущено 3000000002 байта вывода (%1)]"},
        {"ru", "many past 2^31", 3000000012,
         "[здесь пропущено 3000000012 байт вывода (%1)]"},
    };
    for (const auto &[language, form, count, translation] : plurals) {
        QTest::addRow("left-out bytes, %s, %s", language, form)
            << "VessanZULManager" << language << agent << bytes << count
            << QString::fromUtf8(translation);
    }
    const QString registrator = "VessanZULManagerPlugin::Internal::Registrator";
    const QString recap = "Recap: %n of %1 registered, %2 failed";
    QTest::newRow("recap, English, one")
        << "VessanZULManager" << "en" << registrator << recap << 1ll
        << "Recap: 1 of %1 registered, %2 failed";
    QTest::newRow("recap, Russian, few")
        << "VessanZULManager" << "ru" << registrator << recap << 2ll
        << QString::fromUtf8("Итог: зарегистрированы 2 из %1, с ошибкой %2");
    QTest::newRow("vessan-zul, English, one")
        << "vessan-zul" << "en" << "VessanZULManagerPlugin::Internal::TerminalPrompt"
        << "the answer is longer than %n byte(s)" << 1ll << "the answer is longer than 1 byte";
    QTest::newRow("vessan-zul, English, other")
        << "vessan-zul" << "en" << "VessanZULManagerPlugin::Internal::TerminalPrompt"
        << "the answer is longer than %n byte(s)" << 4096ll
        << "the answer is longer than 4096 bytes";
}

// Loads one built catalogue and looks up one text, by a direct query for plain texts and through
// the application for counted ones.
void tst_Translations::builtTranslationsTranslateTheirTexts()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, language);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(qint64, count);
    QFETCH(QString, translation);
    QTranslator translator;
    // Builds the file name from catalogue, "_" and language, and searches the directory fixed at
    // compile time.
    QVERIFY(translator.load(QLocale(language), catalogue, "_", VZM_TRANSLATIONS_DIR));
    if (count < 0) {
        // Asking the translator directly gives a null string for an unknown text, whereas
        // QCoreApplication::translate() would fall back to the source text.
        QCOMPARE(translator.translate(qPrintable(context), qPrintable(source)), translation);
        return;
    }
    // As tr() picks the form and fills in %n.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The callback takes an int, as translate() does, while count can be larger. The full count
    // therefore goes to countedText() separately, and the comparison below expects all its digits
    // in the result.
    const QString counted = VessanZULManagerPlugin::Internal::countedText(count, [&](int n) {
        return QCoreApplication::translate(qPrintable(context), qPrintable(source), nullptr, n);
    });
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(counted, translation);
}

// Creates a QCoreApplication, which installing a translator relies on, without needing a display.
QTEST_GUILESS_MAIN(tst_Translations)

#include "tst_translations.moc"
