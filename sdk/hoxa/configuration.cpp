/*
 * Reads an SDK configuration from a JSON file, checks it and returns plain values or one error
 * message. readConfiguration() creates a ConfigurationReader, whose read() loads the bytes, parses
 * them, looks for repeated keys and then descends from the lists to engines and emulators, their
 * machines and start commands. The first fault ends the reading: fail() or failFile() stores the
 * message in m_errorString, and false is handed up through the callers. Results are built in local
 * values and copied out at the end, so a failed read leaves the caller's configuration as it was.
 */
#include "configuration.h"
#include "hoxatr.h"
#include "jsonkeyscanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSet>

#include <cerrno>
#include <cmath>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Hoxa {
namespace Internal {

namespace {

// Warnings are on by default in this category; the messages about unknown fields depend on that to
// be seen.
Q_LOGGING_CATEGORY(configurationLog, "hoxa.configuration", QtWarningMsg)

const char HOST_KEY_ACCEPT_NEW[] = "accept-new";

// Limits that keep every derived time limit within a timer's range: an hour for an SSH
// connection to answer, an hour for a machine to boot.
const int MAX_TIMEOUT_SECONDS = 3600;
// In milliseconds, 3,600,000, which leaves ample room below the largest int.
const int MAX_BOOT_TIMEOUT_MS = 3600 * 1000;
const char HOST_KEY_STRICT[] = "strict";

// A real configuration is a few kilobytes. The limit keeps a wrong path (a log, an image, an
// endless device) from taking the IDE's memory and time at start.
const qint64 MAX_FILE_BYTES = 16 * 1024 * 1024;
// The same limit as MAX_FILE_BYTES, as the messages show it; the two must change together.
const int MAX_FILE_MIB = 16;
// Names are laid out in log lines; a longer one is a mistake, and a huge one freezes the
// window that lays it out.
const int MAX_NAME_CHARACTERS = 256;

// Characters that reorder the text around them: a name holding them can make a log line
// read as something else than what it says.
bool isBidirectionalControl(char32_t c)
{
    // Both ranges include their ends. nameFault() and isDeceptiveCharacter() share this test, so a
    // character added here is refused in names and reported as deceptive alike.
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
           || (c >= 0x2066 && c <= 0x2069);
}

// Checks one configuration file and turns it into plain values. Every check names the entry
// by its path in the file, so that a user can find the fault without reading this code.
class ConfigurationReader
{
public:
    // An empty name stays empty, so that read() can tell that no file was given. Any other name is
    // made absolute at once, against the current folder at that moment, and links in it are not
    // resolved: behind a linked configuration file, relative paths start from the link's folder.
    explicit ConfigurationReader(const QString &fileName)
        : m_fileName(fileName.isEmpty() ? QString() : QFileInfo(fileName).absoluteFilePath())
        , m_directory(QFileInfo(m_fileName).absoluteDir())
    {}

    bool read(Configuration *configuration);
    QString errorString() const { return m_errorString; }
    static QString componentNameFault(const QString &name) { return nameFault(name); }

private:
    // Returns false in each case, so that a check can store its message and leave in one
    // statement. The arguments go in with one arg() call, so a "%1" inside a name or path is not
    // replaced.
    bool fail(const QString &entry, const QString &fault)
    {
        m_errorString = Tr::tr("SDK configuration %1, %2: %3")
                            .arg(QDir::toNativeSeparators(m_fileName), entry, fault);
        return false;
    }
    bool failFile(const QString &fault)
    {
        m_errorString = Tr::tr("SDK configuration %1: %2")
                            .arg(QDir::toNativeSeparators(m_fileName), fault);
        return false;
    }

    static QString typeName(const QJsonValue &value);
    // Builds the path shown in messages: "buildEngines[0].machine" and "port" give
    // "buildEngines[0].machine.port". The root object has an empty entry, so its keys stand alone
    // without a leading dot.
    static QString field(const QString &entry, const QString &key)
    {
        return entry.isEmpty() ? key : entry + QLatin1Char('.') + key;
    }
    void warnAboutUnknownKeys(const QJsonObject &object, const QString &entry,
                              const QStringList &known) const;

