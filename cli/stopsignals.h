#pragma once

#include <signalpipe.h>

#include <QObject>

class QSocketNotifier;

namespace VessanZULManagerPlugin {
namespace Internal {

// Ctrl-C (SIGINT), SIGTERM and SIGHUP during a run: the first asks the run to stop as the log
// window's Abort answered Yes does, every later one asks it to cancel the running command at
// once; a SIGTERM or SIGHUP, first or not, asks both at once. Delivered from the event loop,
// never from the signal handler.
class StopSignals final : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    bool isValid() const { return m_pipe.isValid(); }
    int signalsReceived() const { return m_received; }
    // The signal that asked the run to stop; 0 before one came.
    int stoppedBy() const { return m_stoppedBy; }
    int wakeDescriptor() const { return m_pipe.readFd(); }

signals:
    void stopRequested();
    void cancelRequested();

private:
    void takeSignals();

    SignalPipe m_pipe;
    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
    int m_stoppedBy = 0;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
