// The chart's index, the filter and the export on a record server (a throw-away
// PostgreSQL cluster made by the test): the server answers what a file of the
// same rows answers; rows of this process and of other stations reach the index
// without reading it all again; deleted and replaced rows are noticed; pages of
// rows follow one another; a stopped server is said in the operator's words.

#include "archivoprueba.h"

#include "basestation/analisis/core/consultaregistros.h"
#include "basestation/analisis/core/filtroregistros.h"
#include "basestation/analisis/core/indiceregistros.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/core/escriturapostgres.h"
#include "basestation/records/core/servidor.h"
#include "tests/common/servidorprueba.h"

#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using basestation::AlmacenRegistros;
using basestation::ConsultaRegistros;
using basestation::EscrituraPostgres;
using basestation::FiltroRegistros;
using basestation::IndiceRegistros;
using basestation::Registro;
using pruebas::FilaConocida;

using Ids = std::vector<qint64>;
Q_DECLARE_METATYPE(basestation::TextosFiltro)

namespace {

Registro registro(const FilaConocida& f)
{
    return {f.Motor, f.Fecha, f.Temperatura, f.Alarma, f.Hora};
}

Registro fila(int n)
{
    return {QStringLiteral("Motor%1").arg(n % 3 + 1), QStringLiteral("22/12/2003"),
            QString::number(20 + n % 15), QStringLiteral("Activada"),
            QStringLiteral("10:%1:00").arg(n % 60, 2, 10, QLatin1Char('0'))};
}

// Rows written by another station (a writer of its own, as another process has).
bool otraEstacion(const QString& url, int desde, int hasta)
{
    EscrituraPostgres otra(url);
    basestation::Lote lote;
    for (int n = desde; n <= hasta; ++n)
        lote.filas.push_back({quint64(n), fila(n), QString(), 0, {}});
    return otra.escribir(lote).bien;
}

QString texto(const ConsultaRegistros& c, int columna)
{
    const std::string_view v = c.campo(columna);
    return QString::fromUtf8(v.data(), qsizetype(v.size()));
}

// The five fields of every row that passes, and the ids, as the export and the grid read them.
struct Leido {
    Ids ids;
    QStringList filas;
    QString error;
};

Leido leer(const IndiceRegistros& indice, const FiltroRegistros& filtro)
{
    Leido r;
    ConsultaRegistros consulta(indice);
    const std::optional<Ids> ids = consulta.ids(filtro);
    if (!ids) {
        r.error = consulta.error();
        return r;
    }
    r.ids = *ids;
    if (!consulta.empezar(filtro)) {
        r.error = consulta.error();
        return r;
    }
    while (consulta.siguiente())
        r.filas << QStringList{texto(consulta, 0), texto(consulta, 1), texto(consulta, 2),
                               texto(consulta, 3), texto(consulta, 4)}
                       .join(QLatin1Char('|'));
    r.error = consulta.error();
    return r;
}

} // namespace

class TestAnalisisServidor : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void comoElArchivo_data();
    void comoElArchivo();
    void columnasDeLaExportacion();
    void filasPropiasYAjenas();
    void borradasYReemplazadas();
    void variasPaginas();
    void servidorParado();
    void sinTabla();

private:
    void llenar(const std::vector<FilaConocida>& filas);

    std::unique_ptr<pruebas::ServidorDePrueba> servidor_;
    QTemporaryDir dir_;
    QString archivo_;
};

void TestAnalisisServidor::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    servidor_ = std::make_unique<pruebas::ServidorDePrueba>();
    QVERIFY2(servidor_->listo(), qPrintable(servidor_->error()));
    archivo_ = dir_.filePath(QStringLiteral("TEMPERATURA.mdb"));
    QVERIFY(pruebas::escribirArchivo(archivo_, pruebas::filasConocidas()));
}

void TestAnalisisServidor::cleanupTestCase() { servidor_.reset(); }

// The known rows on a fresh table, through the store itself.
void TestAnalisisServidor::llenar(const std::vector<FilaConocida>& filas)
{
    servidor_->sql(QStringLiteral("DROP TABLE IF EXISTS registros"));
    AlmacenRegistros almacen(servidor_->url());
    QVERIFY(almacen.listo());
    for (const FilaConocida& f : filas)
        almacen.agregar(registro(f));
    almacen.esperar();
    QCOMPARE(servidor_->sql(QStringLiteral("SELECT count(*) FROM Registros")).value(0).value(0),
             QString::number(filas.size()));
}

