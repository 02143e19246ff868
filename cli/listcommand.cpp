/*
 * Prints the SDK's components as bare names, as JSON or as a table. run() loads the SDK and takes
 * the components in run order; unless only names are wanted, it then waits for the machines' first
 * look, because the exit status and the state columns are read from the machines afterwards. JSON
 * uses the fixed words of stateId(), the table the translated ones of stateText(). writeTable()
 * knows nothing of components and lays out whatever rows it is given.
 */
#include "listcommand.h"

#include "commandline.h"
#include "exitstatus.h"
#include "messages.h"
#include "runorder.h"
#include "sdkconfiguration.h"
#include "terminalwriter.h"

#include <sdk.h>
#include <sshconnection.h>
#include <virtualmachine.h>

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>

#include <unistd.h>

namespace VessanZULManagerPlugin {
namespace Internal {

namespace {
// Not translated, so that scripts read the same word in every language. There is no default label,
// which lets the compiler warn about a state without a case; the return at the end catches values
// outside the enumeration.
QString stateId(Hoxa::VirtualMachine::State state)
{
    switch (state) {
    case Hoxa::VirtualMachine::Unknown:
        return QStringLiteral("unknown");
    case Hoxa::VirtualMachine::PoweredOff:
        return QStringLiteral("powered-off");
    case Hoxa::VirtualMachine::Starting:
        return QStringLiteral("starting");
    case Hoxa::VirtualMachine::Failed:
        return QStringLiteral("failed");
    case Hoxa::VirtualMachine::Connected:
        return QStringLiteral("connected");
    }
    return QStringLiteral("unknown");
}

} // namespace

// Takes a plain int, so the header needs no VirtualMachine; a number that matches no state gives
// "unknown".
QString ListCommand::stateText(int state)
{
    switch (Hoxa::VirtualMachine::State(state)) {
    case Hoxa::VirtualMachine::Unknown:
        return ListCommand::tr("unknown");
    case Hoxa::VirtualMachine::PoweredOff:
        return ListCommand::tr("powered off");
    case Hoxa::VirtualMachine::Starting:
        return ListCommand::tr("starting");
    case Hoxa::VirtualMachine::Failed:
        return ListCommand::tr("failed");
    case Hoxa::VirtualMachine::Connected:
        return ListCommand::tr("connected");
    }
    return ListCommand::tr("unknown");
}

namespace {
QString address(const Hoxa::VirtualMachine *machine)
{
    const QSsh::SshConnectionParameters parameters = machine->sshParameters();
    return QStringLiteral("%1:%2").arg(parameters.host()).arg(parameters.port());
}

// Fills up with blanks and never cuts: text longer than `width` gives a negative difference, which
// max() turns into 0.
QString padded(const QString &text, qsizetype width)
{
    return text + QString(std::max<qsizetype>(0, width - text.size()), QLatin1Char(' '));
}
} // namespace

void ListCommand::waitForFirstLook(const QList<RunRecap::Component> &order)
{
    QList<Hoxa::VirtualMachine *> machines;
    for (const RunRecap::Component &component : order) {
        // Components can share a machine, and each machine needs only one connection below.
        if (!machines.contains(component.machine()))
            machines.append(component.machine());
    }
    // True for an empty list as well, so an SDK without machines returns at once.
    const auto looked = [&machines] {
        return std::none_of(machines.cbegin(), machines.cend(), [](Hoxa::VirtualMachine *m) {
            return m->state() == Hoxa::VirtualMachine::Unknown;
        });
    };
    // Has to be tested before the loop starts: if all looks have already ended, no stateChanged
    // need follow and the wait would last the full limit.
    if (looked())
        return;
    QEventLoop loop;
    for (Hoxa::VirtualMachine *machine : std::as_const(machines)) {
        // `loop` is the context object, so these connections end with it on return and the lambda
        // cannot run after the locals it captures by reference are gone.
        QObject::connect(machine, &Hoxa::VirtualMachine::stateChanged, &loop, [&] {
            if (looked())
                loop.quit();
        });
    }
    // When the limit ends the wait, a machine may still be Unknown; run() then counts it as not
    // reachable.
    QTimer::singleShot(FirstLookLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

int ListCommand::run(const Options &options)
{
    QString error;
    if (!SdkConfiguration::load(options.sdkFile, &error)) {
        Messages::error(error);
        return ExitStatus::UsageError;
    }
    const QList<RunRecap::Component> order = componentsInRunOrder();
    // The status here says nothing about the machines: it is AllRegistered whatever state they are
    // in.
    if (options.names) {
        // For shell completion and scripts: at once, without a look at any machine.
        for (const QString &name : componentNames(order))
            Messages::print(TerminalWriter::visible(name) + QLatin1Char('\n'));
        return ExitStatus::AllRegistered;
    }
    // Only Connected counts below, so one machine that is powered off, starting or still unknown
    // makes the status 4. With no components all_of() is true and the status is 0.
    waitForFirstLook(order);
    // A script can tell at once that a run would not reach everything.
    const int status = std::all_of(order.cbegin(), order.cend(),
                                   [](const RunRecap::Component &component) {
                                       return component.machine()->state()
                                              == Hoxa::VirtualMachine::Connected;
                                   })
                           ? ExitStatus::AllRegistered
                           : ExitStatus::Unreachable;

    if (options.json) {
        QJsonArray components;
        for (const RunRecap::Component &component : order) {
            const Hoxa::VirtualMachine *machine = component.machine();
            const QSsh::SshConnectionParameters parameters = machine->sshParameters();
            QJsonObject object{{"kind", componentKindId(component.kind)},
                               {"name", component.name}};
            // Present for build targets only; a reader of the JSON must expect the key to be
            // absent for other kinds.
            if (component.kind == RunRecap::Kind::BuildTarget)
                object.insert("buildEngine", component.engineName);
            object.insert("machine", machine->name());
            object.insert("host", parameters.host());
            object.insert("port", parameters.port());
            object.insert("state", stateId(machine->state()));
            object.insert("reachable", machine->state() == Hoxa::VirtualMachine::Connected);
            components.append(object);
        }
        const QJsonObject root{{"sdk", Hoxa::Sdk::configurationFile()},
                               {"components", components}};
        Messages::print(QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented)));
        return status;
    }

    TerminalWriter writer(STDOUT_FILENO);
    writer.line(TerminalWriter::Title,
                tr("Components of %1, in the order a run takes them:")
                    .arg(Hoxa::Sdk::configurationFile()));
    if (order.isEmpty()) {
        writer.line(TerminalWriter::Info, tr("none"));
        return ExitStatus::AllRegistered;
    }
    QList<QStringList> rows{{tr("KIND"), tr("NAME"), tr("MACHINE"), tr("ADDRESS"), tr("STATE"),
                             tr("REACHABLE")}};
    for (const RunRecap::Component &component : order) {
        const Hoxa::VirtualMachine *machine = component.machine();
        rows.append({RunRecap::kindText(component.kind), component.name, machine->name(),
                     address(machine), stateText(machine->state()),
                     machine->state() == Hoxa::VirtualMachine::Connected ? tr("yes")
                                                                         : tr("no")});
    }
    // One kind fewer than there are rows, as the heading has none.
    writeTable(&writer, rows, QList<int>(rows.size() - 1, TerminalWriter::Info));
    return status;
}

// `rows` must not be empty, as the first row is read unconditionally, and no row may have more
// cells than the first, which sets the number of widths.
void ListCommand::writeTable(TerminalWriter *writer, const QList<QStringList> &rows,
                             const QList<int> &kinds)
{
    QList<qsizetype> widths(rows.first().size(), 0);
    for (const QStringList &row : rows) {
        // Measured on the same visible() text that is printed below, so the columns line up even
        // where it differs from the raw cell.
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], TerminalWriter::visible(row.at(i)).size());
    }
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QString text;
        for (qsizetype i = 0; i < rows.at(r).size(); ++i) {
            const QString cell = TerminalWriter::visible(rows.at(r).at(i));
            // With a widest cell of 4, a column takes 6 characters. The last cell is not padded,
            // so lines do not end in blanks.
            text += i + 1 < rows.at(r).size() ? padded(cell, widths.at(i) + 2) : cell;
        }
        // Row r has its kind at r - 1. value() gives 0 instead of reading past the end when
        // `kinds` is too short.
        writer->line(r == 0 ? TerminalWriter::Title : kinds.value(r - 1), text);
    }
}

} // namespace Internal
} // namespace VessanZULManagerPlugin
