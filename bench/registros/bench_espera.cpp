// Rows handed to the store while another program holds the record file's write
// lock: the process's resident memory, the rows in memory and in the spill
// journal, and the time to write them all once the lock goes.
//
//   bench_espera [--filas N] [--carpeta DIR] [--sin-limite]   (N defaults to 100,000)
//
// --sin-limite keeps every row in memory, as the store did before its bound.

#include "../medicion.h"
#include "basestation/records/core/almacen.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>
#include <limits>

using basestation::AlmacenRegistros;
using basestation::Registro;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const QStringList args = app.arguments();
    const auto opcion = [&](const char* nombre, const QString& predeterminado) {
        const int i = args.indexOf(QLatin1String(nombre));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : predeterminado;
    };
    const int filas = opcion("--filas", QStringLiteral("100000")).toInt();
    QTemporaryDir temporal(QDir::current().filePath(QStringLiteral("bench-espera-XXXXXX")));
    const QString carpeta = opcion("--carpeta", temporal.path());
    QDir().mkpath(carpeta);
    const QString ruta = QDir(carpeta).filePath(QStringLiteral("TEMPERATURA.mdb"));

    AlmacenRegistros almacen(ruta);
    if (args.contains(QLatin1String("--sin-limite")))
        almacen.limitarMemoria(std::numeric_limits<size_t>::max());
    if (!almacen.listo()) {
        std::fprintf(stderr, "no se pudo abrir %s\n", qPrintable(ruta));
        return 1;
    }
    almacen.esperar();
    // Another program's write lock, held until the rows are in.
    sqlite3* otro = nullptr;
    if (sqlite3_open(QFile::encodeName(ruta).constData(), &otro) != SQLITE_OK
        || sqlite3_exec(otro, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "no se pudo bloquear %s\n", qPrintable(ruta));
        return 1;
    }
    const double antes = medicion::residenteMb();
    QElapsedTimer reloj;
    reloj.start();
    for (int i = 1; i <= filas; ++i) {
        const QString n = QString::number(i);
        almacen.agregar(Registro{QStringLiteral("M") + n, QStringLiteral("22/12/2026"),
                                 QStringLiteral("21.5"), QStringLiteral("no"), n});
        if (i % 1000 == 0)
            almacen.esperar();
    }
    almacen.esperar();
    const double entregaMs = medicion::ms(reloj);
    std::printf("%d filas con el archivo bloqueado: %.1f us por fila, memoria residente %.1f -> "
                "%.1f MB, %d filas en memoria, %d en el diario, %d pendientes\n",
                filas, entregaMs * 1000.0 / filas, antes, medicion::residenteMb(),
                almacen.enMemoria(), almacen.enDiario(), almacen.pendientes());

    sqlite3_exec(otro, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(otro);
    reloj.restart();
    almacen.reintentar();
    almacen.esperar();
    std::printf("el bloqueo se va: %d filas escritas en %.2f s, %d pendientes, memoria residente "
                "%.1f MB\n",
                filas - almacen.pendientes(), medicion::ms(reloj) / 1000.0, almacen.pendientes(),
                medicion::residenteMb());
    return almacen.pendientes() == 0 ? 0 : 1;
}
