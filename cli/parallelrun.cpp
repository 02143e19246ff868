/*
 * Registers components on several machines at once. The constructor groups them by machine;
 * start() launches the first groups, each with a Registrator of its own, and groupEnded() hands a
 * freed place to the next. A group's lines are held back in its own front end and reach the shared
 * one as a block when a component ends. Once no group is running, end() joins the groups' recaps
 * in the run's order, closes the run and emits finished(). The counters and the flags m_stopped
 * and m_ended tie these steps together.
 */
#include "parallelrun.h"

#include "credentials.h"
#include "terminalwriter.h"

#include <registrator.h>
#include <virtualmachine.h>

#include <QPair>
#include <QStringList>

#include <algorithm>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
// Two build targets of one name on different engines differ by target.engine, so neither takes the
// other's recap entry or time.
bool sameComponent(const RunRecap::Component &a, const RunRecap::Component &b)
{
    return a.kind == b.kind && a.emulator == b.emulator && a.target.engine == b.target.engine
           && a.name == b.name;
}
} // namespace

// Holds a group's lines until its component has ended; its closing line and recap are kept
// for the run's own.
class ParallelRun::GroupFrontEnd final : public RunFrontEnd
{
public:
    GroupFrontEnd(ParallelRun *run) : m_run(run) {}

    void line(const QString &text, LogLineKind::TEXT_TYPE kind) override
    {
        // Of the lines after runEnding(), the first that is not empty becomes the closing line;
        // the others are dropped, as the run writes one closing line for its groups together.
        if (m_ending) {
            if (m_closingLine.isEmpty())
                m_closingLine = text;
            return;
        }
        m_lines.append({text, kind});
    }
    void componentStarted(const RunRecap::Component &) override
    {
        // Not passed on yet: another group may be in the middle of its own component, and the
        // shared front end is told of one component at a time.
        m_working = true;
        m_run->showProgress();
    }
    // The run's front end hears of the component when its lines come, all at once.
    void componentEnded(const RunRecap::Component &component, RunRecap::Outcome outcome) override
    {
        // Start, lines and end go out in one go, so no other group's lines can come between them.
        m_run->m_frontEnd->componentStarted(component);
        for (const QPair<QString, LogLineKind::TEXT_TYPE> &line :
             std::as_const(m_lines)) {
            m_run->m_frontEnd->line(line.first, line.second);
        }
        m_lines.clear();
        m_run->m_frontEnd->componentEnded(component, outcome);
        // The counters change before the progress is shown, so the component moves from running to
        // done in one step and the number left stays right.
        m_working = false;
        ++m_ended;
        ++m_run->m_componentsEnded;
        m_run->showProgress();
        // Comes last: a listener may end the run from here, and by then this component has been
        // passed on and counted.
        if (outcome == RunRecap::Outcome::AuthorizationFailed)
            emit m_run->authorizationFailed();
    }
    void runEnding() override
    {
        // What came after the last component: the counts of nothing left.
        m_lines.clear();
        m_ending = true;
    }

    QString m_closingLine;
    bool m_working = false; // between a component's start and its end
    qsizetype m_ended = 0;  // of the group's components

private:
    ParallelRun *m_run;
    QList<QPair<QString, LogLineKind::TEXT_TYPE>> m_lines;
    bool m_ending = false;
};

// One machine's share of the run. It is kept behind a pointer because its registrator and the
// lambda in startNextGroup() hold its address while m_groups may grow.
struct ParallelRun::Group
{
    explicit Group(ParallelRun *run) : frontEnd(run) {}

    QList<RunRecap::Component> components;
    Hoxa::VirtualMachine *machine = nullptr;
    // Declared before the registrator, which points to it, so that it is destroyed after it.
    GroupFrontEnd frontEnd;
    // Null until the group starts, which is how the other methods tell a group that was not
    // reached. It stays after the group has ended, since its recap is still read.
    std::unique_ptr<Registrator> registrator;
    bool ended = false;
};

ParallelRun::ParallelRun(const QList<RunRecap::Component> &components, int jobs,
                         RunFrontEnd *frontEnd, TerminalWriter *writer, QObject *parent)
    : QObject(parent)
    , m_frontEnd(frontEnd)
    , m_writer(writer)
    , m_jobs(std::max(1, jobs))
{
    // Groups in the order of their first component.
    for (const RunRecap::Component &component : components) {
        // With E1 on machine M, B on N and E2 on M, the groups are {E1, E2} and {B}, while m_order
        // keeps E1, B, E2 for the recap.
        m_order.append(component);
        Hoxa::VirtualMachine *machine = component.machine();
        auto it = std::find_if(m_groups.begin(), m_groups.end(),
                               [machine](const auto &g) { return g->machine == machine; });
        if (it == m_groups.end()) {
            m_groups.push_back(std::make_unique<Group>(this));
            m_groups.back()->machine = machine;
            it = m_groups.end() - 1;
        }
        (*it)->components.append(m_order.last());
    }
    // More jobs than machines would only be turns of a loop that starts nothing.
    m_jobs = int(std::clamp<qsizetype>(m_groups.size(), 1, m_jobs));
}

ParallelRun::~ParallelRun()
{
    Credentials::wipe(&m_login);
    Credentials::wipe(&m_password);
}