    bool readString(const QJsonObject &object, const QString &entry, const QString &key,
                    bool required, QString *value);
    bool readPositiveInteger(const QJsonObject &object, const QString &entry,
                             const QString &key, int maximum, int *value);
    bool readObject(const QJsonValue &value, const QString &entry, QJsonObject *object);
    bool readArray(const QJsonObject &object, const QString &entry, const QString &key,
                   QJsonArray *array);
    bool readName(const QJsonObject &object, const QString &entry, QString *name);
    static QString nameFault(const QString &name);
    bool readFile(QByteArray *data);
    QString pathFault(int error) const;
    static QString notRegularFault(mode_t mode);
    bool checkUniqueKeys(const QByteArray &data, const QJsonDocument &document);
    // Adds the name to the index, as in buildEngines[0] ("main"). The result is used as the prefix
    // of deeper entries, so a message about the port reads buildEngines[0] ("main").machine.port.
    QString labelled(const QString &entry, const QString &name) const
    {
        return name.isEmpty() ? entry : QStringLiteral("%1 (\"%2\")").arg(entry, name);
    }
    bool checkUnique(const QString &name, const QString &entry,
                     QHash<QString, QString> *seen);
    // Relative paths start from the configuration's folder; absolute ones are only tidied, so
    // "keys/../id" in that folder becomes "id" there. The tidying works on the text alone. A "~"
    // is not expanded, and nothing checks that the file exists.
    QString absolutePath(const QString &path) const
    {
        return QDir::cleanPath(m_directory.absoluteFilePath(path));
    }

    bool readMachine(const QJsonObject &owner, const QString &ownerEntry,
                     MachineConfiguration *machine);
    bool readStart(const QJsonObject &machineObject, const QString &machineEntry,
                   StartConfiguration *start);
    bool readBuildEngine(const QJsonValue &value, const QString &entry,
                         BuildEngineConfiguration *engine);
    bool readEmulator(const QJsonValue &value, const QString &entry,
                      EmulatorConfiguration *emulator);

    QString m_fileName;
    // Initialised from m_fileName, so it must stay declared after it: members are initialised in
    // the order of their declaration.
    QDir m_directory;
    QString m_errorString;
};

QString ConfigurationReader::typeName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return Tr::tr("null");
    case QJsonValue::Bool:
        return Tr::tr("a boolean");
    case QJsonValue::Double:
        return Tr::tr("a number");
    case QJsonValue::String:
        return Tr::tr("a string");
    case QJsonValue::Array:
        return Tr::tr("an array");
    case QJsonValue::Object:
        return Tr::tr("an object");
    case QJsonValue::Undefined:
        // Undefined is what QJsonObject::value() gives for a key that is not there; it ends up as
        // "nothing" below.
        break;
    }
    return Tr::tr("nothing");
}

// Unknown keys are kept as warnings only, so that a newer SDK can add fields; a typo in an
// optional field is still visible in the log.
void ConfigurationReader::warnAboutUnknownKeys(const QJsonObject &object, const QString &entry,
                                               const QStringList &known) const
{
    // Looks at this one object only; the reader of each nested object calls it again with its own
    // list. A field that is added to a reader must be added to its list too, or it is read and
    // reported as ignored at once.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!known.contains(it.key())) {
            qCWarning(configurationLog).noquote()
                << Tr::tr("SDK configuration %1, %2: unknown field ignored")
                       .arg(QDir::toNativeSeparators(m_fileName), field(entry, it.key()));
        }
    }
}

bool ConfigurationReader::readString(const QJsonObject &object, const QString &entry,
                                     const QString &key, bool required, QString *value)
{
    const QJsonValue v = object.value(key);
    // A missing optional field leaves *value untouched, so the caller's default stays. A field
    // that is present must hold text even if it is optional, and null counts as a wrong type, not
    // as missing.
    if (v.isUndefined()) {
        if (required)
            return fail(field(entry, key), Tr::tr("the field is missing"));
        return true;
    }
    if (!v.isString())
        return fail(field(entry, key), Tr::tr("must be a string, not %1").arg(typeName(v)));
    // Trimmed for this test only: a string of blanks is refused, but blanks around other text are
    // kept in the value.
    if (v.toString().trimmed().isEmpty())
        return fail(field(entry, key), Tr::tr("must not be empty"));
    *value = v.toString();
    return true;
}

