#include "tramado.h"

#include "shell/sistema/plataforma.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>

#include <cmath>

namespace shell {

namespace {

int leerEntero(const QString& ruta, int siNo)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return siNo;
    bool ok = false;
    const int valor = archivo.readAll().trimmed().toInt(&ok);
    return ok ? valor : siNo;
}

// The device's own name under /dev, with the links of /dev/serial/by-id
// followed to it.
QString nombreTty(const QString& dispositivo)
{
    const QString ruta = dispositivo.startsWith(QLatin1Char('/'))
                             ? dispositivo
                             : QStringLiteral("/dev/") + dispositivo;
    const QString real = QFileInfo(ruta).canonicalFilePath();
    return QFileInfo(real.isEmpty() ? ruta : real).fileName();
}

} // namespace

int tiempoCaracteresMs(double caracteres, int baudios)
{
    if (baudios <= 0)
        return 0;
    return int(std::ceil(caracteres * 10.0 * 1000.0 / baudios - 1e-9));
}

int silencioPara(int baudios, int latenciaMs)
{
    return qMax(1, tiempoCaracteresMs(3.5, baudios)) + qMax(0, latenciaMs);
}

int silencioCorto(int baudios, int latenciaMs)
{
    return qMax(1, tiempoCaracteresMs(1.5, baudios)) + qMax(0, latenciaMs);
}

int latenciaEnSys(const QString& dispositivo, int baudios, const QString& raizSys)
{
    const QString nombre = nombreTty(dispositivo);
    const QDir tty(raizSys + QStringLiteral("/class/tty/") + nombre);
    const QString aparato = QFileInfo(tty.filePath(QStringLiteral("device"))).canonicalFilePath();
    // Pseudo-terminals and virtual consoles have no device behind them.
    if (nombre.isEmpty() || aparato.isEmpty())
        return 0;
    if (aparato.contains(QStringLiteral("/usb"))) {
        return leerEntero(raizSys + QStringLiteral("/bus/usb-serial/devices/") + nombre
                              + QStringLiteral("/latency_timer"),
                          latenciaUsbSupuestaMs);
    }
    // A 16550 interrupts when its FIFO reaches the trigger level, or 4
    // character times after the last byte: the bytes of a telegram longer than
    // the trigger level come in two bursts that far apart.
    const int disparo = leerEntero(tty.filePath(QStringLiteral("rx_trig_bytes")), 1);
    return tiempoCaracteresMs(qMax(disparo, 1) - 1 + 4, baudios);
}

int latenciaDispositivo(const QString& dispositivo, int baudios)
{
    const QString raiz = sistema::raizDeDispositivos();
    if (!raiz.isEmpty())
        return latenciaEnSys(dispositivo, baudios, raiz);
    const QSerialPortInfo info(dispositivo);
    if (info.isNull())
        return 0;
    return info.hasVendorIdentifier() ? latenciaUsbSupuestaMs : tiempoCaracteresMs(4, baudios);
}

} // namespace shell
