#include "parallelrun.h"

#include "credentials.h"
#include "terminalwriter.h"

#include <registrator.h>

#include <QPair>
#include <QStringList>

#include <algorithm>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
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
        if (m_ending) {
            if (m_closingLine.isEmpty())
                m_closingLine = text;
            return;
        }
        m_lines.append({text, kind});
    }
    void componentEnded(const RunRecap::Component &, RunRecap::Outcome) override
    {
        for (const QPair<QString, LogLineKind::TEXT_TYPE> &line :
             std::as_const(m_lines)) {
            m_run->m_frontEnd->line(line.first, line.second);
        }
        m_lines.clear();
        ++m_run->m_componentsEnded;
        m_run->showProgress();
    }
    void runEnding() override
    {
        // What came after the last component: the counts of nothing left.
        m_lines.clear();
        m_ending = true;
    }

    QString m_closingLine;

private:
    ParallelRun *m_run;
    QList<QPair<QString, LogLineKind::TEXT_TYPE>> m_lines;
    bool m_ending = false;
};

struct ParallelRun::Group
{
    explicit Group(ParallelRun *run) : frontEnd(run) {}

    QList<RunRecap::Component> components;
    Hoxa::VirtualMachine *machine = nullptr;
    GroupFrontEnd frontEnd;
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
    showProgress();
    for (int i = 0; i < m_jobs; ++i)
        startNextGroup();
    if (m_running == 0)
        end();
}

void ParallelRun::startNextGroup()
{
    if (m_stopped || m_next >= m_groups.size())
        return;
    Group *group = m_groups[m_next++].get();
    group->registrator = std::make_unique<Registrator>(&group->frontEnd);
    ++m_running;
    connect(group->registrator.get(), &Registrator::registrationFinished, this,
            [this, group] { groupEnded(group); });
    group->registrator->startRegistration(m_login, m_password, group->components);
}

void ParallelRun::groupEnded(Group *group)
{
    if (group->ended)
        return;
    group->ended = true;
    --m_running;
    const bool stopped = std::any_of(group->registrator->recap().entries().cbegin(),
                                     group->registrator->recap().entries().cend(),
                                     [](const RunRecap::Entry &e) {
                                         return e.outcome == RunRecap::Outcome::Stopped;
                                     });
    // A stopped group's closing line says so; it stands for the run's.
    if (m_closingLine.isEmpty() || stopped)
        m_closingLine = group->frontEnd.m_closingLine;
    startNextGroup();
    if (m_running == 0)
        end();
}

void ParallelRun::stop()
{
    m_stopped = true;
    for (const auto &group : m_groups) {
        if (group->registrator && !group->ended)
            emit group->registrator->stopRegistration();
    }
}

void ParallelRun::cancelRunningCommands()
{
    for (const auto &group : m_groups) {
        if (group->registrator && !group->ended)
            group->registrator->cancelRunningCommand();
    }
}

void ParallelRun::showProgress()
{
    m_writer->progress(tr("[%1/%2] running on %3 machines")
                           .arg(QString::number(m_componentsEnded),
                                QString::number(m_order.size()),
                                QString::number(m_running)));
}

void ParallelRun::end()
{
    if (m_ended)
        return;
    m_ended = true;
    // The recap in the run's order, whichever group took a component.
    for (const RunRecap::Component &component : std::as_const(m_order)) {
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
    emit finished();
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
