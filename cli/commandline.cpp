#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSet>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
const char OPTION_SDK[] = "sdk";
const char OPTION_USER[] = "user";
const char OPTION_PASSWORD_FILE[] = "password-file";
const char OPTION_PASSWORD_STDIN[] = "password-stdin";
const char OPTION_ONLY[] = "only";
const char OPTION_JOBS[] = "jobs";
const char OPTION_LOG[] = "log";
const char OPTION_RECAP_JSON[] = "recap-json";
const char OPTION_RETRY[] = "retry";
const char OPTION_JSON[] = "json";
const char OPTION_FORMAT[] = "format";
const char OPTION_HELP[] = "help";
const char OPTION_VERSION[] = "version";

const char COMMAND_REGISTER[] = "register";
const char COMMAND_LIST[] = "list";
const char COMMAND_INVENTORY[] = "inventory";

QString dashed(const QString &name)
{
    return QStringLiteral("--") + name;
}

bool isPasswordOption(const QString &argument)
{
    for (const QLatin1StringView name : {QLatin1StringView("--password"),
                                         QLatin1StringView("-password")}) {
        if (argument == name || argument.startsWith(name + QLatin1Char('=')))
            return true;
    }
    return false;
}
} // namespace

bool CommandLine::parse(const QStringList &arguments, Options *options, QString *error)
{
    *options = Options();
    // Before anything else, so that no other message can repeat it.
    for (const QString &argument : arguments) {
        if (isPasswordOption(argument)) {
            *error = tr("a password is never taken from the command line, where the process "
                        "list and the shell's history show it; use --password-file FILE or "
                        "--password-stdin, or answer the prompt on a terminal");
            return false;
        }
    }

    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QList<QCommandLineOption> all{
        QCommandLineOption(OPTION_SDK, {}, "FILE"),
        QCommandLineOption(OPTION_USER, {}, "NAME"),
        QCommandLineOption(OPTION_PASSWORD_FILE, {}, "FILE"),
        QCommandLineOption(OPTION_PASSWORD_STDIN),
        QCommandLineOption(OPTION_ONLY, {}, "NAME"),
        QCommandLineOption(OPTION_JOBS, {}, "N"),
        QCommandLineOption(OPTION_LOG, {}, "FILE"),
        QCommandLineOption(OPTION_RECAP_JSON, {}, "FILE"),
        QCommandLineOption(OPTION_RETRY, {}, "FILE"),
        QCommandLineOption(OPTION_JSON),
        QCommandLineOption(OPTION_FORMAT, {}, "yaml|json"),
        QCommandLineOption(QStringList{"h", OPTION_HELP}),
        QCommandLineOption(OPTION_VERSION),
    };
    parser.addOptions(all);
    if (!parser.parse(QStringList{QString::fromLatin1(ProgramName)} + arguments)) {
        *error = parser.errorText();
        return false;
    }
    if (parser.isSet(OPTION_HELP)) {
        options->help = true;
        return true;
    }
    if (parser.isSet(OPTION_VERSION)) {
        options->version = true;
        return true;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        *error = tr("no command given: %1, %2 or %3")
                     .arg(COMMAND_REGISTER, COMMAND_LIST, COMMAND_INVENTORY);
        return false;
    }
    const QString command = positional.first();
    QSet<QString> allowed{OPTION_SDK};
    if (command == QLatin1String(COMMAND_REGISTER)) {
        options->command = Options::Command::Register;
        allowed.unite({OPTION_USER, OPTION_PASSWORD_FILE, OPTION_PASSWORD_STDIN, OPTION_ONLY,
                       OPTION_JOBS, OPTION_LOG, OPTION_RECAP_JSON, OPTION_RETRY});
    } else if (command == QLatin1String(COMMAND_LIST)) {
        options->command = Options::Command::List;
        allowed.insert(OPTION_JSON);
    } else if (command == QLatin1String(COMMAND_INVENTORY)) {
        options->command = Options::Command::Inventory;
        allowed.insert(OPTION_FORMAT);
    } else {
        *error = tr("unknown command \"%1\"; the commands are %2, %3 and %4")
                     .arg(command, COMMAND_REGISTER, COMMAND_LIST, COMMAND_INVENTORY);
        return false;
    }
    // Not repeated: a stray word there may well be a secret typed into the wrong place.
    if (positional.size() > 1) {
        *error = tr("%1 takes options only, and one more argument was given").arg(command);
        return false;
    }

    for (const QString &name : parser.optionNames()) {
        if (!allowed.contains(name)) {
            *error = tr("%1 is not an option of %2").arg(dashed(name), command);
            return false;
        }
    }
    for (const char *name : {OPTION_SDK, OPTION_USER, OPTION_PASSWORD_FILE, OPTION_JOBS,
                             OPTION_LOG, OPTION_RECAP_JSON, OPTION_RETRY, OPTION_FORMAT}) {
        const QStringList values = parser.values(name);
        if (values.size() > 1) {
            *error = tr("%1 is given more than once").arg(dashed(name));
            return false;
        }
    }
    for (const char *name : {OPTION_SDK, OPTION_USER, OPTION_PASSWORD_FILE, OPTION_ONLY,
                             OPTION_LOG, OPTION_RECAP_JSON, OPTION_RETRY}) {
        const QStringList values = parser.values(name);
        for (const QString &value : values) {
            if (value.isEmpty()) {
                *error = tr("%1 needs a value that is not empty").arg(dashed(name));
                return false;
            }
        }
    }

    if (parser.isSet(OPTION_SDK))
        options->sdkFile = parser.value(OPTION_SDK);
    if (parser.isSet(OPTION_USER))
        options->user = parser.value(OPTION_USER);
    options->passwordFile = parser.value(OPTION_PASSWORD_FILE);
    options->passwordStdin = parser.isSet(OPTION_PASSWORD_STDIN);
    options->only = parser.values(OPTION_ONLY);
    options->logFile = parser.value(OPTION_LOG);
    options->recapJsonFile = parser.value(OPTION_RECAP_JSON);
    options->retryFile = parser.value(OPTION_RETRY);
    options->json = parser.isSet(OPTION_JSON);

    if (!options->passwordFile.isEmpty() && options->passwordStdin) {
        *error = tr("%1 and %2 cannot be given together")
                     .arg(dashed(OPTION_PASSWORD_FILE), dashed(OPTION_PASSWORD_STDIN));
        return false;
    }
    if (!options->only.isEmpty() && !options->retryFile.isEmpty()) {
        *error = tr("%1 and %2 cannot be given together")
                     .arg(dashed(OPTION_ONLY), dashed(OPTION_RETRY));
        return false;
    }
    if (parser.isSet(OPTION_FORMAT)) {
        const QString format = parser.value(OPTION_FORMAT);
        if (format != QLatin1String("yaml") && format != QLatin1String("json")) {
            *error = tr("%1 must be yaml or json, not \"%2\"")
                         .arg(dashed(OPTION_FORMAT), format);
            return false;
        }
        options->inventoryFormat = format;
    }
    if (parser.isSet(OPTION_JOBS)) {
        bool ok = false;
        const QString value = parser.value(OPTION_JOBS);
        const int jobs = value.toInt(&ok, 10);
        if (!ok || jobs < 1) {
            *error = tr("%1 needs a whole number of at least 1, not \"%2\"")
                         .arg(dashed(OPTION_JOBS), value);
            return false;
        }
        options->jobs = jobs;
    }
    return true;
}