void TestAnalisisServidor::comoElArchivo_data()
{
    QTest::addColumn<basestation::TextosFiltro>("textos");
    // Desde, Hasta, Motor, Alarma, and the temperatures Desde and Hasta, as typed.
    const auto caso
        = [](const char* nombre, const char* desde, const char* hasta, const char* motor,
             const char* alarma, const char* gradosDesde, const char* gradosHasta) {
              QTest::newRow(nombre) << basestation::TextosFiltro{
                  QString::fromUtf8(desde),       QString::fromUtf8(hasta),
                  QString::fromUtf8(motor),       QString::fromUtf8(alarma),
                  QString::fromUtf8(gradosDesde), QString::fromUtf8(gradosHasta)};
          };
    caso("todas", "", "", "", "", "", "");
    caso("un día", "22/12/2003", "22/12/2003", "", "", "", "");
    caso("a través de medianoche", "21/12/2003 23:30", "22/12/2003 00:30", "", "", "", "");
    caso("motor", "", "", "Motor2", "", "", "");
    caso("alarma", "", "", "", "Inactivo", "", "");
    caso("temperaturas", "", "", "", "", "30", "34");
    caso("todo junto", "22/12/2003", "22/12/2003", "Motor1", "Activada", "", "20,5");
    caso("comillas", "", "", "x' OR '1'='1", "", "", "");
}

void TestAnalisisServidor::comoElArchivo()
{
    QFETCH(basestation::TextosFiltro, textos);
    llenar(pruebas::filasConocidas());
    QString motivo;
    const std::optional<FiltroRegistros> filtro = basestation::leerFiltro(textos, &motivo);
    QVERIFY2(filtro, qPrintable(motivo));

    IndiceRegistros enArchivo(archivo_);
    IndiceRegistros enServidor(servidor_->url());
    QVERIFY(enArchivo.sincronizar(true));
    QVERIFY2(enServidor.sincronizar(true), qPrintable(enServidor.error()));
    QCOMPARE(enServidor.tabla().filas(), enArchivo.tabla().filas());
    QCOMPARE(enServidor.tabla().sinInstante(), enArchivo.tabla().sinInstante());
    QCOMPARE(enServidor.tabla().sinGrados(), enArchivo.tabla().sinGrados());

    const Leido esperado = leer(enArchivo, *filtro);
    const Leido leido = leer(enServidor, *filtro);
    QVERIFY2(esperado.error.isEmpty(), qPrintable(esperado.error));
    QVERIFY2(leido.error.isEmpty(), qPrintable(leido.error));
    QCOMPARE(leido.ids, esperado.ids);
    QCOMPARE(leido.filas, esperado.filas);
}

void TestAnalisisServidor::columnasDeLaExportacion()
{
    IndiceRegistros indice(servidor_->url());
    QVERIFY(indice.sincronizar());
    ConsultaRegistros consulta(indice);
    FiltroRegistros filtro;
    filtro.motor = QStringLiteral("Motor3");
    QVERIFY2(consulta.empezar(filtro), qPrintable(consulta.error()));
    // The five fields first as in a file, then the server's key and who wrote the row.
    QCOMPARE(consulta.columnas(), (QStringList{QStringLiteral("Motor"), QStringLiteral("Fecha"),
                                               QStringLiteral("Temperatura"),
                                               QStringLiteral("Alarma"), QStringLiteral("Hora"),
                                               QStringLiteral("Id"), QStringLiteral("Estacion")}));
    QVERIFY(consulta.siguiente());
    QCOMPARE(texto(consulta, 0), QStringLiteral("Motor3"));
    QCOMPARE(texto(consulta, 6), basestation::nombreEstacion());
    const qint64 primero = texto(consulta, 5).toLongLong();
    QVERIFY(consulta.siguiente());
    QVERIFY(texto(consulta, 5).toLongLong() > primero);
}

void TestAnalisisServidor::filasPropiasYAjenas()
{
    llenar({});
    IndiceRegistros indice(servidor_->url());
    QVERIFY(indice.sincronizar());
    QCOMPARE(indice.tabla().filas(), size_t(0));

    // This process's rows come through the store's signal after each commit.
    AlmacenRegistros* almacen = AlmacenRegistros::tomar(servidor_->url());
    connect(almacen, &AlmacenRegistros::filaAgregada, &indice, &IndiceRegistros::filaAgregada);
    QSignalSpy cambios(&indice, &IndiceRegistros::cambiado);
    for (int n = 1; n <= 200; ++n)
        almacen->agregar(fila(n));
    almacen->esperar();
    QTRY_COMPARE(indice.tabla().filas(), size_t(200));
    // Read a batch at a time, not a round trip to the server per row.
    QVERIFY2(cambios.count() < 50, qPrintable(QString::number(cambios.count())));

    // Another station's rows are found by looking.
    QVERIFY(otraEstacion(servidor_->url(), 1, 30));
    QVERIFY(indice.sincronizar());
    QCOMPARE(indice.tabla().filas(), size_t(230));
    QCOMPARE(indice.tabla().ultimoId(), 230);
    QCOMPARE(indice.lecturasCompletas(), 1);
    almacen->soltar();
}