bool ConfigurationReader::readPositiveInteger(const QJsonObject &object, const QString &entry,
                                              const QString &key, int maximum, int *value)
{
    const QJsonValue v = object.value(key);
    // These fields are optional, so a missing one keeps the default that *value already holds.
    if (v.isUndefined())
        return true;
    if (!v.isDouble()) {
        return fail(field(entry, key),
                    Tr::tr("must be a positive integer, not %1").arg(typeName(v)));
    }
    const double d = v.toDouble();
    // JSON numbers arrive as doubles, so whole numbers have to be told from fractions here: 2.5
    // and 0 are refused, 30 and 30.0 pass. The int range is checked before the conversion below,
    // which is undefined for a value that does not fit.
    if (d != std::trunc(d) || d < 1 || d > std::numeric_limits<int>::max()) {
        return fail(field(entry, key),
                    Tr::tr("must be a positive integer, not %1").arg(QString::number(d)));
    }
    if (d > maximum) {
        // The format 'f' with no decimals writes the number in full: 3600001 would otherwise be
        // shown as 3.6e+06, which hides by how much it is too large.
        return fail(field(entry, key),
                    Tr::tr("must be at most %1, not %2")
                        .arg(QString::number(maximum), QString::number(d, 'f', 0)));
    }
    *value = int(d);
    return true;
}

bool ConfigurationReader::readObject(const QJsonValue &value, const QString &entry,
                                     QJsonObject *object)
{
    // Callers pass object.value(key) directly, so a missing key arrives here as an undefined value
    // and gets its own message.
    if (value.isUndefined())
        return fail(entry, Tr::tr("the field is missing"));
    if (!value.isObject())
        return fail(entry, Tr::tr("must be an object, not %1").arg(typeName(value)));
    *object = value.toObject();
    return true;
}

bool ConfigurationReader::readArray(const QJsonObject &object, const QString &entry,
                                    const QString &key, QJsonArray *array)
{
    // The field must be there, but an empty array is accepted; the elements are left to the
    // caller.
    const QJsonValue v = object.value(key);
    if (v.isUndefined())
        return fail(field(entry, key), Tr::tr("the field is missing"));
    if (!v.isArray())
        return fail(field(entry, key), Tr::tr("must be an array, not %1").arg(typeName(v)));
    *array = v.toArray();
    return true;
}

bool ConfigurationReader::readName(const QJsonObject &object, const QString &entry,
                                   QString *name)
{
    // readString() refuses a missing or blank name, so nameFault() has only length and characters
    // to judge.
    if (!readString(object, entry, QStringLiteral("name"), true, name))
        return false;
    const QString fault = nameFault(*name);
    if (!fault.isEmpty())
        return fail(field(entry, QStringLiteral("name")), fault);
    return true;
}

// A name ends up in log lines and in remote command lines, where a NUL or line feed would cut
// the command short or start another one, and a line separator or a bidirectional control
// would make a line read as another. Characters are counted as code points.
QString ConfigurationReader::nameFault(const QString &name)
{
    const QList<uint> characters = name.toUcs4();
    // Comes first, so the loop below runs at most 256 times, however long the name is.
    if (characters.size() > MAX_NAME_CHARACTERS) {
        return Tr::tr("must be at most %1 characters long, not %2")
            .arg(QString::number(MAX_NAME_CHARACTERS), QString::number(characters.size()));
    }
    for (qsizetype i = 0; i < characters.size(); ++i) {
        const char32_t c = characters.at(i);
        // Padded to four digits and counted from 1 for the reader: in "ab", line feed, "cd" the
        // fault is reported as U+000A at character 3.
        const QString code = QStringLiteral("%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        const QString position = QString::number(i + 1);
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Other_Control) {
            return Tr::tr("must not contain control characters (U+%1 at character %2)")
                .arg(code, position);
        }
        if (category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            return Tr::tr("must not contain line or paragraph separators (U+%1 at character %2)")
                .arg(code, position);
        }
        // Tested before isDeceptiveCharacter(), which would match these characters as well, so
        // that the message can say what kind they are.
        if (isBidirectionalControl(c)) {
            return Tr::tr("must not contain bidirectional text controls (U+%1 at character %2)")
                .arg(code, position);
        }
        // Invisible (U+FEFF, U+200B): two names would look alike.
        if (isDeceptiveCharacter(c)) {
            return Tr::tr("must not contain invisible format characters (U+%1 at character %2)")
                .arg(code, position);
        }
    }
    return QString();
}


