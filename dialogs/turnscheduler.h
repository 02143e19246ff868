#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace VessanZULManagerPlugin {
namespace Internal {

// When the log's lines go in, so that the window never freezes: while it keeps up a line
// goes in at once, within a share of the event-loop turn; in a burst the lines wait and go in
// batches, sized by what the last batches cost, while the run's own work comes first.
class TurnScheduler
{
public:
    // `batch` is called on the turns a batch may go in.
    TurnScheduler(QObject *context, const std::function<void()> &batch);

    // Whether a line may go in at once, in this turn.
    bool mayAppendAtOnce();
    void spentInTurn(qint64 ns) { m_turnSpentNs += ns; }
    // A line waits: the burst goes on until a turn passes without one.
    void lineWaits();
    void burstOver();
    // Whether this turn's batch waits for a pause in the run's lines.
    bool yieldsToRun();
    // What a batch may cost in this turn, in the units of lineCost().
    qsizetype batchCostLimit();
    void batchDone(qint64 ns, qsizetype cost);
    // Everything waiting went in at once.
    void allTaken();

    void setRunGoesOn(bool goesOn) { m_runGoesOn = goesOn; }
    bool runGoesOn() const { return m_runGoesOn; }
    // Lines wait that a change (the run's end) lets go in.
    void wake();

    static qsizetype lineCost(qsizetype characters);

private:
    int drainInterval() const;

    QObject *const m_context;
    QTimer m_timer;
    bool m_runGoesOn = true;
    qint64 m_turnSpentNs = 0;
    bool m_turnOpen = false;
    bool m_inBurst = false;
    double m_nsPerCost = 0;
    qsizetype m_waitedSinceBatch = 0;
    QElapsedTimer m_yieldClock;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
