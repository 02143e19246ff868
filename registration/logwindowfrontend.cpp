/*
 * Passes log lines to a dialog it does not own; once that dialog is destroyed, lines are dropped.
 */
#include "logwindowfrontend.h"

namespace VessanZULManagerPlugin {
namespace Internal {

LogWindowFrontEnd::LogWindowFrontEnd(RegistrationLogDialog *window)
    : m_window(window)
{}

void LogWindowFrontEnd::line(const QString &text, RegistrationLogDialog::TEXT_TYPE kind)
{
    if (m_window)
        m_window->updateLogText(text, kind);
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
