#pragma once

#include "runfrontend.h"

#include <QPointer>

namespace VessanZULManagerPlugin {
namespace Internal {

// The IDE's front end: the lines go to the run's log window as they always went.
class LogWindowFrontEnd final : public RunFrontEnd
{
public:
    explicit LogWindowFrontEnd(RegistrationLogDialog *window);

    void line(const QString &text, RegistrationLogDialog::TEXT_TYPE kind) override;

private:
    QPointer<RegistrationLogDialog> m_window;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
