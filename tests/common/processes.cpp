/*
 * Reads process facts from /proc. process() parses one stat file, processes() applies it to each
 * numeric folder there, and childProcesses() filters that list by parent pid, so every call takes
 * a fresh look.
 */
#include "processes.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace VzmTest {

double ProcessStat::cpuMs() const
{
    if (fields.size() <= 12)
        return 0;
    static const double tick = double(sysconf(_SC_CLK_TCK));
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) * 1e3 / tick;
}

ProcessStat process(int pid)
{
    QFile stat("/proc/" + QString::number(pid) + "/stat");
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return {};
    // The command name is in parentheses and may hold blanks and parentheses itself.
    const QByteArray text = stat.readAll();
    // Splitting starts after the last ')': "7 (a b) S 1" gives fields "S" and "1", so indexes
    // don't shift with the name.
    return {pid, text.mid(text.lastIndexOf(')') + 2).split(' ')};
}

QList<ProcessStat> processes()
{
    QList<ProcessStat> result;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // Names such as "self" convert to 0, which process() rejects.
        const ProcessStat found = process(entry.toInt());
        if (found.pid > 0)
            result.append(found);
    }
    return result;
}

QList<ProcessStat> childProcesses(int parent)
{
    QList<ProcessStat> result;
    for (const ProcessStat &process : processes()) {
        if (process.parent() == parent)
            result.append(process);
    }
    return result;
}

} // namespace VzmTest
