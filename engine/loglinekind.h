#pragma once

#include <QMetaType>

namespace VessanZULManagerPlugin {
namespace Internal {

// The kinds of a log line, below every window: the engine and its front ends share them, and
// the log window takes them as its own (RegistrationLogDialog::TEXT_TYPE, ...).
struct LogLineKind
{
    // Fixed underlying type: a value outside the four kinds is a valid value to receive (and
    // drop), not undefined behaviour.
    enum TEXT_TYPE : int { TITLE = 0, INFO = 1, ERROR = 2, SUCCESS = 3 };

    // Known to the meta-type system also by the name the log window has always given it,
    // "VessanZULManagerPlugin::Internal::RegistrationLogDialog::TEXT_TYPE". Called by whatever
    // may carry a kind through a signal, before it can.
    static void registerKind();
};

} // namespace Internal
} // namespace VessanZULManagerPlugin

Q_DECLARE_METATYPE(VessanZULManagerPlugin::Internal::LogLineKind::TEXT_TYPE)
