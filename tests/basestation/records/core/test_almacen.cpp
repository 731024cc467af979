// The record file: where it lives, how it is made, how rows reach it (on the
// writer's thread, the rows that wait committed together), and that no row is
// lost when the file refuses it for a while. Without a window: the store says
// what happened through its signals.

#include "apoyo.h"

#include "basestation/records/core/almacen.h"
#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/compartidos.h"
#include "basestation/records/core/cursor.h"
#include "basestation/records/core/diario.h"
#include "shell/sistema/errorsistema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using basestation::AlmacenRegistros;
using basestation::CursorRegistros;
using basestation::Registro;
using basestation::ViaSqlite;
using pruebas::filaNumero;

namespace {

// Gives an empty string when the statement fails or yields no row.
QString consultarUno(const QString& ruta, const QString& sql)
{
    return pruebas::consultarEnArchivo(ruta, sql).value(0);
}

// Saves as a window does. Update() hands the row to the store and may return before it is in the
// file, so tests call esperar() before they look there.
void guardar(CursorRegistros& c, const Registro& r)
{
    c.AddNew();
    c.Update(r);
}

void esperar(CursorRegistros& c) { c.almacen()->esperar(); }

// Texts a row may carry; each must come back as it went in, as text.
QList<Registro> filasDificiles()
{
    // Characters 1 to 255, without NUL, give a text of exactly 255 characters; cadaVia() finds its
    // row by that length.
    QByteArray bytes;
    for (int b = 1; b < 256; ++b)
        bytes.append(char(b));
    const QString latin1 = QString::fromLatin1(bytes);
    // The explicit length of 7 keeps the NUL in the middle; without it the text would end at "Mo".
    const QString nul = QString::fromLatin1(QByteArray("Mo\0tor1", 7));
    return {
        {QStringLiteral("Motor2"), QStringLiteral("21/12/2003"), QStringLiteral("27"),
         QStringLiteral("Activada"), QStringLiteral("10:00:00")},
        {QString(), QStringLiteral(""), QStringLiteral("   "), QString(), QStringLiteral("x")},
        {QStringLiteral("'\"''\""), QStringLiteral("x'); DROP TABLE Registros; --"), latin1, nul,
         QString(40000, QLatin1Char('7'))},
        {QStringLiteral("Ñandú ☃"), nul, nul, latin1, QStringLiteral("\t\n")},
    };
}

} // namespace

// Each test works on a record file in a temporary folder of its own, apart from the cases that
// need another place. Results are checked twice: through the store's signals and counters, and
// through a separate connection that sees only what has been committed. A store does its writing
// on another thread, so tests wait for its answer before they compare.
class TestAlmacen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rutaDeLaVariable();
    void creaCarpetaArchivoYTabla();
    void archivoExistenteSeUsaTalCual_data();
    void archivoExistenteSeUsaTalCual();
    void cadaVia_data();
    void cadaVia();
    void elLlamadorNoEsperaAlDisco();
    void archivoBloqueado_data();
    void archivoBloqueado();
    void fallosDelArchivo_data();
    void fallosDelArchivo();
    void tiposDeLosCampos_data();
    void tiposDeLosCampos();
    void carpetaEnLaRaiz_data();
    void carpetaEnLaRaiz();
    void pendientesSobrevivenAlCierreDeLaVentana();
    void borrarRechazadoDejaLaFila();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<QTemporaryDir> dir_;
    // The file whose immutable flag fallosDelArchivo() has set, or empty. It is kept here so that
    // cleanup() can clear the flag when the test stops halfway.
    QString inmutable_;
};

void TestAlmacen::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestAlmacen::cleanup()
{
    // Undoes the rule that esperarVia() sets, so the store's debug lines do not go on into the
    // next test.
    QLoggingCategory::setFilterRules(QString());
    // An immutable file cannot be deleted, so the flag has to go before the temporary folder does.
    if (!inmutable_.isEmpty())
        pruebas::ponerInmutable(inmutable_, false);
    inmutable_.clear();
    // Stores whose deletion is pending are dropped while their folder still exists.
    pruebas::soltarPendientes();
    dir_.reset();
}

void TestAlmacen::rutaDeLaVariable()
{
    const QByteArray antes = qgetenv("BASESTATION_DB");
    qputenv("BASESTATION_DB", "/tmp/otro lugar/REG.mdb");
    QCOMPARE(basestation::rutaRegistros(), QStringLiteral("/tmp/otro lugar/REG.mdb"));
    qunsetenv("BASESTATION_DB");
    QCOMPARE(basestation::rutaRegistros(),
             QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
                 .filePath(QStringLiteral("TEMPERATURA.mdb")));
    // isNull() tells a variable that was not set from one set to an empty text, so the environment
    // is left as it was found.
    if (!antes.isNull())
        qputenv("BASESTATION_DB", antes);
}

