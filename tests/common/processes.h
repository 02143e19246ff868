#pragma once

#include <QByteArray>
#include <QList>

namespace VzmTest {

// A process as /proc/PID/stat shows it.
struct ProcessStat
{
    int pid = 0;
    // The fields after the command name: state, parent, ..., utime and stime (fields 14 and
    // 15 of the line, 11 and 12 here).
    QList<QByteArray> fields;

    int parent() const { return fields.value(1).toInt(); }
    // Its user and system time so far.
    double cpuMs() const;
};

// The process PID now; pid 0 when there is none.
ProcessStat process(int pid);
// Every process now; one that ends while /proc is read is left out.
QList<ProcessStat> processes();
// The children of PARENT now.
QList<ProcessStat> childProcesses(int parent);

} // namespace VzmTest
