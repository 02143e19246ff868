#pragma once

#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// What a front end beside the log window hears of a run: the IDE shows a run that outlives its
// window where it shows background work.
class RunObserver
{
public:
    virtual ~RunObserver() = default;

    // The run, or a retry of it, has begun with this many components.
    virtual void runStarted(int total) = 0;
    virtual void componentDone(int done, int total) = 0;
    // `hidden`: its window had been closed (Escape) when it ended; the run keeps that window
    // until it has been shown and closed again.
    virtual void runEnded(const QString &recapHeading, bool hidden) = 0;
    // The run and its window are going.
    virtual void runReleased() = 0;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
