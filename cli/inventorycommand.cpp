/*
 * Turns the loaded SDK into an Ansible inventory and prints it as YAML or JSON. inventoryTree()
 * collects the emulators and build engines into a tree of Node values, which writeYaml() or
 * writeJson() then walks. The tree holds unquoted text; the writers quote it through quoted().
 * Whether a value is stored as SdkText or as QString decides if it is marked unsafe, so anything
 * taken from the SDK file has to go in as SdkText. The SDK must be loaded before inventory() is
 * called, as run() does.
 */
#include "inventorycommand.h"

#include "commandline.h"
#include "exitstatus.h"
#include "messages.h"
#include "sdkconfiguration.h"

#include <agentsupport.h>
#include <buildengine.h>
#include <emulator.h>
#include <sdk.h>
#include <sshconnection.h>
#include <virtualmachine.h>

#include <QList>
#include <QRegularExpression>

#include <utility>
#include <variant>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

const char BUILD_TARGET_USER[] = "yodsdk";
const char LOGIN_USER[] = "root";

// Text that came from the SDK file: Ansible would evaluate "{{ ... }}" in it as a template
// unless it is marked unsafe (!unsafe in YAML, {"__ansible_unsafe": ...} in JSON).
struct SdkText
{
    QString text;
};

// Declared ahead because Node holds the two containers that are made of it. Map is a list of
// pairs, so keys are written in the order they were appended; nothing detects a key that is
// appended twice.
struct Node;
using Map = QList<std::pair<QString, Node>>;
using List = QList<Node>;

// An ordered tree of the inventory, written out as YAML or JSON.
struct Node
{
    // The writers handle Map and List themselves and pass the other four alternatives to scalar().
    std::variant<Map, List, QString, SdkText, int, bool> value;
};

// A double-quoted scalar that reads the same as JSON and as YAML (1.1 and 1.2): everything
// either could not take as it is, or that would break a line, is written as \uXXXX.
QString quoted(const QString &text)
{
    QString result = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A complete pair is copied whole, and ++i steps over its second half. Half a pair has no
        // UTF-8 form, so it reaches the isSurrogate() branch below and becomes the replacement
        // character.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result += c;
            result += text.at(++i);
            continue;
        }
        if (u == '"' || u == '\\') {
            result += QLatin1Char('\\');
            result += c;
        } else if (c.isSurrogate()) {
            result += QStringLiteral("\\ufffd");
        } else if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || u == 0x2028 || u == 0x2029
                   || u == 0xfeff || u == 0xfffe || u == 0xffff) {
            result += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0'));
        } else {
            result += c;
        }
    }
    return result + QLatin1Char('"');
}

