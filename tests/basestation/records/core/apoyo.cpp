/*
 * Builds and inspects SQLite record files for the tests, and holds back or locks out their writer.
 * Helpers that run SQL on a file open a Directa for the length of the call, so their statements do
 * not pass through the store. EscrituraRetenida wraps the real writer and guards its flags with
 * candado_: a test calls retener(), learns from hayRetenido() that a batch is waiting, and frees
 * it with soltar(). Both Cerrojo kinds keep an exclusive transaction open from cerrar() to
 * abrir(). The tables at the end supply steps for darPaso() and what each should show.
 */
#include "apoyo.h"

#include "basestation/records/core/compartidos.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "basestation/records/core/almacen.h"

namespace pruebas {

// Row 2 is M2, F2, T2, A2, H2, so a value read back tells both its row and its column.
basestation::Registro filaNumero(int i)
{
    const QString n = QString::number(i);
    return {QStringLiteral("M") + n, QStringLiteral("F") + n, QStringLiteral("T") + n,
            QStringLiteral("A") + n, QStringLiteral("H") + n};
}

namespace {

// A plain connection of the test, without the store's settings.
class Directa {
public:
    // The counter gives each connection its own name, because addDatabase() with a name already in
    // use replaces the earlier connection.
    explicit Directa(const QString& ruta)
        : nombre_(QStringLiteral("prueba-directa-%1").arg(++contador_))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
        db_.setDatabaseName(ruta);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db_.open())
            qWarning() << "no se abre" << ruta << db_.lastError().text();
    }
    ~Directa()
    {
        db_.close();
        // The handle is emptied first, since removeDatabase() expects no QSqlDatabase to refer to
        // the connection still.
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
    }
    QSqlDatabase& db() { return db_; }

private:
    static inline int contador_ = 0;
    QString nombre_;
    QSqlDatabase db_;
};

} // namespace

// A failing QVERIFY returns from this helper alone: the failure is recorded, but the calling test
// goes on.
void crearArchivo(const QString& ruta, int n, bool conTabla, bool wal)
{
    Directa d(ruta);
    QSqlQuery q(d.db());
    // WAL mode is stored in the file, so it outlasts this connection.
    if (wal)
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode=WAL")));
    // Another table is made instead, which leaves a valid database that merely lacks Registros.
    if (!conTabla) {
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE Otra (x TEXT)")));
        return;
    }
    QVERIFY2(q.exec(QStringLiteral("CREATE TABLE Registros (Motor TEXT, Fecha TEXT, "
                                   "Temperatura TEXT, Alarma TEXT, Hora TEXT)")),
             qPrintable(q.lastError().text()));
    // One transaction around all the inserts spares a commit, and its disk sync, for each row.
    QVERIFY(d.db().transaction());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO Registros VALUES (?, ?, ?, ?, ?)")));
    for (int i = 1; i <= n; ++i) {
        const basestation::Registro r = filaNumero(i);
        // Campo values serve as column positions, so their order has to match the columns of the
        // CREATE TABLE above.
        for (int c = 0; c < basestation::kCampos; ++c)
            q.bindValue(c, r.campo(static_cast<basestation::Campo>(c)));
        QVERIFY(q.exec());
    }
    QVERIFY(d.db().commit());
}

bool ejecutarEnArchivo(const QString& ruta, const QString& sql)
{
    Directa d(ruta);
    // Declared after the connection, the query is destroyed before it, as removing the connection
    // requires.
    QSqlQuery q(d.db());
    return q.exec(sql);
}

QStringList consultarEnArchivo(const QString& ruta, const QString& sql)
{
    QStringList valores;
    Directa d(ruta);
    QSqlQuery q(d.db());
    if (q.exec(sql)) {
        while (q.next())
            valores << q.value(0).toString();
    }
    return valores;
}

Punto vaciarLog(const QString& ruta)
{
    Punto p;
    {
        Directa d(ruta);
        // Replaces the 2000 ms set on opening, so a reader holding the log is reported after about
        // 100 ms.
        QSqlQuery(d.db()).exec(QStringLiteral("PRAGMA busy_timeout = 100"));
        QSqlQuery q(d.db());
        // The first column of the answer is 1 when the checkpoint was blocked. If the statement
        // fails, ocupado keeps its initial true.
        if (q.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && q.next())
            p.ocupado = q.value(0).toInt() != 0;
    }
    // Measured once the connection has closed; a missing log file also counts as 0.
    p.tamanoLog = QFileInfo(ruta + QStringLiteral("-wal")).size();
    return p;
}

