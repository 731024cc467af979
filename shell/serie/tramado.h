#pragma once
// Where one telegram ends on the serial line: after a quiet gap of 3.5
// character times at the line's speed, plus what the device itself holds the
// bytes back before the program sees them.

#include <QString>

namespace shell {

// A USB adapter that does not say its latency: the usual 16 ms of its bursts.
constexpr int latenciaUsbSupuestaMs = 16;

// Whole milliseconds, rounded up, that `caracteres` characters of 10 bits
// (start, 8 data, stop) take at `baudios`.
int tiempoCaracteresMs(double caracteres, int baudios);
// The gap that ends a read: 3.5 character times plus the device's latency.
int silencioPara(int baudios, int latenciaMs);
// Where the receiver knows its telegrams, the shorter gap that ends a read of
// whole ones: 1.5 character times plus the device's latency. Between the bytes
// of a telegram at line rate there is one character time; between telegrams
// sent 10 ms apart at 9600 baud, 3.6 (7 bytes take 7.3 ms). A read that ends
// inside a telegram waits on up to silencioPara.
int silencioCorto(int baudios, int latenciaMs);
// What the device adds: a USB adapter its latency (an FTDI adapter says it,
// others are assumed at 16 ms); a native port the hold of its receive FIFO;
// a pseudo-terminal or anything unknown nothing.
int latenciaDispositivo(const QString& dispositivo, int baudios);
// The same, read from a sysfs tree rooted at raizSys (Linux).
int latenciaEnSys(const QString& dispositivo, int baudios, const QString& raizSys);

} // namespace shell
