/*
 * Asks readelf and nm what the built program, engine library and plugin contain and judges the
 * text they print, so none of the files under test is executed. One data-driven test reads the
 * libraries each file needs, the other the symbols it defines. Both fetch their text through one
 * helper that turns a tool's failure into an empty string, and both check that something was found
 * before they judge it, because a name missing from empty output would otherwise pass as correctly
 * absent.
 */
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

// What the built files link: vessan-zul and the engine go where no GUI is installed, and the
// engine's code is in the engine alone.
class tst_VessanZulLinks : public QObject
{
    Q_OBJECT

private slots:
    void programAndEngineNeedNoGui_data();
    void programAndEngineNeedNoGui();
    void engineCodeIsInTheEngineAlone_data();
    void engineCodeIsInTheEngineAlone();

private:
    static QString run(const QString &program, const QStringList &arguments);
};

QString tst_VessanZulLinks::run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A tool that cannot be started, takes longer than 30 s, crashes or returns non-zero ends
    // here. Only a warning is printed; the test fails later, when its caller finds the text empty.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().data());
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

void tst_VessanZulLinks::programAndEngineNeedNoGui_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("needed");  // of ours and Qt's, in any order
    QTest::addColumn<QStringList>("mayNeed"); // as the linker finds them used (sanitizers)

    QTest::newRow("vessan-zul") << QString(VZM_CLI_PROGRAM)
                                << QStringList{"libVessanZulEngine.so", "libQt6Core.so.6"}
                                << QStringList{"libHoxa.so", "libQtcSsh.so", "libQt6Network.so.6"};
    QTest::newRow("the engine") << QString(VZM_ENGINE_LIBRARY)
                                << QStringList{"libHoxa.so", "libQtcSsh.so", "libQt6Core.so.6"}
                                << QStringList{"libQt6Network.so.6"};
}

void tst_VessanZulLinks::programAndEngineNeedNoGui()
{
    QFETCH(QString, file);
    QFETCH(QStringList, needed);
    QFETCH(QStringList, mayNeed);

    const QString dynamic = run("readelf", {"-d", file});
    QStringList found;
    // Takes the name between the brackets: "(NEEDED) Shared library: [libHoxa.so]" gives
    // "libHoxa.so". Other entries of the dynamic section do not match.
    const QRegularExpression entry(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    for (auto it = entry.globalMatch(dynamic); it.hasNext();)
        found.append(it.next().captured(1));
    QVERIFY2(!found.isEmpty(), qPrintable(dynamic));

    // Of our libraries and Qt's these, and at most those; the C and C++ runtimes besides.
    const QStringList ours = found.filter(QRegularExpression("^lib(Qt6|Vessan|Hoxa|QtcSsh)"));
    for (const QString &library : std::as_const(needed))
        QVERIFY2(ours.contains(library), qPrintable(library + " missing: " + ours.join(' ')));
    // For vessan-zul, libHoxa.so may be there or not, while a libQt6Gui.so.6 is in neither list
    // and fails here.
    for (const QString &library : ours) {
        QVERIFY2(needed.contains(library) || mayNeed.contains(library),
                 qPrintable(library + " needed too: " + ours.join(' ')));
    }
    // Searches every library found, not just those with our prefixes, so a GUI library of another
    // origin is noticed too.
    QVERIFY2(found.filter("Widgets").isEmpty() && found.filter("Gui").isEmpty(),
             qPrintable(found.join(' ')));
}

void tst_VessanZulLinks::engineCodeIsInTheEngineAlone_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("defines");

    QTest::newRow("the engine") << QString(VZM_ENGINE_LIBRARY) << true;
    QTest::newRow("vessan-zul") << QString(VZM_CLI_PROGRAM) << false;
    QTest::newRow("the plugin") << QString(VZM_PLUGIN_FILE) << false;
}

void tst_VessanZulLinks::engineCodeIsInTheEngineAlone()
{
    QFETCH(QString, file);
    QFETCH(bool, defines);

    // -C demangles, so that symbols can be looked up as C++ writes them. --defined-only drops
    // references to symbols defined elsewhere; a file that merely uses the engine would otherwise
    // seem to define its code.
    const QString symbols = run("nm", {"-C", "--defined-only", file});
    QVERIFY(!symbols.isEmpty());
    for (const char *symbol : {"VessanZULManagerPlugin::Internal::Registrator::staticMetaObject",
                               "VessanZULManagerPlugin::Internal::EmulatorZULRegistrator::"
                               "staticMetaObject",
                               "VessanZULManagerPlugin::Internal::LogLineCodec::plainLine",
                               "VessanZULManagerPlugin::Internal::SafeFileWrite::commit",
                               "VessanZULManagerPlugin::Internal::SignalPipe::takeSignals"}) {
        // Checks both directions with one comparison: the engine must have each symbol, the other
        // two files must have none of them.
        QVERIFY2(symbols.contains(QLatin1String(symbol)) == defines,
                 qPrintable(QStringLiteral("%1 %2 %3").arg(file, defines ? "lacks" : "defines",
                                                           QLatin1String(symbol))));
    }
}

QTEST_GUILESS_MAIN(tst_VessanZulLinks)

#include "tst_vessanzul_links.moc"
