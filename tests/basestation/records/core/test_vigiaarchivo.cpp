// What the store knows of its file without asking it: counts kept across its
// own commits, changes of other programs told from its own, a server's ids,
// another file at the path, and how often the file may be asked.

#include "basestation/records/core/vigiaarchivo.h"

#include <QTest>

using basestation::IdentidadArchivo;
using basestation::VigiaArchivo;

class TestVigiaArchivo : public QObject {
    Q_OBJECT
private slots:
    void cuentaDeUnArchivo();
    void versionPropiaOAjena();
    void idsDeUnServidor();
    void borradas_data();
    void borradas();
    void otroArchivo();
    void mirada();
};

void TestVigiaArchivo::cuentaDeUnArchivo()
{
    VigiaArchivo v(false);
    QCOMPARE(v.cuenta(), -1);
    const IdentidadArchivo archivo{true, 8, 1234};
    v.abierto(archivo);
    QCOMPARE(v.identidad(), archivo);
    QCOMPARE(v.generacion(), 1u);
    // Unknown, rows written are not guessed into it.
    v.escritas(3, -1);
    QCOMPARE(v.cuenta(), -1);
    v.contada(10, -1, false);
    v.escritas(2, -1);
    QCOMPARE(v.cuenta(), 12);
    // A count while rows are with the writer may or may not hold them: not kept.
    v.contada(40, -1, true);
    QCOMPARE(v.cuenta(), 12);
    // Nothing of that changed what was worked out before.
    QCOMPARE(v.generacion(), 1u);
}

void TestVigiaArchivo::versionPropiaOAjena()
{
    VigiaArchivo v(false);
    v.abierto({true, 1, 2});
    v.contada(5, -1, false);
    v.version(7);
    QCOMPARE(v.generacion(), 1u);
    // After a commit of ours the next change is ours.
    v.escritas(1, -1);
    v.version(8);
    QCOMPARE(v.generacion(), 1u);
    QCOMPARE(v.cuenta(), 6);
    // The same version again: nothing happened.
    v.version(8);
    QCOMPARE(v.generacion(), 1u);
    // A change with no commit of ours: another program's.
    v.version(9);
    QCOMPARE(v.generacion(), 2u);
    QCOMPARE(v.cuenta(), -1);
    // One the writer told apart.
    v.contada(6, -1, false);
    v.ajenos();
    QCOMPARE(v.generacion(), 3u);
    QCOMPARE(v.cuenta(), -1);
}

void TestVigiaArchivo::idsDeUnServidor()
{
    VigiaArchivo v(true);
    v.abierto({});
    QVERIFY(!v.identidad().existe);
    v.contada(5, 105, false);
    QCOMPARE(v.ultimoId(), 105);
    // Rows of other stations: ids follow the commits without gaps.
    v.hastaId(108);
    QCOMPARE(v.cuenta(), 8);
    v.escritas(2, 110);
    QCOMPARE(v.cuenta(), 10);
    QCOMPARE(v.generacion(), 1u);
    // No last id: nothing known changes.
    v.hastaId(-1);
    QCOMPARE(v.cuenta(), 10);
    // A lower last id: rows at the end were deleted; count again.
    v.hastaId(100);
    QCOMPARE(v.generacion(), 2u);
    QCOMPARE(v.cuenta(), -1);
    QCOMPARE(v.ultimoId(), -1);
}

void TestVigiaArchivo::borradas_data()
{
    QTest::addColumn<bool>("servidor");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<bool>("una");
    QTest::addColumn<qint64>("cuenta");
    QTest::newRow("archivo, una") << false << qint64(3) << true << qint64(9);
    QTest::newRow("archivo, ninguna") << false << qint64(3) << false << qint64(-1);
    QTest::newRow("servidor, del medio") << true << qint64(3) << true << qint64(9);
    // A server gives a deleted last id to the next row.
    QTest::newRow("servidor, la última") << true << qint64(20) << true << qint64(-1);
}

void TestVigiaArchivo::borradas()
{
    QFETCH(bool, servidor);
    QFETCH(qint64, id);
    QFETCH(bool, una);
    QFETCH(qint64, cuenta);
    VigiaArchivo v(servidor);
    v.abierto({!servidor, 1, 2});
    v.contada(10, servidor ? 20 : -1, false);
    v.version(4);
    v.borrada(id, una);
    QCOMPARE(v.cuenta(), cuenta);
    // A delete is a change of ours, not another program's.
    v.version(5);
    QCOMPARE(v.generacion(), 1u);
}

void TestVigiaArchivo::otroArchivo()
{
    VigiaArchivo v(false);
    QVERIFY(!v.olvidar());
    QCOMPARE(v.generacion(), 0u);
    const IdentidadArchivo primero{true, 8, 1};
    const IdentidadArchivo segundo{true, 8, 2};
    // The writer's file counts only when none is known.
    v.conocer(primero);
    v.conocer(segundo);
    QCOMPARE(v.identidad(), primero);
    v.contada(4, -1, false);
    QVERIFY(v.olvidar());
    QVERIFY(!v.identidad().existe);
    QCOMPARE(v.cuenta(), -1);
    QCOMPARE(v.generacion(), 1u);
    v.conocer(segundo);
    QCOMPARE(v.identidad(), segundo);
}

void TestVigiaArchivo::mirada()
{
    VigiaArchivo v(false);
    const int hora = 3600 * 1000;
    QVERIFY(v.puedeMirar(false, hora));
    v.mirado();
    QVERIFY(!v.puedeMirar(false, hora));
    QVERIFY(v.puedeMirar(true, hora));
    // The file opened again: asked at once.
    v.abierto({true, 1, 2});
    QVERIFY(v.puedeMirar(false, hora));
}

QTEST_GUILESS_MAIN(TestVigiaArchivo)
#include "test_vigiaarchivo.moc"
