#include <heldport.h>

#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Given to the program as the password, and also the text run() looks for in everything the
// program prints. Keep it distinctive: a common word could turn up in ordinary output and fail the
// case.
const char PASSWORD[] = "pw-7f3a-never-shown";

// What one run of the program left behind. Negative exit codes come from run() itself and cannot
// match the 0, 1, 2 or 4 that the cases expect: -1 not started, -2 timed out, -3 ended abnormally,
// -4 the password was printed.
struct Result
{
    // Stays -1 when the program could not be started, because run() then returns a default Result.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

// Qt Test calls the private slots in the order of their declaration and fills the rows of a test
// from the slot of the same name ending in _data. The helpers stand under plain private, since as
// slots without parameters they would be taken for tests.
class tst_VessanZul : public QObject
{
    Q_OBJECT

private slots:
    // A name Qt Test knows: it runs once before the first test, and a failure in it keeps the
    // tests from running.
    void initTestCase();

    void usageErrorsExitWithTwoAndSayWhy_data();
    void usageErrorsExitWithTwoAndSayWhy();
    void helpAndVersionExitWithZero_data();
    void helpAndVersionExitWithZero();
    void sdkFileIsFoundAsTheIdeFindsIt_data();
    void sdkFileIsFoundAsTheIdeFindsIt();
    void badSdkFileIsAConfigurationError_data();
    void badSdkFileIsAConfigurationError();
    void withoutTerminalOrCredentialsItFailsAtOnce_data();
    void withoutTerminalOrCredentialsItFailsAtOnce();
    void passwordSourcesAreTakenAsTheyCome_data();
    void passwordSourcesAreTakenAsTheyCome();
    void onlyWithAnUnknownNameListsTheKnownOnes();
    void filesNamedForItAreNeverFollowedNorWaitedFor_data();
    void filesNamedForItAreNeverFollowedNorWaitedFor();
    void retryTakesItsRecapFile_data();
    void retryTakesItsRecapFile();
    void textsAreInTheLanguageOfTheEnvironment_data();
    void textsAreInTheLanguageOfTheEnvironment();
    void aRunInGermanSpeaksGermanThroughout();
    void listNamesAreTheRunsOrderWithoutALookAtAMachine();
    void standardErrorHoldsOnlyItsOwnMessagesInAnyLocale_data();
    void standardErrorHoldsOnlyItsOwnMessagesInAnyLocale();

private:
    // The program with a home of its own, no SDK variable and the C locale in UTF-8 (English);
    // standard input is a pipe that holds `input` and is closed after it unless
    // `keepInputOpen`.
    Result run(const QStringList &arguments, const QByteArray &input = {},
               bool keepInputOpen = false, const QProcessEnvironment &extra = {});
    // Puts a file below the temporary directory and returns its path. Each @M@ in the content
    // becomes the JSON object of a machine behind m_port; content without the mark is written as
    // it is.
    QString write(const QString &name, const QByteArray &content, int mode = 0600);
    // The text of an SDK with a single emulator, whose name then tells which file the program
    // read.
    QByteArray sdk(const QString &emulatorName) const;

    // One directory for all the tests, home directory included; it goes away with the test object.
    // Two cases that write the same name overwrite each other's file.
    QTemporaryDir m_dir;
    VzmTest::HeldPort m_port; // refuses connections
    // Path of the SDK that most runs use; empty until initTestCase() has written it.
    QString m_sdkFile;
};

// Prepares what the other tests rely on: a port that refuses, a home directory and the common SDK
// file. That SDK has 2 emulators, 2 build engines and 3 targets, which is where the 7 in the
// expected recaps comes from; a component added here changes those texts and the expected name
// lists too.
void tst_VessanZul::initTestCase()
{
    QVERIFY(m_port.isValid());
    QVERIFY(m_dir.isValid());
    // run() sets HOME to this directory, so the real home of whoever runs the tests plays no part.
    QVERIFY(QDir().mkpath(m_dir.filePath("home")));
    m_sdkFile = write("sdk.json", R"({
        "buildEngines": [{"name": "E1", "machine": @M@, "targets": [{"name": "t1"},
                                                                    {"name": "t2"}]},
                         {"name": "E2", "machine": @M@, "targets": [{"name": "t3"}]}],
        "emulators": [{"name": "A", "machine": @M@}, {"name": "B", "machine": @M@}]})");
}

// Leaves @M@ in place, because only write() puts in the machine with the port of this run.
QByteArray tst_VessanZul::sdk(const QString &emulatorName) const
{
    return QStringLiteral(R"({"emulators": [{"name": "%1", "machine": @M@}]})")
        .arg(emulatorName)
        .toUtf8();
}

QString tst_VessanZul::write(const QString &name, const QByteArray &content, int mode)
{
    const QString path = m_dir.filePath(name);
    // Needed for names with directories in them, such as home/.config/VessanSDK/sdk.json; for an
    // existing directory it changes nothing.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The check macros of Qt Test leave a function with a plain return, which does not fit one
    // that returns a path, so a failure here ends the whole test program.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    // The port is known only at run time, which is why SDK texts carry a mark instead of a
    // finished machine.
    const QByteArray machine = QStringLiteral(R"({"host": "127.0.0.1", "port": %1,
        "user": "yodsdk", "privateKey": "/keys/id_yodsdk"})").arg(m_port.port()).toUtf8();
    // replace() changes the array it is called on, so it works on a copy of the constant content.
    file.write(QByteArray(content).replace("@M@", machine));
    // Closing flushes the data before the program reads the file. The mode is set by chmod
    // afterwards rather than at creation, so the umask cannot alter it: the case that expects a
    // warning about mode 0644 needs exactly that mode.
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
    return path;
}

