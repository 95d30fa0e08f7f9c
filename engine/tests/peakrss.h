#pragma once
// The resident size of the test process, for the tests that bound the peak
// of one operation: the peak is started afresh at the size the process has
// now (where the system lets it), and sizes are read in KB as
// /proc/self/status gives them ("VmRSS:" now, "VmHWM:" the peak).

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

namespace peakrss_test {

inline bool canResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly);
}

inline bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

inline long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.startsWith(key))
                return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').front().toLong();
    return -1L;
}

}  // namespace peakrss_test
