/*
 * Runs the bash and zsh completion scripts in real shells and compares what bash offers with fixed
 * lists and with the program's own help text. For bash, a driver script sources the completion,
 * fills in the words of a command line and prints the candidates, which come back sorted. The zsh
 * completion is only loaded and looked up, not asked for candidates. The rows that complete names
 * read the SDK file that initTestCase writes before the others run.
 */
#include <QtTest>

// The shell completion as bash and zsh load it, run against the program as built.
class tst_Completion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bashCompletesCommandsOptionsAndNames_data();
    void bashCompletesCommandsOptionsAndNames();
    void bashOffersEveryOptionTheHelpNames_data();
    void bashOffersEveryOptionTheHelpNames();
    void zshLoadsItsCompletion();

private:
    QStringList bashComplete(const QStringList &words);

    QTemporaryDir m_dir;
    QString m_sdkFile;
};

void tst_Completion::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The blank in the file name is deliberate: the completion has to pass on a path that the
    // shell sees quoted.
    m_sdkFile = m_dir.filePath("sdk file.json");
    QFile file(m_sdkFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The machine is never looked at: nothing listens there.
    file.write(QByteArray(R"({"buildEngines": [{"name": "Engine", "machine": @M@,
                                     "targets": [{"name": "t-a"}, {"name": "t b"}]}],
                   "emulators": [{"name": "Emu 1", "machine": @M@}]})")
                   .replace("@M@", R"({"host": "127.0.0.1", "port": 9, "user": "yodsdk",
                                      "privateKey": "/keys/id_yodsdk"})"));
    file.close();
}

// The completion script arrives as $1 and is shifted away, so the program becomes word 0: for
// {"reg"} COMP_WORDS holds two words and COMP_CWORD is 1. If bash fails, its message is returned
// as the only candidate, so that the caller's comparison fails and shows it.
QStringList tst_Completion::bashComplete(const QStringList &words)
{
    // COMP_WORDS as bash splits the line; the last word is the one completed.
    const QString driver = QStringLiteral(
        "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
        "_vessan_zul; printf '%s\\n' \"${COMPREPLY[@]}\"");
    QProcess bash;
    bash.start("bash", QStringList{"--norc", "--noprofile", "-c", driver, "bash",
                                   VZM_BASH_COMPLETION, VZM_CLI_PROGRAM}
                           + words);
    if (!bash.waitForFinished(30000) || bash.exitCode() != 0)
        return {"bash failed: " + QString::fromUtf8(bash.readAllStandardError())};
    // With no candidates printf still prints one empty line; skipping empty parts makes that the
    // empty list some rows expect.
    QStringList offered = QString::fromUtf8(bash.readAllStandardOutput())
                              .split('\n', Qt::SkipEmptyParts);
    offered.sort();
    return offered;
}

void tst_Completion::bashCompletesCommandsOptionsAndNames_data()
{
    QTest::addColumn<QStringList>("words"); // after the program; @S@ is the SDK file
    QTest::addColumn<QStringList>("offered"); // sorted

    QTest::newRow("a command") << QStringList{""}
                               << QStringList{"--help", "--version", "check", "help",
                                              "inventory", "list", "register"};
    QTest::newRow("a command begun") << QStringList{"reg"} << QStringList{"register"};
    QTest::newRow("help's command") << QStringList{"help", ""}
                                    << QStringList{"check", "help", "inventory", "list",
                                                   "register"};
    QTest::newRow("list's options") << QStringList{"list", "--"}
                                    << QStringList{"--help", "--json", "--names", "--sdk"};
    // The value of --sdk stands before the command and must not be taken for the command itself.
    QTest::newRow("an option after --sdk FILE and the command")
        << QStringList{"--sdk", "@S@", "register", "--password-"}
        << QStringList{"--password-file", "--password-stdin"};
    QTest::newRow("the register's formats") << QStringList{"register", "--format", ""}
                                            << QStringList{"jsonl", "text"};
    // The same option as in the row above, with other values: they depend on the command.
    QTest::newRow("the inventory's formats") << QStringList{"inventory", "--format", ""}
                                             << QStringList{"json", "yaml"};
    QTest::newRow("names of the SDK file, quoted for the shell")
        << QStringList{"register", "--sdk", "@S@", "--only", ""}
        << QStringList{"Emu\\ 1", "Engine", "t-a", "t\\ b"};
    QTest::newRow("a name begun") << QStringList{"register", "--sdk", "@S@", "--only", "t"}
                                  << QStringList{"t-a", "t\\ b"};
    QTest::newRow("a name begun with a quoted blank")
        << QStringList{"register", "--sdk", "@S@", "--only", "Emu\\ "} << QStringList{"Emu\\ 1"};
    QTest::newRow("no names where the SDK file is missing")
        << QStringList{"register", "--sdk", "/nonexistent.json", "--only", ""} << QStringList();
    QTest::newRow("nothing for a user name") << QStringList{"register", "--user", ""}
                                             << QStringList();
}

void tst_Completion::bashCompletesCommandsOptionsAndNames()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, offered);
    // The SDK file's name has a blank: bash hands it over with its backslash.
    words.replaceInStrings("@S@", QString(m_sdkFile).replace(" ", "\\ "));
    QCOMPARE(bashComplete(words), offered);
}

// These commands get their expected options from the help, so an option added there fails the test
// until the completion offers it too.
void tst_Completion::bashOffersEveryOptionTheHelpNames_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("register") << "register";
    QTest::newRow("list") << "list";
    QTest::newRow("check") << "check";
    QTest::newRow("inventory") << "inventory";
}

void tst_Completion::bashOffersEveryOptionTheHelpNames()
{
    QFETCH(QString, command);
    QProcess program;
    program.start(VZM_CLI_PROGRAM, {"help", command});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    const QString help = QString::fromUtf8(program.readAllStandardOutput());
    // What follows the heading, up to the first empty line.
    const QString options = help.section("Options:\n", 1).section("\n\n", 0, 0);
    QStringList named;
    // Takes the long name with or without a short one before it: "  -x, --example" gives
    // "--example". Exactly two blanks of indentation are accepted, so options mentioned in deeper
    // indented text do not count.
    static const QRegularExpression option(R"(^  (?:-[a-z], )?(--[a-z-]+))",
                                           QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &match : option.globalMatch(options))
        named << match.captured(1);
    // Offered before a command, but not after one.
    named.removeAll("--version");
    named.sort();
    // Guards the parsing above: if the help's layout changes, too few names are found and the test
    // stops here.
    QVERIFY(named.size() > 2);
    QCOMPARE(bashComplete({command, "--"}), named);
}

void tst_Completion::zshLoadsItsCompletion()
{
    // Parsed and autoloaded as compinit finds it in fpath.
    QProcess zsh;
    zsh.start("zsh", {"-f", "-c",
                      "fpath=(\"$1\" $fpath); autoload -Uz compinit && compinit -u -D && "
                      "autoload -Uz _vessan-zul && functions _vessan-zul >/dev/null && "
                      "[[ $_comps[vessan-zul] == _vessan-zul ]]",
                      "zsh", QFileInfo(VZM_ZSH_COMPLETION).path()});
    QVERIFY(zsh.waitForFinished(30000));
    QVERIFY2(zsh.exitCode() == 0, zsh.readAllStandardError().constData());
    // zsh can print a complaint and still end with 0, so the exit code alone is not enough.
    QVERIFY2(zsh.readAllStandardError().isEmpty(), "zsh complained");
}

QTEST_GUILESS_MAIN(tst_Completion)
#include "tst_completion.moc"