void TestAlmacen::creaCarpetaArchivoYTabla()
{
    // None of the three folders exists yet; the cursor's constructor alone must make them and the
    // file, as the next check shows.
    const QString ruta = dir_->filePath(QStringLiteral("no/existe/aun/TEMPERATURA.mdb"));
    {
        CursorRegistros c(ruta);
        QVERIFY(QFileInfo(ruta).isFile());
        QCOMPARE(c.RecordCount(), 0);
        QSignalSpy fallos(c.almacen(), &AlmacenRegistros::falloEmpezado);
        guardar(c, {QStringLiteral("Motor2"), QStringLiteral("21/12/2003"), QStringLiteral("27"),
                    QStringLiteral("Activada"), QStringLiteral("10:00:00")});
        esperar(c);
        QCOMPARE(fallos.count(), 0);
        QVERIFY(!c.almacen()->enFallo());
        QCOMPARE(c.filasPendientes(), 0);
    }
    // The cursor is gone by now; this delivers any deletion still pending, before the file is read
    // from outside.
    pruebas::soltarPendientes();
    QCOMPARE(pruebas::consultarEnArchivo(ruta, QStringLiteral("SELECT name || ' ' || type FROM "
                                                              "pragma_table_info('Registros')")),
             (QStringList{QStringLiteral("Motor TEXT"), QStringLiteral("Fecha TEXT"),
                          QStringLiteral("Temperatura TEXT"), QStringLiteral("Alarma TEXT"),
                          QStringLiteral("Hora TEXT")}));
    // A count of 1 means the table is the only object in the schema: the store adds no index or
    // table of its own.
    QCOMPARE(consultarUno(ruta, QStringLiteral("SELECT count(*) FROM sqlite_master")),
             QStringLiteral("1"));
    // WAL mode is recorded in the file itself, so a fresh connection reports the mode the store
    // chose.
    QCOMPARE(consultarUno(ruta, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));

    // What the program wrote is what the sqlite3 command shows.
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("sin el programa sqlite3");
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {ruta, QStringLiteral("SELECT * FROM Registros")});
    QVERIFY(sqlite.waitForFinished(10000));
    QCOMPARE(sqlite.readAllStandardOutput(),
             QByteArray("Motor2|21/12/2003|27|Activada|10:00:00\n"));
}

void TestAlmacen::archivoExistenteSeUsaTalCual_data()
{
    QTest::addColumn<QString>("tabla");
    QTest::newRow("cinco columnas")
        << "CREATE TABLE Registros (Motor TEXT, Fecha TEXT, Temperatura TEXT, Alarma TEXT, "
           "Hora TEXT)";
    // An extra key and the reverse order of columns show that fields are matched by name: written
    // by position, Motor would end up in another column.
    QTest::newRow("con clave y otro orden")
        << "CREATE TABLE Registros (Id INTEGER PRIMARY KEY, Hora TEXT, Alarma TEXT, "
           "Temperatura TEXT, Fecha TEXT, Motor TEXT)";
}

void TestAlmacen::archivoExistenteSeUsaTalCual()
{
    QFETCH(QString, tabla);
    QVERIFY(pruebas::ejecutarEnArchivo(ruta(), tabla));
    QVERIFY(pruebas::ejecutarEnArchivo(ruta(), QStringLiteral("CREATE TABLE Otra (x TEXT)")));
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("INSERT INTO Registros (Motor, Fecha, Temperatura, Alarma, Hora) "
                               "VALUES ('M1', 'F1', 'T1', 'A1', 'H1')")));
    // The text of every object's definition, joined into one string. Comparing it before and after
    // shows that the store neither altered the table nor added anything.
    const QString esquema = QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master");
    const QString antes = consultarUno(ruta(), esquema);

    {
        CursorRegistros c(ruta());
        // A cursor opened on a table with rows stands on the first one.
        QCOMPARE(c.actual(), filaNumero(1));
        guardar(c, filaNumero(2));
        esperar(c);
        QCOMPARE(c.RecordCount(), 2);
    }
    pruebas::soltarPendientes();
    QCOMPARE(consultarUno(ruta(), esquema), antes);
    QCOMPARE(pruebas::filasEnArchivo(ruta()), (QList<Registro>{filaNumero(1), filaNumero(2)}));
}

void TestAlmacen::cadaVia_data() { pruebas::tablaDeVias(); }

