// The record file: where it lives, how it is made, and that no row is lost when
// the file refuses it for a while.

#include "apoyo.h"

#include "basestation/records/basededatos.h"
#include "basestation/records/enlace.h"
#include "tests/common/avisosgrabados.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using basestation::Registro;
using pruebas::filaNumero;
using pruebas::VentanaPrueba;

namespace {

// Holds the write lock of a record file, as another program would.
class Cerrojo {
public:
    // The blocked-file test owns its lock through a Cerrojo pointer, so the destructor must be
    // virtual for the derived one to run and let the file go.
    virtual ~Cerrojo() = default;
    // True means the lock is held; a test must check it before it expects any write to be refused.
    virtual bool cerrar() = 0;
    // Harmless with no lock held, and on a second call: the destructors call it again after a test
    // has already done so.
    virtual void abrir() = 0;
};

// Locks from inside the test process. SQLite sets connections against each other even within one
// process, so a second connection is enough to keep the program's writes out.
class CerrojoConexion final : public Cerrojo {
public:
    explicit CerrojoConexion(const QString& ruta) : ruta_(ruta) { }
    // A failed check returns from the test at once; releasing here keeps the lock and the
    // connection name from leaking into the next test.
    ~CerrojoConexion() override { abrir(); }
    bool cerrar() override
    {
        // db is only a handle. The connection stays registered under kNombre after the return, and
        // with it the open transaction that holds the lock.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kNombre);
        db.setDatabaseName(ruta_);
        return db.open() && QSqlQuery(db).exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    void abrir() override
    {
        if (!QSqlDatabase::contains(kNombre))
            return;
        {
            // The inner block destroys this handle before removeDatabase, which would otherwise
            // warn that the connection is still in use.
            QSqlDatabase db = QSqlDatabase::database(kNombre);
            QSqlQuery(db).exec(QStringLiteral("COMMIT"));
            db.close();
        }
        QSqlDatabase::removeDatabase(kNombre);
    }

private:
    // One name for all instances, so only one lock of this kind can be held at a time.
    static inline const QString kNombre = QStringLiteral("prueba-cerrojo");
    QString ruta_;
};

// Locks from a separate sqlite3 process, kept alive for as long as the lock is wanted. It needs
// that program installed, so the test looks for it first.
class CerrojoProceso final : public Cerrojo {
public:
    explicit CerrojoProceso(const QString& ruta) : ruta_(ruta) { }
    ~CerrojoProceso() override
    {
        // Ask the shell to commit and quit first; kill it only if it is still there after the wait
        // inside abrir().
        abrir();
        if (sqlite_.state() != QProcess::NotRunning) {
            sqlite_.kill();
            sqlite_.waitForFinished(5000);
        }
    }
    bool cerrar() override
    {
        sqlite_.start(QStringLiteral("sqlite3"), {ruta_});
        if (!sqlite_.waitForStarted(5000))
            return false;
        // The SELECT follows the BEGIN, so its word in the output shows that the shell has got
        // that far. The input stays open, because the shell would exit at its end and drop the
        // lock.
        sqlite_.write("BEGIN EXCLUSIVE;\nSELECT 'cerrado';\n");
        QByteArray salida;
        // At most 50 waits of 100 ms, about 5 s. The output is accumulated because the word may
        // arrive in pieces.
        for (int intento = 0; intento < 50 && !salida.contains("cerrado"); ++intento) {
            sqlite_.waitForReadyRead(100);
            salida += sqlite_.readAllStandardOutput();
        }
        return salida.contains("cerrado");
    }
    void abrir() override
    {
        if (sqlite_.state() != QProcess::Running)
            return;
        sqlite_.write("COMMIT;\n.quit\n");
        sqlite_.closeWriteChannel();
        // Waiting for the exit makes sure the lock is gone before the caller goes on to write.
        sqlite_.waitForFinished(5000);
    }

private:
    QString ruta_;
    QProcess sqlite_;
};

// Sets or clears the file's immutable flag, which, unlike permission bits, also stops root from
// writing. Returns false where the file system has no such flag or the process lacks the privilege
// to change it.
bool ponerInmutable(const QString& ruta, bool si)
{
    // Read-only is enough for the ioctl, and needed: an immutable file cannot be opened for
    // writing, so the flag could not be cleared again.
    const int fd = ::open(QFile::encodeName(ruta).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int banderas = 0;
    bool bien = ::ioctl(fd, FS_IOC_GETFLAGS, &banderas) == 0;
    if (bien) {
        // Only this bit changes; the flags just read are written back with it.
        banderas = si ? (banderas | FS_IMMUTABLE_FL) : (banderas & ~FS_IMMUTABLE_FL);
        bien = ::ioctl(fd, FS_IOC_SETFLAGS, &banderas) == 0;
    }
    ::close(fd);
    return bien;
}

// Lists the columns of Registros in table order as name and type, such as "Motor TEXT", from
// fields 1 and 2 of table_info. If the table does not exist the list is empty.
QStringList columnas(const QString& ruta)
{
    QStringList nombres;
    const QString conexion = QStringLiteral("prueba-columnas");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexion);
        db.setDatabaseName(ruta);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA table_info(Registros)"));
        while (q.next())
            nombres << q.value(1).toString() + QLatin1Char(' ') + q.value(2).toString();
    }
    QSqlDatabase::removeDatabase(conexion);
    return nombres;
}

// First field of the first row, as text. A failed query and one without rows both give an empty
// string.
QString consultarUno(const QString& ruta, const QString& sql)
{
    QString valor;
    const QString conexion = QStringLiteral("prueba-consulta");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conexion);
        db.setDatabaseName(ruta);
        db.open();
        QSqlQuery q(db);
        if (q.exec(sql) && q.next())
            valor = q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(conexion);
    return valor;
}

} // namespace