bool ConfigurationReader::checkUnique(const QString &name, const QString &entry,
                                      QHash<QString, QString> *seen)
{
    const auto it = seen->constFind(name);
    // Compares names exactly, with case and surrounding blanks. seen maps each name to the entry
    // that had it first, which the message quotes. The scope is the table the caller passes: an
    // engine and an emulator may share a name, and so may targets of two engines.
    if (it != seen->constEnd()) {
        return fail(field(entry, QStringLiteral("name")),
                    Tr::tr("the name \"%1\" is already used by %2").arg(name, it.value()));
    }
    seen->insert(name, entry);
    return true;
}

bool ConfigurationReader::readStart(const QJsonObject &machineObject,
                                    const QString &machineEntry, StartConfiguration *start)
{
    const QJsonValue value = machineObject.value(QStringLiteral("start"));
    // Without "start" the caller's StartConfiguration stays as it is, and that is no error. Once
    // the object is there, it needs a program.
    if (value.isUndefined())
        return true;
    const QString entry = field(machineEntry, QStringLiteral("start"));
    QJsonObject object;
    if (!readObject(value, entry, &object))
        return false;
    warnAboutUnknownKeys(object, entry, {"program", "arguments", "timeoutMs"});

    StartConfiguration result;
    if (!readString(object, entry, QStringLiteral("program"), true, &result.program))
        return false;
    // A bare name is looked up in PATH when started; a relative path means the
    // configuration's own folder, not whatever folder the IDE was started from.
    if (result.program.contains(QLatin1Char('/')))
        result.program = absolutePath(result.program);

    const QJsonValue arguments = object.value(QStringLiteral("arguments"));
    const QString argumentsEntry = field(entry, QStringLiteral("arguments"));
    if (!arguments.isUndefined()) {
        if (!arguments.isArray()) {
            return fail(argumentsEntry,
                        Tr::tr("must be an array of strings, not %1").arg(typeName(arguments)));
        }
        const QJsonArray list = arguments.toArray();
        // Elements are checked for their type only: an empty string is a valid argument, so
        // readString() with its refusal of blanks is not used. A fault names the index, as in
        // start.arguments[2].
        for (int i = 0; i < list.size(); ++i) {
            if (!list.at(i).isString()) {
                return fail(QStringLiteral("%1[%2]").arg(argumentsEntry, QString::number(i)),
                            Tr::tr("must be a string, not %1").arg(typeName(list.at(i))));
            }
            result.arguments.append(list.at(i).toString());
        }
    }
    // Counted in milliseconds, unlike the machine's timeoutSeconds.
    if (!readPositiveInteger(object, entry, QStringLiteral("timeoutMs"), MAX_BOOT_TIMEOUT_MS,
                             &result.timeoutMs))
        return false;
    *start = result;
    return true;
}