// Either way a row goes in, it comes back as it went, as text, and a refusal
// says why and keeps it for later.
void TestAlmacen::cadaVia()
{
    QFETCH(ViaSqlite, via);
    QFETCH(QString, camino);
    // Set before the store is built, because the line comes from the connection the store opens.
    pruebas::esperarVia(QStringLiteral("registros-escritura"), camino);
    AlmacenRegistros almacen(ruta(), nullptr, via);
    QSignalSpy agregadas(&almacen, &AlmacenRegistros::filaAgregada);
    QSignalSpy conCampos(&almacen, &AlmacenRegistros::registroAgregado);
    QSignalSpy fallos(&almacen, &AlmacenRegistros::falloEmpezado);
    QSignalSpy vueltas(&almacen, &AlmacenRegistros::falloTerminado);

    QList<Registro> esperadas = filasDificiles();
    // agregar() returns the row's place in the order of arrival, counted from 1, without regard to
    // whether it is written yet.
    for (int i = 0; i < esperadas.size(); ++i)
        QCOMPARE(almacen.agregar(esperadas.at(i)), quint64(i + 1));
    almacen.esperar();
    QCOMPARE(agregadas.count(), esperadas.size());
    QCOMPARE(conCampos.count(), esperadas.size());
    for (int i = 0; i < esperadas.size(); ++i) {
        // The table was empty, so the rowids SQLite gives also run from 1 and match the order of
        // arrival.
        QCOMPARE(agregadas.at(i).at(0).toLongLong(), i + 1);
        // Each committed row with its own fields, whatever batch it went in.
        QCOMPARE(conCampos.at(i).at(0).toLongLong(), i + 1);
        QCOMPARE(conCampos.at(i).at(1).value<Registro>(), esperadas.at(i));
    }
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);
    // Only the third row has a Temperatura of 255 characters. It must be found with its five
    // fields stored as text, not as blobs.
    QCOMPARE(pruebas::consultarEnArchivo(
                 ruta(), QStringLiteral("SELECT count(*) FROM Registros WHERE length(Temperatura) "
                                        "= 255 AND typeof(Motor) || typeof(Fecha) || "
                                        "typeof(Temperatura) || typeof(Alarma) || typeof(Hora) "
                                        "= 'texttexttexttexttext'")),
             QStringList{QStringLiteral("1")});
    // The second row has null strings in Motor and Alarma. They must be stored as empty text,
    // because typeof() of an SQL NULL is "null" and the row would drop out of the count.
    QCOMPARE(pruebas::consultarEnArchivo(
                 ruta(), QStringLiteral("SELECT count(*) FROM Registros WHERE typeof(Motor) = "
                                        "'text' AND typeof(Alarma) = 'text'")),
             QStringList{QString::number(esperadas.size())});
    QCOMPARE(almacen.cuenta(), esperadas.size());

    {
        pruebas::CerrojoConexion cerrojo(ruta());
        QVERIFY(cerrojo.cerrar());
        // From here the spy counts only the rows handed over during the lock.
        agregadas.clear();
        almacen.agregar(filaNumero(1));
        almacen.agregar(filaNumero(2));
        almacen.esperar();
        // A retry against a file still locked must neither lose rows nor begin a second fault, so
        // falloEmpezado stays at one.
        almacen.reintentar();
        almacen.esperar();
        QCOMPARE(almacen.pendientes(), 2);
        QCOMPARE(agregadas.count(), 0);
        QCOMPARE(fallos.count(), 1);
        QCOMPARE(fallos.first().at(0).toString(),
                 QStringLiteral("el archivo está bloqueado por otro programa"));
        // The second row came while the first was with the writer.
        QCOMPARE(fallos.first().at(1).toInt(), 2);
        QVERIFY(almacen.enFallo());
        QCOMPARE(vueltas.count(), 0);
    }
    conCampos.clear();
    // The lock went with the block above, and the same two rows can now be written.
    almacen.reintentar();
    almacen.esperar();
    esperadas << filaNumero(1) << filaNumero(2);
    QCOMPARE(almacen.pendientes(), 0);
    QCOMPARE(agregadas.count(), 2);
    // The rows that waited are told with their fields once they are in, in order.
    QCOMPARE(conCampos.count(), 2);
    QCOMPARE(conCampos.at(0).at(1).value<Registro>(), filaNumero(1));
    QCOMPARE(conCampos.at(1).at(1).value<Registro>(), filaNumero(2));
    QCOMPARE(conCampos.at(1).at(0).toLongLong(), agregadas.at(1).at(0).toLongLong());
    QVERIFY(!almacen.enFallo());
    QCOMPARE(vueltas.count(), 1);
    // The end of the fault carries the number of rows that had waited and are now written.
    QCOMPARE(vueltas.first().at(0).toInt(), 2);
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);

    // Six rows are in the file, with rowids 1 to 6; deleting the first leaves five.
    QVERIFY(almacen.borrar(1));
    esperadas.removeFirst();
    QCOMPARE(almacen.cuenta(), esperadas.size());
    agregadas.clear();
    almacen.agregar(filaNumero(3));
    almacen.esperar();
    QCOMPARE(agregadas.count(), 1);
    // SQLite gives the highest rowid plus one: 6 + 1 = 7, which is the five remaining rows plus 2.
    // The gap left by row 1 is not filled.
    QCOMPARE(agregadas.first().at(0).toLongLong(), esperadas.size() + 2);
    QCOMPARE(almacen.cuenta(), esperadas.size() + 1);
}

