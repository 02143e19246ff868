#pragma once

#include "buildtargetentry.h"

#include <buildenginezulregistrator.h>
#include <emulatorzulregistrator.h>
#include <loglinekind.h>

#include <QElapsedTimer>
#include <QList>
#include <QString>

namespace Hoxa {
class BuildEngine;
class Emulator;
class VirtualMachine;
}

namespace VessanZULManagerPlugin {
namespace Internal {

class SdkComponents;

// What became of each component of one run (or retry), in the order the run took them: the
// recap that closes the run, and what a retry takes again. Both front ends, and vessan-zul's
// recap file, use this one model.
class RunRecap
{
public:
    enum class Outcome {
        Registered,
        ConnectionFailed,
        AuthorizationFailed,
        RefreshFailed,
        InstallationFailed,
        Stopped,
        Skipped,
        NotReached
    };
    enum class Kind { Emulator, BuildEngine, BuildTarget };

    struct Component
    {
        Kind kind = Kind::Emulator;
        Hoxa::Emulator *emulator = nullptr;
        BuildTargetEntry target; // the engine alone for a build engine
        QString name;
        // A build target's engine, named as it was when the component was taken; also once
        // the engine is gone, or for a component read from a file.
        QString engineName;

        Hoxa::VirtualMachine *machine() const;
    };

    // The run's work lists, each taken from its end.
    struct WorkLists
    {
        QList<Hoxa::Emulator *> emulators;
        QList<Hoxa::BuildEngine *> buildEngines;
        QList<BuildTargetEntry> buildTargets;
    };

    struct Entry
    {
        Component component;
        Outcome outcome = Outcome::NotReached;
        qint64 elapsedMs = 0;
    };

    struct Line
    {
        QString text;
        LogLineKind::TEXT_TYPE kind;
    };

    struct Counts
    {
        qsizetype components = 0;
        qsizetype registered = 0;
        qsizetype failed = 0;
        qsizetype notCompleted = 0; // stopped, skipped, not reached
    };

    static Outcome outcome(EmulatorZULRegistrator::Status status);
    static Outcome outcome(BuildEngineZULRegistrator::Status status);
    // What a retry takes again: everything but registered and skipped components.
    static bool needsRetry(Outcome outcome);
    static Counts counts(const QList<Entry> &entries);
    static QString kindText(Kind kind);

    // The component whose agent starts now; its time runs until its outcome comes.
    void begin(const Component &component);
    void end(Outcome outcome);
    void add(const Component &component, Outcome outcome);
    void add(const Entry &entry) { m_entries.append(entry); }
    // What a stopped run would have taken next, in that order: each list from its end.
    void addNotReached(const QList<Hoxa::Emulator *> &emulators,
                       const QList<Hoxa::BuildEngine *> &buildEngines,
                       const QList<BuildTargetEntry> &buildTargets,
                       const SdkComponents &components);
    void clear();

    bool hasAnythingToRetry() const;
    // The password may be what was wrong.
    bool hasAuthorizationFailure() const;
    qsizetype count() const { return m_entries.size(); }
    // The components not registered, in work lists that a run takes in the same order as
    // this one took them.
    WorkLists toRetry() const;

    Counts counts() const { return counts(m_entries); }
    QString heading() const;
    // One line per component, in taking order; the names are outside text.
    QList<Line> lines() const;
    const QList<Entry> &entries() const { return m_entries; }

private:
    static QString line(const Entry &entry);

    QList<Entry> m_entries;
    QElapsedTimer m_timer;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
