// The import of an Access file into a fresh record file, as an operator runs it
// (basestation --importar, one process each time, start-up included): 10,000
// and 1,000,000 rows, Jet 3 and Jet 4, each file read from the page cache (read
// once before the first run), each run into a new file on the same disk. The
// peak resident memory of the import is the child's own, as GNU time (/usr/bin/time,
// Debian's package time) reports it, to show it bounded by a batch, not by the file.
//
//   bench_importacion [carpeta]   (the files go into a temporary folder by default)
#include "../medicion.h"
#include "escritorjet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Wall time in ms, and the child's peak resident memory in MB.
struct Vuelta {
    double ms = 0;
    double picoMb = 0;
    bool bien = false;
};

Vuelta importar(const QString& archivo, const QString& almacen)
{
    QFile::remove(almacen);
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/time"),
            {QStringLiteral("-f"), QStringLiteral("pico %M"), QStringLiteral(BASESTATION_EXE),
             QStringLiteral("--registros"), almacen, QStringLiteral("--importar"), archivo});
    p.waitForFinished(-1);
    Vuelta v;
    v.ms = medicion::ms(t);
    v.bien = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    for (const QByteArray& linea : p.readAllStandardError().split('\n')) {
        if (linea.startsWith("pico "))
            v.picoMb = linea.mid(5).toDouble() / 1024.0;
    }
    return v;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporal;
    const QString carpeta = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporal.path();
    QDir().mkpath(carpeta);
    struct Caso {
        int version;
        int filas;
        int vueltas;
    };
    const std::vector<Caso> casos{{4, 10000, 5}, {3, 10000, 5}, {4, 1000000, 3}, {3, 1000000, 3}};
    std::printf(
        "caso               filas     ms (mediana, min-max)        pico MB (la importación)\n");
    for (const Caso& c : casos) {
        pruebas::OpcionesJet o;
        o.version = c.version;
        const QString archivo
            = QDir(carpeta).filePath(QStringLiteral("jet%1-%2.mdb").arg(c.version).arg(c.filas));
        if (!QFile::exists(archivo)
            && !pruebas::guardarJet(archivo,
                                    pruebas::escribirJet(o, pruebas::filasDePrueba(c.filas))))
            return 1;
        {
            // Into the page cache, as every later run finds it.
            QFile f(archivo);
            if (f.open(QIODevice::ReadOnly))
                while (!f.read(1 << 20).isEmpty()) { }
        }
        const QString almacen = QDir(carpeta).filePath(QStringLiteral("registros.db"));
        std::vector<double> tiempos;
        double pico = 0;
        for (int i = 0; i < c.vueltas; ++i) {
            const Vuelta v = importar(archivo, almacen);
            if (!v.bien) {
                std::fprintf(stderr, "la importación de %s falló\n", qPrintable(archivo));
                return 1;
            }
            tiempos.push_back(v.ms);
            pico = v.picoMb;
        }
        std::sort(tiempos.begin(), tiempos.end());
        std::printf("jet%d %-13s %8d  %8.0f (%.0f-%.0f)              %6.1f\n", c.version,
                    c.filas >= 1000000 ? "1M" : "10k", c.filas, tiempos[tiempos.size() / 2],
                    tiempos.front(), tiempos.back(), pico);
        QFile::remove(almacen);
    }
    return 0;
}
