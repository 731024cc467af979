// The statements on Registros: each one a file's SQLite takes, for every shape of
// table the store reads, and every value of a selection bound, never pasted.

#include "basestation/records/core/sentencias.h"

#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <memory>

using basestation::ClaveFilas;
using basestation::Paso;

Q_DECLARE_METATYPE(ClaveFilas)

namespace {

// A file whose Registros is made by crear, and SQLite's word on sql there.
QString prepararEn(const QString& ruta, const char* crear, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(ruta).constData(), &db) != SQLITE_OK)
        return QStringLiteral("no se abre");
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> cerrar(db, sqlite3_close);
    if (sqlite3_exec(db, crear, nullptr, nullptr, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    // The selection's own condition, as the reader registers it.
    sqlite3_create_function_v2(
        db, "pasa", 1, SQLITE_UTF8, nullptr,
        [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 1); }, nullptr,
        nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &s, nullptr);
    const QString dice = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(s);
    return dice;
}

} // namespace

class TestSentencias : public QObject {
    Q_OBJECT

private slots:
    void init();
    void archivoLasToma_data();
    void archivoLasToma();
    void pasos_data();
    void pasos();
    void paginasDelServidor();
    void seleccionConValoresEnlazados();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    int archivos_ = 0;
    QString nuevo() { return dir_->filePath(QStringLiteral("r%1.mdb").arg(++archivos_)); }
};

void TestSentencias::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestSentencias::archivoLasToma_data()
{
    QTest::addColumn<QByteArray>("sql");
    using namespace basestation;
    const auto fila
        = [](const char* nombre, const char* sql) { QTest::newRow(nombre) << QByteArray(sql); };
    fila("crear", kCrearTablaRegistros);
    fila("tipo", kTipoTabla);
    fila("columnas de la tabla", kColumnasTabla);
    fila("rowid", kProbarRowid);
    fila("columnas", kColumnasRegistros);
    fila("insertar", kInsertarRegistro);
    fila("borrar", kBorrarRegistro.archivo);
    fila("versión", kVersionRegistros.archivo);
    fila("contar", kContarRegistros);
    fila("última clave", kUltimaClave.archivo);
    fila("extremos", kExtremos.archivo);
    fila("contar antes", kContarAntes.archivo);
    fila("contar desde", kContarDesde.archivo);
    fila("página", kPaginaRegistros.archivo);
    fila("página desde", kPaginaDesde.archivo);
    fila("página sin rowid", kPaginaSinRowid);
    fila("claves desde", kClavesDesde.archivo);
    fila("claves antes", kClavesAntes.archivo);
    fila("claves hasta el final", kClavesHastaElFinal.archivo);
    fila("filas entre", kFilasEntre.archivo);
    fila("fila por clave", kFilaPorClave.archivo);
    SeleccionRegistros todo;
    todo.desde = 2;
    todo.hasta = 9;
    todo.motor = QStringLiteral("Motor1");
    todo.alarma = QStringLiteral("Activada");
    todo.pasa = [](qint64) { return true; };
    for (const Columnas c : {Columnas::Clave, Columnas::Todas}) {
        QTest::newRow(c == Columnas::Clave ? "selección de claves" : "selección de filas")
            << QByteArray::fromStdString(seleccionArchivo(todo, c).sql);
        QTest::newRow(c == Columnas::Clave ? "todas las claves" : "todas las filas")
            << QByteArray::fromStdString(seleccionArchivo({}, c).sql);
    }
}

void TestSentencias::archivoLasToma()
{
    QFETCH(QByteArray, sql);
    QCOMPARE(prepararEn(nuevo(), basestation::kCrearTablaRegistros, sql), QString());
}

void TestSentencias::pasos_data()
{
    QTest::addColumn<ClaveFilas>("clave");
    QTest::addColumn<QString>("crear");
    QTest::addColumn<QString>("inicio");
    QTest::newRow("por rowid") << ClaveFilas::Rowid
                               << QString::fromLatin1(basestation::kCrearTablaRegistros)
                               << QStringLiteral("SELECT rowid, Motor, NULL, Temperatura");
    // Read only: a table of another program's, without row ids.
    QTest::newRow("por su lugar")
        << ClaveFilas::Lugar
        << QStringLiteral("CREATE TABLE Registros (Motor TEXT PRIMARY KEY, Temperatura TEXT, "
                          "Alarma TEXT, Hora TEXT) WITHOUT ROWID")
        << QStringLiteral("SELECT _fila, Motor, NULL, Temperatura");
}