void ParallelRun::start(const QString &login, const QString &password)
{
    m_login = login;
    m_password = password;
    for (int i = 0; i < m_jobs; ++i)
        startNextGroup();
    // With no components the run ends here, so finished() can be emitted before start() returns;
    // connect to it first.
    if (m_running == 0)
        end();
    else
        showProgress();
}

void ParallelRun::startNextGroup()
{
    if (m_stopped || m_next >= m_groups.size())
        return;
    Group *group = m_groups[m_next++].get();
    group->registrator = std::make_unique<Registrator>(&group->frontEnd);
    // Counted and connected before it starts, so that a group ending within startRegistration()
    // would still be taken into account.
    ++m_running;
    connect(group->registrator.get(), &Registrator::registrationFinished, this,
            [this, group] { groupEnded(group); });
    group->registrator->startRegistration(m_login, m_password, group->components);
}

void ParallelRun::groupEnded(Group *group)
{
    // A second signal for the same group would lower m_running twice and end the run while others
    // still work.
    if (group->ended)
        return;
    group->ended = true;
    --m_running;
    // If several groups were stopped, the last of them to end gives the closing line.
    const bool stopped = std::any_of(group->registrator->recap().entries().cbegin(),
                                     group->registrator->recap().entries().cend(),
                                     [](const RunRecap::Entry &e) {
                                         return e.outcome == RunRecap::Outcome::Stopped
                                                || e.outcome == RunRecap::Outcome::NotReached;
                                     });
    // A stopped group's closing line says so; it stands for the run's.
    if (m_closingLine.isEmpty() || stopped)
        m_closingLine = group->frontEnd.m_closingLine;
    // Must come before the test of m_running: with one job the count is 0 here, and the run would
    // end after its first group.
    startNextGroup();
    if (m_running == 0)
        end();
    else
        showProgress();
}

void ParallelRun::stop()
{
    // Set before the loop, so a group that ends during it does not start the next one.
    m_stopped = true;
    for (const auto &group : m_groups) {
        if (group->registrator && !group->ended)
            emit group->registrator->stopRegistration();
    }
}

qint64 ParallelRun::elapsedMs(const RunRecap::Component &component) const
{
    for (const auto &group : m_groups) {
        if (!group->registrator)
            continue;
        for (const RunRecap::Entry &entry : group->registrator->recap().entries()) {
            if (sameComponent(entry.component, component))
                return entry.elapsedMs;
        }
    }
    // The component has no entry in a started group's recap.
    return 0;
}

void ParallelRun::endAfterRunningComponents()
{
    m_stopped = true;
    for (const auto &group : m_groups) {
        if (group->registrator && !group->ended)
            group->registrator->endAfterRunningComponent();
    }
}

void ParallelRun::cancelRunningCommands()
{
    // Leaves m_stopped alone: cancelling by itself does not keep further groups from starting.
    for (const auto &group : m_groups) {
        if (group->registrator && !group->ended)
            group->registrator->cancelRunningCommand();
    }
}

QString ParallelRun::progressText() const
{
    QStringList machines;
    qsizetype working = 0;
    for (const auto &group : m_groups) {
        // A group whose last component has ended only writes its counts and recap.
        if (group->registrator && !group->ended
            && (group->frontEnd.m_working
                || group->frontEnd.m_ended < group->components.size())) {
            machines.append(group->machine->name());
            // A group between two components names its machine but adds nothing here; its next
            // component still counts as left. With 5 components, 2 ended and 2 groups working, 1
            // is left.
            working += group->frontEnd.m_working ? 1 : 0;
        }
    }
    const QString done = QString::number(m_componentsEnded);
    const QString all = QString::number(m_order.size());
    const QString left = QString::number(m_order.size() - m_componentsEnded - working);
    if (machines.isEmpty())
        return tr("[%1/%2] nothing running; %3 left").arg(done, all, left);
    // One call with the four texts fills the places together, so a "%4" in a machine's name is not
    // taken for a place.
    return tr("[%1/%2] running on %3; %4 left")
        .arg(done, all, machines.join(QLatin1String(", ")), left);
}

void ParallelRun::showProgress()
{
    if (m_ended)
        return;
    const QString text = progressText();
    if (m_writer)
        m_writer->progress(text);
    emit progressChanged(text);
}

void ParallelRun::end()
{
    if (m_ended)
        return;
    // Set first: end() can be called both from groupEnded() and from start(), and the recap must
    // be built and reported once.
    m_ended = true;
    // The recap in the run's order, whichever group took a component.
    for (const RunRecap::Component &component : std::as_const(m_order)) {
        // Stands for a component whose group never started or whose registrator has no entry for
        // it.
        RunRecap::Entry entry{component, RunRecap::Outcome::NotReached, 0};
        for (const auto &group : m_groups) {
            if (!group->registrator)
                continue;
            const QList<RunRecap::Entry> &entries = group->registrator->recap().entries();
            const auto it = std::find_if(entries.cbegin(), entries.cend(),
                                         [&](const RunRecap::Entry &e) {
                                             return sameComponent(e.component, component);
                                         });
            if (it != entries.cend()) {
                entry = *it;
                break;
            }
        }
        m_recap.add(entry);
    }
    m_frontEnd->endRun(m_closingLine, m_recap);
    Credentials::wipe(&m_login);
    Credentials::wipe(&m_password);
    // Last, because listeners read recap() as soon as they hear of it.
    emit finished();
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