bool ponerInmutable(const QString& ruta, bool si)
{
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int banderas = 0;
    // The present flags are read first so that only the immutable bit changes. Setting it takes a
    // privilege on Linux, and without that the second ioctl fails and the result is false.
    bool bien = ::ioctl(fd, FS_IOC_GETFLAGS, &banderas) == 0;
    if (bien) {
        banderas = si ? (banderas | FS_IMMUTABLE_FL) : (banderas & ~FS_IMMUTABLE_FL);
        bien = ::ioctl(fd, FS_IOC_SETFLAGS, &banderas) == 0;
    }
    ::close(fd);
    return bien;
}

void soltarPendientes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

void esperarEscritor(basestation::CursorRegistros& cursor) { cursor.almacen()->esperar(); }

// Remembers the constructing thread as the test's own, so it has to be built there for
// enHiloDePrueba() to mean anything.
EscrituraRetenida::EscrituraRetenida(const QString& ruta)
    : real_(basestation::claveRuta(ruta)), hiloPrueba_(QThread::currentThreadId())
{ }

void EscrituraRetenida::retener()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    retener_ = true;
}

void EscrituraRetenida::soltar()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    retener_ = false;
    cambio_.notify_all();
}

bool EscrituraRetenida::hayRetenido()
{
    std::unique_lock<std::mutex> cerrado(candado_);
    return cambio_.wait_for(cerrado, std::chrono::seconds(10), [&] { return retenido_; });
}

std::vector<int> EscrituraRetenida::lotes()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    return lotes_;
}

bool EscrituraRetenida::enHiloDePrueba()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    return enHiloDePrueba_;
}

// The wait happens before the real write, so a held batch has not touched the file yet. Only
// escribir() is held; borrar() goes straight through.
basestation::Escritos EscrituraRetenida::escribir(const basestation::Lote& lote)
{
    {
        std::unique_lock<std::mutex> cerrado(candado_);
        enHiloDePrueba_ = enHiloDePrueba_ || QThread::currentThreadId() == hiloPrueba_;
        // Published before waiting, and notified, so that hayRetenido() wakes up. With no hold
        // asked for, the wait below passes at once.
        retenido_ = retener_;
        cambio_.notify_all();
        cambio_.wait(cerrado, [&] { return !retener_; });
        retenido_ = false;
    }
    // Runs without candado_, so the test can call the other methods during a slow write.
    basestation::Escritos escritos = real_.escribir(lote);
    std::lock_guard<std::mutex> cerrado(candado_);
    // Failed and empty batches are left out: successful writes of 3 and then 2 rows give {3, 2}.
    if (escritos.bien && !lote.filas.empty())
        lotes_.push_back(int(lote.filas.size()));
    return escritos;
}

basestation::Borrado EscrituraRetenida::borrar(qint64 id,
                                               const basestation::IdentidadArchivo& esperada)
{
    return real_.borrar(id, esperada);
}

void EscrituraRetenida::olvidarDiario(const QString& diario) { real_.olvidarDiario(diario); }

void EscrituraRetenida::cerrar() { real_.cerrar(); }

namespace {

// The object's address makes the name, so cerrar() and abrir() reach the same connection without
// keeping a handle.
QString nombreCerrojo(const CerrojoConexion* cerrojo)
{
    return QStringLiteral("prueba-cerrojo-%1").arg(reinterpret_cast<quintptr>(cerrojo));
}

} // namespace

// The local handle goes away on return, but Qt keeps the named connection open and with it the
// transaction. After a failure the name remains registered until abrir() removes it.
bool CerrojoConexion::cerrar()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombreCerrojo(this));
    db.setDatabaseName(ruta_);
    return db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
}

void CerrojoConexion::abrir()
{
    const QString nombre = nombreCerrojo(this);
    // Makes a call without cerrar(), or a second one from the destructor, do nothing.
    if (!QSqlDatabase::contains(nombre))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(nombre);
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(nombre);
}

CerrojoProceso::~CerrojoProceso()
{
    abrir();
    // Reached with a live process only if it did not quit within abrir()'s wait.
    if (sqlite_.state() != QProcess::NotRunning) {
        sqlite_.kill();
        sqlite_.waitForFinished(5000);
    }
}

