// One fault of the store: begun once, told again only when the file turns out
// damaged, the rows written while it lasts counted, retried while it lasts.

#include "basestation/records/core/episodiofallo.h"

#include <QSignalSpy>
#include <QTest>

using basestation::ClaseFallo;
using basestation::EpisodioFallo;
using Aviso = EpisodioFallo::Aviso;

class TestEpisodioFallo : public QObject {
    Q_OBJECT
private slots:
    void avisos();
    void escritasDelEpisodio();
    void reintentosMientrasDura();
};

void TestEpisodioFallo::avisos()
{
    EpisodioFallo e(60000);
    // Why a file could not be opened, before any fault.
    e.ponerMotivo(QStringLiteral("bloqueado"), ClaseFallo::Pasajero);
    QVERIFY(!e.activo());
    QCOMPARE(e.fallar(QStringLiteral("disco lleno"), ClaseFallo::Pasajero), Aviso::Empieza);
    QVERIFY(e.activo());
    QCOMPARE(e.fallar(QStringLiteral("disco lleno"), ClaseFallo::Pasajero), Aviso::Ninguno);
    QCOMPARE(e.fallar(QStringLiteral("otra forma"), ClaseFallo::OtraForma), Aviso::Ninguno);
    QCOMPARE(e.motivo(), QStringLiteral("otra forma"));
    // Damaged during a fault of another kind: told again, once.
    QCOMPARE(e.fallar(QStringLiteral("dañado"), ClaseFallo::Danado), Aviso::OtraVez);
    QCOMPARE(e.fallar(QStringLiteral("dañado"), ClaseFallo::Danado), Aviso::Ninguno);
    QCOMPARE(e.clase(), ClaseFallo::Danado);
    e.terminar();
    QVERIFY(!e.activo());
    QCOMPARE(e.clase(), ClaseFallo::Pasajero);
    QCOMPARE(e.fallar(QStringLiteral("dañado"), ClaseFallo::Danado), Aviso::Empieza);
}

void TestEpisodioFallo::escritasDelEpisodio()
{
    EpisodioFallo e(60000);
    e.contarEscritas(7);
    e.empezar();
    e.contarEscritas(2);
    e.contarEscritas(3);
    QCOMPARE(e.terminar(), 5);
    // The next fault counts from nothing.
    e.empezar();
    e.contarEscritas(1);
    QCOMPARE(e.terminar(), 1);
    QCOMPARE(e.terminar(), 0);
}

void TestEpisodioFallo::reintentosMientrasDura()
{
    EpisodioFallo e(5);
    QSignalSpy reintentos(&e, &EpisodioFallo::reintentar);
    e.fallar(QStringLiteral("bloqueado"), ClaseFallo::Pasajero);
    QTRY_VERIFY_WITH_TIMEOUT(reintentos.count() >= 3, 30000);
}

QTEST_GUILESS_MAIN(TestEpisodioFallo)
#include "test_episodiofallo.moc"
