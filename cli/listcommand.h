#pragma once

#include <runrecap.h>

#include <QCoreApplication>
#include <QList>
#include <QStringList>

namespace VessanZULManagerPlugin {
namespace Internal {

struct Options;
class TerminalWriter;

// vessan-zul list: the components in the run's order, each with its machine, the machine's
// state and whether it can be reached now. Looks, never starts or logs in.
class ListCommand final
{
    Q_DECLARE_TR_FUNCTIONS(VessanZULManagerPlugin::Internal::ListCommand)

public:
    static int run(const Options &options);

    // How long the machines' first look (one probe each, at most 1 s) is waited for.
    static constexpr int FirstLookLimitMs = 5000;

    // Every machine is looked at once when the SDK is loaded; until that look has ended its
    // state says nothing. Waits for it, at most FirstLookLimitMs.
    static void waitForFirstLook(const QList<RunRecap::Component> &order);

    static QString stateText(int state);
    // Rows in columns two blanks apart, the first row as the heading; each other row of the
    // kind given for it.
    static void writeTable(TerminalWriter *writer, const QList<QStringList> &rows,
                           const QList<int> &kinds);
};

} // namespace Internal
} // namespace VessanZULManagerPlugin