bool ConfigurationReader::readMachine(const QJsonObject &owner, const QString &ownerEntry,
                                      MachineConfiguration *machine)
{
    const QString entry = field(ownerEntry, QStringLiteral("machine"));
    QJsonObject object;
    // "machine" is required for engines and emulators alike; readObject() reports it if it is
    // missing.
    if (!readObject(owner.value(QStringLiteral("machine")), entry, &object))
        return false;
    warnAboutUnknownKeys(object, entry,
                         {"host", "port", "user", "privateKey", "hostKeyChecking",
                          "knownHostsFile", "timeoutSeconds", "start"});

    MachineConfiguration result;
    // Refers into result, so what is set through it below is part of what is copied out at the
    // end.
    QSsh::SshConnectionParameters &parameters = result.parameters;

    QString host;
    if (!readString(object, entry, QStringLiteral("host"), true, &host))
        return false;

    const QJsonValue port = object.value(QStringLiteral("port"));
    const QString portEntry = field(entry, QStringLiteral("port"));
    // Not read with readPositiveInteger(), which lets a missing field pass; the port has no
    // default here.
    if (port.isUndefined())
        return fail(portEntry, Tr::tr("the field is missing"));
    if (!port.isDouble()) {
        return fail(portEntry,
                    Tr::tr("must be an integer from 1 to 65535, not %1").arg(typeName(port)));
    }
    const double portNumber = port.toDouble();
    // 0, 22.5 and 65536 are refused; 1 and 65535 still pass, so the conversion to int below loses
    // nothing.
    if (portNumber != std::trunc(portNumber) || portNumber < 1 || portNumber > 65535) {
        return fail(portEntry, Tr::tr("must be an integer from 1 to 65535, not %1")
                                   .arg(QString::number(portNumber)));
    }

    QString user;
    if (!readString(object, entry, QStringLiteral("user"), true, &user))
        return false;

    parameters.url.setScheme(QStringLiteral("ssh"));
    // QUrl judges the host name: one that it cannot accept leaves the URL invalid or its host
    // empty. The test comes before port and user are set, so that a fault found there can be
    // blamed on the host alone.
    parameters.url.setHost(host);
    if (!parameters.url.isValid() || parameters.url.host().isEmpty())
        return fail(field(entry, QStringLiteral("host")),
                    Tr::tr("\"%1\" is not a host name").arg(host));
    parameters.url.setPort(int(portNumber));
    // Takes the user name literally: "a%41" stays as written and is not read as "aA".
    parameters.url.setUserName(user, QUrl::DecodedMode);

    if (!readString(object, entry, QStringLiteral("privateKey"), true,
                    &parameters.privateKeyFile)) {
        return false;
    }
    parameters.privateKeyFile = absolutePath(parameters.privateKeyFile);

    QString hostKeyChecking;
    if (!readString(object, entry, QStringLiteral("hostKeyChecking"), false, &hostKeyChecking))
        return false;
    // Empty means that the field is missing, since readString() refuses one that is given but
    // blank. The default is therefore accept-new, while a misspelt value is an error and does not
    // quietly fall back to it.
    if (hostKeyChecking.isEmpty() || hostKeyChecking == QLatin1String(HOST_KEY_ACCEPT_NEW)) {
        parameters.hostKeyChecking = QSsh::HostKeyChecking::AcceptNew;
    } else if (hostKeyChecking == QLatin1String(HOST_KEY_STRICT)) {
        parameters.hostKeyChecking = QSsh::HostKeyChecking::Strict;
    } else {
        return fail(field(entry, QStringLiteral("hostKeyChecking")),
                    Tr::tr("must be \"%1\" or \"%2\", not \"%3\"")
                        .arg(QLatin1String(HOST_KEY_ACCEPT_NEW), QLatin1String(HOST_KEY_STRICT),
                             hostKeyChecking));
    }

    if (!readString(object, entry, QStringLiteral("knownHostsFile"), false,
                    &parameters.knownHostsFile)) {
        return false;
    }
    // The SDK's machines are the SDK's: their host keys are kept beside its configuration,
    // never in the user's own ~/.ssh/known_hosts.
    parameters.knownHostsFile = absolutePath(parameters.knownHostsFile.isEmpty()
                                                 ? QStringLiteral("known_hosts")
                                                 : parameters.knownHostsFile);

    // Accepts 1 to 3600; without the field, the default of the connection parameters stays.
    if (!readPositiveInteger(object, entry, QStringLiteral("timeoutSeconds"),
                             MAX_TIMEOUT_SECONDS, &parameters.timeoutSeconds)) {
        return false;
    }
    if (!readStart(object, entry, &result.start))
        return false;

    *machine = result;
    return true;
}

bool ConfigurationReader::readBuildEngine(const QJsonValue &value, const QString &entry,
                                          BuildEngineConfiguration *engine)
{
    QJsonObject object;
    if (!readObject(value, entry, &object))
        return false;
    BuildEngineConfiguration result;
    // The name is read before the rest so that later messages can show it. Until then, faults
    // carry the bare index.
    if (!readName(object, entry, &result.name))
        return false;
    const QString label = labelled(entry, result.name);
    warnAboutUnknownKeys(object, label, {"name", "machine", "targets"});
    if (!readMachine(object, label, &result.machine))
        return false;

    QJsonArray targets;
    if (!readArray(object, label, QStringLiteral("targets"), &targets))
        return false;
    // Made anew for each engine, so target names have to differ within one engine only.
    QHash<QString, QString> seen;
    for (int i = 0; i < targets.size(); ++i) {
        const QString targetEntry
            = QStringLiteral("%1.targets[%2]").arg(label, QString::number(i));
        QJsonObject target;
        if (!readObject(targets.at(i), targetEntry, &target))
            return false;
        BuildTargetData data;
        if (!readName(target, targetEntry, &data.name))
            return false;
        const QString targetLabel = labelled(targetEntry, data.name);
        warnAboutUnknownKeys(target, targetLabel, {"name"});
        // Comes after the target's name has passed its own check, so the message about a duplicate
        // never quotes a name with control characters.
        if (!checkUnique(data.name, targetLabel, &seen))
            return false;
        result.targets.append(data);
    }
    *engine = result;
    return true;
}