class TestAlmacen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rutaDeLaVariable();
    void creaCarpetaArchivoYTabla();
    void archivoExistenteSeUsaTalCual_data();
    void archivoExistenteSeUsaTalCual();
    void archivoBloqueado_data();
    void archivoBloqueado();
    void fallosDelArchivo_data();
    void fallosDelArchivo();
    void pendientesSobrevivenAlCierreDeLaVentana();
    void borrarRechazadoDejaLaFila();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<QTemporaryDir> dir_;
    // Path of a file the test made immutable, empty if there is none; cleanup() uses it.
    QString inmutable_;
};

void TestAlmacen::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestAlmacen::cleanup()
{
    // Before dir_.reset(): an immutable file cannot be deleted, so the temporary folder would stay
    // behind. This runs after a failed or skipped test too.
    if (!inmutable_.isEmpty())
        ponerInmutable(inmutable_, false);
    inmutable_.clear();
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
    // A null value means the variable was not set; one set to empty is not null and is put back.
    if (!antes.isNull())
        qputenv("BASESTATION_DB", antes);
}

void TestAlmacen::creaCarpetaArchivoYTabla()
{
    pruebas::AvisosGrabados avisos;
    // Three folder levels that do not exist yet; opening the window must make them all, and the
    // file.
    const QString ruta = dir_->filePath(QStringLiteral("no/existe/aun/TEMPERATURA.mdb"));
    {
        VentanaPrueba v(ruta);
        QVERIFY(QFileInfo(ruta).isFile());
        QCOMPARE(v.enlace().RecordCount(), 0);
        v.mostrar({QStringLiteral("Motor2"), QStringLiteral("21/12/2003"), QStringLiteral("27"),
                   QStringLiteral("Activada"), QStringLiteral("10:00:00")});
        basestation::GuardarRegistro(v);
    }
    pruebas::soltarPendientes();
    QCOMPARE(avisos.avisos.size(), 0);
    QCOMPARE(columnas(ruta),
             (QStringList{QStringLiteral("Motor TEXT"), QStringLiteral("Fecha TEXT"),
                          QStringLiteral("Temperatura TEXT"), QStringLiteral("Alarma TEXT"),
                          QStringLiteral("Hora TEXT")}));
    // sqlite_master has a row for each table and index, so 1 means that Registros is the only
    // thing created.
    QCOMPARE(consultarUno(ruta, QStringLiteral("SELECT count(*) FROM sqlite_master")),
             QStringLiteral("1"));
    // WAL mode is stored in the file itself, so this new connection sees what the program chose.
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
    // With a key in front and the columns reversed, code that went by position instead of by name
    // would put values in the wrong fields.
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
    // All the CREATE statements joined in one string: a table or index added, altered or dropped
    // by the program would change it.
    const QString esquema = QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master");
    const QString antes = consultarUno(ruta(), esquema);

    {
        VentanaPrueba v(ruta());
        // The row already in the file is the current one as soon as the window opens.
        QCOMPARE(v.enlace().actual(), filaNumero(1));
        v.mostrar(filaNumero(2));
        basestation::GuardarRegistro(v);
        QCOMPARE(v.enlace().RecordCount(), 2);
    }
    pruebas::soltarPendientes();
    QCOMPARE(consultarUno(ruta(), esquema), antes);
    QCOMPARE(pruebas::filasEnArchivo(ruta()), (QList<Registro>{filaNumero(1), filaNumero(2)}));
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
    pruebas::AvisosGrabados avisos;
    // One row goes in before the lock, so the file has something to compare while writes are
    // refused.
    pruebas::crearArchivo(ruta(), 1);
    VentanaPrueba serie(ruta());
    std::unique_ptr<Cerrojo> cerrojo;
    if (otroProceso)
        cerrojo = std::make_unique<CerrojoProceso>(ruta());
    else
        cerrojo = std::make_unique<CerrojoConexion>(ruta());
    QVERIFY(cerrojo->cerrar());

    // Times three saves and the opening of a window, all under the lock. One driver wait of 5 s
    // would already break the 3 s limit; three would take 15 s.
    QElapsedTimer reloj;
    reloj.start();
    QList<Registro> esperadas{filaNumero(1)};
    serie.mostrar(filaNumero(2));
    basestation::GuardarRegistro(serie);
    VentanaPrueba internet(ruta()); // a window opened while the file is locked
    internet.mostrar(filaNumero(3));
    basestation::GuardarRegistro(internet);
    serie.mostrar(filaNumero(4));
    basestation::GuardarRegistro(serie);
    esperadas << filaNumero(2) << filaNumero(3) << filaNumero(4);
    // The driver's own wait (5 s a row) would freeze the windows.
    QVERIFY2(reloj.elapsed() < 3000, qPrintable(QString::number(reloj.elapsed())));

    // On a WAL file the lock keeps writers out but not readers, so this can look inside: only row
    // 1 is there.
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas.mid(0, 1));
    // Two rows came from serie and one from internet, yet both report 3: the queue belongs to the
    // file, not to the window.
    QCOMPARE(serie.enlace().filasPendientes(), 3);
    QCOMPARE(internet.enlace().filasPendientes(), 3);
    serie.enlace().reintentarPendientes(); // still locked
    QCOMPARE(serie.enlace().filasPendientes(), 3);
    // Three refused rows and a failed retry give a single notice.
    QCOMPARE(avisos.avisos.size(), 1);
    const pruebas::Aviso fallo = avisos.avisos.first();
    QVERIFY(!fallo.bloqueante);
    QVERIFY2(fallo.texto.contains(QDir::toNativeSeparators(ruta())), qPrintable(fallo.texto));
    QVERIFY2(fallo.texto.contains(QStringLiteral("bloqueado por otro programa")),
             qPrintable(fallo.texto));

    cerrojo->abrir();
    // Retried through one window only; the other's count must fall to 0 as well.
    internet.enlace().reintentarPendientes();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);
    QCOMPARE(serie.enlace().filasPendientes(), 0);
    QCOMPARE(avisos.avisos.size(), 2);
    QVERIFY2(avisos.avisos.last().texto.contains(QStringLiteral("los 3 registros")),
             qPrintable(avisos.avisos.last().texto));

    // Back to normal: the next row goes straight in, nothing is written twice.
    serie.mostrar(filaNumero(5));
    basestation::GuardarRegistro(serie);
    // A retry with nothing waiting must add no row.
    serie.enlace().reintentarPendientes();
    esperadas << filaNumero(5);
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);
    // 1 row from the start, 3 that waited and 1 written directly; internet sees the last one
    // though serie saved it.
    QCOMPARE(serie.enlace().RecordCount(), 5);
    QCOMPARE(internet.enlace().RecordCount(), 5);
    QCOMPARE(avisos.avisos.size(), 2);
}