// The caller hands rows over and goes on while the writer's thread commits;
// the rows that came meanwhile go in together, in order, in the next commit, and
// each is told only once its commit has returned.
void TestAlmacen::elLlamadorNoEsperaAlDisco()
{
    // One row already in the file keeps the two numberings apart: the next row is the first handed
    // over but gets rowid 2.
    pruebas::crearArchivo(ruta(), 1);
    auto escritura = std::make_unique<pruebas::EscrituraRetenida>(ruta());
    // The store takes ownership in the next line, so this pointer is good only while almacen
    // lives.
    pruebas::EscrituraRetenida* retenida = escritura.get();
    AlmacenRegistros almacen(ruta(), std::move(escritura));
    QSignalSpy escritas(&almacen, &AlmacenRegistros::filasEscritas);
    QStringList vistas; // what another program sees in the file when a row is told
    // Reads the file from another connection at the moment of the signal. If a row were told
    // before its commit, the entry would read "falta" and its id instead of its motor.
    connect(&almacen, &AlmacenRegistros::filaAgregada, this, [&](qint64 id) {
        vistas << pruebas::consultarEnArchivo(
                      ruta(),
                      QStringLiteral("SELECT Motor FROM Registros WHERE rowid = %1").arg(id))
                      .value(0, QStringLiteral("falta %1").arg(id));
    });

    // Set before the first row is handed over, or its batch could pass before the hold is in
    // place.
    retenida->retener();
    QCOMPARE(almacen.agregar(filaNumero(2)), quint64(1));
    QVERIFY(retenida->hayRetenido()); // the first row's commit is held on the writer's thread
    // Four rows arrive while the first is held. They are numbers 2 to 5 in order of arrival: M3
    // returns 2 and M6 returns 5.
    for (int i = 3; i <= 6; ++i)
        QCOMPARE(almacen.agregar(filaNumero(i)), quint64(i - 1));
    // The row held in the writer still counts as pending, so it is one plus four.
    QCOMPARE(almacen.pendientes(), 5);
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), 1);
    // Delivers any signal already queued from the writer's thread; without it, the two checks
    // below could pass just because nothing had been delivered.
    QCoreApplication::processEvents();
    QCOMPARE(escritas.count(), 0);
    QVERIFY(vistas.isEmpty());

    retenida->soltar();
    almacen.esperar();
    // The held row went in alone and the four behind it in one commit.
    QCOMPARE(retenida->lotes(), (std::vector<int>{1, 4}));
    QVERIFY(!retenida->enHiloDePrueba());
    QCOMPARE(escritas.count(), 2);
    // filasEscritas carries the arrival number of the batch's first row, then the rowids of the
    // whole batch. The second batch starts at arrival 2 and fills rowids 3 to 6.
    QCOMPARE(escritas.at(0).at(0).toULongLong(), quint64(1));
    QCOMPARE(escritas.at(0).at(1).value<QList<qint64>>(), QList<qint64>{2});
    QCOMPARE(escritas.at(1).at(0).toULongLong(), quint64(2));
    QCOMPARE(escritas.at(1).at(1).value<QList<qint64>>(), (QList<qint64>{3, 4, 5, 6}));
    QCOMPARE(vistas, (QStringList{QStringLiteral("M2"), QStringLiteral("M3"), QStringLiteral("M4"),
                                  QStringLiteral("M5"), QStringLiteral("M6")}));
    QCOMPARE(almacen.pendientes(), 0);
    QCOMPARE(almacen.cuenta(), 6);
    QCOMPARE(pruebas::filasEnArchivo(ruta()).size(), 6);

    // A row handed over while nothing waits is its own commit.
    almacen.agregar(filaNumero(7));
    almacen.esperar();
    QCOMPARE(retenida->lotes(), (std::vector<int>{1, 4, 1}));
    QCOMPARE(almacen.cuenta(), 7);
}

void TestAlmacen::archivoBloqueado_data()
{
    QTest::addColumn<bool>("otroProceso");
    QTest::newRow("otra conexion") << false;
    QTest::newRow("otro proceso") << true;
}

