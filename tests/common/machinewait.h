#pragma once

#include <virtualmachine.h>

#include <QEventLoop>
#include <QTimer>

#include <optional>

namespace VzmTest {

// Brings the machine to the connected state and waits for the library's own answer, not for
// a state looked at within QTest's default 5 s, which a busy machine may take: true when it
// connected within the bound.
inline bool connectMachine(Hoxa::VirtualMachine *machine, int boundMs = 60000)
{
    std::optional<bool> connected;
    QEventLoop loop;
    machine->connectTo({}, &loop, [&connected, &loop](bool ok) {
        connected = ok;
        loop.quit();
    });
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    if (!connected)
        loop.exec();
    return connected.value_or(false) && machine->state() == Hoxa::VirtualMachine::Connected;
}

} // namespace VzmTest
