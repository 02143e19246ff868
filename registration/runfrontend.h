#pragma once

#include "runrecap.h"

#include <loglinekind.h>

#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// The one seam between a run and what shows it: the log window and its dialogs in the IDE,
// the terminal for vessan-zul. The run calls it in the order the log window has always been
// given its lines; everything but the lines is optional.
class RunFrontEnd
{
public:
    virtual ~RunFrontEnd() = default;

    // One entry of the log exactly as the log window takes it: markup, or a line of
    // LogLineCodec::plainLine(), with its kind.
    virtual void line(const QString &text, LogLineKind::TEXT_TYPE kind) = 0;

    // The run that asks for its own credentials (the menu command's): false when they were
    // not given; the run then ends before it began.
    virtual bool askForCredentials(QString *login, QString *password)
    {
        Q_UNUSED(login)
        Q_UNUSED(password)
        return false;
    }
    // Shows the run modally; returns once it is put away, while the run may go on.
    virtual void showRun() {}

    virtual void runStarted(qsizetype total) { Q_UNUSED(total) }
    // Its lines up to componentEnded() are the component's own (the counts before it are not).
    virtual void componentStarted(const RunRecap::Component &component) { Q_UNUSED(component) }
    virtual void componentEnded(const RunRecap::Component &component, RunRecap::Outcome outcome)
    {
        Q_UNUSED(component)
        Q_UNUSED(outcome)
    }
    // After a component that did not stop the run: how many of how many have an outcome.
    virtual void progress(qsizetype done, qsizetype total)
    {
        Q_UNUSED(done)
        Q_UNUSED(total)
    }
    virtual void runEnding() {}
    virtual void runEnded(const RunRecap &recap) { Q_UNUSED(recap) }

    // The one ending of every run: the closing line, the recap's heading and its lines.
    void endRun(const QString &closingLine, const RunRecap &recap);
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