// Every step of the binding, on a table that lacks Fecha: NULL in its place.
void TestSentencias::pasos()
{
    QFETCH(ClaveFilas, clave);
    QFETCH(QString, crear);
    QFETCH(QString, inicio);
    const std::array<bool, basestation::kCampos> campos{true, false, true, true, true};
    for (const Paso paso :
         {Paso::Primera, Paso::Ultima, Paso::Siguiente, Paso::Desde, Paso::Anterior}) {
        const QString sql = basestation::pasoRegistros(paso, clave, campos);
        QVERIFY2(sql.startsWith(inicio), qPrintable(sql));
        QCOMPARE(sql.count(QLatin1Char('?')),
                 paso == Paso::Primera || paso == Paso::Ultima ? 0 : 1);
        QCOMPARE(prepararEn(nuevo(), crear.toUtf8().constData(), sql.toUtf8()), QString());
    }
    // A server's: by Id, from its own table.
    QCOMPARE(basestation::pasoRegistros(Paso::Siguiente, ClaveFilas::Id, campos),
             QStringLiteral("SELECT Id, Motor, NULL, Temperatura, Alarma, Hora, Estacion FROM "
                            "Registros WHERE Id > ? ORDER BY Id LIMIT 1"));
}

// A page of a server's rows stays within the rows a page holds.
void TestSentencias::paginasDelServidor()
{
    const QByteArray limite = " LIMIT " + QByteArray::number(basestation::kFilasPorLectura);
    QVERIFY(QByteArray(basestation::kFilasEntre.servidor).endsWith(limite));
    for (const basestation::Columnas c :
         {basestation::Columnas::Clave, basestation::Columnas::Todas})
        QVERIFY(
            QByteArray::fromStdString(basestation::seleccionServidor({}, c).sql).endsWith(limite));
}

// The operator's texts go in as values, quote and all; the keys too.
void TestSentencias::seleccionConValoresEnlazados()
{
    basestation::SeleccionRegistros s;
    s.motor = QStringLiteral("Motor'1");
    s.alarma = QStringLiteral("Inactivo");
    s.desde = 3;
    s.hasta = 9;
    s.pasa = [](qint64) { return true; };
    const basestation::SqlSeleccion archivo
        = basestation::seleccionArchivo(s, basestation::Columnas::Clave);
    QCOMPARE(QString::fromStdString(archivo.sql),
             QStringLiteral("SELECT rowid FROM Registros WHERE rowid >= ? AND rowid <= ? AND "
                            "Motor = ? AND Alarma = ? AND pasa(rowid) ORDER BY rowid"));
    QCOMPARE(archivo.valores, (QList<QVariant>{qint64(3), qint64(9), QStringLiteral("Motor'1"),
                                               QStringLiteral("Inactivo")}));
    const basestation::SqlSeleccion servidor
        = basestation::seleccionServidor(s, basestation::Columnas::Clave);
    QCOMPARE(QString::fromStdString(servidor.sql),
             QStringLiteral("SELECT Id FROM Registros WHERE Id > $1::bigint AND Id <= $2 AND "
                            "Motor = $3 AND Alarma = $4 ORDER BY Id LIMIT %1")
                 .arg(basestation::kFilasPorLectura));
    // $1 is the key before the first wanted.
    QCOMPARE(servidor.valores, (QList<QVariant>{qint64(2), qint64(9), QStringLiteral("Motor'1"),
                                                QStringLiteral("Inactivo")}));
    QCOMPARE(
        QString::fromStdString(basestation::seleccionArchivo({}, basestation::Columnas::Todas).sql),
        QStringLiteral("SELECT rowid, * FROM Registros ORDER BY rowid"));
    QCOMPARE(QString::fromStdString(
                 basestation::seleccionArchivo({}, basestation::Columnas::TodasSinClave).sql),
             QStringLiteral("SELECT * FROM Registros ORDER BY rowid"));
    s = {};
    s.estacion = QStringLiteral("no'rte");
    const basestation::SqlSeleccion deUna
        = basestation::seleccionServidor(s, basestation::Columnas::Clave);
    QCOMPARE(QString::fromStdString(deUna.sql),
             QStringLiteral("SELECT Id FROM Registros WHERE Id > $1::bigint AND Estacion = $2 "
                            "ORDER BY Id LIMIT %1")
                 .arg(basestation::kFilasPorLectura));
    QCOMPARE(deUna.valores, (QList<QVariant>{qint64(0), QStringLiteral("no'rte")}));
}

QTEST_GUILESS_MAIN(TestSentencias)
#include "test_sentencias.moc"