bool ConfigurationReader::readEmulator(const QJsonValue &value, const QString &entry,
                                       EmulatorConfiguration *emulator)
{
    QJsonObject object;
    if (!readObject(value, entry, &object))
        return false;
    EmulatorConfiguration result;
    if (!readName(object, entry, &result.name))
        return false;
    const QString label = labelled(entry, result.name);
    // An emulator has no targets, so a "targets" field here is merely logged as unknown.
    warnAboutUnknownKeys(object, label, {"name", "machine"});
    if (!readMachine(object, label, &result.machine))
        return false;
    *emulator = result;
    return true;
}

// QJsonParseError gives a byte offset; people read lines and columns (counted in characters).
void lineAndColumn(const QByteArray &data, int offset, int *line, int *column)
{
    // Kept within the data, so an offset past the end gives the position just after the last byte.
    offset = qBound(0, offset, int(data.size()));
    *line = 1;
    *column = 1;
    for (int i = 0; i < offset; ++i) {
        const uchar c = uchar(data.at(i));
        if (c == '\n') {
            ++*line;
            *column = 1;
        } else if ((c & 0xC0) != 0x80) { // not a UTF-8 continuation byte
            ++*column;
        }
    }
}

// QJsonDocument keeps the last of two equal keys without a word; the user meant one of them,
// and which one is not ours to guess.
bool ConfigurationReader::checkUniqueKeys(const QByteArray &data, const QJsonDocument &document)
{
    // Searches the raw bytes, because the parsed document has already lost one of the two values.
    // A negative offset means that no key is repeated.
    const RepeatedJsonKey repeated = findRepeatedJsonKey(data);
    if (repeated.offset < 0)
        return true;
    // Name the entry as the other errors do, with the components' names.
    QString entry;
    // Runs before read() has made sure that the top level is an object, so an array has to be
    // handled as well. value then follows the path step by step, to find the names for the labels.
    QJsonValue value = document.isObject() ? QJsonValue(document.object())
                                           : QJsonValue(document.array());
    for (qsizetype k = 0; k < repeated.path.size(); ++k) {
        const JsonPathStep &step = repeated.path.at(k);
        // A negative index marks a step by key; other steps go into an array.
        if (step.index < 0) {
            entry = field(entry, step.key);
            value = value.toObject().value(step.key);
        } else {
            entry += QStringLiteral("[%1]").arg(step.index);
            value = value.toArray().at(step.index);
        }
        // For an array or a plain value toObject() gives an empty object, so such steps simply
        // have no name to show.
        const QJsonValue name = value.toObject().value(QStringLiteral("name"));
        // If the repeated key is this object's own name, the document holds just one of the two
        // candidates. The entry is then shown by its index, without choosing between them.
        const bool nameIsTheFault = k + 1 == repeated.path.size()
                                    && repeated.key == QLatin1String("name");
        // Only a name that will pass its own check: the others are not shown.
        if (name.isString() && !nameIsTheFault && nameFault(name.toString()).isEmpty())
            entry = labelled(entry, name.toString());
    }
    int line = 0;
    int column = 0;
    lineAndColumn(data, int(repeated.offset), &line, &column);
    return fail(field(entry, repeated.key),
                Tr::tr("the field is given more than once (again at line %1, column %2)")
                    .arg(line)
                    .arg(column));
}

