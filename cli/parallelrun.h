#pragma once

#include "runorder.h"

#include <runfrontend.h>
#include <runrecap.h>

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace VessanZULManagerPlugin {
namespace Internal {

class Registrator;
class TerminalWriter;

// --jobs N: the components grouped by machine (an engine with its targets is one machine),
// each group one run of its own, at most N of them at once. A group's components go one
// after another in the run's order; the groups share nothing but the front end, which gets
// each component's lines together once it has ended, and at the end one recap in the run's
// order.
class ParallelRun final : public QObject
{
    Q_OBJECT

public:
    ParallelRun(const QList<RunRecap::Component> &components, int jobs, RunFrontEnd *frontEnd,
                TerminalWriter *writer, QObject *parent = nullptr);
    ~ParallelRun() override;

    void start(const QString &login, const QString &password);
    // Every group that runs stops as the run does; those not started are not reached.
    void stop();
    void cancelRunningCommands();
    // No further group starts, and each running one ends once its running component has an
    // outcome (see Registrator::endAfterRunningComponent).
    void endAfterRunningComponents();
    bool hasEnded() const { return m_ended; }
    qint64 elapsedMs(const RunRecap::Component &component) const;
    // "[done/all] running on MACHINE, ...; N left", as the terminal's progress line shows it.
    QString progressText() const;
    const RunRecap &recap() const { return m_recap; }

signals:
    void finished();
    void authorizationFailed();
    void progressChanged(const QString &text);

private:
    struct Group;
    class GroupFrontEnd;

    void startNextGroup();
    void groupEnded(Group *group);
    void showProgress();
    void end();

    RunFrontEnd *m_frontEnd;
    TerminalWriter *m_writer;
    int m_jobs;
    QList<RunRecap::Component> m_order;
    std::vector<std::unique_ptr<Group>> m_groups;
    size_t m_next = 0;
    int m_running = 0;
    qsizetype m_componentsEnded = 0;
    bool m_stopped = false;
    bool m_ended = false;
    QString m_login;
    QString m_password;
    QString m_closingLine;
    RunRecap m_recap;
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
