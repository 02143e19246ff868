#pragma once

#include "runrecap.h"

#include <registrationlogdialog.h>

#include <QString>

namespace VessanZULManagerPlugin {
namespace Internal {

// Where a run's lines and its end go: the log window in the IDE, the terminal for vessan-zul.
// The run calls it in the order the log window has always been given its lines.
class RunFrontEnd
{
public:
    virtual ~RunFrontEnd() = default;

    // One entry of the log exactly as the log window takes it: markup, or a line of
    // RegistrationLogDialog::plainTextLine(), with its kind.
    virtual void line(const QString &text, RegistrationLogDialog::TEXT_TYPE kind) = 0;
    // Its lines up to componentEnded() are the component's own (the counts before it are not).
    virtual void componentStarted(const RunRecap::Component &component) { Q_UNUSED(component) }
    // After the line with the component's outcome.
    virtual void componentEnded(const RunRecap::Component &component, RunRecap::Outcome outcome)
    {
        Q_UNUSED(component)
        Q_UNUSED(outcome)
    }
    // The run's closing line and its recap's lines follow.
    virtual void runEnding() {}
    // After the recap's lines; the recap in the order the run took its components.
    virtual void runEnded(const RunRecap &recap) { Q_UNUSED(recap) }
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