// caso chooses how the file is spoiled, motivo is the text the notice must contain, and previas is
// how many rows the file holds beforehand. Only the read-only case starts from a real record file,
// hence its 1.
void TestAlmacen::fallosDelArchivo_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<QString>("motivo");
    QTest::addColumn<int>("previas");
    QTest::newRow("carpeta imposible") << "carpeta"
                                       << "no se pudo crear la carpeta" << 0;
    QTest::newRow("la ruta es una carpeta") << "ruta carpeta"
                                            << "carpeta, no un archivo" << 0;
    QTest::newRow("no es una base de datos") << "basura"
                                             << "no es una base de datos" << 0;
    QTest::newRow("solo lectura") << "solo lectura"
                                  << "solo lectura" << 1;
}

// Each case runs the same course: spoil the path, save two rows that cannot be written, clear the
// obstacle, and retry from the same window without reopening it.
void TestAlmacen::fallosDelArchivo()
{
    QFETCH(QString, caso);
    QFETCH(QString, motivo);
    QFETCH(int, previas);
    // A local copy, because the "carpeta" case moves the path below the blocking file.
    QString ruta = this->ruta();
    const QString bloque = dir_->filePath(QStringLiteral("bloque"));
    if (caso == QLatin1String("carpeta")) {
        // A file stands where the folder should be made.
        QFile f(bloque);
        QVERIFY(f.open(QIODevice::WriteOnly));
        ruta = bloque + QStringLiteral("/sub/TEMPERATURA.mdb");
    } else if (caso == QLatin1String("ruta carpeta")) {
        QVERIFY(QDir().mkpath(ruta));
    } else if (caso == QLatin1String("basura")) {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Not empty on purpose: SQLite accepts an empty file as a new database, but not 8192 bytes
        // without its header.
        f.write(QByteArray(8192, 'x'));
    } else {
        pruebas::crearArchivo(ruta, previas);
        if (!ponerInmutable(ruta, true))
            QSKIP("este sistema de archivos no deja hacer un archivo inmutable");
        // Noted only once the flag is set, so cleanup() can lift it if a later check fails.
        inmutable_ = ruta;
    }

    pruebas::AvisosGrabados avisos;
    QList<Registro> esperadas;
    for (int i = 1; i <= previas; ++i)
        esperadas << filaNumero(i);
    {
        VentanaPrueba v(ruta);
        for (int i = 1; i <= 2; ++i) {
            // Rows 11 and 12, which cannot be mistaken for row 1 already in the file.
            v.mostrar(filaNumero(10 + i));
            basestation::GuardarRegistro(v);
            esperadas << filaNumero(10 + i);
        }
        // A retry while the fault lasts must neither lose a row nor give a second notice.
        v.enlace().reintentarPendientes();
        QCOMPARE(v.enlace().filasPendientes(), 2);
        QCOMPARE(avisos.avisos.size(), 1);
        const QString texto = avisos.avisos.first().texto;
        QVERIFY2(texto.contains(QDir::toNativeSeparators(ruta)), qPrintable(texto));
        QVERIFY2(texto.contains(motivo), qPrintable(texto));
        QVERIFY(!avisos.avisos.first().bloqueante);
        QCOMPARE(pruebas::filasEnArchivo(ruta).size(), previas);

        // The operator clears the way.
        if (caso == QLatin1String("carpeta"))
            QVERIFY(QFile::remove(bloque));
        else if (caso == QLatin1String("ruta carpeta"))
            QVERIFY(QDir(ruta).removeRecursively());
        else if (caso == QLatin1String("basura"))
            QVERIFY(QFile::remove(ruta));
        else
            QVERIFY(ponerInmutable(ruta, false));

        // In the first three cases nothing usable is left at the path, so this retry also has to
        // make the file and its table, and in the first the folder.
        v.enlace().reintentarPendientes();
        QCOMPARE(v.enlace().filasPendientes(), 0);
        QCOMPARE(pruebas::filasEnArchivo(ruta), esperadas);
        QCOMPARE(avisos.avisos.size(), 2);
        QVERIFY2(avisos.avisos.last().texto.contains(QStringLiteral("los 2 registros")),
                 qPrintable(avisos.avisos.last().texto));
        // 2 rows, or 3 in the read-only case, where row 1 was there before.
        QCOMPARE(v.enlace().RecordCount(), esperadas.size());
        v.enlace().MoveLast();
        QCOMPARE(v.enlace().actual(), esperadas.last());
    }
}

