/*
 * Brackets a run's last log lines between runEnding() and runEnded(), so that a front end can tell
 * them from a component's lines.
 */
#include "runfrontend.h"

#include <loglinecodec.h>

namespace VessanZULManagerPlugin {
namespace Internal {

void RunFrontEnd::endRun(const QString &closingLine, const RunRecap &recap)
{
    runEnding();
    line(closingLine, LogLineKind::TITLE);
    line(recap.heading(), LogLineKind::TITLE);
    const QList<RunRecap::Line> lines = recap.lines();
    // Recap texts are plain, whereas line() takes markup.
    for (const RunRecap::Line &recapLine : lines)
        line(LogLineCodec::plainLine(recapLine.text), recapLine.kind);
    runEnded(recap);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