// Starts the program in a controlled environment, feeds it the input, waits for its end and
// collects both output streams. Trouble with the run itself is reported through a negative exit
// code, so the caller's comparison of exit codes fails without any further check.
Result tst_VessanZul::run(const QStringList &arguments, const QByteArray &input,
                          bool keepInputOpen, const QProcessEnvironment &extra)
{
    // Starts from the real environment, as the program may need things like library paths from it,
    // and then takes out or sets what would change the expected results.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("VESSAN_SDK_CONFIG");
    environment.remove("XDG_CONFIG_HOME");
    environment.remove("NO_COLOR");
    // These outrank LANG. A developer's own LC_ALL=de_DE.UTF-8 would otherwise turn the English
    // texts expected below into German ones.
    for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        environment.remove(name);
    environment.insert("LANG", "C.UTF-8");
    environment.insert("HOME", m_dir.filePath("home"));
    // Comes last so that a case can override the values set above. An entry with an empty value
    // makes the variable set but empty, which is not the same as removing it.
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(VZM_CLI_PROGRAM, arguments);
    if (!process.waitForStarted())
        return {};
    // QProcess only buffers the input here; it is sent while waiting for the end. Closing the
    // channel takes effect after the buffered data is written, so the program reads all of the
    // input and then end of file.
    process.write(input);
    if (!keepInputOpen)
        process.closeWriteChannel();
    // Far longer than any of these takes; a program that waits for input ends the test here.
    if (!process.waitForFinished(60000)) {
        // The second wait lets the killed process end before its output is read, so the Result
        // still shows how far it got.
        process.kill();
        process.waitForFinished();
        return {-2, process.readAllStandardOutput(), process.readAllStandardError()};
    }
    // QProcess keeps the two streams apart by default, which lets the cases demand that one of
    // them is empty.
    Result result{process.exitCode(), process.readAllStandardOutput(),
                  process.readAllStandardError()};
    // After a crash the exit code means nothing, so it is replaced by one that no case expects.
    if (process.exitStatus() != QProcess::NormalExit)
        result.exitCode = -3;
    // Whatever the case, the password never shows.
    if (result.out.contains(PASSWORD) || result.err.contains(PASSWORD))
        result.exitCode = -4;
    // Reached by normal and abnormal ends alike; the check for the password comes after the one
    // for a crash, so -4 replaces -3 when both apply.
    return result;
}

// Each row gives a command line and the start of the message it must cause, without the program
// name in front. The comparison covers only the beginning of standard error, so a message may stop
// early where the rest does not matter.
void tst_VessanZul::usageErrorsExitWithTwoAndSayWhy_data()
{
    // The names and types of the columns must match the QFETCH lines of the test, or fetching
    // fails at run time.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    const QString password = QString::fromLatin1(PASSWORD);
    const QString refused = "a password is never taken from the command line";
    QTest::newRow("no command")
        << QStringList()
        << "no command given; the commands are register, list, check, inventory, help";
    QTest::newRow("a mistyped command") << QStringList{"regster"}
                                        << "unknown command \"regster\"; did you mean "
                                           "\"register\"?";
    // Here the word is the beginning of a command instead of a misspelling, and it gets a
    // suggestion all the same.
    QTest::newRow("a command begun") << QStringList{"li"}
                                     << "unknown command \"li\"; did you mean \"list\"?";
    QTest::newRow("a mistyped inventory") << QStringList{"inventroy"}
                                          << "unknown command \"inventroy\"; did you mean "
                                             "\"inventory\"?";
    // The line break at the end is part of the expectation: the list of commands must end the
    // line, with no suggestion after it.
    QTest::newRow("a word far from every command")
        << QStringList{"frobnicate"}
        << "unknown command \"frobnicate\"; the commands are register, list, check, inventory, "
           "help\n";
    QTest::newRow("help of a mistyped command") << QStringList{"help", "lsit"}
                                                << "unknown command \"lsit\"; did you mean "
                                                   "\"list\"?";
    QTest::newRow("help of two commands") << QStringList{"help", "list", "register"}
                                          << "help takes at most the name of a command";
    QTest::newRow("--json and --names") << QStringList{"list", "--json", "--names"}
                                        << "--json and --names cannot be given together";
    QTest::newRow("inventory in another format") << QStringList{"inventory", "--format", "ini"}
                                                 << "--format must be yaml or json, not \"ini\"";
    // The option --format exists for two commands with different values. This row and the next
    // give each command a value that the other one accepts, so sharing one list of values between
    // them would fail here.
    QTest::newRow("inventory in the register's format")
        << QStringList{"inventory", "--format", "jsonl"}
        << "--format must be yaml or json, not \"jsonl\"";
    QTest::newRow("register in the inventory's format")
        << QStringList{"register", "--format", "yaml"}
        << "--format is text or jsonl, not \"yaml\"";
    QTest::newRow("an option of list for inventory") << QStringList{"inventory", "--json"}
                                                     << "--json is not an option of inventory";
    // The wording for an option that no command knows; a known option given to the wrong command,
    // as in the next row, gets a message that names the command.
    QTest::newRow("unknown option") << QStringList{"list", "--colour=always"}
                                    << "Unknown option 'colour'";
    QTest::newRow("an option of the other command") << QStringList{"list", "--user", "u"}
                                                    << "--user is not an option of list";
    QTest::newRow("--json with register") << QStringList{"register", "--json"}
                                          << "--json is not an option of register";
    QTest::newRow("a value missing") << QStringList{"list", "--sdk"}
                                     << "Missing value after '--sdk'.";
    // Differs from the row above: the equals sign does give a value, an empty one, and that has
    // its own message.
    QTest::newRow("an empty value") << QStringList{"list", "--sdk="}
                                    << "--sdk needs a value that is not empty";
    // Uses both spellings of an option with a value, so the repetition must be noticed whichever
    // way each one is written.
    QTest::newRow("given twice") << QStringList{"register", "--jobs", "2", "--jobs=3"}
                                 << "--jobs is given more than once";
    QTest::newRow("jobs 0") << QStringList{"register", "--jobs", "0"}
                            << "--jobs needs a whole number of at least 1, not \"0\"";
    QTest::newRow("jobs negative") << QStringList{"register", "--jobs=-2"}
                                   << "--jobs needs a whole number of at least 1, not \"-2\"";
    QTest::newRow("jobs not a number") << QStringList{"register", "--jobs", "4x"}
                                       << "--jobs needs a whole number of at least 1, not \"4x\"";
    QTest::newRow("password file and standard input")
        << QStringList{"register", "--password-stdin", "--password-file", "f"}
        << "--password-file and --password-stdin cannot be given together";
    QTest::newRow("--only and --retry") << QStringList{"register", "--only", "A", "--retry", "r"}
                                        << "--only and --retry cannot be given together";
    // The stray argument is the password, as when someone forgets the option before it. The
    // message may only say that there was one more argument; repeating it would make run() return
    // -4.
    QTest::newRow("a further argument is not repeated")
        << QStringList{"register", "--user", "developer", password}
        << "register takes options only, and one more argument was given";
    // From here on the password is given on the command line in several spellings and places. All
    // of them must get the same refusal, even before the command and with a command that takes no
    // password.
    QTest::newRow("--password VALUE") << QStringList{"register", "--password", password}
                                      << refused;
    QTest::newRow("--password=VALUE") << QStringList{"register", "--user", "u",
                                                     "--password=" + password}
                                      << refused;
    QTest::newRow("-password=VALUE") << QStringList{"register", "-password=" + password}
                                     << refused;
    QTest::newRow("--password before the command") << QStringList{"--password", password,
                                                                  "register"}
                                                   << refused;
    QTest::newRow("--password with list") << QStringList{"list", "--password", password}
                                          << refused;
}