bool CerrojoProceso::cerrar()
{
    sqlite_.start(QStringLiteral("sqlite3"), {ruta_});
    if (!sqlite_.waitForStarted(5000))
        return false;
    sqlite_.write("BEGIN EXCLUSIVE;\nSELECT 'cerrado';\n");
    QByteArray salida;
    // Output is gathered over up to 50 waits of 100 ms, about 5 s, because the word may arrive in
    // pieces.
    for (int intento = 0; intento < 50 && !salida.contains("cerrado"); ++intento) {
        sqlite_.waitForReadyRead(100);
        salida += sqlite_.readAllStandardOutput();
    }
    return salida.contains("cerrado");
}

void CerrojoProceso::abrir()
{
    if (sqlite_.state() != QProcess::Running)
        return;
    sqlite_.write("COMMIT;\n.quit\n");
    // Waiting for the process to end lets its lock go before the caller continues.
    sqlite_.closeWriteChannel();
    sqlite_.waitForFinished(5000);
}

void tablaDeVias()
{
    QTest::addColumn<basestation::ViaSqlite>("via");
    QTest::addColumn<QString>("camino");
    // This build's driver runs the SQLite the program links.
    QTest::newRow("api de sqlite") << basestation::ViaSqlite::Directa << "por la API de SQLite";
    QTest::newRow("qt sql") << basestation::ViaSqlite::QtSql << "por Qt SQL (pedido)";
}

void esperarVia(const QString& prefijo, const QString& camino)
{
    QLoggingCategory::setFilterRules(QStringLiteral("basestation.store.debug=true"));
    // Must be set before the connection is made; the test fails if the line never comes. Escaping
    // matters because "por Qt SQL (pedido)" holds parentheses, which would otherwise form a group.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("\"%1-\\d+\" escribe y lee %2$")
                                                .arg(QRegularExpression::escape(prefijo),
                                                     QRegularExpression::escape(camino))));
}

void darPaso(basestation::CursorRegistros& cursor, QChar paso)
{
    switch (paso.toLatin1()) {
    case 'F':
        cursor.MoveFirst();
        break;
    case 'L':
        cursor.MoveLast();
        break;
    case 'N':
        cursor.MoveNext();
        break;
    case 'P':
        cursor.MovePrevious();
        break;
    case 'D':
        cursor.Delete();
        break;
    default:
        QFAIL("paso desconocido");
    }
}

void tablaDePasos()
{
    QTest::addColumn<int>("filas");
    QTest::addColumn<QString>("pasos");
    QTest::addColumn<QStringList>("vistos");
    QTest::addColumn<QString>("avisos");
    QTest::addColumn<int>("quedan");

    const auto l = [](const char* s) { return QString::fromLatin1(s).split(QLatin1Char(' ')); };
    // From M1, two steps reach M3@2, the third passes the end ("-", still emitted), the fourth
    // changes nothing ("n"), and P returns to M3@2.
    QTest::newRow("siguiente pasa el final y vuelve")
        << 3 << "NNNNP" << l("M2@1 M3@2 - - M3@2") << "sssns" << 3;
    QTest::newRow("anterior pasa el principio y vuelve")
        << 3 << "PPN" << l("- - M1@0") << "sns" << 3;
    QTest::newRow("ultima, anterior, primera")
        << 3 << "LPFF" << l("M3@2 M2@1 M1@0 M1@0") << "sssn" << 3;
    QTest::newRow("tabla vacia") << 0 << "FLNPD" << l("- - - - -") << "nnnnn" << 0;
    QTest::newRow("borrar la primera") << 3 << "DPN" << l("- - M2@0") << "sns" << 2;
    QTest::newRow("borrar la ultima y volver") << 3 << "LDP" << l("M3@2 - M2@1") << "sss" << 2;
    QTest::newRow("borrar la ultima y seguir") << 3 << "LDN" << l("M3@2 - -") << "ssn" << 2;
    // Deleting M2 leaves no current row; N then lands on M3, whose position has dropped from 2 to
    // 1.
    QTest::newRow("borrar la del medio y seguir") << 3 << "NDN" << l("M2@1 - M3@1") << "sss" << 2;
    QTest::newRow("borrar la del medio y volver") << 3 << "NDP" << l("M2@1 - M1@0") << "sss" << 2;
    QTest::newRow("borrar la unica") << 1 << "DPN" << l("- - -") << "snn" << 0;
    QTest::newRow("borrar sin fila actual") << 3 << "DD" << l("- -") << "sn" << 2;
    QTest::newRow("borrar todas desde el final")
        << 3 << "LDPDPDP" << l("M3@2 - M2@1 - M1@0 - -") << "ssssssn" << 0;
}

} // namespace pruebas
