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
    QList<int> numbers;
    m_pipe.takeSignals(&numbers);
    // A receiver may delete us: nothing of ours is touched after that.
    const QPointer<StopSignals> guard(this);
    for (qsizetype i = 0; i < numbers.size() && guard; ++i) {
        const int number = numbers.at(i);
        const bool first = m_received++ == 0;
        if (first) {
            m_stoppedBy = number;
            emit stopRequested();
        }
        // SIGTERM comes from a CI runner's deadline, SIGHUP from a CI host ending the job or
        // a terminal closing; neither waits for anything: the running command is cancelled
        // at once, so that the recap is out before the kill.
        if (guard && (!first || number == SIGTERM || number == SIGHUP))
            emit cancelRequested();
    }
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