void TestAnalisisServidor::borradasYReemplazadas()
{
    llenar(pruebas::filasConocidas());
    IndiceRegistros indice(servidor_->url());
    QVERIFY(indice.sincronizar());
    QCOMPARE(indice.lecturasCompletas(), 1);

    // A row deleted in the middle is noticed by the count.
    servidor_->sql(QStringLiteral("DELETE FROM Registros WHERE Id = 150"));
    QVERIFY(indice.sincronizar(true));
    QCOMPARE(indice.tabla().filas(), size_t(299));
    QVERIFY(!indice.tabla().instanteDe(150));
    QCOMPARE(indice.lecturasCompletas(), 2);

    // The last row deleted and its Id taken by another station's row: same
    // count, same last id, other texts.
    servidor_->sql(QStringLiteral("DELETE FROM Registros WHERE Id = 300"));
    QVERIFY(otraEstacion(servidor_->url(), 7, 7));
    QCOMPARE(servidor_->sql(QStringLiteral("SELECT max(Id) FROM Registros")).value(0).value(0),
             QStringLiteral("300"));
    QVERIFY(indice.sincronizar());
    QCOMPARE(indice.lecturasCompletas(), 3);
    QCOMPARE(indice.tabla().gradosDe(300), std::optional<double>(20 + 7 % 15));
}

void TestAnalisisServidor::variasPaginas()
{
    // More rows than two pages of a statement, made on the server at once.
    llenar({});
    servidor_->sql(QStringLiteral(
        "INSERT INTO Registros (Motor, Fecha, Temperatura, Alarma, Hora, Id, Estacion, "
        "Arranque, Secuencia) SELECT 'Motor' || (n % 3 + 1), '22/12/2003', (n % 40)::text, "
        "'Activada', '10:00:00', n, 'prueba', 'prueba', n FROM generate_series(1, 120001) n"));
    IndiceRegistros indice(servidor_->url());
    QVERIFY2(indice.sincronizar(true), qPrintable(indice.error()));
    QCOMPARE(indice.tabla().filas(), size_t(120001));
    QCOMPARE(indice.tabla().ultimoId(), 120001);

    FiltroRegistros filtro;
    filtro.motor = QStringLiteral("Motor2");
    filtro.gradosDesde = 39;
    ConsultaRegistros consulta(indice);
    const std::optional<Ids> ids = consulta.ids(filtro);
    QVERIFY2(ids, qPrintable(consulta.error()));
    // n % 3 == 1 and n % 40 == 39: n = 79 + 120 k, up to 120001.
    Ids esperados;
    for (qint64 n = 79; n <= 120001; n += 120)
        esperados.push_back(n);
    QCOMPARE(*ids, esperados);

    QVERIFY(consulta.empezar(FiltroRegistros()));
    qint64 filas = 0, anterior = 0;
    bool enOrden = true;
    while (consulta.siguiente()) {
        const qint64 id = texto(consulta, 5).toLongLong();
        enOrden = enOrden && id == anterior + 1;
        anterior = id;
        ++filas;
    }
    QVERIFY2(consulta.error().isEmpty(), qPrintable(consulta.error()));
    QCOMPARE(filas, qint64(120001));
    QVERIFY(enOrden);
}

void TestAnalisisServidor::servidorParado()
{
    llenar(pruebas::filasConocidas());
    IndiceRegistros indice(servidor_->url());
    QVERIFY(indice.sincronizar());
    QVERIFY(servidor_->parar());
    QVERIFY(!indice.sincronizar(true));
    const QString error = indice.error();
    QVERIFY2(error.startsWith(QStringLiteral("No se pudo leer la base de datos de registros "
                                             "postgresql://")),
             qPrintable(error));
    // The open connection is lost; a new one cannot be made.
    QVERIFY2(error.contains(QStringLiteral("se perdió la conexión con el servidor")),
             qPrintable(error));
    QVERIFY(!error.contains(pruebas::ServidorDePrueba::clave()));
    // What was read stays.
    QCOMPARE(indice.tabla().filas(), size_t(300));
    ConsultaRegistros consulta(indice);
    QVERIFY(!consulta.ids(FiltroRegistros()));
    QVERIFY(consulta.error().contains(QStringLiteral("no se puede conectar")));

    QVERIFY(servidor_->arrancar());
    QVERIFY(otraEstacion(servidor_->url(), 1, 5));
    QVERIFY2(indice.sincronizar(true), qPrintable(indice.error()));
    QCOMPARE(indice.tabla().filas(), size_t(305));
    QVERIFY(indice.error().isEmpty());
}

void TestAnalisisServidor::sinTabla()
{
    // Before the first row the store has not made the table: an empty log.
    servidor_->sql(QStringLiteral("DROP TABLE IF EXISTS registros"));
    IndiceRegistros indice(servidor_->url());
    QVERIFY2(indice.sincronizar(), qPrintable(indice.error()));
    QVERIFY2(indice.sincronizar(true), qPrintable(indice.error()));
    QCOMPARE(indice.tabla().filas(), size_t(0));
    QVERIFY(otraEstacion(servidor_->url(), 1, 3));
    QVERIFY2(indice.sincronizar(true), qPrintable(indice.error()));
    QCOMPARE(indice.tabla().filas(), size_t(3));
}

QTEST_GUILESS_MAIN(TestAnalisisServidor)
#include "test_analisis_servidor.moc"
