// The shipped translations: current with the code, complete, and faithful to placeholders.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Message
{
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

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
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            messages.append({context, {}, {}, false});
        } else if (xml.name() == u"source" && !messages.isEmpty()) {
            messages.last().source = xml.readElementText();
        } else if (xml.name() == u"translation" && !messages.isEmpty()) {
            messages.last().finished = xml.attributes().value("type").isEmpty();
            messages.last().translation = xml.readElementText();
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression marker("%\\d+");
    QSet<QString> found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found.insert(it.next().captured());
    return found;
}

} // namespace

class tst_Translations : public QObject
{
    Q_OBJECT

private slots:
    void shippedTranslationsAreCompleteAndCurrent_data();
    void shippedTranslationsAreCompleteAndCurrent();
    void builtTranslationTranslatesTheCommand_data();
    void builtTranslationTranslatesTheCommand();
};

void tst_Translations::shippedTranslationsAreCompleteAndCurrent_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("German") << "de";
    QTest::newRow("Russian") << "ru";
}

void tst_Translations::shippedTranslationsAreCompleteAndCurrent()
{
    QFETCH(QString, language);
    const QString sourceDir = qEnvironmentVariable("VZM_SOURCE_DIR");
    const QString shipped = sourceDir + "/translations/VessanZULManager_" + language + ".ts";
    QString error;
    const QList<Message> messages = readTs(shipped, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!messages.isEmpty());

    for (const Message &message : messages) {
        const QString where = message.context + ": " + message.source;
        QVERIFY2(message.finished && !message.translation.isEmpty(), qPrintable(where));
        QVERIFY2(placeholders(message.source) == placeholders(message.translation),
                 qPrintable(where));
    }

    // What lupdate finds in the code today is exactly what the file holds.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fresh = dir.filePath("fresh.ts");
    QVERIFY(QFile::copy(shipped, fresh));
    QProcess lupdate;
    lupdate.setWorkingDirectory(sourceDir);
    lupdate.start(VZM_LUPDATE, {"-no-obsolete", "-locations", "none", "-silent", "plugin",
                                "registration", "agents", "dialogs", "-ts", fresh});
    QVERIFY(lupdate.waitForFinished(60000));
    QCOMPARE(lupdate.exitCode(), 0);
    const QList<Message> current = readTs(fresh, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QSet<QString> inCode, inFile;
    for (const Message &message : current)
        inCode.insert(message.context + '\n' + message.source);
    for (const Message &message : messages)
        inFile.insert(message.context + '\n' + message.source);
    QCOMPARE(inFile - inCode, QSet<QString>());
    QCOMPARE(inCode - inFile, QSet<QString>());
}

void tst_Translations::builtTranslationTranslatesTheCommand_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("command");
    QTest::newRow("German") << "de" << QString::fromUtf8("ZUL-Registrierung");
    QTest::newRow("Russian") << "ru" << QString::fromUtf8("Регистрация ZUL");
}

void tst_Translations::builtTranslationTranslatesTheCommand()
{
    QFETCH(QString, language);
    QFETCH(QString, command);
    QTranslator translator;
    QVERIFY(translator.load(QLocale(language), "VessanZULManager", "_", VZM_TRANSLATIONS_DIR));
    QCOMPARE(translator.translate(
                 "VessanZULManagerPlugin::Internal::VessanZULManagerPluginPlugin",
                 "ZUL Registration"),
             command);
}

QTEST_GUILESS_MAIN(tst_Translations)

#include "tst_translations.moc"