void TestAlmacen::pendientesSobrevivenAlCierreDeLaVentana()
{
    pruebas::AvisosGrabados avisos;
    pruebas::crearArchivo(ruta(), 0);
    CerrojoConexion cerrojo(ruta());
    QVERIFY(cerrojo.cerrar());
    {
        VentanaPrueba v(ruta());
        v.mostrar(filaNumero(1));
        basestation::GuardarRegistro(v);
        v.mostrar(filaNumero(2));
        basestation::GuardarRegistro(v);
    } // the window is closed with two rows still waiting
    // Called with the lock still held, so the rows cannot reach the file here; the next window
    // must still find both of them waiting.
    pruebas::soltarPendientes();
    cerrojo.abrir();

    VentanaPrueba otra(ruta());
    QCOMPARE(otra.enlace().filasPendientes(), 2);
    otra.mostrar(filaNumero(3));
    basestation::GuardarRegistro(otra); // behind the waiting ones
    otra.enlace().reintentarPendientes();
    QCOMPARE(pruebas::filasEnArchivo(ruta()),
             (QList<Registro>{filaNumero(1), filaNumero(2), filaNumero(3)}));
    // One notice when the fault began and one when the rows were written; changing windows adds
    // none.
    QCOMPARE(avisos.avisos.size(), 2);
}

