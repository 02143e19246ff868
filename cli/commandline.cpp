/*
 * Turns the program's arguments into an Options, or into a message that says what is wrong with
 * them, and composes the usage, help and version texts. parse() goes from the general to the
 * particular: a password on the command line, the syntax, help and version, the command, the
 * options that command takes, and at last their values and combinations. Later stages rely on the
 * earlier ones, so their order matters. The parser and the messages share the name constants, but
 * the help tables spell the options out again, so a new option has to be entered in parse(), in
 * usageLines() and in help(). Nothing is printed and no file is opened here.
 */
#include "commandline.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QSet>

#include <algorithm>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
// Names without their dashes, as QCommandLineParser takes them and gives them back; dashed() adds
// them for messages.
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
const char OPTION_NAMES[] = "names";
const char OPTION_START[] = "start";
const char OPTION_KEEP_GOING[] = "keep-going";
const char OPTION_QUIET[] = "quiet";
// Needs a constant of its own because optionNames() gives an option in the form it was typed, and
// parse() compares those names with the allowed ones.
const char OPTION_QUIET_SHORT[] = "q";
const char OPTION_FORMAT[] = "format";
const char OPTION_WITH_LINES[] = "with-lines";
const char FORMAT_TEXT[] = "text";
const char FORMAT_JSONL[] = "jsonl";
const char OPTION_HELP[] = "help";
const char OPTION_VERSION[] = "version";

const char COMMAND_REGISTER[] = "register";
const char COMMAND_LIST[] = "list";
const char COMMAND_CHECK[] = "check";
const char COMMAND_INVENTORY[] = "inventory";
const char COMMAND_HELP[] = "help";

// The order is the one in which messages list the commands, and it settles ties in
// closestCommand(), where the earlier name wins.
const QStringList &commandNames()
{
    static const QStringList names{COMMAND_REGISTER, COMMAND_LIST, COMMAND_CHECK,
                                   COMMAND_INVENTORY, COMMAND_HELP};
    return names;
}

