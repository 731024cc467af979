// The server's writing alone, without a window or a thread: one row per batch
// through EscrituraPostgres, each batch its own committed transaction, as the
// writer thread does for telegrams that come one at a time.
//
//     escritura_postgres URL FILAS        prints "escritura N filas/s"

#include "basestation/records/core/escriturapostgres.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: escritura_postgres URL FILAS\n");
        return 2;
    }
    const long filas = std::atol(argv[2]);
    basestation::EscrituraPostgres escritura(QString::fromUtf8(argv[1]));
    QElapsedTimer reloj;
    reloj.start();
    for (long i = 1; i <= filas; ++i) {
        basestation::Lote lote;
        lote.filas.push_back(
            {quint64(i),
             {QStringLiteral("Motor1"), QStringLiteral("22/12/2026"), QStringLiteral("22"),
              QStringLiteral("Activada"), QStringLiteral("08:30:00")},
             QString(),
             0,
             {}});
        const basestation::Escritos r = escritura.escribir(lote);
        if (!r.bien) {
            std::fprintf(stderr, "escritura_postgres: %s\n", qPrintable(r.motivo));
            return 1;
        }
    }
    std::printf("escritura %.1f filas/s\n", double(filas) / (double(reloj.nsecsElapsed()) / 1e9));
    return 0;
}