// Rows that arrive while another program holds the file wait in memory, in the
// order they came from every window, and are written once each when it lets go.
void TestAlmacen::archivoBloqueado()
{
    QFETCH(bool, otroProceso);
    if (otroProceso && QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty())
        QSKIP("sin el programa sqlite3");
    pruebas::crearArchivo(ruta(), 1);
    CursorRegistros serie(ruta());
    // Locked once the writer has set the file up (WAL), not in the middle of it.
    esperar(serie);
    QSignalSpy fallos(serie.almacen(), &AlmacenRegistros::falloEmpezado);
    QSignalSpy vueltas(serie.almacen(), &AlmacenRegistros::falloTerminado);
    std::unique_ptr<pruebas::Cerrojo> cerrojo;
    if (otroProceso)
        cerrojo = std::make_unique<pruebas::CerrojoProceso>(ruta());
    else
        cerrojo = std::make_unique<pruebas::CerrojoConexion>(ruta());
    QVERIFY(cerrojo->cerrar());

    // Times only the handing over and the opening of a second window, not the writer's work.
    QElapsedTimer reloj;
    reloj.start();
    QList<Registro> esperadas{filaNumero(1)};
    guardar(serie, filaNumero(2));
    CursorRegistros internet(ruta()); // a window opened while the file is locked
    guardar(internet, filaNumero(3));
    guardar(serie, filaNumero(4));
    esperadas << filaNumero(2) << filaNumero(3) << filaNumero(4);
    // The driver's own wait (5 s a row) would freeze the windows.
    QVERIFY2(reloj.elapsed() < 3000, qPrintable(QString::number(reloj.elapsed())));
    esperar(serie);

    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas.mid(0, 1));
    QCOMPARE(serie.filasPendientes(), 3);
    // Both cursors share the store of the file, so each reports all three waiting rows, including
    // those of the other window.
    QCOMPARE(internet.filasPendientes(), 3);
    // The count is checked straight after, with no esperar(): this call has to come back with the
    // writer's answer.
    serie.reintentarPendientes(); // still locked
    QCOMPARE(serie.filasPendientes(), 3);
    QCOMPARE(fallos.count(), 1);
    QCOMPARE(fallos.first().at(0).toString(),
             QStringLiteral("el archivo está bloqueado por otro programa"));
    QCOMPARE(fallos.first().at(1).toInt(), 3);
    QCOMPARE(vueltas.count(), 0);

    cerrojo->abrir();
    // The retry comes from the window that handed over only row 3, yet it must write the rows of
    // both, in order of arrival.
    internet.reintentarPendientes();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);
    QCOMPARE(serie.filasPendientes(), 0);
    QCOMPARE(vueltas.count(), 1);
    QCOMPARE(vueltas.first().at(0).toInt(), 3);

    // Back to normal: the next row goes straight in, nothing is written twice.
    guardar(serie, filaNumero(5));
    esperar(serie);
    esperadas << filaNumero(5);
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);
    QCOMPARE(serie.RecordCount(), 5);
    // The other cursor's count follows too, though the row came through serie.
    QCOMPARE(internet.RecordCount(), 5);
    QCOMPARE(fallos.count(), 1);
    QCOMPARE(vueltas.count(), 1);
}

void TestAlmacen::fallosDelArchivo_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("motivo");
    // Rows the file holds before the fault; only the read-only case has one.
    QTest::addColumn<int>("previas");
    // The reason is only a beginning here: the test adds the folder and the system's message,
    // which depend on the run.
    QTest::newRow("carpeta imposible") << "carpeta"
                                       << "no se pudo crear la carpeta " << 0;
    QTest::newRow("la ruta es una carpeta") << "ruta carpeta"
                                            << "en ese lugar hay una carpeta, no un archivo" << 0;
    QTest::newRow("no es una base de datos")
        << "basura"
        << "el archivo no es una base de datos de registros" << 0;
    QTest::newRow("solo lectura") << "solo lectura"
                                  << "el archivo es de solo lectura" << 1;
}