// Why the path cannot be looked at or opened, from errno: a loop of links or a folder that
// may not be entered is not a missing file.
QString ConfigurationReader::pathFault(int error) const
{
    switch (error) {
    case ENOENT: {
        // ENOENT comes for a missing file and also for a link whose target is missing. lstat()
        // does not follow the link, so it still succeeds in the second case, and the message can
        // name the target.
        struct stat link;
        const QByteArray path = QFile::encodeName(m_fileName);
        if (::lstat(path.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            return Tr::tr("it is a symbolic link to %1, which does not exist")
                .arg(QDir::toNativeSeparators(QFileInfo(m_fileName).symLinkTarget()));
        }
        return Tr::tr("the file does not exist");
    }
    case ENOTDIR:
        return Tr::tr("a part of its path is not a folder");
    case ELOOP:
        return Tr::tr("its path runs into a loop of symbolic links (or more links than the system "
                      "follows)");
    // Holds for stat(), which needs no permission on the file itself. readFile() therefore handles
    // EACCES from open() on its own, where the file is the likely cause.
    case EACCES:
        return Tr::tr("a folder on its path may not be entered (permission denied)");
    case ENAMETOOLONG:
        return Tr::tr("its path is too long");
    default:
        return Tr::tr("the file cannot be read: %1").arg(qt_error_string(error));
    }
}

QString ConfigurationReader::notRegularFault(mode_t mode)
{
    if (S_ISDIR(mode))
        return Tr::tr("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return Tr::tr("it is a FIFO (named pipe), not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Tr::tr("it is a device, not a regular file");
    if (S_ISSOCK(mode))
        return Tr::tr("it is a socket, not a regular file");
    return Tr::tr("it is not a regular file");
}

// Only a regular file of at most MAX_FILE_BYTES is read. A FIFO would block open() until a
// writer comes, a device may never end; neither is opened for reading, and what was opened is
// checked again, since the path may have changed in between.
bool ConfigurationReader::readFile(QByteArray *data)
{
    const QByteArray path = QFile::encodeName(m_fileName);
    struct stat info;
    // stat() follows links, so a link to a regular file is accepted as a configuration.
    if (::stat(path.constData(), &info) != 0)
        return failFile(pathFault(errno));
    if (!S_ISREG(info.st_mode))
        return failFile(notRegularFault(info.st_mode));
    const auto tooLarge = [this](qint64 size) {
        return failFile(Tr::tr("the file is too large: %1 bytes, more than the %2 MiB an SDK "
                               "configuration may have")
                            .arg(QString::number(size), QString::number(MAX_FILE_MIB)));
    };
    if (info.st_size > MAX_FILE_BYTES)
        return tooLarge(info.st_size);

    int fd;
    do {
        // O_NONBLOCK keeps open() from hanging if a FIFO has taken the file's place since stat();
        // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
        // descriptor out of programs started meanwhile.
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == EACCES)
            return failFile(Tr::tr("the file may not be read (permission denied)"));
        return failFile(pathFault(errno));
    }
    // Closes the descriptor on each return from here on. The messages are built before the guard
    // runs, so close() cannot disturb the errno they use.
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    // Asks the open descriptor, not the path, so the answer holds for the very file that is read
    // below.
    if (::fstat(fd, &info) != 0)
        return failFile(Tr::tr("the file cannot be read: %1").arg(qt_error_string(errno)));
    if (!S_ISREG(info.st_mode))
        return failFile(notRegularFault(info.st_mode));
    if (info.st_size > MAX_FILE_BYTES)
        return tooLarge(info.st_size);

    // The size may have changed since fstat (or be 0, as in /proc): read to the end, but
    // never more than the limit and one byte.
    QByteArray result;
    result.reserve(qsizetype(info.st_size) + 1);
    const qsizetype chunk = 64 * 1024;
    // Goes on at exactly the limit, where wanted is 1: a file of 16,777,216 bytes then reads 0
    // bytes and passes, while one more byte pushes the size over the limit and is reported after
    // the loop.
    while (result.size() <= MAX_FILE_BYTES) {
        const qsizetype at = result.size();
        const qsizetype wanted = qMin<qsizetype>(chunk, MAX_FILE_BYTES + 1 - at);
        // Makes room for read() to write into; each way on from here must cut the array back to
        // the bytes that really came.
        result.resize(at + wanted);
        const ssize_t got = ::read(fd, result.data() + at, size_t(wanted));
        if (got < 0 && errno == EINTR) {
            // Takes the unused room away again, or the next round would start behind 64 KiB of
            // bytes that were never read.
            result.resize(at);
            continue;
        }
        if (got < 0)
            return failFile(Tr::tr("the file cannot be read: %1").arg(qt_error_string(errno)));
        // read() may deliver less than was asked for without being at the end; just 0 bytes ends
        // the loop.
        result.resize(at + got);
        if (got == 0)
            break;
    }
    if (result.size() > MAX_FILE_BYTES) {
        return failFile(Tr::tr("the file grew beyond the %1 MiB an SDK configuration may have "
                               "while it was read")
                            .arg(QString::number(MAX_FILE_MIB)));
    }
    *data = result;
    return true;
}

bool ConfigurationReader::read(Configuration *configuration)
{
    if (m_fileName.isEmpty()) {
        m_errorString = Tr::tr("No SDK configuration file is given.");
        return false;
    }
    QByteArray data;
    if (!readFile(&data))
        return false;
    // Blanks and line feeds alone count as empty, so the user is told that instead of getting a
    // JSON syntax error.
    if (data.trimmed().isEmpty())
        return failFile(Tr::tr("the file is empty"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        int line = 0;
        int column = 0;
        lineAndColumn(data, parseError.offset, &line, &column);
        m_errorString = Tr::tr("SDK configuration %1, line %2, column %3: JSON syntax error: %4")
                            .arg(QDir::toNativeSeparators(m_fileName), QString::number(line),
                                 QString::number(column), parseError.errorString());
        return false;
    }
    // Needs a document that parsed, and goes before the values are read, so that nothing is taken
    // from a field that was given twice.
    if (!checkUniqueKeys(data, document))
        return false;
    if (!document.isObject()) {
        return failFile(Tr::tr("the top level must be an object, not %1")
                            .arg(typeName(document.isArray() ? QJsonValue(document.array())
                                                             : QJsonValue())));
    }
    const QJsonObject root = document.object();
    warnAboutUnknownKeys(root, QString(), {"buildEngines", "emulators"});

    // contains() is also true for a null value. "emulators": null is therefore not taken for a
    // missing list but refused by readArray() as the wrong type.
    const bool hasEngines = root.contains(QStringLiteral("buildEngines"));
    const bool hasEmulators = root.contains(QStringLiteral("emulators"));
    // An empty SDK must be asked for explicitly: a file without either list is more likely
    // the wrong file than an SDK without machines.
    if (!hasEngines && !hasEmulators) {
        return failFile(Tr::tr("neither \"buildEngines\" nor \"emulators\" is given "
                               "(write empty lists for an SDK without components)"));
    }

    // Filled list by list and handed over at the very end; a fault in the last emulator discards
    // the engines read before it as well.
    Configuration result;
    if (hasEngines) {
        QJsonArray engines;
        if (!readArray(root, QString(), QStringLiteral("buildEngines"), &engines))
            return false;
        QHash<QString, QString> seen;
        for (int i = 0; i < engines.size(); ++i) {
            const QString entry = QStringLiteral("buildEngines[%1]").arg(i);
            BuildEngineConfiguration engine;
            if (!readBuildEngine(engines.at(i), entry, &engine))
                return false;
            // Checked after the engine has been read completely, so a fault inside a second engine
            // of the same name is reported before the duplicate name.
            if (!checkUnique(engine.name, labelled(entry, engine.name), &seen))
                return false;
            result.buildEngines.append(engine);
        }
    }
    if (hasEmulators) {
        QJsonArray emulators;
        if (!readArray(root, QString(), QStringLiteral("emulators"), &emulators))
            return false;
        // A table of its own, so names are compared among emulators and not with the engines
        // above.
        QHash<QString, QString> seen;
        for (int i = 0; i < emulators.size(); ++i) {
            const QString entry = QStringLiteral("emulators[%1]").arg(i);
            EmulatorConfiguration emulator;
            if (!readEmulator(emulators.at(i), entry, &emulator))
                return false;
            if (!checkUnique(emulator.name, labelled(entry, emulator.name), &seen))
                return false;
            result.emulators.append(emulator);
        }
    }
    *configuration = result;
    return true;
}

} // namespace

bool readConfiguration(const QString &fileName, Configuration *configuration,
                       QString *errorString)
{
    // Used for one file and then dropped. errorString may be null if the caller does not want the
    // message, and on success it is left alone; configuration must point to a value.
    ConfigurationReader reader(fileName);
    if (reader.read(configuration))
        return true;
    if (errorString)
        *errorString = reader.errorString();
    return false;
}

bool isDeceptiveCharacter(char32_t c)
{
    // Answers for one character, wherever it stands. Control characters such as a line feed give
    // false here, so a caller that must keep them out has to test for them itself, as nameFault()
    // does.
    if (isBidirectionalControl(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    // An explicit list, not the whole category: U+200D, the zero width joiner, is a format
    // character too and gives false.
    case QChar::Other_Format:
        // Invisible between letters; the joiners shape scripts and emoji, the number signs
        // and tags are shown or make up a flag.
        return c == 0x00AD || c == 0x180E || c == 0x200B || (c >= 0x2060 && c <= 0x2064)
               || c == 0xFEFF;
    default:
        return false;
    }
}

QString componentNameFault(const QString &name)
{
    // Gives other code the same check that names in the file go through; an empty result means no
    // fault. An empty name passes as well, because blank names are refused in readString(), which
    // is not called here.
    return ConfigurationReader::componentNameFault(name);
}

} // namespace Internal
} // namespace Hoxa
