// The plant's table on a real PostgreSQL server (a throw-away cluster): two
// installations write their rows and read each other's, every value bound
// (quotes, a NUL), and "Planta" marks the one that went silent; a server that
// refuses is said without the password.

#include "basestation/integracion/frmplanta.h"
#include "basestation/integracion/planta.h"
#include "tests/common/servidorprueba.h"

#include <QLabel>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace basestation::integracion;

class TestEstadoPlanta : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dosInstalacionesYUnaCallada();
    void servidorQueRechaza();

private:
    std::unique_ptr<pruebas::ServidorDePrueba> servidor_;
};

namespace {

const QString kA = QStringLiteral("aaaaaaaa-1111-4000-8000-000000000001");
const QString kB = QStringLiteral("bbbbbbbb-2222-4000-8000-000000000002");

QString celda(QTableWidget* tabla, int fila, int columna)
{
    const QTableWidgetItem* item = tabla->item(fila, columna);
    return item ? item->text() : QString();
}

// The row of a station in the list, by the start of its name.
int filaDe(QTableWidget* tabla, const QString& nombre)
{
    for (int f = 0; f < tabla->rowCount(); ++f)
        if (celda(tabla, f, frmPlanta::Estacion).startsWith(nombre))
            return f;
    return -1;
}

const EstacionPlanta* estacionDe(const VistaPlanta& v, const QString& instalacion)
{
    for (const EstacionPlanta& e : v.estaciones)
        if (e.instalacion == instalacion)
            return &e;
    return nullptr;
}

} // namespace

void TestEstadoPlanta::initTestCase()
{
    servidor_ = std::make_unique<pruebas::ServidorDePrueba>();
    QVERIFY2(servidor_->listo(), qPrintable(servidor_->error()));
}

void TestEstadoPlanta::dosInstalacionesYUnaCallada()
{
    const int silencio = 2;
    Planta norte(servidor_->url(), QStringLiteral("norte"), kA, silencio);
    auto sur = std::make_unique<Planta>(
        servidor_->url(), QStringLiteral("O'Sur\"; DROP TABLE Planta; --"), kB, silencio);
    EstadoEstacion e;
    e.Motor = QStringLiteral("Motor2");
    e.Alarma = QStringLiteral("Activada");
    e.Temperatura = QString::fromLatin1("2\0\xe9", 3);
    e.escucha = {Enlace::Estado::Conectado, QStringLiteral("10.0.0.7")};
    norte.cambiarEstado(e);
    RegistroPublicado r{7,
                        QStringLiteral("Motor3"),
                        QStringLiteral("04/01/2027"),
                        QStringLiteral("33"),
                        QStringLiteral("Inactivo"),
                        QStringLiteral("23:00:00"),
                        1799100000123};
    sur->agregarRegistro(r);

    // Each reads both rows, its own marked.
    QTRY_VERIFY_WITH_TIMEOUT(norte.vista().estaciones.size() == 2 && estacionDe(norte.vista(), kB)
                                 && !estacionDe(norte.vista(), kB)->registro.isEmpty()
                                 && estacionDe(norte.vista(), kA)->Motor == e.Motor,
                             15000);
    const VistaPlanta v = norte.vista();
    QVERIFY(v.error.isEmpty());
    const EstacionPlanta& a = *estacionDe(v, kA);
    const EstacionPlanta& b = *estacionDe(v, kB);
    QCOMPARE(a.estacion, QStringLiteral("norte"));
    QVERIFY(a.propia);
    QCOMPARE(a.Temperatura, QString::fromUtf8("2\u2400\u00e9"));
    QCOMPARE(a.escucha, e.escucha);
    QCOMPARE(b.estacion, QStringLiteral("O'Sur\"; DROP TABLE Planta; --"));
    QVERIFY(!b.propia);
    QCOMPARE(b.registro.value(QLatin1String("Temperatura")).toString(), QStringLiteral("33"));
    QCOMPARE(b.registroMs, r.guardadoMs);
    QVERIFY(!v.callada(b));
    const QList<QStringList> filas
        = servidor_->sql(QStringLiteral("SELECT Instalacion, Estacion FROM Planta ORDER BY 1"));
    QCOMPARE(filas.size(), 2);
    QCOMPARE(filas.at(1).at(0), kB);

    // "Ver → Planta": the same list; the station that stops is marked.
    frmPlanta ventana(&norte);
    ventana.show();
    auto* tabla = ventana.findChild<QTableWidget*>(QStringLiteral("fgrPlanta"));
    QVERIFY(tabla);
    QTRY_COMPARE(tabla->rowCount(), 2);
    const int fn = filaDe(tabla, QStringLiteral("norte")),
              fs = filaDe(tabla, QStringLiteral("O'Sur"));
    QVERIFY(fn >= 0 && fs >= 0);
    QCOMPARE(celda(tabla, fn, frmPlanta::Estacion), QStringLiteral("norte (esta)"));
    QCOMPARE(celda(tabla, fn, frmPlanta::Motor), QStringLiteral("Motor2"));
    QCOMPARE(celda(tabla, fn, frmPlanta::Escucha), QStringLiteral("conectado (10.0.0.7)"));
    QVERIFY(celda(tabla, fs, frmPlanta::Situacion).startsWith(QStringLiteral("En línea")));
    QVERIFY(celda(tabla, fs, frmPlanta::Registro).startsWith(QStringLiteral("33 · Motor3")));
    sur.reset();
    QTRY_VERIFY_WITH_TIMEOUT(
        celda(tabla, fs, frmPlanta::Situacion).startsWith(QLatin1String("Callada hace")), 15000);
    QVERIFY(celda(tabla, fn, frmPlanta::Situacion).startsWith(QStringLiteral("En línea")));
    // The window counts on between reads; the next read says so too.
    QTRY_VERIFY_WITH_TIMEOUT(norte.vista().callada(*estacionDe(norte.vista(), kB)), 10000);
    QVERIFY(!norte.vista().callada(*estacionDe(norte.vista(), kA)));
}

void TestEstadoPlanta::servidorQueRechaza()
{
    const QString url = servidor_->url(QStringLiteral("estacion"), QStringLiteral("mala-clave-9"),
                                       QStringLiteral("registros"));
    Planta planta(url, QStringLiteral("norte"), kA, 30);
    frmPlanta ventana(&planta);
    QTRY_VERIFY_WITH_TIMEOUT(!planta.vista().error.isEmpty(), 15000);
    QVERIFY(!planta.vista().error.contains(QLatin1String("mala-clave-9")));
    auto* aviso = ventana.findChild<QLabel*>(QStringLiteral("lblAviso"));
    QTRY_VERIFY(aviso->text().contains(QLatin1String("No se puede leer el servidor")));
    QVERIFY(!aviso->text().contains(QLatin1String("mala-clave-9")));
}

QTEST_MAIN(TestEstadoPlanta)
#include "test_estadoplanta.moc"
