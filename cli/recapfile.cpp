/*
 * Turns a run's recap into JSON, reads such a file back and picks the components a later run takes
 * again. read() opens and bounds the file and passes its bytes to fromJson(), which checks them
 * from the outside in and stops at the first fault. The entries it yields go to
 * componentsToRetry() together with the SDK's present components. Nothing is kept between calls;
 * the key names, the outcome ids and the counts are what writer and reader share, so a change to
 * one side must be made to both.
 */
#include "recapfile.h"

#include <configuration.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
// Written by toJson() and looked up by fromJson(); with another spelling, files written before
// would be refused.
const char KEY_FORMAT[] = "format";
const char KEY_VERSION[] = "version";
const char KEY_COUNTS[] = "counts";
const char KEY_COMPONENTS[] = "components";
const char KEY_KIND[] = "kind";
const char KEY_NAME[] = "name";
const char KEY_BUILD_ENGINE[] = "buildEngine";
const char KEY_OUTCOME[] = "outcome";
const char KEY_TIME_MS[] = "timeMs";
// The keys inside "counts". This one is spelled like the key of the array but holds its length.
const char COUNT_COMPONENTS[] = "components";
const char COUNT_REGISTERED[] = "registered";
const char COUNT_FAILED[] = "failed";
const char COUNT_NOT_COMPLETED[] = "notCompleted";
// Far more than an SDK has; a file past it is not a recap of a run.
const qsizetype MAX_COMPONENTS = 10000;
// A recap holds one short line per component.
const qint64 MAX_FILE_BYTES = 16 * 1024 * 1024;

using Outcome = RunRecap::Outcome;

// outcomeFromId() and the message on an unknown outcome go through this list. An outcome that is
// missing here can be written but not read back.
const Outcome ALL_OUTCOMES[] = {
    Outcome::Registered,         Outcome::ConnectionFailed, Outcome::AuthorizationFailed,
    Outcome::RefreshFailed,      Outcome::InstallationFailed, Outcome::Stopped,
    Outcome::Skipped,            Outcome::NotReached,
};

// JSON numbers arrive as doubles, and up to 2^53, the bound below, a double holds each whole
// number exactly. 812 gives 812; 1.5, -1, the string "812" and a missing value give nothing. The
// range is tested before the conversion, which is undefined for a double that qint64 cannot hold.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (number < 0 || number > 9007199254740992.0 || std::floor(number) != number)
        return std::nullopt;
    return qint64(number);
}

// A build target is known by its engine too; only a build target has one in the file.
QString engineNameOf(const RunRecap::Component &component)
{
    return component.kind == RunRecap::Kind::BuildTarget ? component.engineName : QString();
}

// Compares names rather than the pointers a live component carries, because an entry read from a
// file has none.
bool sameComponent(const RunRecap::Component &a, const RunRecap::Component &b)
{
    return a.kind == b.kind && a.name == b.name && engineNameOf(a) == engineNameOf(b);
}
} // namespace

