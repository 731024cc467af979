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
// 4. N telegrams at the line's own pace (a byte every 1.042 ms at 9600 baud,
//    a telegram every 10 ms): the quiet a reader of the pty sees between the
//    bytes of a telegram and between telegrams; then the share of telegrams
//    that become rows of their own with the base station's framing (shorter
//    gap, a read that ends inside a telegram waits, whole telegrams of one read
//    each a row), against one read one telegram with the line's gap alone.

#include "protocol/telegrama.h"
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
#include <poll.h>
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

QByteArray telegramas(int n)
{
    QByteArray todo;
    for (int i = 0; i < n; ++i)
        todo += telegrama(i);
    return todo;
}

// Every read of the line, kept on the line itself.
const QList<QByteArray>& leerTodas(shell::LineaSerie& linea)
{
    auto* lecturas = new QList<QByteArray>;
    QObject::connect(&linea, &QObject::destroyed, [lecturas] { delete lecturas; });
    QObject::connect(&linea, &shell::LineaSerie::notificacion,
                     [&linea, lecturas] { *lecturas << linea.leerTodo(); });
    return *lecturas;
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
    const QList<QByteArray>& lecturas = leerTodas(linea);
    const QByteArray todo = telegramas(n);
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

// Writes the telegrams byte by byte at the line's pace, from a thread of its own.
void escribirARitmo(int maestro, int n, std::atomic<bool>& fin)
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    const long byteNs = 1041667; // 10 bits at 9600 baud
    for (int i = 0; i < n; ++i) {
        timespec b = t;
        const QByteArray tg = telegrama(i);
        for (int k = 0; k < tg.size(); ++k) {
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &b, nullptr) == EINTR) { }
            if (::write(maestro, tg.constData() + k, 1) != 1)
                break;
            b.tv_nsec += byteNs;
            while (b.tv_nsec >= 1000000000L) {
                b.tv_nsec -= 1000000000L;
                ++b.tv_sec;
            }
        }
        dormirHasta(t, 10);
    }
    fin = true;
}

double percentil(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p / 100.0 * double(v.size() - 1) + 0.5))];
}

// The quiet between arrivals that a reader of the pty sees, byte by byte.
void silenciosARitmo(int n)
{
    Pty pty;
    std::atomic<bool> fin{false};
    std::vector<double> dentro, entre; // ms
    const int total = n * 7;
    std::thread escritor([&] { escribirARitmo(pty.maestro, n, fin); });
    timespec antes{};
    int leidos = 0;
    while (leidos < total) {
        pollfd p{pty.esclavo, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            break;
        char b[64];
        const ssize_t k = ::read(pty.esclavo, b, sizeof b);
        if (k <= 0)
            break;
        timespec ahora{};
        ::clock_gettime(CLOCK_MONOTONIC, &ahora);
        if (leidos > 0) {
            const double ms = double(ahora.tv_sec - antes.tv_sec) * 1e3
                              + double(ahora.tv_nsec - antes.tv_nsec) / 1e6;
            // The first byte of a read that begins a telegram ends the quiet between two.
            (leidos % 7 == 0 ? entre : dentro).push_back(ms);
        }
        antes = ahora;
        leidos += int(k);
    }
    escritor.join();
    const double caracter = 10.0 * 1000.0 / 9600;
    const auto en = [&](double ms) { return ms / caracter; };
    std::printf("  silencio entre bytes de un telegrama: mediana %.3f ms, p99.9 %.3f ms, "
                "máx %.3f ms (%.2f caracteres)\n",
                percentil(dentro, 50), percentil(dentro, 99.9), percentil(dentro, 100),
                en(percentil(dentro, 100)));
    std::printf("  silencio entre telegramas:            mediana %.3f ms, p0.1 %.3f ms, "
                "mín %.3f ms (%.2f caracteres)\n",
                percentil(entre, 50), percentil(entre, 0.1), percentil(entre, 0),
                en(percentil(entre, 0)));
}

// Telegrams at the line's pace through the serial line: with the base
// station's framing, those that become rows of their own; without it, the
// reads that are one telegram.
void ritmoDeLinea(int n, bool porTelegramas)
{
    Pty pty;
    shell::LineaSerie linea;
    if (porTelegramas)
        linea.tramarPorTelegramas([](const QByteArray& b) {
            return protocolo::TelegramaSinTerminar(
                std::string_view(b.constData(), size_t(b.size())));
        });
    shell::AjustesPuerto a;
    a.dispositivo = pty.ruta;
    linea.abrir(a);
    const QList<QByteArray>& lecturas = leerTodas(linea);
    const QByteArray todo = telegramas(n);
    std::atomic<bool> fin{false};
    std::thread escritor([&] { escribirARitmo(pty.maestro, n, fin); });
    girar([&] { return fin && lecturas.join().size() >= todo.size(); }, n * 10 + 10000);
    escritor.join();
    int propias = 0;
    int filas = 0;
    for (const QByteArray& l : std::as_const(lecturas)) {
        const std::string texto(l.constData(), size_t(l.size()));
        const auto piezas = porTelegramas ? protocolo::SepararTelegramas(texto)
                                          : std::vector<std::string_view>{texto};
        filas += int(piezas.size());
        for (std::string_view p : piezas)
            propias += p.size() == 7 ? 1 : 0;
    }
    std::printf(
        "  %-40s %5d de %5d propias (%6.2f %%); lecturas %d, filas %d; %s\n",
        porTelegramas
            ? qPrintable(QStringLiteral("por telegramas, silencio %1 ms (hasta %2 ms)")
                             .arg(linea.silencioCortoMs())
                             .arg(linea.silencioMs()))
            : qPrintable(
                QStringLiteral("una lectura un telegrama, silencio %1 ms").arg(linea.silencioMs())),
        propias, n, 100.0 * propias / n, int(lecturas.size()), filas,
        lecturas.join() == todo ? "sin pérdida" : "¡BYTES PERDIDOS!");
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
    std::printf("A ritmo de línea, un byte cada 1.042 ms, un telegrama de 7 bytes cada 10 ms:\n");
    silenciosARitmo(n);
    ritmoDeLinea(n, true);
    ritmoDeLinea(n, false);
    std::printf("Reconexión (reintento cada %d ms):\n",
                shell::LineaSerie::reintentoPredeterminadoMs);
    reconexion(ciclos);
    return 0;
}