// `yaml` matters for SdkText only: the text a becomes !unsafe "a" in YAML and {"__ansible_unsafe":
// "a"} in JSON. A Map or List gives an empty string, so callers sort those out first.
QString scalar(const Node &node, bool yaml)
{
    if (const auto *text = std::get_if<QString>(&node.value))
        return quoted(*text);
    if (const auto *text = std::get_if<SdkText>(&node.value)) {
        return yaml ? QStringLiteral("!unsafe ") + quoted(text->text)
                    : QStringLiteral("{\"__ansible_unsafe\": %1}").arg(quoted(text->text));
    }
    if (const auto *number = std::get_if<int>(&node.value))
        return QString::number(*number);
    if (const auto *flag = std::get_if<bool>(&node.value))
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

bool isEmptyCollection(const Node &node)
{
    if (const auto *map = std::get_if<Map>(&node.value))
        return map->isEmpty();
    if (const auto *list = std::get_if<List>(&node.value))
        return list->isEmpty();
    return false;
}

bool isCollection(const Node &node)
{
    return std::holds_alternative<Map>(node.value) || std::holds_alternative<List>(node.value);
}

// Writes the items of a collection, each line ending in a line feed. A scalar passed as `node`
// writes nothing; scalars are written by the line of their parent.
void writeYaml(const Node &node, int indent, QString *out)
{
    const QString pad(indent, QLatin1Char(' '));
    // What follows the colon or dash on the same line. An empty collection needs the explicit {}
    // or [], because a key with nothing after it reads as null in YAML; a filled map or list
    // leaves the line empty and its items follow, two columns deeper.
    const auto value = [](const Node &child) {
        if (isEmptyCollection(child))
            return std::holds_alternative<Map>(child.value) ? QStringLiteral(" {}")
                                                            : QStringLiteral(" []");
        return isCollection(child) ? QString() : QLatin1Char(' ') + scalar(child, true);
    };
    if (const auto *map = std::get_if<Map>(&node.value)) {
        for (const auto &[key, child] : *map) {
            *out += pad + quoted(key) + QLatin1Char(':') + value(child) + QLatin1Char('\n');
            if (isCollection(child) && !isEmptyCollection(child))
                writeYaml(child, indent + 2, out);
        }
    } else if (const auto *list = std::get_if<List>(&node.value)) {
        for (const Node &child : *list) {
            // Lists here hold scalars only.
            *out += pad + QLatin1Char('-') + value(child) + QLatin1Char('\n');
        }
    }
}

// `indent` is that of the line on which the value begins. The opening bracket gets no padding,
// since it stands after its key, the items get indent + 2 and the closing bracket `indent`. No
// line feed follows the value: the caller adds a comma first where another item comes, as JSON
// allows none after the last.
void writeJson(const Node &node, int indent, QString *out)
{
    const QString pad(indent + 2, QLatin1Char(' '));
    if (const auto *map = std::get_if<Map>(&node.value)) {
        if (map->isEmpty()) {
            *out += QStringLiteral("{}");
            return;
        }
        *out += QStringLiteral("{\n");
        for (qsizetype i = 0; i < map->size(); ++i) {
            *out += pad + quoted(map->at(i).first) + QStringLiteral(": ");
            writeJson(map->at(i).second, indent + 2, out);
            *out += i + 1 < map->size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        *out += QString(indent, QLatin1Char(' ')) + QLatin1Char('}');
    } else if (const auto *list = std::get_if<List>(&node.value)) {
        if (list->isEmpty()) {
            *out += QStringLiteral("[]");
            return;
        }
        *out += QStringLiteral("[\n");
        for (qsizetype i = 0; i < list->size(); ++i) {
            *out += pad;
            writeJson(list->at(i), indent + 2, out);
            *out += i + 1 < list->size() ? QStringLiteral(",\n") : QStringLiteral("\n");
        }
        *out += QString(indent, QLatin1Char(' ')) + QLatin1Char(']');
    } else {
        *out += scalar(node, false);
    }
}

// One word for Ansible's shell-like split of ansible_ssh_common_args (Python's shlex).
QString shellWord(const QString &word)
{
    // Nothing can be escaped inside single quotes, so each quote in the word ends the quoting,
    // adds an escaped quote and starts it again: it's becomes 'it'\''s'.
    QString text = word;
    text.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// A path as ssh reads an option's value: quoted (a path may hold white space, which would
// otherwise split it into several files) and with ssh's % tokens taken literally.
QString sshPathOption(const char *name, QString path)
{
    path.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Backslashes are doubled before the quotes are escaped; the other way round, the backslash
    // put before a quote would be doubled too and the quote would end the value.
    path.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    path.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    // One arg() call fills both places in a single pass, so a % followed by digits in the path is
    // not taken for a placeholder. The path /a b%c gives UserKnownHostsFile="/a b%%c".
    return QStringLiteral("%1=\"%2\"").arg(QLatin1String(name), path);
}

// Only the SDK's known hosts count, and a host key must be known already: Ansible must not
// record whatever key a machine offers, nor fall back to passwords or other keys.
QString sshCommonArguments(const QSsh::SshConnectionParameters &parameters)
{
    // BatchMode makes ssh fail instead of waiting for a password or passphrase, IdentitiesOnly
    // keeps it from offering further keys that an agent holds, and /dev/null as the global file
    // adds no host keys to those of the SDK.
    const QStringList options{
        QStringLiteral("StrictHostKeyChecking=yes"),
        sshPathOption("UserKnownHostsFile", parameters.knownHostsFile),
        QStringLiteral("GlobalKnownHostsFile=/dev/null"),
        QStringLiteral("IdentitiesOnly=yes"),
        QStringLiteral("BatchMode=yes"),
    };
    // Two layers of quoting: shellWord() is the outer one, removed when Ansible splits the
    // arguments, and the double quotes from sshPathOption() are left for ssh itself.
    QStringList words;
    for (const QString &option : options)
        words << QStringLiteral("-o") << shellWord(option);
    return words.join(QLatin1Char(' '));
}

// vessan_zul_name keeps the name exactly as the SDK has it, because the host name in the inventory
// may have been changed by hostName(). The SSH arguments are SdkText since they contain a path
// from the SDK's parameters.
Map machineVariables(const QString &name, const QSsh::SshConnectionParameters &login)
{
    return {
        {"vessan_zul_name", {SdkText{name}}},
        {"ansible_host", {SdkText{login.host()}}},
        {"ansible_port", {login.port()}},
        {"ansible_user", {QString::fromLatin1(LOGIN_USER)}},
        {"ansible_ssh_private_key_file", {SdkText{login.privateKeyFile}}},
        {"ansible_ssh_common_args", {SdkText{sshCommonArguments(login)}}},
        {"ansible_ssh_timeout", {login.timeoutSeconds}},
    };
}

Node inventoryTree()
{
    // Shared by both loops, so a host name is unique across the groups. The reserved names are in
    // it from the start: an emulator named "all" becomes "all_2". Emulators are named first, so a
    // build engine of the same name is the one that gets the number.
    QStringList taken{"all", "ungrouped", "localhost", InventoryCommand::EmulatorsGroup,
                      InventoryCommand::BuildEnginesGroup};
    Map emulators;
    for (const Hoxa::Emulator *emulator : Hoxa::Sdk::emulators()) {
        const QSsh::SshConnectionParameters login
            = emulatorSshParameters(emulator->virtualMachine()->sshParameters());
        emulators.append({InventoryCommand::hostName(emulator->name(), "emulator", &taken),
                          {machineVariables(emulator->name(), login)}});
    }
    Map engines;
    for (const Hoxa::BuildEngine *engine : Hoxa::Sdk::buildEngines()) {
        const QSsh::SshConnectionParameters login = buildEngineSshParameters(
            engine->virtualMachine()->sshParameters(), QString::fromLatin1(LOGIN_USER));
        Map variables = machineVariables(engine->name(), login);
        // Stays an empty list for an engine without build targets; the variable is then written as
        // [] and not left out.
        List targets;
        for (const Hoxa::BuildTargetData &target : engine->buildTargets())
            targets.append({SdkText{target.name}});
        variables.append(
            {"vessan_zul_build_target_user", {QString::fromLatin1(BUILD_TARGET_USER)}});
        variables.append({"vessan_zul_build_targets", {targets}});
        engines.append({InventoryCommand::hostName(engine->name(), "build_engine", &taken),
                        {variables}});
    }
    // Set once on the group "all" and so inherited by every host; what differs between machines is
    // in machineVariables().
    const Map vars{
        {"vessan_zul_sdk", {SdkText{Hoxa::Sdk::configurationFile()}}},
        {"ansible_connection", {QStringLiteral("ssh")}},
        // The module's arguments, the password among them, go through ssh's standard input
        // instead of a file on the machine.
        {"ansible_pipelining", {true}},
        {"ansible_python_interpreter", {QStringLiteral("auto_silent")}},
    };
    // Both groups are written even when they have no machines, with {} as their hosts, so a
    // playbook can name either one.
    const Map children{
        {InventoryCommand::EmulatorsGroup, {Map{{"hosts", {emulators}}}}},
        {InventoryCommand::BuildEnginesGroup, {Map{{"hosts", {engines}}}}},
    };
    return {Map{{"all", {Map{{"vars", {vars}}, {"children", {children}}}}}}};
}

} // namespace

// A run of other characters becomes a single "_", the ends are trimmed and a number is added if
// the name is taken: "My VM (1)" turns into "My_VM_1_", then "My_VM_1", and a second one into
// "My_VM_1_2".
QString InventoryCommand::hostName(const QString &name, const QString &fallback,
                                   QStringList *taken)
{
    static const QRegularExpression others(QStringLiteral("[^A-Za-z0-9_.-]+"));
    QString base = QString(name).replace(others, QStringLiteral("_"));
    // A leading "-" or "." reads as an option or a hidden file; "_" at the ends only pads.
    while (!base.isEmpty() && QStringLiteral("_-.").contains(base.front()))
        base.remove(0, 1);
    while (base.endsWith(QLatin1Char('_')))
        base.chop(1);
    // A name without a single permitted letter or digit can be trimmed to nothing; the fallback
    // then goes through the same numbering.
    if (base.isEmpty())
        base = fallback;
    QString result = base;
    // Case is ignored, so after "Dev" the name "dev" becomes "dev_2". The numbered result is
    // recorded as well: a later machine really called "dev_2" becomes "dev_2_2".
    for (int n = 2; taken->contains(result, Qt::CaseInsensitive); ++n)
        result = QStringLiteral("%1_%2").arg(base).arg(n);
    taken->append(result);
    return result;
}

QString InventoryCommand::inventory(Format format)
{
    const Node tree = inventoryTree();
    QString out;
    // Only YAML gets the heading, as JSON has no comments. writeYaml() ends its own last line,
    // while writeJson() needs the line feed added here.
    if (format == Format::Yaml) {
        out = QStringLiteral("---\n# Ansible inventory of a Vessan SDK, written by %1 "
                             "inventory.\n")
                  .arg(QLatin1String(CommandLine::ProgramName));
        writeYaml(tree, 0, &out);
    } else {
        writeJson(tree, 0, &out);
        out += QLatin1Char('\n');
    }
    return out;
}

int InventoryCommand::run(const Options &options)
{
    QString error;
    if (!SdkConfiguration::load(options.sdkFile, &error)) {
        Messages::error(error);
        return ExitStatus::UsageError;
    }
    // Any format other than "json" is written as YAML.
    Messages::print(inventory(options.inventoryFormat == QLatin1String("json") ? Format::Json
                                                                                : Format::Yaml));
    return ExitStatus::AllRegistered;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