QByteArray RecapFile::toJson(const QList<RunRecap::Entry> &entries)
{
    // The same function gives the counts that fromJson() expects, so a file written here passes
    // its check.
    const RunRecap::Counts c = RunRecap::counts(entries);
    QJsonArray components;
    for (const RunRecap::Entry &entry : entries) {
        QJsonObject component{{KEY_KIND, componentKindId(entry.component.kind)},
                              {KEY_NAME, entry.component.name}};
        // Two engines may each have a target of the same name; the engine's name tells them apart
        // when the file is read.
        if (entry.component.kind == RunRecap::Kind::BuildTarget)
            component.insert(KEY_BUILD_ENGINE, entry.component.engineName);
        component.insert(KEY_OUTCOME, outcomeId(entry.outcome));
        component.insert(KEY_TIME_MS, entry.elapsedMs);
        components.append(component);
    }
    const QJsonObject root{
        {KEY_FORMAT, QString::fromLatin1(Format)},
        {KEY_VERSION, Version},
        {KEY_COUNTS, QJsonObject{{COUNT_COMPONENTS, c.components},
                                 {COUNT_REGISTERED, c.registered},
                                 {COUNT_FAILED, c.failed},
                                 {COUNT_NOT_COMPLETED, c.notCompleted}}},
        {KEY_COMPONENTS, components},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// The caller's *entries is touched only on success, at the very end; on a fault it keeps what it
// had, and *error is set.
bool RecapFile::fromJson(const QByteArray &json, QList<RunRecap::Entry> *entries,
                         QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        const QByteArray before = json.left(parseError.offset);
        const qsizetype lineStart = before.lastIndexOf('\n') + 1;
        *error = tr("line %1, column %2: JSON syntax error: %3")
                     .arg(before.count('\n') + 1)
                     .arg(QString::fromUtf8(before.mid(lineStart)).size() + 1)
                     .arg(parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        *error = tr("the top level must be an object");
        return false;
    }
    const QJsonObject root = document.object();
    // Tested before the version, so a foreign file is told that it is no recap instead of having
    // the wrong version. A missing key reads as an empty text and is refused as well.
    if (root.value(KEY_FORMAT).toString() != QLatin1String(Format)) {
        *error = tr("\"%1\" must be \"%2\": it is not a recap of this program")
                     .arg(KEY_FORMAT, Format);
        return false;
    }
    // A missing or broken version gives an empty optional, which is unequal to any number and so
    // refused too.
    if (wholeNumber(root.value(KEY_VERSION)) != Version) {
        *error = tr("\"%1\" must be %2").arg(KEY_VERSION).arg(Version);
        return false;
    }
    if (!root.value(KEY_COMPONENTS).isArray()) {
        *error = tr("\"%1\" must be an array").arg(KEY_COMPONENTS);
        return false;
    }

    // Entries gather here first, so that a fault in a later one leaves the caller's list alone.
    QList<RunRecap::Entry> read;
    const QJsonArray components = root.value(KEY_COMPONENTS).toArray();
    // Tested before the loop, so an oversized list costs no work on its entries.
    if (components.size() > MAX_COMPONENTS) {
        *error = tr("\"%1\" must list at most %n component(s), not %2", nullptr,
                    int(MAX_COMPONENTS))
                     .arg(KEY_COMPONENTS).arg(components.size());
        return false;
    }
    for (qsizetype i = 0; i < components.size(); ++i) {
        // The place named in messages, counted from 0: the second component is "components[1]".
        const QString where = QStringLiteral("%1[%2]").arg(KEY_COMPONENTS).arg(i);
        if (!components.at(i).isObject()) {
            *error = tr("%1: must be an object").arg(where);
            return false;
        }
        const QJsonObject component = components.at(i).toObject();
        RunRecap::Entry entry;
        const std::optional<RunRecap::Kind> kind
            = componentKindFromId(component.value(KEY_KIND).toString());
        if (!kind) {
            *error = tr("%1.%2: must be \"emulator\", \"build-engine\" or \"build-target\"")
                         .arg(where, KEY_KIND);
            return false;
        }
        entry.component.kind = *kind;
        // A missing name or one that is not a string becomes empty here and is caught by the next
        // test.
        entry.component.name = component.value(KEY_NAME).toString();
        if (entry.component.name.isEmpty()) {
            *error = tr("%1.%2: must be a name that is not empty").arg(where, KEY_NAME);
            return false;
        }
        // Held to the SDK's own rules: these names reach the terminal and the log.
        if (const QString fault = Hoxa::Internal::componentNameFault(entry.component.name);
            !fault.isEmpty()) {
            *error = QStringLiteral("%1.%2: %3").arg(where, KEY_NAME, fault);
            return false;
        }
        // For an emulator or a build engine a "buildEngine" in the file is passed over, as
        // engineNameOf() does when components are compared.
        if (entry.component.kind == RunRecap::Kind::BuildTarget) {
            entry.component.engineName = component.value(KEY_BUILD_ENGINE).toString();
            if (entry.component.engineName.isEmpty()) {
                *error = tr("%1.%2: a build target needs the name of its build engine")
                             .arg(where, KEY_BUILD_ENGINE);
                return false;
            }
            if (const QString fault = Hoxa::Internal::componentNameFault(entry.component.engineName);
                !fault.isEmpty()) {
                *error = QStringLiteral("%1.%2: %3").arg(where, KEY_BUILD_ENGINE, fault);
                return false;
            }
        }
        const std::optional<Outcome> outcome
            = outcomeFromId(component.value(KEY_OUTCOME).toString());
        if (!outcome) {
            // The message lists the ids from the same list the lookup uses, so the two agree.
            QStringList ids;
            for (Outcome known : ALL_OUTCOMES)
                ids.append(QLatin1Char('"') + outcomeId(known) + QLatin1Char('"'));
            *error = tr("%1.%2: must be one of %3").arg(where, KEY_OUTCOME, ids.join(", "));
            return false;
        }
        entry.outcome = *outcome;
        // Required even for a component that was not reached; toJson() writes the time for each
        // entry.
        const std::optional<qint64> timeMs = wholeNumber(component.value(KEY_TIME_MS));
        if (!timeMs) {
            *error = tr("%1.%2: must be a whole number of milliseconds").arg(where, KEY_TIME_MS);
            return false;
        }
        entry.elapsedMs = *timeMs;
        read.append(entry);
    }

    // The counts are the heading of the recap: if they disagree with its lines, the file has
    // been changed by hand or is not what it seems.
    const RunRecap::Counts expected = RunRecap::counts(read);
    // Missing counts give an empty object, whose first key then fails the comparison.
    const QJsonObject countsObject = root.value(KEY_COUNTS).toObject();
    const std::pair<const char *, qsizetype> countsToCheck[] = {
        {COUNT_COMPONENTS, expected.components},
        {COUNT_REGISTERED, expected.registered},
        {COUNT_FAILED, expected.failed},
        {COUNT_NOT_COMPLETED, expected.notCompleted},
    };
    // If a file of two components has one outcome changed by hand from "connection-failed" to
    // "registered" and its counts left at 1 and 1, this stops at "registered", which must now be
    // 2.
    for (const auto &[key, value] : countsToCheck) {
        const std::optional<qint64> given = wholeNumber(countsObject.value(key));
        if (given != value) {
            *error = tr("%1.%2 must be %3, as its components say")
                         .arg(KEY_COUNTS, key).arg(value);
            return false;
        }
    }
    *entries = read;
    return true;
}

bool RecapFile::read(const QString &fileName, QList<RunRecap::Entry> *entries,
                     QString *error)
{
    // Without blocking: a FIFO with nobody at its other end would wait for ever.
    const int fd = ::open(QFile::encodeName(fileName).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = tr("the recap file %1 cannot be read: %2")
                     .arg(fileName, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Asked of the open descriptor and not of the name, so the file tested is the one that is
    // read. A directory can be opened for reading too and is refused here.
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = tr("the recap file %1 is not a regular file").arg(fileName);
        return false;
    }
    // From a successful open on, the QFile closes the descriptor on each way out; before that, and
    // when the open fails, it is closed by hand.
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *error = tr("the recap file %1 cannot be read: %2").arg(fileName, file.errorString());
        return false;
    }
    const qint64 limit = MAX_FILE_BYTES;
    // One byte more than allowed tells a file of exactly 16777216 bytes, which passes, from a
    // longer one, without relying on a size that may change while it is read.
    const QByteArray json = file.read(limit + 1);
    if (json.size() > limit) {
        *error = tr("the recap file %1 is larger than %n byte(s)", nullptr, int(limit))
                     .arg(fileName);
        return false;
    }
    QString fault;
    // fromJson() does not know the file's name, so it is put before the fault here.
    if (!fromJson(json, entries, &fault)) {
        *error = tr("the recap file %1: %2").arg(fileName, fault);
        return false;
    }
    return true;
}

// The result follows `order`, not the file: with E, B, T in the SDK and T, E to retry in the
// recap, it is E, T. A component the recap does not list, such as one added to the SDK since, is
// not chosen, and one listed twice is chosen once.
QList<RunRecap::Component> RecapFile::componentsToRetry(const QList<RunRecap::Component> &order,
                                                        const QList<RunRecap::Entry> &entries,
                                                        QList<RunRecap::Entry> *missing)
{
    QList<RunRecap::Entry> wanted;
    for (const RunRecap::Entry &entry : entries) {
        if (RunRecap::needsRetry(entry.outcome))
            wanted.append(entry);
    }
    QList<RunRecap::Component> chosen;
    for (const RunRecap::Component &component : order) {
        const auto isIt = [&](const RunRecap::Entry &e) {
            return sameComponent(component, e.component);
        };
        if (std::any_of(wanted.cbegin(), wanted.cend(), isIt))
            chosen.append(component);
    }
    // A caller that does not care may pass null. Only entries that need a retry are looked at, so
    // a registered component that has left the SDK is not reported.
    if (missing) {
        missing->clear();
        for (const RunRecap::Entry &entry : std::as_const(wanted)) {
            const auto isIt = [&](const RunRecap::Component &c) {
                return sameComponent(c, entry.component);
            };
            if (std::none_of(order.cbegin(), order.cend(), isIt))
                missing->append(entry);
        }
    }
    return chosen;
}

// The ids are part of the file format and so are not translated. A value outside the cases gives
// an empty id.
QString RecapFile::outcomeId(RunRecap::Outcome outcome)
{
    switch (outcome) {
    case Outcome::Registered:
        return QStringLiteral("registered");
    case Outcome::ConnectionFailed:
        return QStringLiteral("connection-failed");
    case Outcome::AuthorizationFailed:
        return QStringLiteral("authorization-failed");
    case Outcome::RefreshFailed:
        return QStringLiteral("refresh-failed");
    case Outcome::InstallationFailed:
        return QStringLiteral("installation-failed");
    case Outcome::Stopped:
        return QStringLiteral("stopped");
    case Outcome::Skipped:
        return QStringLiteral("skipped");
    case Outcome::NotReached:
        return QStringLiteral("not-reached");
    }
    return {};
}

// The reverse of outcomeId(), found by trying each known outcome, so the ids are spelled in one
// place. The match is exact: "Registered" with a capital or an empty text gives nothing.
std::optional<RunRecap::Outcome> RecapFile::outcomeFromId(const QString &id)
{
    for (Outcome outcome : ALL_OUTCOMES) {
        if (outcomeId(outcome) == id)
            return outcome;
    }
    return std::nullopt;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