// A usage error has three parts on standard error: the message, the synopsis and a closing hint.
// Standard output must stay empty, so that a script reading it gets nothing it could mistake for a
// result.
void tst_VessanZul::usageErrorsExitWithTwoAndSayWhy()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith("vessan-zul: " + message), qPrintable(err));
    QVERIFY2(err.contains("\nUsage: vessan-zul register [--sdk FILE]"), qPrintable(err));
    QVERIFY2(err.endsWith("Try 'vessan-zul --help' for more.\n"), qPrintable(err));
}

// Each row lists pieces of text that must occur somewhere in the output. They are searched for one
// by one, so their order is not checked, only what lies within a single piece.
void tst_VessanZul::helpAndVersionExitWithZero_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("shown");

    // The general help, shared by the rows that must show the same text however it is asked for.
    // The line breaks within some pieces tie them to the start or the end of a line.
    const QStringList help{"Usage: vessan-zul register", "--password-stdin", "Exit status (",
                           "  129  stopped by SIGHUP", "  130  stopped",
                           "never taken from the command line",
                           "\n       vessan-zul inventory [--sdk FILE] [--format yaml|json]\n",
                           "\n  inventory "};
    QTest::newRow("--help") << QStringList{"--help"} << help;
    QTest::newRow("-h") << QStringList{"-h"} << help;
    QTest::newRow("register --help") << QStringList{"register", "--help"} << help;
    // The value 0 for --jobs is an error with status 2 by itself, as the usage cases show;
    // together with --help it must not count.
    QTest::newRow("--help wins over a wrong option value")
        << QStringList{"register", "--jobs", "0", "--help"} << help;
    QTest::newRow("--version") << QStringList{"--version"} << QStringList{"vessan-zul 16.0.0\n"};
    QTest::newRow("help") << QStringList{"help"} << help;
    // Help on one command is narrowed down to it: in the expected text the line for list comes
    // directly after the heading, where the general help would have room for the other commands.
    QTest::newRow("help COMMAND: its synopsis and options")
        << QStringList{"help", "list"}
        << QStringList{"Usage: vessan-zul list [--sdk FILE] [--json | --names]\n\nCommands:\n"
                       "  list ",
                       "\n  --names "};
    QTest::newRow("help inventory")
        << QStringList{"help", "inventory"}
        << QStringList{"Usage: vessan-zul inventory [--sdk FILE] [--format yaml|json]\n\n"
                       "Commands:\n  inventory ",
                       "\n  --format yaml|json ", "\n  --sdk FILE "};
}

void tst_VessanZul::helpAndVersionExitWithZero()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shown);

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.err.isEmpty(), result.err.constData());
    for (const QString &text : shown)
        QVERIFY2(result.out.contains(text.toUtf8()), qPrintable(text));
}

// The rows go down the order of precedence: option, variable, default file. In the first row all
// three are present, and each later one takes away the strongest source that is left.
void tst_VessanZul::sdkFileIsFoundAsTheIdeFindsIt_data()
{
    QTest::addColumn<bool>("option");
    // An empty text is a value of its own here: the variable is set but holds nothing. That is why
    // a dash stands for a variable that is not set.
    QTest::addColumn<QString>("variable"); // "-": not set
    QTest::addColumn<bool>("defaultFile");
    QTest::addColumn<QString>("expected"); // the emulator of the file taken; empty: none

    QTest::newRow("the option over the variable and the default")
        << true << "variable.json" << true << "from the option";
    QTest::newRow("the variable over the default") << false << "variable.json" << true
                                                   << "from the variable";
    QTest::newRow("the default") << false << "-" << true << "from the default";
    QTest::newRow("an empty variable counts as unset") << false << "" << true
                                                       << "from the default";
    QTest::newRow("nothing anywhere") << false << "-" << false << "";
}