// The number of letters to insert, delete or replace to turn a into b (the Levenshtein distance),
// kept in a single row instead of a full table. From "lst" to "list" it is 1, for the inserted i;
// from an empty word it is the length of b.
qsizetype editDistance(const QString &a, const QString &b)
{
    QList<qsizetype> row(b.size() + 1);
    // The row for an empty a: reaching the first j letters of b takes j insertions.
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        // The first column: i letters of a against an empty b take i deletions. The old value is
        // saved first, as the next column needs it as its diagonal.
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, since it is the diagonal neighbour of the next
            // column.
            const qsizetype above = row[j];
            // Before the assignment row[j] still belongs to the previous letter of a, while row[j
            // - 1] is already of this one. The three terms are a deletion, an insertion, and a
            // replacement that is free when the letters agree.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1,
                               diagonal + (a.at(i - 1) == b.at(j - 1) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The command a mistyped word was most likely meant to be, as git guesses: close in spelling,
// or the start of one. Empty when none is close.
QString closestCommand(const QString &word)
{
    QString best;
    // With the strict comparison below, at most two edits are accepted: "chekc" is 2 away from
    // "check" and finds it, while a word 3 away from every command finds none.
    qsizetype bestDistance = 3;
    for (const QString &name : commandNames()) {
        // The start of a command counts as a perfect match from two letters on, so "inv" finds
        // "inventory" although six letters are missing. A single letter says too little and is
        // measured like other words. The distance ignores the case typed, so "LIST" finds "list".
        const qsizetype distance = word.size() >= 2 && name.startsWith(word)
                                       ? 0
                                       : editDistance(word.toLower(), name);
        if (distance < bestDistance) {
            best = name;
            bestDistance = distance;
        }
    }
    return best;
}

QString dashed(const QString &name)
{
    return QStringLiteral("--") + name;
}

// Recognizes the option both with its value attached and with the value as the next argument.
bool isPasswordOption(const QString &argument)
{
    for (const QLatin1StringView name : {QLatin1StringView("--password"),
                                         QLatin1StringView("-password")}) {
        // The name must end there or be followed by =, so that --password-file and
        // --password-stdin are let through.
        if (argument == name || argument.startsWith(name + QLatin1Char('=')))
            return true;
    }
    return false;
}
} // namespace

// Expects the arguments without the program's name. When it returns false, *error holds the
// message and *options may be partly filled, so it must not be used. When it returns true for help
// or version, the remaining fields are as reset, with no command chosen from the arguments.
bool CommandLine::parse(const QStringList &arguments, Options *options, QString *error)
{
    *options = Options();
    // Before anything else, so that no other message can repeat it.
    for (const QString &argument : arguments) {
        // Looks at each argument wherever it stands, even in the place of another option's value.
        // The message does not quote the argument, which may hold the password itself.
        if (isPasswordOption(argument)) {
            *error = tr("a password is never taken from the command line, where the process "
                        "list and the shell's history show it; use --password-file FILE or "
                        "--password-stdin, or answer the prompt on a terminal");
            return false;
        }
    }

    QCommandLineParser parser;
    // The command is a positional argument, so the options behind it, as in `list --json`, have to
    // be read as options still.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // The options of all commands together; whether one fits the command is checked further down,
    // with a message that names both. A value name such as FILE is what makes an option take a
    // value. The descriptions stay empty because help() has its own texts.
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
        QCommandLineOption(OPTION_NAMES),
        QCommandLineOption(OPTION_START),
        QCommandLineOption(OPTION_KEEP_GOING),
        QCommandLineOption(QStringList{OPTION_QUIET_SHORT, OPTION_QUIET}),
        QCommandLineOption(OPTION_FORMAT, {}, "FORMAT"),
        QCommandLineOption(OPTION_WITH_LINES),
        QCommandLineOption(QStringList{"h", OPTION_HELP}),
        QCommandLineOption(OPTION_VERSION),
    };
    parser.addOptions(all);
    // parse() only reports an error, where process() would print it and end the program itself. It
    // takes the first entry for the program's name and skips it, hence the one put in front.
    if (!parser.parse(QStringList{QString::fromLatin1(ProgramName)} + arguments)) {
        *error = parser.errorText();
        return false;
    }
    // Asked before the command is looked at, so --help also works without a command or beside a
    // misspelt one. An unknown option has already failed above.
    if (parser.isSet(OPTION_HELP)) {
        options->help = true;
        return true;
    }
    if (parser.isSet(OPTION_VERSION)) {
        options->version = true;
        return true;
    }

    // The command is the first of these, wherever the options stand: `--json list` and `list
    // --json` are the same.
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        *error = tr("no command given; the commands are %1")
                     .arg(commandNames().join(QLatin1String(", ")));
        return false;
    }
    const QString command = positional.first();
    if (command == QLatin1String(COMMAND_HELP)) {
        // help COMMAND: the help, once the command is one.
        if (positional.size() > 2 || !parser.optionNames().isEmpty()) {
            *error = tr("%1 takes at most the name of a command").arg(command);
            return false;
        }
        // "help" is itself among the names, so `help help` is accepted.
        if (positional.size() == 2 && !commandNames().contains(positional.at(1))) {
            *error = unknownCommand(positional.at(1));
            return false;
        }
        options->help = true;
        // value(1) is an empty string when no command follows, which help() takes as a request for
        // the whole text.
        options->helpCommand = positional.value(1);
        return true;
    }
    // Starts with the one option that all the commands below share; each branch adds its own.
    QSet<QString> allowed{OPTION_SDK};
    if (command == QLatin1String(COMMAND_REGISTER)) {
        options->command = Options::Command::Register;
        // Both forms of the quiet option are needed, as the check below sees whichever was typed.
        allowed.unite({OPTION_USER, OPTION_PASSWORD_FILE, OPTION_PASSWORD_STDIN, OPTION_ONLY,
                       OPTION_JOBS, OPTION_LOG, OPTION_RECAP_JSON, OPTION_RETRY,
                       OPTION_KEEP_GOING, OPTION_QUIET, OPTION_QUIET_SHORT, OPTION_FORMAT,
                       OPTION_WITH_LINES});
    } else if (command == QLatin1String(COMMAND_LIST)) {
        options->command = Options::Command::List;
        allowed.unite({OPTION_JSON, OPTION_NAMES});
    } else if (command == QLatin1String(COMMAND_CHECK)) {
        options->command = Options::Command::Check;
        allowed.unite({OPTION_ONLY, OPTION_JSON, OPTION_START});
    } else if (command == QLatin1String(COMMAND_INVENTORY)) {
        options->command = Options::Command::Inventory;
        allowed.insert(OPTION_FORMAT);
    } else {
        *error = unknownCommand(command);
        return false;
    }
    // Not repeated: a stray word there may well be a secret typed into the wrong place.
    if (positional.size() > 1) {
        *error = tr("%1 takes options only, and one more argument was given").arg(command);
        return false;
    }

    // Catches options the parser knows but this command does not take, such as --jobs after list.
    for (const QString &name : parser.optionNames()) {
        if (!allowed.contains(name)) {
            *error = tr("%1 is not an option of %2").arg(dashed(name), command);
            return false;
        }
    }
    // value() would silently take the last of several, so a repeated option is refused. --only is
    // left out because it may be repeated, and the plain switches because a second one changes
    // nothing.
    for (const char *name : {OPTION_SDK, OPTION_USER, OPTION_PASSWORD_FILE, OPTION_JOBS,
                             OPTION_LOG, OPTION_RECAP_JSON, OPTION_RETRY, OPTION_FORMAT}) {
        const QStringList values = parser.values(name);
        if (values.size() > 1) {
            *error = tr("%1 is given more than once").arg(dashed(name));
            return false;
        }
    }
    // Refuses an empty value, as an unset shell variable in quotes would give. The tests further
    // down can then take an empty field to mean that the option was not given. --jobs and --format
    // are left out since their own checks turn an empty value down.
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

    // Assigned only when given, so that otherwise the default in Options stands. The plain fields
    // below are assigned in any case and are empty or false when their option is absent.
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
    options->names = parser.isSet(OPTION_NAMES);
    options->start = parser.isSet(OPTION_START);
    options->keepGoing = parser.isSet(OPTION_KEEP_GOING);
    // Also true for -q, which the parser knows as a second name of the same option.
    options->quiet = parser.isSet(OPTION_QUIET);
    options->withLines = parser.isSet(OPTION_WITH_LINES);
    // --format is the register's stream or the inventory's language.
    if (parser.isSet(OPTION_FORMAT) && options->command == Options::Command::Inventory) {
        // The inventory's languages go into a field of their own, so that they cannot be mixed up
        // with the register's stream format.
        const QString format = parser.value(OPTION_FORMAT);
        if (format != QLatin1String("yaml") && format != QLatin1String("json")) {
            *error = tr("%1 must be yaml or json, not \"%2\"")
                         .arg(dashed(OPTION_FORMAT), format);
            return false;
        }
        options->inventoryFormat = format;
    } else if (parser.isSet(OPTION_FORMAT)) {
        // Can only be the register command here, since the others had --format refused above.
        const QString format = parser.value(OPTION_FORMAT);
        if (format == QLatin1String(FORMAT_JSONL)) {
            // The other accepted value, text, assigns nothing and leaves the format as Options
            // sets it.
            options->format = Options::Format::JsonLines;
        } else if (format != QLatin1String(FORMAT_TEXT)) {
            *error = tr("%1 is %2 or %3, not \"%4\"")
                         .arg(dashed(OPTION_FORMAT), FORMAT_TEXT, FORMAT_JSONL, format);
            return false;
        }
    }
    // Log lines as events need a stream of events to go into, so --with-lines alone or with
    // --format text is refused instead of being ignored.
    if (options->withLines && options->format != Options::Format::JsonLines) {
        *error = tr("%1 needs %2 %3").arg(dashed(OPTION_WITH_LINES), dashed(OPTION_FORMAT),
                                          FORMAT_JSONL);
        return false;
    }

    if (options->json && options->names) {
        *error = tr("%1 and %2 cannot be given together")
                     .arg(dashed(OPTION_JSON), dashed(OPTION_NAMES));
        return false;
    }
    // Two sources for one password would leave open which of them counts.
    if (!options->passwordFile.isEmpty() && options->passwordStdin) {
        *error = tr("%1 and %2 cannot be given together")
                     .arg(dashed(OPTION_PASSWORD_FILE), dashed(OPTION_PASSWORD_STDIN));
        return false;
    }
    // Both choose the components to work on, so one of them alone has to decide.
    if (!options->only.isEmpty() && !options->retryFile.isEmpty()) {
        *error = tr("%1 and %2 cannot be given together")
                     .arg(dashed(OPTION_ONLY), dashed(OPTION_RETRY));
        return false;
    }
    if (parser.isSet(OPTION_JOBS)) {
        bool ok = false;
        const QString value = parser.value(OPTION_JOBS);
        // Base 10 is fixed, so "08" is 8 and "0x4" is refused. A number too large for an int sets
        // ok to false as well and gets the same message as "two"; 0 and negative numbers fail the
        // test for at least 1.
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

// Names the likely command if closestCommand() finds one, and all the commands otherwise. It is a
// hint only: the guess is never run in place of what was typed.
QString CommandLine::unknownCommand(const QString &word)
{
    const QString closest = closestCommand(word);
    if (!closest.isEmpty())
        return tr("unknown command \"%1\"; did you mean \"%2\"?").arg(word, closest);
    return tr("unknown command \"%1\"; the commands are %2")
        .arg(word, commandNames().join(QLatin1String(", ")));
}

// With an empty command the synopses of all are returned, otherwise that command's alone. A word
// that is no command would give an empty text, which is why parse() checks the name first.
QString CommandLine::usageLines(const QString &command)
{
    // Each command's synopsis a text of its own; its further lines line up below its options.
    const QList<std::pair<QString, QString>> synopses{
        {QString::fromLatin1(COMMAND_REGISTER),
         tr("[--sdk FILE] [--user NAME] [--password-file FILE | --password-stdin]\n"
            "[--only NAME]... [--jobs N] [--keep-going] [-q]\n"
            "[--format text | jsonl [--with-lines]]\n"
            "[--log FILE] [--recap-json FILE] [--retry RECAP.json]")},
        {QString::fromLatin1(COMMAND_LIST), tr("[--sdk FILE] [--json | --names]")},
        {QString::fromLatin1(COMMAND_CHECK),
         tr("[--sdk FILE] [--only NAME]... [--start] [--json]")},
        {QString::fromLatin1(COMMAND_INVENTORY), tr("[--sdk FILE] [--format yaml|json]")},
        {QString::fromLatin1(COMMAND_HELP), tr("[COMMAND]")},
        {QString(), QStringLiteral("--help | --version")},
    };
    const QString prefix = tr("Usage: ");
    QString text;
    for (const auto &[name, synopsis] : synopses) {
        // Also leaves out the nameless --help and --version line when one command is asked for.
        if (!command.isEmpty() && name != command)
            continue;
        // "Usage: " stands before the first synopsis printed, whichever that is, because text is
        // still empty then. Those after it get as many blanks, 7 for the English word, and the
        // width follows a translated one.
        const QString head = (text.isEmpty() ? prefix : QString(prefix.size(), QLatin1Char(' ')))
                             + QLatin1String(ProgramName) + QLatin1Char(' ')
                             + (name.isEmpty() ? QString() : name + QLatin1Char(' '));
        const QStringList lines = synopsis.split(QLatin1Char('\n'));
        // Further lines of a synopsis are indented by the width of the head, so they begin below
        // its first option. The line breaks in the translated text are what divides them.
        for (qsizetype i = 0; i < lines.size(); ++i)
            text += (i == 0 ? head : QString(head.size(), QLatin1Char(' '))) + lines.at(i)
                    + QLatin1Char('\n');
    }
    return text;
}

namespace {
// One row of a help table. For a command the first word of the term must be the command itself, as
// help() finds the row by it.
struct HelpEntry
{
    QString term; // a command, or an option with its value
    QString description;
    QStringList commands = {}; // an option's; none: every command's
};

// "  TERM  description", the description wrapped to the width of a terminal's 80 columns and
// on a line of its own below a term too long for its column.
QString helpTable(const QString &heading, const QList<HelpEntry> &entries)
{
    // Column is the width filled before the description begins, so 57 of the 80 characters are
    // left for its words.
    constexpr qsizetype Indent = 2;
    constexpr qsizetype Column = 23;
    constexpr qsizetype Width = 80;
    QString text = heading + QLatin1Char('\n');
    for (const HelpEntry &entry : entries) {
        QString line = QString(Indent, QLatin1Char(' ')) + entry.term;
        // The term needs a blank behind it within the column, which leaves room for 20 characters
        // after the indent: "--password-file FILE" has exactly 20 and just fits. A longer term
        // gets its own line, and the description starts on the next.
        if (line.size() + 1 > Column) {
            text += line + QLatin1Char('\n');
            line.clear();
        }
        const QStringList words = entry.description.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &word : words) {
            // True while the line holds no word of the description yet. Such a line is never
            // broken, so a word wider than the space left is put there and sticks out, instead of
            // leaving an empty line before it.
            const bool first = line.size() <= Column;
            // The 1 is the blank before the word. A line may be exactly 80 characters long.
            if (!first && line.size() + 1 + word.size() > Width) {
                text += line + QLatin1Char('\n');
                line.clear();
            }
            // Pads after a short term and also at the start of a wrapped line, which was cleared
            // and so gets the full 23 blanks. Between two words the other branch adds a single
            // blank.
            if (line.size() < Column)
                line += QString(Column - line.size(), QLatin1Char(' '));
            else
                line += QLatin1Char(' ');
            line += word;
        }
        // Writes out the last line, which the loop leaves unfinished.
        text += line + QLatin1Char('\n');
    }
    return text;
}
} // namespace

