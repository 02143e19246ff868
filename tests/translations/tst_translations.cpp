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
    void builtTranslationsTranslateTheirTexts_data();
    void builtTranslationsTranslateTheirTexts();
};

void tst_Translations::shippedTranslationsAreCompleteAndCurrent_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("sourceDirs"); // the code whose texts the catalogue holds

    const QStringList plugin{"plugin", "registration", "agents", "dialogs"};
    const QStringList sdk{"sdk/hoxa", "sdk/ssh", "sdk/ideplugin"};
    const QStringList program{"cli"};
    QTest::newRow("ZUL plugin, German") << "VessanZULManager" << "de" << plugin;
    QTest::newRow("ZUL plugin, Russian") << "VessanZULManager" << "ru" << plugin;
    QTest::newRow("SDK, German") << "VessanSdk" << "de" << sdk;
    QTest::newRow("SDK, Russian") << "VessanSdk" << "ru" << sdk;
    QTest::newRow("vessan-zul, German") << "vessan-zul" << "de" << program;
    QTest::newRow("vessan-zul, Russian") << "vessan-zul" << "ru" << program;
}

void tst_Translations::shippedTranslationsAreCompleteAndCurrent()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, language);
    QFETCH(QStringList, sourceDirs);
    const QString sourceDir = qEnvironmentVariable("VZM_SOURCE_DIR");
    const QString shipped
        = QString("%1/translations/%2_%3.ts").arg(sourceDir, catalogue, language);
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
    lupdate.start(VZM_LUPDATE, QStringList{"-no-obsolete", "-locations", "none", "-silent"}
                                   + sourceDirs + QStringList{"-ts", fresh});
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

void tst_Translations::builtTranslationsTranslateTheirTexts_data()
{
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");

    const QString plugin = "VessanZULManagerPlugin::Internal::VessanZULManagerPluginPlugin";
    QTest::newRow("the command, German") << "VessanZULManager" << "de" << plugin
                                         << "ZUL Registration" << "ZUL-Registrierung";
    QTest::newRow("the command, Russian") << "VessanZULManager" << "ru" << plugin
                                          << "ZUL Registration"
                                          << QString::fromUtf8("Регистрация ZUL");
    const QString exited = "The start command of %1 (%2) exited with code %3 before the "
                           "machine answered over SSH.%4";
    QTest::newRow("the SDK library, German")
        << "VessanSdk" << "de" << "Hoxa::VirtualMachine" << exited
        << QString::fromUtf8("Der Startbefehl von %1 (%2) endete mit Code %3, bevor die "
                             "Maschine über SSH antwortete.%4");
    QTest::newRow("the SSH library, Russian")
        << "VessanSdk" << "ru" << "QSsh::SshRemoteProcessRunner" << "The command was cancelled."
        << QString::fromUtf8("Команда отменена.");
    QTest::newRow("vessan-zul, German")
        << "vessan-zul" << "de" << "VessanZULManagerPlugin::Internal::RegisterCommand"
        << "the user name given with --user cannot be used: %1"
        << QString::fromUtf8("der mit --user angegebene Benutzername ist nicht verwendbar: %1");
    QTest::newRow("vessan-zul, Russian")
        << "vessan-zul" << "ru" << "VessanZULManagerPlugin::Internal::ListCommand"
        << "REACHABLE" << QString::fromUtf8("ДОСТУПНА");
}

void tst_Translations::builtTranslationsTranslateTheirTexts()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, language);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);
    QTranslator translator;
    QVERIFY(translator.load(QLocale(language), catalogue, "_", VZM_TRANSLATIONS_DIR));
    QCOMPARE(translator.translate(qPrintable(context), qPrintable(source)), translation);
}

QTEST_GUILESS_MAIN(tst_Translations)

#include "tst_translations.moc"