// Gives each possible place an SDK with a different emulator and reads from the JSON list which of
// them was used.
void tst_VessanZul::sdkFileIsFoundAsTheIdeFindsIt()
{
    QFETCH(bool, option);
    QFETCH(QString, variable);
    QFETCH(bool, defaultFile);
    QFETCH(QString, expected);

    const QString optionFile = write("option.json", sdk("from the option"));
    const QString variableFile = write("variable.json", sdk("from the variable"));
    const QString defaultPath = m_dir.filePath("home/.config/VessanSDK/sdk.json");
    // The home directory is shared by the rows, so the default file of an earlier row would still
    // be there in the one that needs none.
    QFile::remove(defaultPath);
    if (defaultFile)
        write("home/.config/VessanSDK/sdk.json", sdk("from the default"));

    QStringList arguments{"list", "--json"};
    if (option)
        arguments << "--sdk" << optionFile;
    QProcessEnvironment extra;
    if (variable != "-")
        extra.insert("VESSAN_SDK_CONFIG", variable.isEmpty() ? "" : variableFile);
    const Result result = run(arguments, {}, false, extra);

    // With no file anywhere, the message names the default path, the last place looked at, and
    // both ways to choose another.
    if (expected.isEmpty()) {
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(QString::fromUtf8(result.err),
                 QStringLiteral("vessan-zul: SDK configuration %1: the file does not exist "
                                "(choose the SDK configuration with --sdk FILE or "
                                "$VESSAN_SDK_CONFIG)\n").arg(defaultPath));
        return;
    }
    // Its machine refuses connections.
    QCOMPARE(result.exitCode, 4);
    const QJsonObject list = QJsonDocument::fromJson(result.out).object();
    // Follows the same precedence as the program: with the option given, the variable is not
    // looked at; an empty variable and a dash both lead to the default path.
    const QString taken = option ? optionFile
                                 : !variable.isEmpty() && variable != "-" ? variableFile
                                                                           : defaultPath;
    // The path shows which file the program says it took, the emulator's name below shows which
    // one it really read.
    QCOMPARE(list.value("sdk").toString(), taken);
    const QJsonArray components = list.value("components").toArray();
    QCOMPARE(components.size(), 1);
    QCOMPARE(components.at(0).toObject().value("name").toString(), expected);
}

void tst_VessanZul::badSdkFileIsAConfigurationError_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::addColumn<QString>("message");    // @F@: the file's absolute path

    QTest::newRow("list: no such file") << "list" << QByteArray()
                                        << "SDK configuration @F@: the file does not exist";
    // The second line of this content is two blanks followed by {]}. The bracket is the fourth
    // character, and the expected column 5 is the one after it. What follows the words "syntax
    // error" is left open.
    QTest::newRow("list: broken JSON") << "list" << QByteArray("{\"emulators\": [\n  {]}")
                                       << "SDK configuration @F@, line 2, column 5: JSON syntax "
                                          "error: ";
    // A wrong field is located by its path, with the index of the entry and, where it has one, its
    // name.
    QTest::newRow("list: a field wrong") << "list"
                                         << QByteArray(R"({"emulators": [{"name": "A"}]})")
                                         << "SDK configuration @F@, emulators[0] (\"A\").machine: "
                                            "the field is missing";
    QTest::newRow("register: broken JSON") << "register" << QByteArray("[]")
                                           << "SDK configuration @F@: the top level must be an "
                                              "object, not an array";
}

// A faulty SDK file is reported in a single line, without the usage text, as the command line
// itself was right.
void tst_VessanZul::badSdkFileIsAConfigurationError()
{
    QFETCH(QString, command);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    // No test creates this directory, so the path stands for a file that does not exist.
    QString file = m_dir.filePath("missing/sdk.json");
    if (!content.isEmpty())
        file = write("bad.json", content);
    QStringList arguments{command, "--sdk", file};
    // register would otherwise fail for lack of a user name or a password; with both given, only
    // the SDK file can be the cause.
    if (command == "register")
        arguments << "--user" << "developer" << "--password-stdin";
    const Result result = run(arguments, QByteArray(PASSWORD) + '\n');
    QCOMPARE(result.exitCode, 2);
    QVERIFY(result.out.isEmpty());
    const QString err = QString::fromUtf8(result.err);
    const QString expected = "vessan-zul: " + QString(message).replace("@F@", file);
    QVERIFY2(err.startsWith(expected), qPrintable(err));
    // Exactly one line break means one line of message and nothing after it.
    QCOMPARE(err.count('\n'), 1);
}

// Standard input is a pipe in these runs. Each row leaves out one thing that would have to be
// asked for, or gives a name that cannot be used.
void tst_VessanZul::withoutTerminalOrCredentialsItFailsAtOnce_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("no password source") << QStringList{"--user", "developer"}
                                        << "there is no terminal to ask for the password on; "
                                           "give --password-file FILE or --password-stdin";
    QTest::newRow("no user name") << QStringList{"--password-stdin"}
                                  << "there is no terminal to ask for the user name on; give "
                                     "--user NAME";
    QTest::newRow("a user name with a line break")
        << QStringList{"--user", "dev\nx", "--password-stdin"}
        << "the user name given with --user cannot be used: it holds a line break";
}

