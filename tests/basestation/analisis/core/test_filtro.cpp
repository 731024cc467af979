// The grid's filter against a file of known rows: what each kind of filter lets
// through (count, first and last rows, every id), the operator's texts read or
// refused; and the file's index kept up to date without reading the file again,
// never in the way of a writer.

#include "archivoprueba.h"

#include "basestation/analisis/core/consultaregistros.h"
#include "basestation/analisis/core/filtroregistros.h"
#include "basestation/analisis/core/indiceregistros.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <QTime>

#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <thread>

using basestation::ConsultaRegistros;
using basestation::FiltroRegistros;
using basestation::IndiceRegistros;
using basestation::TextosFiltro;
using pruebas::FilaConocida;

using Ids = std::vector<qint64>;
Q_DECLARE_METATYPE(Ids)

namespace {

const qint64 kDia21 = QDate(2003, 12, 21).toJulianDay() * 86400;

qint64 instante(int dia, int h, int m, int s = 0)
{
    return kDia21 + (dia - 21) * 86400 + h * 3600 + m * 60 + s;
}

Ids idsDonde(const std::function<bool(const FilaConocida&)>& pasa)
{
    Ids ids;
    for (const FilaConocida& f : pruebas::filasConocidas())
        if (pasa(f))
            ids.push_back(f.id);
    return ids;
}

bool entre(const std::optional<qint64>& t, qint64 desde, qint64 hasta)
{
    return t && *t >= desde && *t <= hasta;
}

} // namespace

class TestFiltro : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filtros_data();
    void filtros();
    void textosDelOperador_data();
    void textosDelOperador();
    void indiceAlDia();
    void filaBorradaYSuIdReutilizado();
    void sinArchivoOSinTabla();
    void nuncaDetieneAUnEscritor();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestFiltro::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(pruebas::escribirArchivo(ruta(), pruebas::filasConocidas()));
}

void TestFiltro::cleanup() { dir_.reset(); }

void TestFiltro::filtros_data()
{
    QTest::addColumn<QString>("desde");
    QTest::addColumn<QString>("hasta");
    QTest::addColumn<QString>("motor");
    QTest::addColumn<QString>("alarma");
    QTest::addColumn<QString>("gradosDesde");
    QTest::addColumn<QString>("gradosHasta");
    QTest::addColumn<Ids>("esperados");

    QTest::newRow("vacío: todas") << ""
                                  << ""
                                  << ""
                                  << ""
                                  << ""
                                  << "" << idsDonde([](const FilaConocida&) { return true; });
    // The rows a window opened on the 21st wrote after midnight belong to the 22nd.
    QTest::newRow("un día") << "22/12/2003"
                            << "22/12/2003"
                            << ""
                            << ""
                            << ""
                            << "" << idsDonde([](const FilaConocida& f) {
                                   return entre(f.instante, instante(22, 0, 0),
                                                instante(22, 23, 59, 59));
                               });
    QTest::newRow("a través de medianoche")
        << "21/12/2003 23:30"
        << "22/12/2003 00:30:00"
        << ""
        << ""
        << ""
        << "" << idsDonde([](const FilaConocida& f) {
               return entre(f.instante, instante(21, 23, 30), instante(22, 0, 30));
           });
    QTest::newRow("solo desde") << "22/12/2003 09:00:00"
                                << ""
                                << ""
                                << ""
                                << ""
                                << "" << idsDonde([](const FilaConocida& f) {
                                       return entre(f.instante, instante(22, 9, 0),
                                                    instante(99, 0, 0));
                                   });
    QTest::newRow("solo hasta") << ""
                                << "21/12/2003 22:10:00"
                                << ""
                                << ""
                                << ""
                                << "" << idsDonde([](const FilaConocida& f) {
                                       return entre(f.instante, 0, instante(21, 22, 10));
                                   });
    QTest::newRow("sin filas en el rango") << "01/01/2004"
                                           << "02/01/2004"
                                           << ""
                                           << ""
                                           << ""
                                           << "" << Ids{};
    QTest::newRow("motor") << ""
                           << ""
                           << "Motor2"
                           << ""
                           << ""
                           << "" << idsDonde([](const FilaConocida& f) {
                                  return f.Motor == QLatin1String("Motor2");
                              });
    QTest::newRow("alarma") << ""
                            << ""
                            << ""
                            << "Inactivo"
                            << ""
                            << "" << idsDonde([](const FilaConocida& f) {
                                   return f.Alarma == QLatin1String("Inactivo");
                               });
    QTest::newRow("temperaturas") << ""
                                  << ""
                                  << ""
                                  << ""
                                  << "30"
                                  << "34" << idsDonde([](const FilaConocida& f) {
                                         return f.grados && *f.grados >= 30 && *f.grados <= 34;
                                     });
    QTest::newRow("temperatura bajo cero")
        << ""
        << ""
        << ""
        << ""
        << ""
        << "0" << idsDonde([](const FilaConocida& f) { return f.grados && *f.grados <= 0; });
    QTest::newRow("todo junto") << "22/12/2003"
                                << "22/12/2003"
                                << "Motor1"
                                << "Activada"
                                << ""
                                << "20,5" << idsDonde([](const FilaConocida& f) {
                                       return entre(f.instante, instante(22, 0, 0),
                                                    instante(22, 23, 59, 59))
                                              && f.Motor == QLatin1String("Motor1")
                                              && f.Alarma == QLatin1String("Activada") && f.grados
                                              && *f.grados <= 20.5;
                                   });
    // A text that would change the SQL if it were pasted into it: a value, found nowhere.
    QTest::newRow("comillas") << ""
                              << ""
                              << "x' OR '1'='1"
                              << ""
                              << ""
                              << "" << Ids{};
}