// The whole help for an empty command, otherwise the part for that one, both from the same two
// tables. These are built at each call, so their texts are translated when they are asked for.
QString CommandLine::help(const QString &command)
{
    const QList<HelpEntry> commands{
        {QString::fromLatin1(COMMAND_REGISTER),
         tr("register the components, in the order a run takes them: emulators, build "
            "engines, build targets")},
        {QString::fromLatin1(COMMAND_LIST),
         tr("show the components in that order, with their machines, their state and whether "
            "they can be reached now; needs no credentials")},
        {QString::fromLatin1(COMMAND_CHECK),
         tr("check, changing nothing, that a run could go through: each machine answers, the "
            "login a run uses works, the tools it needs are there; needs no credentials")},
        {QString::fromLatin1(COMMAND_INVENTORY),
         tr("write an Ansible inventory of the SDK's machines for the vessan.zul collection; "
            "needs no credentials")},
        {tr("help [COMMAND]"), tr("show this help")},
    };
    const QLatin1String registerOnly(COMMAND_REGISTER);
    const QLatin1String list(COMMAND_LIST);
    const QLatin1String check(COMMAND_CHECK);
    const QLatin1String inventory(COMMAND_INVENTORY);
    // The commands named with each option have to agree with what parse() allows them, as nothing
    // else ties the two together. --format has two rows because its values differ: help for
    // inventory shows the yaml and json one, help for register the other.
    const QList<HelpEntry> options{
        {tr("--sdk FILE"),
         tr("the SDK configuration; else $VESSAN_SDK_CONFIG, else ~/.config/VessanSDK/sdk.json"),
         {registerOnly, list, check, inventory}},
        {tr("--user NAME"), tr("the repository user name; asked on a terminal if not given"),
         {registerOnly}},
        {tr("--password-file FILE"), tr("the password, on the first line of FILE"),
         {registerOnly}},
        {QStringLiteral("--password-stdin"),
         tr("the password, on the first line of standard input"), {registerOnly}},
        {tr("--only NAME"), tr("register only the components of that name (repeatable)"),
         {registerOnly, check}},
        {tr("--jobs N"), tr("register on up to N machines at once (default 1)"),
         {registerOnly}},
        {QStringLiteral("--keep-going"),
         tr("after a refused user name or password, try the other components too (without "
            "it they are not reached: a wrong password is tried once)"),
         {registerOnly}},
        {QStringLiteral("-q, --quiet"),
         tr("only error lines, then the closing line and the recap; no progress line"),
         {registerOnly}},
        {tr("--format FORMAT"),
         tr("text (the default) or jsonl: one JSON object a line for each event of the run "
            "(see vessan-zul(1))"),
         {registerOnly}},
        {QStringLiteral("--with-lines"), tr("(--format jsonl) every log line as an event too"),
         {registerOnly}},
        {QStringLiteral("--format yaml|json"), tr("(inventory) YAML (default) or JSON"),
         {inventory}},
        {tr("--log FILE"), tr("write the log to FILE as the log window's Save does"),
         {registerOnly}},
        {tr("--recap-json FILE"), tr("write the recap to FILE as JSON"), {registerOnly}},
        {tr("--retry RECAP.json"), tr("register only what that recap lists as not registered"),
         {registerOnly}},
        {QStringLiteral("--json"), tr("(list, check) the list as JSON"), {list, check}},
        {QStringLiteral("--names"),
         tr("(list) the components' names alone, one a line, without looking at the "
            "machines"),
         {list}},
        {QStringLiteral("--start"),
         tr("(check) start the machines that are down, as a run would, and check them too"),
         {check}},
        {QStringLiteral("-h, --help"), tr("show this help")},
        {QStringLiteral("--version"), tr("show the version")},
    };
    if (!command.isEmpty()) {
        // help COMMAND: its synopsis, what it does and its options.
        const auto isCommand = [&command](const HelpEntry &entry) {
            // Compares the first word alone, so that "help [COMMAND]" is found for help. A
            // translation of that term must leave its first word as it is.
            return entry.term.section(QLatin1Char(' '), 0, 0) == command;
        };
        const auto isOption = [&command](const HelpEntry &entry) {
            // An option without commands belongs to all of them, as --help and --version do, so
            // these two end the list for each command.
            return entry.commands.isEmpty() || entry.commands.contains(command);
        };
        QList<HelpEntry> its;
        // copy_if keeps the order of the table, so an option stands in the same sequence here as
        // in the whole help.
        std::copy_if(options.cbegin(), options.cend(), std::back_inserter(its), isOption);
        QList<HelpEntry> what;
        std::copy_if(commands.cbegin(), commands.cend(), std::back_inserter(what), isCommand);
        return usageLines(command) + QLatin1Char('\n') + helpTable(tr("Commands:"), what)
               + QLatin1Char('\n') + helpTable(tr("Options:"), its) + QLatin1Char('\n')
               + tr("See %1(1).\n").arg(ProgramName);
    }
    // One text per part, so that a change to one leaves the others' translations whole.
    const QStringList sections{
        tr("Registers the Vessan SDK's emulators, build engines and build targets with ZUL\n"
           "over SSH, as the IDE's ZUL Registration command does.\n"),
        helpTable(tr("Commands:"), commands),
        helpTable(tr("Options:"), options),
        tr("The password is never taken from the command line or the environment. On a\n"
           "terminal it is asked without echo; otherwise give --password-file or\n"
           "--password-stdin, and --user. Without a terminal and without them the program\n"
           "fails at once instead of waiting.\n"),
        tr("The first Ctrl-C stops the run once the running command has ended; a second one\n"
           "cancels the running command at once. SIGTERM and SIGHUP (a CI job's deadline, a\n"
           "closing terminal) stop the run and cancel the running command at once; the\n"
           "recap follows.\n"),
        tr("Exit status (where several apply, the first of 130 or 129, 3, 1, 4):\n"
           "  0    every component registered (list: every machine answers; inventory:\n"
           "       it was written)\n"
           "  1    a registration, refresh or installation failed, or a component was\n"
           "       skipped\n"
           "  2    usage or configuration error\n"
           "  3    authorization failed: the user name or password was refused\n"
           "  4    a machine could not be reached or connected\n"
           "  129  stopped by SIGHUP\n"
           "  130  stopped by SIGINT or SIGTERM\n"),
        tr("See %1(1).\n").arg(ProgramName),
    };
    // Each section already ends with a line break, so the one put between them shows as an empty
    // line.
    return usageLines() + QLatin1Char('\n') + sections.join(QLatin1Char('\n'));
}

// Ends with a line break like the help text, so the caller can write it out as it is.
QString CommandLine::version()
{
    return tr("%1 %2\n").arg(ProgramName, VZM_VERSION);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