// The SDK file is a good one, so the missing or unusable credentials are what must stop the run,
// and before any machine is tried: status 2, not 4.
void tst_VessanZul::withoutTerminalOrCredentialsItFailsAtOnce()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    // Standard input stays open and empty: a program that waited on it would never end.
    const Result result = run(QStringList{"register", "--sdk", m_sdkFile} + arguments, {}, true);
    QCOMPARE(result.exitCode, 2);
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith("vessan-zul: " + message + "\nUsage: "), qPrintable(err));
}

// Rows for both sources of a password. Where it is accepted, the run goes on to the machines and
// fails there; where it is not, nothing may be started.
void tst_VessanZul::passwordSourcesAreTakenAsTheyCome_data()
{
    QTest::addColumn<QStringList>("arguments"); // @F@: the password file
    QTest::addColumn<int>("fileMode");          // 0: no file
    QTest::addColumn<QByteArray>("content");    // of the file, or else standard input
    QTest::addColumn<QString>("err");           // what standard error says, all of it
    QTest::addColumn<bool>("taken");            // the run went on: its machines refuse

    // The line break belongs to the file or the input, not to the password. The rows without one
    // more line show that it is taken off.
    const QByteArray password = QByteArray(PASSWORD) + '\n';
    QTest::newRow("a private password file") << QStringList{"--password-file", "@F@"} << 0600
                                             << password << QString() << true;
    QTest::newRow("a password file others can read")
        << QStringList{"--password-file", "@F@"} << 0644 << password
        << "vessan-zul: warning: the password file @F@ can be read by other users (mode 0644); "
           "chmod 600 it\n" << true;
    QTest::newRow("no such password file")
        << QStringList{"--password-file", "@F@"} << 0 << QByteArray()
        << "vessan-zul: the password file @F@ cannot be read: No such file or directory\n"
        << false;
    // More than one line is an error for a file, whereas further lines on standard input are left
    // alone, as a row below shows.
    QTest::newRow("a password file of two lines")
        << QStringList{"--password-file", "@F@"} << 0600 << "developer\n" + password
        << "vessan-zul: the password file @F@ holds more than one line; it must hold the "
           "password alone\n" << false;
    // Only a Windows line ending: both of its characters are taken off, and an empty password
    // remains.
    QTest::newRow("an empty password file") << QStringList{"--password-file", "@F@"} << 0600
                                            << QByteArray("\r\n")
                                            << "vessan-zul: the password is empty\n" << false;
    // Blanks count as part of the password, so nothing may trim them. With trimming, this row
    // would end as an empty password.
    QTest::newRow("a password of blanks is a password, as in the dialog")
        << QStringList{"--password-file", "@F@"} << 0600 << QByteArray("  \n") << QString()
        << true;
    // 40 000 characters are well above the limit of 32 767 named in the message, and the row
    // expects a refusal rather than a shortened password.
    QTest::newRow("a password of 40 000 characters")
        << QStringList{"--password-stdin"} << 0 << QByteArray(40000, 'p') + '\n'
        << "vessan-zul: the password cannot be read from standard input: it is longer than "
           "32767 characters\n" << false;
    // Standard input stays open after its first line: the rest is never waited for.
    QTest::newRow("the first line of standard input") << QStringList{"--password-stdin"} << 0
                                                      << password + "more\n" << QString()
                                                      << true;
    QTest::newRow("one line of standard input") << QStringList{"--password-stdin"} << 0
                                                << password << QString() << true;
    // The first line decides even when it is empty; the password on the second must not be used in
    // its place.
    QTest::newRow("an empty first line of standard input")
        << QStringList{"--password-stdin"} << 0 << "\n" + password
        << "vessan-zul: the password is empty\n" << false;
}

// Writes the password file or fills standard input as the row says, then compares the whole of
// standard error, so an extra warning fails the case as much as a missing one.
void tst_VessanZul::passwordSourcesAreTakenAsTheyCome()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, fileMode);
    QFETCH(QByteArray, content);
    QFETCH(QString, err);
    QFETCH(bool, taken);

    const QString file = m_dir.filePath("password");
    // An earlier row may have left its file here, and a row with mode 0 depends on there being
    // none.
    QFile::remove(file);
    if (fileMode)
        write("password", content, fileMode);
    arguments.replaceInStrings("@F@", file);
    // Also keeps standard input open for these rows, so a program that read on to the end of the
    // input would hang and be stopped by run().
    const bool fromInput = arguments.contains("--password-stdin");
    const Result result = run(QStringList{"register", "--sdk", m_sdkFile, "--user", "developer"}
                                  + arguments,
                              fromInput ? content : QByteArray(), fromInput);
    QCOMPARE(result.exitCode, taken ? 4 : 2);
    QCOMPARE(QString::fromUtf8(result.err), QString(err).replace("@F@", file));
    if (taken) {
        // None of the 7 components can be registered, because every machine refuses. The recap
        // proves that the password was accepted and the run carried through to its end.
        QVERIFY2(result.out.contains("\nRecap: 0 of 7 registered, 7 failed\n"),
                 result.out.constData());
    } else {
        QVERIFY(result.out.isEmpty());
    }
}

// Of the two names given, A exists and Z does not. The message must name only Z and list the
// components in the order a run takes them; it ends in the usage text, as the fault lies in the
// command line.
void tst_VessanZul::onlyWithAnUnknownNameListsTheKnownOnes()
{
    const Result result = run({"register", "--sdk", m_sdkFile, "--user", "developer",
                               "--password-stdin", "--only", "A", "--only", "Z"},
                              QByteArray(PASSWORD) + '\n');
    QCOMPARE(result.exitCode, 2);
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith("vessan-zul: --only: no component is named \"Z\"; the SDK's "
                            "components are \"B\", \"A\", \"E2\", \"E1\", \"t3\", \"t2\", "
                            "\"t1\"\nUsage: "),
             qPrintable(err));
}

