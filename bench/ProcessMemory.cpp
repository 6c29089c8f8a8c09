/*
 * Scans the kernel's status text of the running process line by line and returns one number from
 * it.
 */
#include "bench/ProcessMemory.h"

#include <QByteArray>
#include <QFile>

namespace dirdesk::bench {

long long processStatusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // "VmRSS:   5120 kB" becomes "5120 kB" after trimming, and then 5120.
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace dirdesk::bench
