#pragma once
// What every benchmark measures with: elapsed milliseconds and resident memory.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>

namespace medicion {

inline double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// The process's resident memory in MB, or -1 where /proc does not say.
inline double residenteMb()
{
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& linea : estado.readAll().split('\n'))
        if (linea.startsWith("VmRSS:"))
            return linea.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

} // namespace medicion
