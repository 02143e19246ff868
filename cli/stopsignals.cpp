#include "stopsignals.h"

#include <QPointer>
#include <QSocketNotifier>

namespace VessanZULManagerPlugin {
namespace Internal {

StopSignals::StopSignals(QObject *parent)
    : QObject(parent)
{
    if (!m_pipe.isValid())
        return;
    m_notifier = new QSocketNotifier(qintptr(m_pipe.readFd()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::takeSignals);
}

StopSignals::~StopSignals() = default;

void StopSignals::takeSignals()
{
    const int count = m_pipe.takeSignals();
    // A receiver may delete us: nothing of ours is touched after that.
    const QPointer<StopSignals> guard(this);
    for (int i = 0; i < count && guard; ++i) {
        if (m_received++ == 0)
            emit stopRequested();
        else
            emit cancelRequested();
    }
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