// Each row is a recap file with the exit status and the complete text of both streams expected
// from a retry with it.
void tst_VessanZul::retryTakesItsRecapFile_data()
{
    QTest::addColumn<QByteArray>("recap"); // empty: no file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err"); // @F@: the recap file

    // Builds a recap around the given entries and works out the total: 2 registered and 0 failed
    // give 2 components. The entries are inserted last, so a percent sign in them could not be
    // taken for a place marker by a later arg().
    const auto recap = [](const QByteArray &components, int registered, int failed) {
        return QStringLiteral(R"({"format": "vessan-zul-recap", "version": 1,
            "counts": {"components": %1, "registered": %2, "failed": %3, "notCompleted": 0},
            "components": [%4]})")
            .arg(registered + failed).arg(registered).arg(failed)
            .arg(QString::fromUtf8(components)).toUtf8();
    };
    // A build target is told by its name together with its engine, so the entry carries both. With
    // nothing left to do the status is 0.
    QTest::newRow("everything registered: nothing to ask, nothing to do")
        << recap(R"({"kind": "emulator", "name": "A", "outcome": "registered", "timeMs": 4},
                    {"kind": "build-target", "name": "t3", "buildEngine": "E2",
                     "outcome": "registered", "timeMs": 4})", 2, 0)
        << 0 << "Nothing to retry: @F@ lists every component as registered.\n" << "";
    // The common SDK has no emulator of that name. It is skipped with a warning, but the status is
    // 1 and not 0, since a component that had failed was not registered.
    QTest::newRow("what failed is gone from the SDK")
        << recap(R"({"kind": "emulator", "name": "Gone", "outcome": "connection-failed",
                     "timeMs": 4})", 0, 1)
        << 1 << ""
        << "vessan-zul: warning: Emulator Gone of the recap is no longer part of the SDK and is "
           "skipped\n";
    QTest::newRow("no such recap file")
        << QByteArray() << 2 << ""
        << "vessan-zul: the recap file @F@ cannot be read: No such file or directory\n";
    // The character U+202E reverses the direction of the text after it, so a name holding it could
    // look different on a terminal from what it is. It follows the A and is therefore character 2;
    // the message gives its code instead of printing it.
    QTest::newRow("a name that reorders the text")
        << recap(QString(R"({"kind": "emulator", "name": "A%1B", "outcome": "stopped",
                             "timeMs": 4})").arg(QChar(0x202E)).toUtf8(), 0, 0)
        << 2 << ""
        << "vessan-zul: the recap file @F@: components[0].name: must not contain bidirectional "
           "text controls (U+202E at character 2)\n";
    // The same kind of check for another field: U+2028 comes after the E of the engine's name,
    // again as character 2.
    QTest::newRow("an engine name with a line separator")
        << recap(QString(R"({"kind": "build-target", "name": "t1", "buildEngine": "E%1",
                             "outcome": "stopped", "timeMs": 4})").arg(QChar(0x2028)).toUtf8(),
                 0, 0)
        << 2 << ""
        << "vessan-zul: the recap file @F@: components[0].buildEngine: must not contain line or "
           "paragraph separators (U+2028 at character 2)\n";
    QByteArray many;
    // Counts from 0 to 10000, which makes 10001 entries, one more than allowed. The first gets no
    // comma before it, so the list stays valid JSON and only its length is wrong.
    for (int i = 0; i < 10001; ++i)
        many += QByteArray(i ? "," : "") + R"({"kind": "emulator", "name": "A", "outcome": )"
                R"("stopped", "timeMs": 4})";
    QTest::newRow("more components than an SDK has")
        << recap(many, 0, 0) << 2 << ""
        << "vessan-zul: the recap file @F@: \"components\" must list at most 10000 components, "
           "not 10001\n";
    QTest::newRow("a recap that is not one")
        << QByteArray(R"({"format": "other"})") << 2 << ""
        << "vessan-zul: the recap file @F@: \"format\" must be \"vessan-zul-recap\": it is not "
           "a recap of this program\n";
}

// Covers paths the program must not simply open: links, which would lead the writing elsewhere,
// and FIFOs, where opening can block until someone opens the other end.
void tst_VessanZul::filesNamedForItAreNeverFollowedNorWaitedFor_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("kind"); // what the named path is
    QTest::addColumn<QString>("message");
    const QString link = "is a symbolic link; nothing is written through a link.";
    const QString odd = "is not a regular file";
    QTest::newRow("--log naming a link") << "--log" << "link" << link;
    QTest::newRow("--log naming a dangling link") << "--log" << "dangling" << link;
    QTest::newRow("--log naming a FIFO nobody reads") << "--log" << "fifo" << odd;
    QTest::newRow("--recap-json naming a link") << "--recap-json" << "link" << link;
    QTest::newRow("--recap-json naming a device") << "--recap-json" << "device" << odd;
    QTest::newRow("--retry naming a FIFO nobody writes") << "--retry" << "fifo" << odd;
}