QString CommandLine::usageLines()
{
    return tr("Usage: %1 register [--sdk FILE] [--user NAME]\n"
              "                           [--password-file FILE | --password-stdin] "
              "[--only NAME]...\n"
              "                           [--jobs N] [--log FILE] [--recap-json FILE] "
              "[--retry RECAP.json]\n"
              "       %1 list [--sdk FILE] [--json]\n"
              "       %1 inventory [--sdk FILE] [--format yaml|json]\n"
              "       %1 --help | --version\n")
        .arg(ProgramName);
}

QString CommandLine::help()
{
    return usageLines() + QLatin1Char('\n')
           + tr("Registers the Vessan SDK's emulators, build engines and build targets with ZUL\n"
                "over SSH, as the IDE's ZUL Registration command does.\n"
                "\n"
                "Commands:\n"
                "  register             register the components, in the order a run takes them:\n"
                "                       emulators, build engines, build targets\n"
                "  list                 show the components in that order, with their machines,\n"
                "                       their state and whether they can be reached now; needs\n"
                "                       no credentials\n"
                "  inventory            write an Ansible inventory of the SDK's machines for the\n"
                "                       vessan.zul collection; needs no credentials\n"
                "\n"
                "Options:\n"
                "  --sdk FILE           the SDK configuration; else $VESSAN_SDK_CONFIG, else\n"
                "                       ~/.config/VessanSDK/sdk.json\n"
                "  --user NAME          the repository user name; asked on a terminal if not "
                "given\n"
                "  --password-file FILE the password, on the first line of FILE\n"
                "  --password-stdin     the password, on the first line of standard input\n"
                "  --only NAME          register only the components of that name (repeatable)\n"
                "  --jobs N             register on up to N machines at once (default 1)\n"
                "  --log FILE           write the log to FILE as the log window's Save does\n"
                "  --recap-json FILE    write the recap to FILE as JSON\n"
                "  --retry RECAP.json   register only what that recap lists as not registered\n"
                "  --json               (list) the list as JSON\n"
                "  --format yaml|json   (inventory) YAML (default) or JSON\n"
                "  -h, --help           show this help\n"
                "  --version            show the version\n"
                "\n"
                "The password is never taken from the command line or the environment. On a\n"
                "terminal it is asked without echo; otherwise give --password-file or\n"
                "--password-stdin, and --user. Without a terminal and without them the program\n"
                "fails at once instead of waiting.\n"
                "\n"
                "The first Ctrl-C (or SIGTERM, SIGHUP) stops the run once the running command\n"
                "has ended; a second one cancels the running command at once.\n"
                "\n"
                "Exit status:\n"
                "  0    every component registered (list, inventory: it was written)\n"
                "  1    a component failed, was skipped or was not reached\n"
                "  2    usage or configuration error\n"
                "  130  stopped\n"
                "\n"
                "See %1(1).\n")
                 .arg(ProgramName);
}

QString CommandLine::version()
{
    return tr("%1 %2\n").arg(ProgramName, VZM_VERSION);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
