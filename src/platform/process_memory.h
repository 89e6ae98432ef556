#pragma once

#include <QByteArray>
#include <QFile>
#include <cstddef>

// The memory of this process as Linux tells it, for the measures of peak memory that the tests
// and the benchmarks make.
namespace ProcessMemory {

// A value of /proc/self/status in bytes ("VmRSS:" now, "VmHWM:" its high-water mark), or 0.
inline std::size_t statusBytes(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray field(name);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').front().toULongLong() * 1024;
    }
    return 0;
}

// Starts the high-water mark of resident memory again from what is resident now.
inline void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}

} // namespace ProcessMemory