// Refused before anything is asked or done; what the path names stays as it was.
void tst_VessanZul::filesNamedForItAreNeverFollowedNorWaitedFor()
{
    QFETCH(QString, option);
    QFETCH(QString, kind);
    QFETCH(QString, message);

    // A directory for each row instead of the shared one, so that the entries in it can be counted
    // at the end.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString victim = dir.filePath("victim");
    {
        // The block closes the file, and so writes its content out, before the program is started.
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("precious\n");
    }
    // Does not exist yet; the branches below make it a link or a FIFO. Only for the device is the
    // path replaced.
    QString path = dir.filePath("named");
    if (kind == "link")
        QVERIFY(QFile::link(victim, path));
    else if (kind == "dangling")
        QVERIFY(QFile::link(dir.filePath("made"), path));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else
        path = "/dev/null";
    // User name and password are complete, so the path is the only reason to refuse. If the
    // program blocked on a FIFO, run() would end it after a minute and the status would be -2.
    const Result result = run({"register", "--sdk", m_sdkFile, "--user", "developer",
                               "--password-stdin", option, path},
                              QByteArray(PASSWORD) + '\n');
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.err.contains(message.toUtf8()), result.err.constData());
    QCOMPARE(result.out, QByteArray());
    // Read again after the run: had the program written through the link, the content would be
    // different.
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("precious\n"));
    // Two entries are expected, the victim and the named path, or only the victim for the device.
    // A file created through the dangling link would be a third. The System filter is needed
    // because Qt otherwise leaves FIFOs and broken links out of the listing.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                         | QDir::NoDotAndDotDot).size(),
             kind == "device" ? 1 : 2);
}

// Runs register with the row's recap file and demands the exact text on both streams, whatever the
// outcome.
void tst_VessanZul::retryTakesItsRecapFile()
{
    QFETCH(QByteArray, recap);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);

    const QString file = m_dir.filePath("recap.json");
    // The row for a missing recap file needs the one of the row before to be gone.
    QFile::remove(file);
    if (!recap.isEmpty())
        write("recap.json", recap);
    // Standard input open and empty: had it asked for the password, it would wait forever.
    const Result result = run({"register", "--sdk", m_sdkFile, "--user", "developer",
                               "--password-stdin", "--retry", file},
                              {}, true);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(QString::fromUtf8(result.out), QString(out).replace("@F@", file));
    QCOMPARE(QString::fromUtf8(result.err), QString(err).replace("@F@", file));
}

// The rows go through the rules for choosing the language, mostly with the same mistyped command,
// so that the language is the only difference in the answer.
void tst_VessanZul::textsAreInTheLanguageOfTheEnvironment_data()
{
    QTest::addColumn<QStringList>("locale"); // NAME=VALUE
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("err");        // how a line of standard error begins

    const QString english = "vessan-zul: unknown command \"regster\"; did you mean "
                            "\"register\"?\nUsage: vessan-zul register";
    const QString german = QString::fromUtf8("vessan-zul: unbekannter Befehl „regster“; meinten "
                                             "Sie „register“?\nAufruf: "
                                             "vessan-zul register [--sdk DATEI]");
    const QString russian = QString::fromUtf8("vessan-zul: неизвестная команда «regster»; "
                                              "может быть, имелась в виду «register»?\n"
                                              "Использование: vessan-zul register [--sdk ФАЙЛ]");
    const QStringList wrong{"regster"};
    // An empty value replaces the C.UTF-8 that run() sets.
    QTest::newRow("no locale") << QStringList{"LANG="} << wrong << english;
    QTest::newRow("LANG") << QStringList{"LANG=de_DE.UTF-8"} << wrong << german;
    QTest::newRow("LANG, Russian") << QStringList{"LANG=ru_RU.UTF-8"} << wrong << russian;
    QTest::newRow("a language alone") << QStringList{"LANG=de"} << wrong << german;
    QTest::newRow("LC_MESSAGES over LANG") << QStringList{"LANG=de_DE.UTF-8",
                                                          "LC_MESSAGES=ru_RU.UTF-8"}
                                           << wrong << russian;
    // Only the language part counts: the country AT, the encoding and the modifier after the @
    // sign make no difference, and the result is the same German as for de_DE.
    QTest::newRow("LC_ALL over LC_MESSAGES")
        << QStringList{"LC_MESSAGES=ru_RU.UTF-8", "LC_ALL=de_AT.UTF-8@euro"} << wrong << german;
    QTest::newRow("LC_ALL=C over LANG") << QStringList{"LANG=de_DE.UTF-8", "LC_ALL=C"} << wrong
                                        << english;
    QTest::newRow("an empty LC_ALL is not set") << QStringList{"LANG=de_DE.UTF-8", "LC_ALL="}
                                                << wrong << german;
    QTest::newRow("POSIX") << QStringList{"LANG=POSIX"} << wrong << english;
    QTest::newRow("C.UTF-8") << QStringList{"LANG=C.UTF-8"} << wrong << english;
    QTest::newRow("a language without translations")
        << QStringList{"LANG=fr_FR.UTF-8"} << wrong << english;
    // LANGUAGE is a list in order of preference. There is no French translation, as the row above
    // shows, so the next entry, Russian, is taken, and the German of LANG is not reached.
    QTest::newRow("LANGUAGE before the locale")
        << QStringList{"LANG=de_DE.UTF-8", "LANGUAGE=fr:ru"} << wrong << russian;
    // English needs no translation, yet it must count as found: the search ends at en_GB and does
    // not go on to de.
    QTest::newRow("LANGUAGE naming English first")
        << QStringList{"LANG=de_DE.UTF-8", "LANGUAGE=en_GB:de"} << wrong << english;
    QTest::newRow("LANGUAGE under the C locale counts for nothing")
        << QStringList{"LANG=C", "LANGUAGE=de"} << wrong << english;
    // Qt's own texts, here the parser's, come in the same language.
    QTest::newRow("Qt's own texts") << QStringList{"LANG=de_DE.UTF-8"}
                                    << QStringList{"list", "--colour=always"}
                                    << "vessan-zul: Unbekannte Option 'colour'.\nAufruf: ";
}