void TestFiltro::filtros()
{
    QFETCH(QString, desde);
    QFETCH(QString, hasta);
    QFETCH(QString, motor);
    QFETCH(QString, alarma);
    QFETCH(QString, gradosDesde);
    QFETCH(QString, gradosHasta);
    QFETCH(Ids, esperados);
    QString motivo;
    const std::optional<FiltroRegistros> f
        = basestation::leerFiltro({desde, hasta, motor, alarma, gradosDesde, gradosHasta}, &motivo);
    QVERIFY2(f, qPrintable(motivo));
    IndiceRegistros indice(ruta());
    QVERIFY(indice.sincronizar(true));
    ConsultaRegistros consulta(indice);
    const std::optional<Ids> ids = consulta.ids(*f);
    QVERIFY2(ids, qPrintable(consulta.error()));
    QCOMPARE(ids->size(), esperados.size());
    QCOMPARE(*ids, esperados);

    // The rows themselves, as the export reads them: the first and the last.
    QVERIFY(consulta.empezar(*f));
    QCOMPARE(consulta.columnas(), (QStringList{QStringLiteral("Motor"), QStringLiteral("Fecha"),
                                               QStringLiteral("Temperatura"),
                                               QStringLiteral("Alarma"), QStringLiteral("Hora")}));
    const std::vector<FilaConocida> todas = pruebas::filasConocidas();
    const auto texto = [&](int c) {
        const std::string_view v = consulta.campo(c);
        return QString::fromUtf8(v.data(), qsizetype(v.size()));
    };
    qint64 leidas = 0;
    while (consulta.siguiente()) {
        const FilaConocida& e = todas[size_t(esperados[size_t(leidas)] - 1)];
        if (leidas == 0 || leidas + 1 == qint64(esperados.size()))
            QCOMPARE((QStringList{texto(0), texto(1), texto(2), texto(3), texto(4)}),
                     (QStringList{e.Motor, e.Fecha, e.Temperatura, e.Alarma, e.Hora}));
        ++leidas;
    }
    QVERIFY(consulta.error().isEmpty());
    QCOMPARE(leidas, qint64(esperados.size()));
}