// Unlike a new row, a refused deletion is not queued: the operator is told, the row stays current,
// and Delete() has to be called again.
void TestAlmacen::borrarRechazadoDejaLaFila()
{
    pruebas::AvisosGrabados avisos;
    pruebas::crearArchivo(ruta(), 2);
    VentanaPrueba v(ruta());
    CerrojoConexion cerrojo(ruta());
    QVERIFY(cerrojo.cerrar());
    v.enlace().Delete();
    QCOMPARE(avisos.avisos.size(), 1);
    QVERIFY2(avisos.avisos.first().texto.contains(QStringLiteral("No se pudo eliminar")),
             qPrintable(avisos.avisos.first().texto));
    QVERIFY(avisos.avisos.first().texto.contains(QDir::toNativeSeparators(ruta())));
    QVERIFY(!avisos.avisos.first().bloqueante);
    // Row 1, current since the window opened, is still shown and counted.
    QCOMPARE(v.enlace().actual(), filaNumero(1));
    QCOMPARE(v.enlace().RecordCount(), 2);

    cerrojo.abrir();
    v.enlace().Delete();
    // After a deletion no row is current; the window does not move on to row 2 by itself.
    QVERIFY(!v.enlace().hayActual());
    QCOMPARE(pruebas::filasEnArchivo(ruta()), QList<Registro>{filaNumero(2)});
    // Still the notice of the refusal: a deletion that works says nothing.
    QCOMPARE(avisos.avisos.size(), 1);
}

QTEST_MAIN(TestAlmacen)
#include "test_almacen.moc"
