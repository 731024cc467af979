#include "cableenlazado.h"

#include "shell/serie/lineaserie.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <unistd.h>

namespace pruebas {

CableEnlazado::CableEnlazado(const QString& enlace) : enlace_(enlace) { enchufar(); }

CableEnlazado::~CableEnlazado() { desenchufar(); }

void CableEnlazado::desenchufar()
{
    if (par_)
        par_->colgar();
    par_.reset();
    QFile::remove(enlace_);
}

bool CableEnlazado::enchufar(const QByteArray& antesDelEnlace)
{
    desenchufar();
    auto par = std::make_unique<ParPty>();
    if (!par->valida())
        return false;
    if (!antesDelEnlace.isEmpty() && !par->escribir(antesDelEnlace))
        return false;
    if (!QFile::link(par->esclavo(), enlace_))
        return false;
    par_ = std::move(par);
    return true;
}

void desenchufarYVolver(CableEnlazado& cable, const shell::LineaSerie& linea, int ciclos,
                        const CicloDeEnchufe& ciclo)
{
    constexpr int plazoMs = 3000;
    int descriptores = 0;
    for (int i = 0; i < ciclos; ++i) {
        // Counted once a whole cycle ran: what the first unplug opens for good
        // is no leak, and what earlier tests left may still be going.
        if (i == 1)
            descriptores = descriptoresAbiertos();
        cable.desenchufar();
        QTRY_COMPARE(linea.estado(), shell::EstadoLinea::Perdido);
        // Nothing at the path: a telegram sent now goes nowhere.
        QFile nada(cable.enlace());
        QVERIFY(!nada.open(QIODevice::WriteOnly | QIODevice::ExistingOnly));
        if (ciclo.fuera)
            ciclo.fuera(i);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(cable.enchufar(ciclo.viejo));
        QElapsedTimer reloj;
        reloj.start();
        QTRY_VERIFY_WITH_TIMEOUT(linea.abierta(), plazoMs);
        // The reopen is what is timed; what the cycle checks afterwards
        // (a telegram recorded, a command shown) may be slow under sanitizers.
        const qint64 reabierta = reloj.elapsed();
        QVERIFY2(reabierta <= plazoMs,
                 qPrintable(QStringLiteral("ciclo %1: %2 ms").arg(i).arg(reabierta)));
        ciclo.vuelta(i);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(descriptoresAbiertos(), descriptores);
}

int descriptoresAbiertos()
{
    const QDir fd(QStringLiteral("/proc/self/fd"));
    int n = 0;
    for (const QString& nombre :
         fd.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char destino[512] = {};
        const ssize_t largo = ::readlink(QFile::encodeName(fd.filePath(nombre)).constData(),
                                         destino, sizeof destino - 1);
        // "anon_inode:[eventfd]", "pipe:[...]", "socket:[...]" are no path.
        if (largo > 0 && destino[0] == '/')
            ++n;
    }
    return n;
}

} // namespace pruebas