void TestFiltro::textosDelOperador_data()
{
    QTest::addColumn<QString>("desde");
    QTest::addColumn<QString>("hasta");
    QTest::addColumn<QString>("gradosDesde");
    QTest::addColumn<QString>("gradosHasta");
    QTest::addColumn<QString>("mensaje"); // empty: read
    QTest::addColumn<qint64>("instanteDesde");
    QTest::addColumn<qint64>("instanteHasta");
    const QString fecha = QStringLiteral("No se puede leer «%1» como fecha y hora.\nEscríbala como "
                                         "21/12/2003 10:11:00, o solo la fecha.");
    QTest::newRow("fecha sola") << "21/12/2003"
                                << "21/12/2003"
                                << ""
                                << ""
                                << "" << instante(21, 0, 0) << instante(21, 23, 59, 59);
    QTest::newRow("con segundos") << " 21/12/2003 10:11:12 "
                                  << ""
                                  << ""
                                  << ""
                                  << "" << instante(21, 10, 11, 12) << qint64(-1);
    QTest::newRow("sin segundos") << ""
                                  << "21/12/2003 10:11"
                                  << ""
                                  << ""
                                  << "" << qint64(-1) << instante(21, 10, 11);
    QTest::newRow("fecha imposible")
        << "32/12/2003"
        << ""
        << ""
        << "" << fecha.arg(QStringLiteral("32/12/2003")) << qint64(-1) << qint64(-1);
    QTest::newRow("hora imposible")
        << ""
        << "21/12/2003 25:00"
        << ""
        << "" << fecha.arg(QStringLiteral("21/12/2003 25:00")) << qint64(-1) << qint64(-1);
    QTest::newRow("al revés") << "22/12/2003"
                              << "21/12/2003"
                              << ""
                              << ""
                              << "La fecha «Desde» es posterior a la fecha «Hasta»." << qint64(-1)
                              << qint64(-1);
    QTest::newRow("temperatura") << ""
                                 << ""
                                 << "veinte"
                                 << ""
                                 << "La temperatura «veinte» no es un número." << qint64(-1)
                                 << qint64(-1);
    QTest::newRow("temperaturas al revés")
        << ""
        << ""
        << "30"
        << "20"
        << "La temperatura «Desde» es mayor que la temperatura «Hasta»." << qint64(-1)
        << qint64(-1);
}

void TestFiltro::textosDelOperador()
{
    QFETCH(QString, desde);
    QFETCH(QString, hasta);
    QFETCH(QString, gradosDesde);
    QFETCH(QString, gradosHasta);
    QFETCH(QString, mensaje);
    QFETCH(qint64, instanteDesde);
    QFETCH(qint64, instanteHasta);
    QString motivo;
    const std::optional<FiltroRegistros> f
        = basestation::leerFiltro({desde, hasta, {}, {}, gradosDesde, gradosHasta}, &motivo);
    QCOMPARE(motivo, mensaje);
    QCOMPARE(f.has_value(), mensaje.isEmpty());
    if (f) {
        QCOMPARE(f->desde.value_or(-1), instanteDesde);
        QCOMPARE(f->hasta.value_or(-1), instanteHasta);
    }
}