// A file that cannot be opened begins a fault at the first try, before any row
// waits; the rows that come meanwhile are written once the way is clear.
void TestAlmacen::fallosDelArchivo()
{
    QFETCH(QString, caso);
    QFETCH(QString, motivo);
    QFETCH(int, previas);
    QString ruta = this->ruta();
    const QString bloque = dir_->filePath(QStringLiteral("bloque"));
    if (caso == QLatin1String("carpeta")) {
        // A file stands where the folder should be made.
        QFile f(bloque);
        QVERIFY(f.open(QIODevice::WriteOnly));
        ruta = bloque + QStringLiteral("/sub/TEMPERATURA.mdb");
        // The parent of "sub" is a plain file, so the system answers ENOTDIR, and the expected
        // text is made from that code.
        motivo += QDir::toNativeSeparators(bloque + QStringLiteral("/sub")) + QStringLiteral(": ")
                  + shell::motivoDelSistema(QString(), ENOTDIR);
    } else if (caso == QLatin1String("ruta carpeta")) {
        QVERIFY(QDir().mkpath(ruta));
    } else if (caso == QLatin1String("basura")) {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two pages of "x" lack the header of an SQLite file, so the open is refused as not being
        // a database.
        f.write(QByteArray(8192, 'x'));
    } else {
        pruebas::crearArchivo(ruta, previas);
        if (!pruebas::ponerInmutable(ruta, true))
            QSKIP("este sistema de archivos no deja hacer un archivo inmutable");
        // Noted at once, so that cleanup() can undo the flag whatever happens next.
        inmutable_ = ruta;
    }

    QList<Registro> esperadas;
    for (int i = 1; i <= previas; ++i)
        esperadas << filaNumero(i);
    // Taken before any cursor exists, so the spies are in place when the cursor makes the first
    // attempt to open the file. The cursor then gets this same store.
    AlmacenRegistros* almacen = AlmacenRegistros::tomar(ruta);
    QSignalSpy fallos(almacen, &AlmacenRegistros::falloEmpezado);
    QSignalSpy vueltas(almacen, &AlmacenRegistros::falloTerminado);
    {
        CursorRegistros c(ruta);
        QCOMPARE(c.almacen(), almacen);
        QCOMPARE(fallos.count(), 1);
        QCOMPARE(fallos.first().at(0).toString(), motivo);
        // The fault begins at the open, so no row is waiting yet.
        QCOMPARE(fallos.first().at(1).toInt(), 0);
        for (int i = 1; i <= 2; ++i) {
            guardar(c, filaNumero(10 + i));
            esperadas << filaNumero(10 + i);
        }
        // Two rows now wait behind the fault that began at the open; this failed retry must not
        // announce another.
        c.reintentarPendientes();
        QCOMPARE(c.filasPendientes(), 2);
        QCOMPARE(fallos.count(), 1);
        QCOMPARE(vueltas.count(), 0);
        // The three files that cannot be opened give no rows, and the read-only one still shows
        // its single old row.
        QCOMPARE(pruebas::filasEnArchivo(ruta).size(), previas);

        // The operator clears the way.
        if (caso == QLatin1String("carpeta"))
            QVERIFY(QFile::remove(bloque));
        else if (caso == QLatin1String("ruta carpeta"))
            QVERIFY(QDir(ruta).removeRecursively());
        else if (caso == QLatin1String("basura"))
            QVERIFY(QFile::remove(ruta));
        else
            QVERIFY(pruebas::ponerInmutable(ruta, false));

        // With the obstacle gone, this one call has to open or create the file, and its table if
        // needed, and then write both rows.
        c.reintentarPendientes();
        QCOMPARE(c.filasPendientes(), 0);
        QCOMPARE(pruebas::filasEnArchivo(ruta), esperadas);
        QCOMPARE(vueltas.count(), 1);
        QCOMPARE(vueltas.first().at(0).toInt(), 2);
        QCOMPARE(c.RecordCount(), esperadas.size());
        // The cursor was made while the file was unusable; it must still be able to reach the last
        // row now.
        c.MoveLast();
        QCOMPARE(c.actual(), esperadas.last());
    }
    // Gives back the hold that tomar() took at the start of the test, after the cursor has gone.
    almacen->soltar();
}

void TestAlmacen::tiposDeLosCampos_data()
{
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("guardaTexto");
    // SQLite derives a column's affinity from the words in its type: CHAR, CLOB or TEXT keep text,
    // while BLOB or no type converts nothing, so "07" also stays as it came.
    for (const char* tipo :
         {"TEXT", "VARCHAR(20)", "CHARACTER VARYING(5)", "TINYTEXT", "CLOB", "BLOB", ""})
        QTest::newRow(*tipo ? tipo : "sin tipo") << QString::fromLatin1(tipo) << true;
    // INT anywhere wins over CHAR; anything unnamed (STRING, DATE) is NUMERIC.
    for (const char* tipo : {"INTEGER", "BIGINT", "CHARINT", "NUMERIC", "DECIMAL(5,2)", "REAL",
                             "DOUBLE PRECISION", "FLOAT", "DATE", "STRING"})
        QTest::newRow(tipo) << QString::fromLatin1(tipo) << false;
}