// The status is 2 in every language; only the text changes.
void tst_VessanZul::textsAreInTheLanguageOfTheEnvironment()
{
    QFETCH(QStringList, locale);
    QFETCH(QStringList, arguments);
    QFETCH(QString, err);

    QProcessEnvironment extra;
    for (const QString &setting : locale)
        extra.insert(setting.section('=', 0, 0), setting.section('=', 1));
    const Result result = run(arguments, {}, false, extra);
    QCOMPARE(result.exitCode, 2);
    const QString shown = QString::fromUtf8(result.err);
    QVERIFY2(shown.startsWith(err), qPrintable(shown));
}

// The engine's lines (the run's and the SDK's) come from catalogues of their own.
void tst_VessanZul::aRunInGermanSpeaksGermanThroughout()
{
    // Written with the default mode 0600, so no warning about other readers is added.
    const QString file = write("password", QByteArray(PASSWORD) + '\n');
    QProcessEnvironment extra;
    extra.insert("LANG", "de_DE.UTF-8");
    const Result result = run({"register", "--sdk", m_sdkFile, "--user", "developer",
                               "--password-file", file},
                              {}, false, extra);
    QCOMPARE(result.exitCode, 4);
    const QString out = QString::fromUtf8(result.out);
    // Split so that the texts below must each be a whole line, not just a part of one.
    const QStringList lines = out.split('\n');
    // One line for each stage of the run. The 2 stands for the emulators A and B, and B is the one
    // that begins, as in the order of list --names.
    for (const QString &line : {QString::fromUtf8("Noch zu registrierende Emulatoren: 2"),
                                QString::fromUtf8("Registrierung von B beginnt"),
                                QString::fromUtf8("Registrierung der Komponenten abgeschlossen"),
                                QString::fromUtf8("Übersicht: 0 von 7 registriert, "
                                                  "7 fehlgeschlagen")}) {
        QVERIFY2(lines.contains(line), qPrintable(line + "\n" + out));
    }
    // Searched for within the output instead of as a whole line; it holds the port of this run, so
    // it cannot be a fixed text.
    const QString unanswered = QString::fromUtf8("B konnte nicht verbunden werden: B antwortet "
                                                 "nicht über SSH auf 127.0.0.1:%1")
                                   .arg(m_port.port());
    QVERIFY2(out.contains(unanswered), qPrintable(out));
    // Catches a line that stayed English; the German texts say "registriert" and do not contain
    // this word.
    QVERIFY2(!out.contains("registered"), qPrintable(out));
}

// Creates an application object without a graphical interface, so the tests need no display. The
// moc file is included below because the class with Q_OBJECT is declared in a .cpp file; the tests
// defined after it are still found, as their declarations stand in the class.
QTEST_GUILESS_MAIN(tst_VessanZul)

#include "tst_vessanzul.moc"

void tst_VessanZul::standardErrorHoldsOnlyItsOwnMessagesInAnyLocale_data()
{
    QTest::addColumn<QStringList>("environment"); // NAME=VALUE over the C.UTF-8 of run()
    QTest::addColumn<QString>("unknownCommand"); // the start of the usage error, in its language

    const QString english = "vessan-zul: unknown command \"frob\"";
    QTest::newRow("LANG unset") << QStringList{"LANG="} << english;
    QTest::newRow("LANG=C") << QStringList{"LANG=C"} << english;
    // run() supplies the UTF-8 value of LANG, so it is not repeated in the row.
    QTest::newRow("LC_ALL=POSIX over a UTF-8 LANG") << QStringList{"LC_ALL=POSIX"} << english;
    QTest::newRow("LC_CTYPE=C") << QStringList{"LANG=", "LC_CTYPE=C"} << english;
    // Not generated in the build root: the language is still taken from it.
    const QString german = "vessan-zul: unbekannter Befehl";
    QTest::newRow("a locale not installed") << QStringList{"LANG=de_DE.UTF-8"} << german;
    // The encoding named here must change neither the language nor the output, which is still read
    // as UTF-8.
    QTest::newRow("a locale in Latin-1, not installed")
        << QStringList{"LC_ALL=de_DE.ISO-8859-1"} << german;
}

// Runs commands that have nothing to complain about and then one that has, in the same
// environment, to tell foreign lines on standard error from the program's own.
void tst_VessanZul::standardErrorHoldsOnlyItsOwnMessagesInAnyLocale()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, unknownCommand);
    QProcessEnvironment extra;
    for (const QString &setting : environment)
        extra.insert(setting.section('=', 0, 0), setting.section('=', 1));

    // The exit status is left out of this check because it differs: list finds machines that
    // refuse and ends with 4, yet still writes its result to standard output only.
    for (const QStringList &arguments : {QStringList{"--version"}, QStringList{"--help"},
                                         QStringList{"list", "--sdk", m_sdkFile}}) {
        const Result result = run(arguments, {}, false, extra);
        QVERIFY2(result.err.isEmpty(), result.err.constData());
        QVERIFY(!result.out.isEmpty());
    }
    const Result result = run({"frob"}, {}, false, extra);
    QCOMPARE(result.exitCode, 2);
    const QString err = QString::fromUtf8(result.err);
    QVERIFY2(err.startsWith(unknownCommand), qPrintable(err));
    // Qt can warn at start about a locale that is not UTF-8. The check above would notice such a
    // line before the message, this one also finds it after.
    QVERIFY2(!err.contains("locale"), qPrintable(err));
}

// The names come out one per line: emulators first, then build engines, then targets, each group
// in the reverse of its order in the SDK file. A run registers in this order, so a script can rely
// on it.
void tst_VessanZul::listNamesAreTheRunsOrderWithoutALookAtAMachine()
{
    // Its machines refuse connections: a look would make list exit with 4.
    const Result result = run({"list", "--names", "--sdk", m_sdkFile});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QByteArray("B\nA\nE2\nE1\nt3\nt2\nt1\n"));
    QCOMPARE(result.err, QByteArray());
}