// Rows that another program appends are read when noticed; rows that this process
// appends, at once, by id; neither reads the file again.
void TestFiltro::indiceAlDia()
{
    IndiceRegistros indice(ruta());
    QVERIFY(indice.sincronizar());
    QCOMPARE(indice.tabla().filas(), size_t(300));
    QCOMPARE(indice.tabla().sinInstante(), qint64(3));
    QCOMPARE(indice.tabla().sinGrados(), qint64(2));
    int cambios = 0;
    connect(&indice, &IndiceRegistros::cambiado, this, [&] { ++cambios; });

    QVERIFY(pruebas::ejecutar(
        ruta(),
        QStringLiteral(
            "INSERT INTO Registros VALUES ('Motor3', '22/12/2003', '33', 'Activada', '10:00:00');"
            "INSERT INTO Registros VALUES ('Motor3', '22/12/2003', '34', 'Activada', "
            "'10:00:01')")));
    QVERIFY(indice.sincronizar());
    QCOMPARE(indice.tabla().filas(), size_t(302));
    QCOMPARE(indice.tabla().instanteDe(302).value_or(0), instante(22, 10, 0, 1));
    QCOMPARE(cambios, 1);
    // Nothing new: nothing read, nothing announced.
    QVERIFY(indice.sincronizar(true));
    QCOMPARE(cambios, 1);

    QVERIFY(
        pruebas::ejecutar(ruta(), QStringLiteral("INSERT INTO Registros VALUES ('Motor1', "
                                                 "'22/12/2003', '22', 'Inactivo', '10:00:02')")));
    indice.filaAgregada(303);
    QCOMPARE(indice.tabla().filas(), size_t(303));
    QCOMPARE(indice.tabla().gradosDe(303).value_or(0), 22.0);
    // An id already held is nothing new.
    indice.filaAgregada(300);
    QCOMPARE(indice.tabla().filas(), size_t(303));
    QCOMPARE(indice.lecturasCompletas(), 1);

    // A row deleted in the middle by another program: only a count sees it.
    QVERIFY(pruebas::ejecutar(ruta(), QStringLiteral("DELETE FROM Registros WHERE rowid = 100")));
    QVERIFY(indice.sincronizar(false));
    QCOMPARE(indice.lecturasCompletas(), 1);
    QVERIFY(indice.sincronizar(true));
    QCOMPARE(indice.lecturasCompletas(), 2);
    QCOMPARE(indice.tabla().filas(), size_t(302));
    QVERIFY(!indice.tabla().instanteDe(100));
    // One deleted by this process is forgotten at once.
    indice.filaBorrada(101);
    QVERIFY(!indice.tabla().instanteDe(101));
    QCOMPARE(indice.tabla().filas(), size_t(301));
}

// SQLite gives a deleted last row's id to the next row: the index must not keep
// the old row's instant under it.
void TestFiltro::filaBorradaYSuIdReutilizado()
{
    IndiceRegistros indice(ruta());
    QVERIFY(indice.sincronizar());
    QCOMPARE(indice.tabla().gradosDe(300).value_or(0), 15.0 + 299 % 20);
    QVERIFY(pruebas::ejecutar(
        ruta(),
        QStringLiteral(
            "DELETE FROM Registros WHERE rowid >= 299;"
            "INSERT INTO Registros VALUES ('Motor2', '23/12/2003', '40', 'Activada', '07:00:00');"
            "INSERT INTO Registros VALUES ('Motor2', '23/12/2003', '41', 'Activada', "
            "'07:00:01')")));
    QVERIFY(indice.sincronizar());
    QCOMPARE(indice.tabla().filas(), size_t(300));
    QCOMPARE(indice.tabla().gradosDe(300).value_or(0), 41.0);
    QCOMPARE(indice.tabla().instanteDe(299).value_or(0), instante(23, 7, 0));
    QCOMPARE(indice.lecturasCompletas(), 2);
}