// A field declared with a type that turns "07" into 7 is told at open, and the
// table is not written into; a type that keeps text takes the row as it came.
void TestAlmacen::tiposDeLosCampos()
{
    QFETCH(QString, tipo);
    QFETCH(bool, guardaTexto);
    QVERIFY(pruebas::ejecutarEnArchivo(
        ruta(), QStringLiteral("CREATE TABLE Registros (Motor TEXT, Fecha TEXT, Temperatura %1, "
                               "Alarma TEXT, Hora TEXT)")
                    .arg(tipo)));
    QFile archivo(ruta());
    QVERIFY(archivo.open(QIODevice::ReadOnly));
    // The whole file is kept for a byte-by-byte comparison at the end; even a switch to WAL would
    // show, because it changes the header.
    const QByteArray antes = archivo.readAll();
    archivo.close();

    AlmacenRegistros almacen(ruta());
    QSignalSpy fallos(&almacen, &AlmacenRegistros::falloEmpezado);
    // Holds for both kinds of type: a numeric column stops the writing, not the opening.
    QVERIFY(almacen.listo());
    almacen.esperar();
    QCOMPARE(fallos.count(), guardaTexto ? 0 : 1);
    Registro fila = filaNumero(1);
    fila.Temperatura = QStringLiteral("07");
    almacen.agregar(fila);
    almacen.esperar();
    // For a numeric column the retry has to be refused again without a second falloEmpezado; for a
    // text column it must not write the row twice.
    almacen.reintentar();
    almacen.esperar();
    if (guardaTexto) {
        QCOMPARE(pruebas::filasEnArchivo(ruta()), QList<Registro>{fila});
        return;
    }
    QCOMPARE(fallos.count(), 1);
    QCOMPARE(almacen.clase(), basestation::ClaseFallo::TiposNumericos);
    QCOMPARE(fallos.first().at(0).toString(),
             QStringLiteral("el campo Temperatura %1 de la tabla Registros tiene un tipo numérico")
                 .arg(tipo));
    // The refused row is kept waiting and not dropped.
    QCOMPARE(almacen.pendientes(), 1);
    QVERIFY(archivo.open(QIODevice::ReadOnly));
    QVERIFY(archivo.readAll() == antes);
}

void TestAlmacen::carpetaEnLaRaiz_data()
{
    // primera: the first folder that would be made; dice: what the reason says.
    QTest::addColumn<QString>("primera");
    QTest::addColumn<QString>("dice");
    // The process number keeps runs that go on at the same time from using the same folder.
    const QString nombre
        = QStringLiteral("estaciones-prueba-%1").arg(QCoreApplication::applicationPid());
    QTest::newRow("HOME sin definir") << QString() << "la variable HOME no está definida";
    QTest::newRow("carpeta nueva en la raíz")
        << QDir::rootPath() + nombre << "cree la carpeta o indique otro archivo";
}

