#pragma once

#include "runorder.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// How a component's registration ended, as the recap shows it.
enum class RecapOutcome {
    Registered,
    ConnectionFailed,
    AuthorizationFailed,
    RefreshFailed,
    InstallationFailed,
    Stopped,
    Skipped,
    NotReached
};

struct RecapEntry
{
    ComponentKind kind = ComponentKind::Emulator;
    QString name;
    QString buildEngine; // a build target's engine; empty for the others
    RecapOutcome outcome = RecapOutcome::NotReached;
    qint64 timeMs = 0;
};

// The counts of the recap's heading.
struct RecapCounts
{
    qsizetype components = 0;
    qsizetype registered = 0;
    qsizetype failed = 0;
    qsizetype notCompleted = 0; // stopped, skipped, not reached
};

// A run's recap as a JSON file (--recap-json), and the components a later run retries from it
// (--retry):
// {"format": "vessan-zul-recap", "version": 1,
//  "counts": {"components": 2, "registered": 1, "failed": 1, "notCompleted": 0},
//  "components": [{"kind": "emulator", "name": "E", "outcome": "registered", "timeMs": 812},
//                 {"kind": "build-target", "name": "T", "buildEngine": "B",
//                  "outcome": "connection-failed", "timeMs": 95}]}
class RecapFile final
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::RecapFile)

public:
    static RecapCounts counts(const QList<RecapEntry> &entries);
    static QByteArray toJson(const QList<RecapEntry> &entries);
    // On a fault returns false and *error says where and what, without the file's name.
    static bool fromJson(const QByteArray &json, QList<RecapEntry> *entries, QString *error);
    static bool read(const QString &fileName, QList<RecapEntry> *entries, QString *error);

    // What Retry failed takes again: everything but registered and skipped components.
    static bool needsRetry(RecapOutcome outcome);
    // The components of `order` that the recap lists as needing a retry, in the run's order.
    // Those it lists that the SDK no longer has go to *missing.
    static QList<RunComponent> componentsToRetry(const QList<RunComponent> &order,
                                                 const QList<RecapEntry> &entries,
                                                 QList<RecapEntry> *missing);

    static QString outcomeId(RecapOutcome outcome);
    static RecapOutcome outcomeOf(RunRecap::Outcome outcome);
    static std::optional<RecapOutcome> outcomeFromId(const QString &id);

    static constexpr char Format[] = "vessan-zul-recap";
    static constexpr int Version = 1;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