void TestFiltro::sinArchivoOSinTabla()
{
    IndiceRegistros falta(dir_->filePath(QStringLiteral("no-existe.mdb")));
    QVERIFY(!falta.sincronizar());
    QVERIFY2(falta.error().contains(QStringLiteral("el archivo no existe")),
             qPrintable(falta.error()));
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("no-existe.mdb"))));

    // A database without the table yet: no rows, no complaint; the table comes later.
    const QString vacio = dir_->filePath(QStringLiteral("vacio.mdb"));
    QVERIFY(
        pruebas::ejecutar(vacio, QStringLiteral("PRAGMA journal_mode=WAL; CREATE TABLE Otra (x)")));
    IndiceRegistros indice(vacio);
    QVERIFY(indice.sincronizar());
    QVERIFY(indice.error().isEmpty());
    QCOMPARE(indice.tabla().filas(), size_t(0));
    QVERIFY(pruebas::escribirArchivo(vacio, {pruebas::filasConocidas().front()}));
    QVERIFY(indice.sincronizar());
    QCOMPARE(indice.tabla().filas(), size_t(1));

    // Not a database at all: said, not crashed.
    const QString basura = dir_->filePath(QStringLiteral("basura.mdb"));
    QFile f(basura);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    IndiceRegistros otro(basura);
    QVERIFY(!otro.sincronizar());
    QVERIFY(!otro.error().isEmpty());
    ConsultaRegistros consulta(otro);
    QVERIFY(!consulta.ids(FiltroRegistros()));
    QVERIFY(!consulta.error().isEmpty());

    // A PostgreSQL server that does not answer: said so, its password in no
    // text, and no file made after the URL.
    const QString url = QStringLiteral("postgresql://estacion:S3creta@127.0.0.1:1/registros");
    IndiceRegistros servidor(url);
    QVERIFY(!servidor.sincronizar());
    QCOMPARE(servidor.error(),
             QStringLiteral("No se pudo leer la base de datos de registros "
                            "postgresql://estacion@127.0.0.1:1/registros: no se puede conectar "
                            "con el servidor 127.0.0.1:1."));
    ConsultaRegistros enServidor(servidor);
    QVERIFY(!enServidor.ids(FiltroRegistros()));
    QVERIFY2(!enServidor.error().contains(QLatin1String("S3creta")),
             qPrintable(enServidor.error()));
    QVERIFY(!QFileInfo::exists(QStringLiteral("postgresql:")));
}

// Another writer of the file that never waits for a lock (the station store waits
// 40 ms): while the index reads a large file, filters run and every row is read
// out, not one of its appends is refused. The writer has the file open first, as
// the station store has whenever the chart or the grid is used.
void TestFiltro::nuncaDetieneAUnEscritor()
{
    const QString grande = dir_->filePath(QStringLiteral("grande.mdb"));
    QVERIFY(pruebas::archivoGrande(grande, 200000));
    std::atomic<bool> fin{false};
    std::atomic<int> escritas{0}, rechazadas{0};
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(grande).constData(), &db), SQLITE_OK);
    sqlite3_stmt* s = nullptr;
    QCOMPARE(sqlite3_prepare_v2(db,
                                "INSERT INTO Registros VALUES ('Motor1', '01/01/2004', '25', "
                                "'Activada', '10:00:00')",
                                -1, &s, nullptr),
             SQLITE_OK);
    QCOMPARE(sqlite3_step(s), SQLITE_DONE);
    sqlite3_reset(s);
    sqlite3_busy_timeout(db, 0);
    std::thread escritor([&] {
        while (!fin) {
            if (sqlite3_step(s) == SQLITE_DONE)
                ++escritas;
            else
                ++rechazadas;
            sqlite3_reset(s);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    FiltroRegistros porFecha;
    porFecha.desde = instante(22, 0, 0);
    porFecha.hasta = instante(23, 0, 0);
    FiltroRegistros porGrados;
    porGrados.gradosDesde = 10;
    for (int vez = 0; vez < 3; ++vez) {
        IndiceRegistros indice(grande);
        QVERIFY(indice.sincronizar(true));
        ConsultaRegistros consulta(indice);
        QVERIFY(consulta.ids(porFecha));
        QVERIFY(consulta.ids(porGrados));
        QVERIFY(consulta.empezar(FiltroRegistros()));
        qint64 n = 0;
        while (consulta.siguiente())
            ++n;
        QVERIFY(n >= 200000);
    }
    fin = true;
    escritor.join();
    sqlite3_finalize(s);
    sqlite3_close(db);
    QVERIFY(escritas > 0);
    QCOMPARE(rechazadas.load(), 0);
}

QTEST_GUILESS_MAIN(TestFiltro)
#include "test_filtro.moc"