// Without HOME the default folder lands under the root of the file system: the
// store says where the file would go and why it cannot, and makes no folder
// there (before, it made /.local/share/... when allowed to).
void TestAlmacen::carpetaEnLaRaiz()
{
    QFETCH(QString, primera);
    QFETCH(QString, dice);
    const QByteArray home = qgetenv("HOME");
    const QByteArray datos = qgetenv("XDG_DATA_HOME");
    const QByteArray propia = qgetenv("BASESTATION_DB");
    const QByteArray temporal = qgetenv("TMPDIR");
    // The spill journal of a file that cannot be made goes to the temporary
    // folder, under a name from the path: the same for every run on this
    // machine, whose rows would wait here too. This run's folder is its own.
    qputenv("TMPDIR", QFile::encodeName(dir_->path()));
    const auto restaurar = [&] {
        qputenv("HOME", home);
        if (!datos.isNull())
            qputenv("XDG_DATA_HOME", datos);
        if (!propia.isNull())
            qputenv("BASESTATION_DB", propia);
        if (temporal.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", temporal);
    };
    QString ruta;
    if (primera.isEmpty()) {
        qunsetenv("HOME");
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("BASESTATION_DB");
        // Qt gives //.local/share/<program>/TEMPERATURA.mdb.
        ruta = basestation::rutaRegistros();
        primera
            = QDir::rootPath()
              + QDir::cleanPath(ruta).section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    } else {
        ruta = primera + QStringLiteral("/sub/TEMPERATURA.mdb");
    }
    const bool habia = QFileInfo::exists(primera);
    if (habia) {
        restaurar();
        QSKIP("la carpeta de la raíz ya existe: no se sabría quién la hizo");
    }
    // Nothing is checked before the folder is put away again (the fault made it).
    QString motivo;
    int pendientes = 0;
    int fallos = 0;
    int agregadas = -1;
    {
        AlmacenRegistros almacen(ruta);
        QSignalSpy espia(&almacen, &AlmacenRegistros::falloEmpezado);
        QSignalSpy escritas(&almacen, &AlmacenRegistros::filaAgregada);
        almacen.agregar(filaNumero(1));
        almacen.esperar();
        agregadas = int(escritas.count());
        fallos = int(espia.count());
        motivo = espia.value(0).value(0).toString();
        pendientes = almacen.pendientes();
    }
    // The row went to a journal during the fault (in the temporary folder): not
    // for the next run.
    for (const QString& lugar :
         basestation::DiarioRegistros(basestation::claveRuta(ruta)).lugares())
        QFile::remove(lugar);
    const bool hecha = QFileInfo::exists(primera);
    if (hecha)
        QDir(primera).removeRecursively();
    restaurar();
    QVERIFY2(!hecha, qPrintable(primera));
    QCOMPARE(agregadas, 0);
    QCOMPARE(fallos, 1);
    QVERIFY2(motivo.contains(dice), qPrintable(motivo));
    QVERIFY2(motivo.contains(QDir::toNativeSeparators(QFileInfo(ruta).absolutePath())),
             qPrintable(motivo));
    QVERIFY(motivo.contains(QStringLiteral("en la raíz del sistema de archivos")));
    QCOMPARE(pendientes, 1);
}

void TestAlmacen::pendientesSobrevivenAlCierreDeLaVentana()
{
    // In rollback mode, where the lock keeps the first look out too.
    pruebas::crearArchivo(ruta(), 0, true, false);
    pruebas::CerrojoConexion cerrojo(ruta());
    QVERIFY(cerrojo.cerrar());
    AlmacenRegistros* almacen = nullptr;
    std::unique_ptr<QSignalSpy> fallos, vueltas;
    {
        CursorRegistros c(ruta());
        almacen = c.almacen();
        QVERIFY(almacen->enFallo()); // since the first try to open the file
        fallos = std::make_unique<QSignalSpy>(almacen, &AlmacenRegistros::falloEmpezado);
        vueltas = std::make_unique<QSignalSpy>(almacen, &AlmacenRegistros::falloTerminado);
        guardar(c, filaNumero(1));
        guardar(c, filaNumero(2));
    } // the window is closed with two rows still waiting
    pruebas::soltarPendientes();
    cerrojo.abrir();

    CursorRegistros otro(ruta());
    QCOMPARE(otro.almacen(), almacen);
    QCOMPARE(otro.filasPendientes(), 2);
    guardar(otro, filaNumero(3)); // behind the waiting ones
    otro.reintentarPendientes();
    QCOMPARE(pruebas::filasEnArchivo(ruta()),
             (QList<Registro>{filaNumero(1), filaNumero(2), filaNumero(3)}));
    QCOMPARE(fallos->count(), 0);
    QVERIFY(!almacen->enFallo());
    QCOMPARE(vueltas->count(), 1);
    QCOMPARE(vueltas->first().at(0).toInt(), 3);
}

void TestAlmacen::borrarRechazadoDejaLaFila()
{
    pruebas::crearArchivo(ruta(), 2);
    CursorRegistros c(ruta());
    // Lets the writer finish setting the file up, so that the lock meets only the deletion.
    esperar(c);
    QSignalSpy rechazos(c.almacen(), &AlmacenRegistros::borradoRechazado);
    QSignalSpy borradas(c.almacen(), &AlmacenRegistros::filaBorrada);
    pruebas::CerrojoConexion cerrojo(ruta());
    QVERIFY(cerrojo.cerrar());
    // A refused deletion returns false and leaves the cursor where it was. The refusal comes as
    // borradoRechazado with the row's id and the reason, and filaBorrada stays silent.
    QVERIFY(!c.Delete());
    QCOMPARE(rechazos.count(), 1);
    QCOMPARE(rechazos.first().at(0).toLongLong(), 1);
    QCOMPARE(rechazos.first().at(1).toString(),
             QStringLiteral("el archivo está bloqueado por otro programa"));
    QCOMPARE(borradas.count(), 0);
    QCOMPARE(c.actual(), filaNumero(1));
    QCOMPARE(c.RecordCount(), 2);

    cerrojo.abrir();
    QVERIFY(c.Delete());
    // Once the row is really gone, the cursor has no current row until it is moved; it does not
    // step to row 2 by itself.
    QVERIFY(!c.hayActual());
    QCOMPARE(pruebas::filasEnArchivo(ruta()), QList<Registro>{filaNumero(2)});
    QCOMPARE(rechazos.count(), 1);
    QCOMPARE(borradas.count(), 1);
}

QTEST_GUILESS_MAIN(TestAlmacen)
#include "test_almacen.moc"
