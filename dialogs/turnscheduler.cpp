#include "turnscheduler.h"

#include <utility>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {

// What one event-loop turn may spend on appending lines; the rest of the turn stays for
// painting, input, the stop question and the run itself.
constexpr qint64 TURN_BUDGET_NS = 10 * 1000 * 1000;
// Lines appended one by one cost several times what a batch costs a line (each its own edit
// block, layout and scroll): past this share of a turn they wait and go in batches. An agent
// logs a large output a slice per turn, so a larger share would keep a whole output going
// in one by one.
constexpr qint64 AT_ONCE_BUDGET_NS = 2 * 1000 * 1000;
// While the run goes on, the waiting lines go in a batch at most this often (afterwards every
// turn): a batch and the paint after it hold up whatever of the run comes meanwhile.
constexpr int RUN_DRAIN_INTERVAL_MS = 50;
// While the run keeps logging (an agent logs a large output a slice per turn), the window
// waits for a pause in the lines, but shows a batch at least this often.
constexpr qint64 RUN_YIELD_LIMIT_MS = 500;
// The cost of a line, in the units the batches are sized in: a block plus its characters.
constexpr qsizetype COST_PER_LINE = 64;
// A first guess of the time per unit, corrected by every batch.
constexpr double INITIAL_NS_PER_COST = 250;

} // namespace

TurnScheduler::TurnScheduler(QObject *context, const std::function<void()> &batch)
    : m_context(context)
{
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, context, batch);
}

qsizetype TurnScheduler::lineCost(qsizetype characters)
{
    return COST_PER_LINE + characters;
}

bool TurnScheduler::mayAppendAtOnce()
{
    if (m_inBurst)
        return false;
    if (!m_turnOpen) {
        // The next turn of the event loop starts a new share.
        m_turnOpen = true;
        m_turnSpentNs = 0;
        QTimer::singleShot(0, m_context, [this] { m_turnOpen = false; });
    }
    return m_turnSpentNs < AT_ONCE_BUDGET_NS;
}

// Until a turn passes without a new line, every line waits its turn, so that the lines go in
// batches (several times cheaper) rather than one by one.
void TurnScheduler::lineWaits()
{
    m_inBurst = true;
    ++m_waitedSinceBatch;
    if (!m_timer.isActive())
        m_timer.start(drainInterval());
}

void TurnScheduler::burstOver()
{
    m_inBurst = false;
    m_timer.stop();
}

// The run's own work comes first: the window does not compete with its logging.
bool TurnScheduler::yieldsToRun()
{
    const bool linesCame = std::exchange(m_waitedSinceBatch, 0) > 0;
    if (m_runGoesOn && linesCame) {
        if (!m_yieldClock.isValid())
            m_yieldClock.start();
        if (m_yieldClock.elapsed() < RUN_YIELD_LIMIT_MS)
            return true;
    }
    m_yieldClock.invalidate();
    if (m_timer.interval() != drainInterval())
        m_timer.start(drainInterval());
    return false;
}

qsizetype TurnScheduler::batchCostLimit()
{
    if (m_nsPerCost <= 0)
        m_nsPerCost = INITIAL_NS_PER_COST;
    return qMax<qsizetype>(1, qsizetype(TURN_BUDGET_NS / m_nsPerCost));
}

// Weighted towards the latest batches: the cost of a line changes with the document. The
// timer stays on for one more turn, which ends the burst if no line came.
void TurnScheduler::batchDone(qint64 ns, qsizetype cost)
{
    const double nsPerCost = double(ns) / double(qMax<qsizetype>(1, cost));
    m_nsPerCost = (m_nsPerCost * 3 + nsPerCost) / 4;
}

void TurnScheduler::allTaken()
{
    m_waitedSinceBatch = 0;
    m_yieldClock.invalidate();
    burstOver();
}

void TurnScheduler::wake()
{
    m_timer.start(drainInterval());
}

// While the run goes on its lines wait for batches at most this often, afterwards every turn.
int TurnScheduler::drainInterval() const
{
    return m_runGoesOn ? RUN_DRAIN_INTERVAL_MS : 0;
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
