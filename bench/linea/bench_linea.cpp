// Framing and reconnection of the serial line on a pseudo-terminal, with the
// telegrams written from a thread of their own on an absolute schedule, as a
// device on the other end would send them.
//
//   bench_linea [--telegramas N] [--ciclos M]
//
// 1. N telegrams every 10 ms: the share that is a read of its own, with the
//    gap derived for the pty (4 ms) and with the old fixed 40 ms.
// 2. N/4 telegrams in two bursts 12 ms apart, one every 60 ms: the share that
//    stays one read, with the gap of a USB adapter (20 ms) and the pty's (4 ms).
// 3. M unplugs of a device behind a link: time from the plug to the open.

#include "shell/serie/lineaserie.h"
#include "shell/serie/tramado.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Pty {
    int maestro = -1;
    int esclavo = -1;
    QString ruta;
    Pty()
    {
        char nombre[256] = {};
        if (::openpty(&maestro, &esclavo, nombre, nullptr, nullptr) != 0)
            return;
        termios t{};
        ::tcgetattr(esclavo, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(esclavo, TCSANOW, &t);
        ruta = QString::fromLocal8Bit(nombre);
    }
    ~Pty()
    {
        ::close(maestro);
        ::close(esclavo);
    }
};

QByteArray telegrama(int i)
{
    return "Mo" + QByteArray::number(i % 3 + 1) + "aM"
           + QByteArray::number(i % 100).rightJustified(2, '0');
}

void dormirHasta(timespec& t, long ms)
{
    t.tv_nsec += ms * 1000000L;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) == EINTR) { }
}

// Runs the event loop until listo() or limiteMs.
void girar(const std::function<bool()>& listo, int limiteMs)
{
    QElapsedTimer reloj;
    reloj.start();
    QEventLoop bucle;
    QTimer mirar;
    mirar.setTimerType(Qt::PreciseTimer);
    mirar.setInterval(2);
    QObject::connect(&mirar, &QTimer::timeout, &bucle, [&] {
        if (listo() || reloj.elapsed() > limiteMs)
            bucle.quit();
    });
    mirar.start();
    bucle.exec();
}

struct Resultado {
    int enteras = 0;  // reads that are exactly one telegram
    int trozos = 0;   // reads of part of a telegram
    int juntadas = 0; // reads of more than one
    int lecturas = 0;
    bool completo = false;
};

// n telegrams, each written as the given pieces with pausaMs between the
// pieces and a telegram every periodoMs.
Resultado medir(int n, int silencioMs, int periodoMs, int corte, int pausaMs)
{
    Pty pty;
    shell::LineaSerie linea;
    shell::AjustesPuerto a;
    a.dispositivo = pty.ruta;
    a.silencioMs = silencioMs;
    linea.abrir(a);
    QList<QByteArray> lecturas;
    QObject::connect(&linea, &shell::LineaSerie::notificacion,
                     [&] { lecturas << linea.leerTodo(); });
    QByteArray todo;
    for (int i = 0; i < n; ++i)
        todo += telegrama(i);
    std::atomic<bool> fin{false};
    std::thread escritor([&] {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        // A write that fails ends the run; the reader then counts what came.
        const auto escribir = [&](const char* datos, qsizetype largo) {
            return ::write(pty.maestro, datos, size_t(largo)) == largo;
        };
        for (int i = 0; i < n; ++i) {
            const QByteArray tg = telegrama(i);
            if (corte > 0) {
                if (!escribir(tg.constData(), corte))
                    break;
                timespec pieza = t;
                dormirHasta(pieza, pausaMs);
                if (!escribir(tg.constData() + corte, tg.size() - corte))
                    break;
            } else if (!escribir(tg.constData(), tg.size())) {
                break;
            }
            dormirHasta(t, periodoMs);
        }
        fin = true;
    });
    girar([&] { return fin && lecturas.join().size() >= todo.size(); }, n * periodoMs + 10000);
    escritor.join();
    Resultado r;
    r.lecturas = int(lecturas.size());
    r.completo = lecturas.join() == todo;
    for (const QByteArray& l : std::as_const(lecturas)) {
        r.enteras += l.size() == 7 ? 1 : 0;
        r.trozos += l.size() < 7 ? 1 : 0;
        r.juntadas += l.size() > 7 ? 1 : 0;
    }
    return r;
}

void informar(const char* que, int n, const Resultado& r)
{
    std::printf("  %-40s %5d de %5d enteros (%5.1f %%); lecturas: %5d, de un trozo %4d, de "
                "varios %4d; %s\n",
                que, r.enteras, n, 100.0 * r.enteras / n, r.lecturas, r.trozos, r.juntadas,
                r.completo ? "sin pérdida" : "¡BYTES PERDIDOS!");
}

void reconexion(int ciclos)
{
    QTemporaryDir carpeta;
    const QString enlace = carpeta.filePath(QStringLiteral("ttyUSB0"));
    auto pty = std::make_unique<Pty>();
    QFile::link(pty->ruta, enlace);
    shell::LineaSerie linea;
    linea.abrir(enlace);
    std::vector<qint64> tiempos;
    for (int i = 0; i < ciclos; ++i) {
        pty.reset();
        QFile::remove(enlace);
        girar([&] { return linea.estado() == shell::EstadoLinea::Perdido; }, 5000);
        pty = std::make_unique<Pty>();
        QFile::link(pty->ruta, enlace);
        QElapsedTimer reloj;
        reloj.start();
        girar([&] { return linea.abierta(); }, 5000);
        tiempos.push_back(reloj.elapsed());
    }
    std::sort(tiempos.begin(), tiempos.end());
    std::printf("  del enchufe a la línea abierta, %d ciclos: mediana %lld ms, máximo %lld ms\n",
                ciclos, static_cast<long long>(tiempos[tiempos.size() / 2]),
                static_cast<long long>(tiempos.back()));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int n = 2000;
    int ciclos = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--telegramas"))
            n = args[i + 1].toInt();
        else if (args[i] == QStringLiteral("--ciclos"))
            ciclos = args[i + 1].toInt();
    }
    const int pty = shell::silencioPara(9600, 0);
    const int usb = shell::silencioPara(9600, shell::latenciaUsbSupuestaMs);
    std::printf("Telegramas de 7 bytes cada 10 ms (lectura propia):\n");
    informar(qPrintable(QStringLiteral("silencio derivado del pty, %1 ms").arg(pty)), n,
             medir(n, 0, 10, 0, 0));
    informar("silencio fijo de antes, 40 ms", n, medir(n, 40, 10, 0, 0));
    std::printf("Telegramas en dos trozos a 12 ms, uno cada 60 ms (una lectura):\n");
    const int m = qMax(1, n / 4);
    informar(qPrintable(QStringLiteral("perfil de adaptador USB, %1 ms").arg(usb)), m,
             medir(m, usb, 60, 4, 12));
    informar(qPrintable(QStringLiteral("silencio del pty, %1 ms").arg(pty)), m,
             medir(m, pty, 60, 4, 12));
    std::printf("Reconexión (reintento cada %d ms):\n",
                shell::LineaSerie::reintentoPredeterminadoMs);
    reconexion(ciclos);
    return 0;
}
