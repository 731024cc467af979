// The import into a record file, without a window: every row once, in order,
// whatever stops it half-way (cancel, a kill, a store that refuses rows and a
// program that ends meanwhile), and what it says when it cannot go on.
#include "apoyoimportacion.h"
#include "basestation/importacion/importacion.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/core/archivoaccess.h"
#include "basestation/records/core/importaciones.h"
#include "escritorjet.h"
#include "tests/common/archivoregistros.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

using basestation::AlmacenRegistros;
using basestation::Importacion;
using basestation::Registro;
using pruebas::FilaJet;
using pruebas::importar;
using pruebas::OpcionesJet;

namespace {

// Checks the import by comparing three accounts of it: the Resultado it returns, the rows read
// back from the record file, and the mark kept in the table Importaciones. Each test writes a Jet
// file through escribirJet and imports it into a store of its own, either in this process or by
// running the real program. Most then import the same file again, where the mark has to keep rows
// from going in twice. comoRegistros gives the expected rows, with a null field turned into an
// empty string, as the store is expected to hold it.
QList<Registro> comoRegistros(const QList<FilaJet>& filas)
{
    QList<Registro> r;
    for (const FilaJet& f : filas)
        r << Registro{f.value(0).value_or(QString()), f.value(1).value_or(QString()),
                      f.value(2).value_or(QString()), f.value(3).value_or(QString()),
                      f.value(4).value_or(QString())};
    return r;
}

// The other options keep their defaults, so the tests that use it differ in the format version
// alone.
OpcionesJet jet(int version)
{
    OpcionesJet o;
    o.version = version;
    return o;
}

// The file's own answer, as another program would read it.
qint64 marca(const QString& almacen)
{
    // Gives -1 when the file cannot be opened, 0 when the table is missing or empty (max() over no
    // rows is NULL, which reads as 0), and otherwise the highest mark. A caller that waits for the
    // first commit can therefore test for <= 0.
    const QString nombre = QStringLiteral("marca");
    qint64 ultima = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(almacen);
        // Read-only, so that asking does not create the file before the program under test does.
        // The timeout waits up to a second for a writer instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT max(Ultima) FROM Importaciones")) && q.next())
                ultima = q.value(0).toLongLong();
            else
                ultima = 0;
        }
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when it is removed; the inner
    // block above has already destroyed both.
    QSqlDatabase::removeDatabase(nombre);
    return ultima;
}

} // namespace

class TestImportacion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void unaVez_data();
    void unaVez();
    void canceladaSigue();
    void muertaSigue();
    void esperaEnElDiario();
    void accessEnElLugarDelArchivo();
    void paginaDanada();
    void orden_data();
    void orden();

private:
    QString fijar(const QString& nombre, const OpcionesJet& o, const QList<FilaJet>& filas,
                  pruebas::ArchivoJet* archivo = nullptr);
    QTemporaryDir dir_;
    pruebas::ArchivosDePrueba almacenes_;
};

void TestImportacion::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(almacenes_.valido());
}

// Writes the rows as a Jet file in the test's folder and gives its path, or an empty string if it
// could not be saved. With archivo set, the caller also gets the bytes and the page list, which
// paginaDanada needs to find a page to spoil.
QString TestImportacion::fijar(const QString& nombre, const OpcionesJet& o,
                               const QList<FilaJet>& filas, pruebas::ArchivoJet* archivo)
{
    const pruebas::ArchivoJet a = pruebas::escribirJet(o, filas);
    if (archivo)
        *archivo = a;
    const QString ruta = dir_.filePath(nombre);
    return pruebas::guardarJet(ruta, a) ? ruta : QString();
}

void TestImportacion::unaVez_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("filas");
    for (int version : {3, 4}) {
        // Four cases in all: a file of 3 rows and one of 10000, in each of the two versions.
        for (int filas : {3, 10000})
            QTest::addRow("jet%d %d", version, filas) << version << filas;
    }
}

void TestImportacion::unaVez()
{
    QFETCH(int, version);
    QFETCH(int, filas);
    QList<FilaJet> datos = pruebas::filasDePrueba(filas);
    // One row with the awkward values: letters outside ASCII, a null, an empty string and a lone
    // blank. The null and the empty string both come back empty, while the blank has to stay a
    // blank.
    datos[1] = FilaJet{QStringLiteral("Ñandú €"), std::nullopt, QString(), QStringLiteral(" "),
                       QStringLiteral("x")};
    const QString archivo = fijar(QStringLiteral("una.mdb"), jet(version), datos);
    const QString almacen = almacenes_.nuevo();
    // A row of the station's own, already there: the import goes after it.
    const Registro propio{QStringLiteral("Motor1"), QStringLiteral("01/01/2024"),
                          QStringLiteral("20"), QStringLiteral("Inactivo"),
                          QStringLiteral("09:00:00")};
    {
        AlmacenRegistros* a = AlmacenRegistros::tomar(almacen);
        a->agregar(propio);
        // The row must be in the file before the import starts, or the order checked below would
        // not be certain.
        a->esperar();
        a->soltar();
    }
    const Importacion::Resultado r = importar(archivo, almacen);
    QCOMPARE(r.estado, Importacion::Estado::Completa);
    QCOMPARE(r.nuevas, qint64(filas));
    QCOMPARE(r.hasta, qint64(filas));
    QVERIFY2(r.texto.contains(QStringLiteral("Importadas %1 filas").arg(filas)),
             qPrintable(r.texto));
    const QList<Registro> esperadas = QList<Registro>{propio} + comoRegistros(datos);
    QCOMPARE(pruebas::filasEnArchivo(almacen), esperadas);
    // The mark counts rows of the imported file, not of the store: with 3 imported rows the store
    // holds 4 and the mark says 3.
    QCOMPARE(marca(almacen), qint64(filas));

    // The same file again, under another name: nothing is added.
    const QString copia = dir_.filePath(QStringLiteral("copia.mdb"));
    // QFile::copy does not overwrite, and the folder is shared by the four cases, so the copy left
    // by the case before has to go first.
    QFile::remove(copia);
    QVERIFY(QFile::copy(archivo, copia));
    const Importacion::Resultado otra = importar(copia, almacen);
    QCOMPARE(otra.estado, Importacion::Estado::Completa);
    QCOMPARE(otra.nuevas, qint64(0));
    // The rows are recognised by the file's content, since the name differs: all of them count as
    // there before, and none as new.
    QCOMPARE(otra.antes, qint64(filas));
    QVERIFY2(otra.texto.contains(QStringLiteral("ya estaban")), qPrintable(otra.texto));
    QCOMPARE(pruebas::contarEnArchivo(almacen), qint64(filas + 1));
}

void TestImportacion::canceladaSigue()
{
    const QList<FilaJet> datos = pruebas::filasDePrueba(20000);
    const QString archivo = fijar(QStringLiteral("cancelada.mdb"), jet(4), datos);
    const QString almacen = almacenes_.nuevo();
    const Importacion::Resultado cancelada = pruebas::importarCancelando(archivo, almacen);
    QCOMPARE(cancelada.estado, Importacion::Estado::Cancelada);
    QVERIFY2(cancelada.texto.contains(QStringLiteral("se sigue donde quedó")),
             qPrintable(cancelada.texto));
    const qint64 hasta = cancelada.hasta;
    QVERIFY(hasta > 0);
    QVERIFY(hasta < 20000);
    // Rows, mark and reported place must agree after a cancel. If the mark were ahead, the next
    // run would skip rows; if it were behind, it would offer some again.
    QCOMPARE(pruebas::contarEnArchivo(almacen), hasta);
    QCOMPARE(marca(almacen), hasta);

    const Importacion::Resultado r = importar(archivo, almacen);
    QCOMPARE(r.estado, Importacion::Estado::Completa);
    QCOMPARE(r.antes, hasta);
    // The two runs add up to the whole file: stopped at 4000, the second reports 4000 before and
    // 16000 new.
    QCOMPARE(r.nuevas, 20000 - hasta);
    QCOMPARE(pruebas::filasEnArchivo(almacen), comoRegistros(datos));
}

void TestImportacion::muertaSigue()
{
    // Killed while it writes: what is in the file is a whole number of commits,
    // each with its mark, and the next run adds the rest.
    const QList<FilaJet> datos = pruebas::filasDePrueba(300000);
    const QString archivo = fijar(QStringLiteral("muerta.mdb"), jet(4), datos);
    const QString almacen = almacenes_.nuevo();
    QProcess p;
    p.setProgram(QStringLiteral(BASESTATION_EXE));
    p.setArguments({QStringLiteral("--registros"), almacen, QStringLiteral("--importar"), archivo});
    p.start();
    QVERIFY(p.waitForStarted());
    // The first commit is what is waited for, never a time.
    for (int i = 0; i < 20000 && marca(almacen) <= 0 && p.state() == QProcess::Running; ++i)
        QTest::qWait(1);
    ::kill(pid_t(p.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the program gets no chance to flush or tidy up. The file is
    // read only after the process is gone, when nothing can still be writing to it.
    QVERIFY(p.waitForFinished());
    const qint64 hecho = marca(almacen);
    QVERIFY(hecho > 0);
    QCOMPARE(pruebas::contarEnArchivo(almacen), hecho);

    // The same QProcess keeps its program and arguments, so this is the identical command run
    // again on what the killed one left.
    p.start();
    QVERIFY(p.waitForFinished(120000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(pruebas::filasEnArchivo(almacen), comoRegistros(datos));
    QCOMPARE(marca(almacen), qint64(datos.size()));
}

void TestImportacion::esperaEnElDiario()
{
    // The store refuses rows (another program holds the file's write lock): the
    // rows handed over wait; the program ends and they go to the spill journal,
    // with their keys; at the next start they go in, and the import that follows
    // adds each of the others once.
    const QList<FilaJet> datos = pruebas::filasDePrueba(10000);
    const QString archivo = fijar(QStringLiteral("espera.mdb"), jet(3), datos);
    const QString almacen = almacenes_.nuevo();
    {
        // Opens the store once so that the file is ready before the lock is taken; the refusal
        // that follows then comes from the lock and not from a file that could not be set up.
        AlmacenRegistros* a = AlmacenRegistros::tomar(almacen);
        QVERIFY(a->listo());
        a->soltar();
        // Runs the deletions left for the event loop now, before another connection asks for the
        // exclusive lock.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const QString nombre = QStringLiteral("cerrojo");
    {
        QSqlDatabase otro = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        otro.setDatabaseName(almacen);
        QVERIFY(otro.open());
        QSqlQuery cerrojo(otro);
        QVERIFY(cerrojo.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        {
            Importacion i(archivo, almacen);
            QSignalSpy espera(&i, &Importacion::esperando);
            QSignalSpy fin(&i, &Importacion::terminada);
            i.empezar();
            // The lock is held until the ROLLBACK below, so the import cannot finish by itself. It
            // has to say that it waits, with a reason, before it is cancelled.
            QVERIFY(espera.wait(60000));
            QVERIFY(!espera.first().first().toString().isEmpty());
            i.cancelar();
            QVERIFY(fin.count() == 1 || fin.wait(60000));
            QCOMPARE(i.resultado().estado, Importacion::Estado::Cancelada);
            QVERIFY2(i.resultado().texto.contains(QStringLiteral("esperan")),
                     qPrintable(i.resultado().texto));
            // The program ends while the file is still locked.
            AlmacenRegistros::terminarTodos();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Released only after the stores have ended. Earlier, the waiting rows could still have
        // gone into the file, and the journal would not be needed.
        QVERIFY(cerrojo.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(nombre);
    // Nothing got past the lock: the file has no rows, and the ones handed over are in the journal
    // beside it.
    QCOMPARE(pruebas::contarEnArchivo(almacen), qint64(0));
    QVERIFY(QFile::exists(almacen + QStringLiteral("-pendientes.txt")));

    const Importacion::Resultado r = importar(archivo, almacen);
    QCOMPARE(r.estado, Importacion::Estado::Completa);
    // How many rows come from the journal and how many from the Jet file depends on when the
    // cancel arrived, so the whole content is compared and not r.nuevas.
    QCOMPARE(pruebas::filasEnArchivo(almacen), comoRegistros(datos));
    QCOMPARE(marca(almacen), qint64(datos.size()));
    QVERIFY(!QFile::exists(almacen + QStringLiteral("-pendientes.txt")));
}

void TestImportacion::accessEnElLugarDelArchivo()
{
    // The earlier program's file copied to where the record file goes.
    const QString acceso
        = fijar(QStringLiteral("TEMPERATURA.mdb"), jet(4), pruebas::filasDePrueba(5));
    QFile f(acceso);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Kept to prove at the end that not one byte of the Access file changed.
    const QByteArray antes = f.readAll();
    f.close();
    const QString otro = fijar(QStringLiteral("otro.mdb"), jet(3), pruebas::filasDePrueba(5));

    const Importacion::Resultado r = importar(otro, acceso);
    QCOMPARE(r.estado, Importacion::Estado::Fallida);
    QVERIFY2(r.texto.contains(basestation::motivoArchivoAccess()), qPrintable(r.texto));
    // The message has to be of use to the operator: it gives the option to import the misplaced
    // file, with its path in quotes, and a name for the record file.
    QVERIFY2(r.texto.contains(QStringLiteral("--importar \"%1\"").arg(acceso)),
             qPrintable(r.texto));
    QVERIFY(r.texto.contains(QStringLiteral("TEMPERATURA-registros.mdb")));

    // The store says what it is, and writes nothing there, whatever it is handed.
    AlmacenRegistros* a = AlmacenRegistros::tomar(acceso);
    QVERIFY(!a->listo());
    QCOMPARE(a->motivo(), basestation::motivoArchivoAccess());
    QCOMPARE(a->clase(), basestation::ClaseFallo::Danado);
    // Adding, waiting and retrying are the ways a row could reach the file; none may touch it,
    // even though the store has a row pending.
    a->agregar(Registro{QStringLiteral("Motor1"), {}, {}, {}, {}});
    a->esperar();
    a->reintentar();
    a->esperar();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), antes);
    f.close();
    // SQLite makes these files beside a database it works on, so finding one would show that the
    // Access file had been opened as a database for writing.
    for (const char* resto : {"-wal", "-shm", "-journal"})
        QVERIFY2(!QFile::exists(acceso + QLatin1String(resto)), resto);
    a->terminar();
    a->soltar();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The row handed over may have been put in a journal next to the file; removing it does no
    // harm if there is none.
    QFile::remove(acceso + QStringLiteral("-pendientes.txt"));
}

void TestImportacion::paginaDanada()
{
    pruebas::ArchivoJet a;
    const QList<FilaJet> datos = pruebas::filasDePrueba(10000);
    QString archivo = fijar(QStringLiteral("danada.mdb"), jet(4), datos, &a);
    // A page's place is its number times the page size: with pages of 4096 bytes, page 7 starts at
    // 28672. The index 3 picks the fourth data page, so there are readable rows before it.
    const qsizetype donde = qsizetype(a.paginasDatos.at(3)) * a.tamanoPagina;
    // Zeros of exactly one page's length, so the file keeps its size and the other pages stay
    // where they were.
    a.bytes.replace(donde, a.tamanoPagina, QByteArray(a.tamanoPagina, '\0'));
    QVERIFY(pruebas::guardarJet(archivo, a));
    const QString almacen = almacenes_.nuevo();
    const Importacion::Resultado r = importar(archivo, almacen);
    QCOMPARE(r.estado, Importacion::Estado::Incompleta);
    QVERIFY(r.hasta > 0 && r.hasta < 10000);
    // The text names the rows that are lacking, not those read: with 9900 stored it says 100 of
    // the 10000.
    QVERIFY2(r.texto.contains(QStringLiteral("%1 de las 10000 filas").arg(10000 - r.hasta)),
             qPrintable(r.texto));
    QVERIFY2(r.texto.contains(QStringLiteral("no está completa")), qPrintable(r.texto));
    QCOMPARE(pruebas::contarEnArchivo(almacen), r.hasta);
    // Again: the same rows are read, and none goes in twice; still not complete.
    const Importacion::Resultado otra = importar(archivo, almacen);
    // A mark for the rows already stored must not make a damaged file pass for complete on the
    // second run.
    QCOMPARE(otra.estado, Importacion::Estado::Incompleta);
    QCOMPARE(otra.nuevas, qint64(0));
    QCOMPARE(pruebas::contarEnArchivo(almacen), r.hasta);
}

void TestImportacion::orden_data()
{
    QTest::addColumn<QString>("caso");
    QTest::addColumn<int>("salida");
    QTest::addColumn<QString>("dice");
    QTest::newRow("completa") << "bien" << 0 << "Importadas 50 filas";
    // Depends on the case before it: both use the same file and the same store, so the 50 rows are
    // there already.
    QTest::newRow("otra vez") << "bien" << 0 << "ya estaban";
    QTest::newRow("sin Hora") << "sinhora" << 1 << "le falta el campo Hora";
    QTest::newRow("dañada") << "danada" << 1 << "no está completa";
    // No file is made for this case, so the program meets a path with nothing there.
    QTest::newRow("no existe") << "nada" << 1 << "no existe";
}

void TestImportacion::orden()
{
    QFETCH(QString, caso);
    QFETCH(int, salida);
    QFETCH(QString, dice);
    // Static, so it is made once and shared by all the cases; a new store for each would leave
    // "otra vez" with nothing imported before.
    static const QString almacen = almacenes_.nuevo();
    const QString archivo = dir_.filePath(caso + QStringLiteral(".mdb"));
    if (caso == QLatin1String("bien") && !QFile::exists(archivo))
        QVERIFY(!fijar(QStringLiteral("bien.mdb"), jet(3), pruebas::filasDePrueba(50)).isEmpty());
    if (caso == QLatin1String("sinhora")) {
        OpcionesJet o = jet(4);
        // Drops the last field from the table's definition, which is the Hora the program has to
        // miss.
        o.campos.removeLast();
        QVERIFY(!fijar(QStringLiteral("sinhora.mdb"), o, pruebas::filasDePrueba(5)).isEmpty());
    }
    if (caso == QLatin1String("danada")) {
        pruebas::ArchivoJet a = pruebas::escribirJet(jet(4), pruebas::filasDePrueba(3000));
        // Spoils the second data page in memory, before the file is saved for the first time.
        a.bytes.replace(qsizetype(a.paginasDatos.at(1)) * a.tamanoPagina, a.tamanoPagina,
                        QByteArray(a.tamanoPagina, '\0'));
        QVERIFY(pruebas::guardarJet(archivo, a));
    }
    QProcess p;
    p.start(QStringLiteral(BASESTATION_EXE),
            {QStringLiteral("--registros"), almacen, QStringLiteral("--importar"), archivo});
    QVERIFY(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    QCOMPARE(p.exitCode(), salida);
    // The stream is checked along with the words: success speaks on standard output, failure on
    // standard error. Both are shown when the check fails.
    QVERIFY2((salida == 0 ? out : err).contains(dice), qPrintable(out + err));
    QVERIFY2((salida == 0 ? out : err).contains(archivo), qPrintable(out + err));
}

// A QCoreApplication is enough, as no window is made, and it still gives the signals and waits
// above an event loop.
QTEST_GUILESS_MAIN(TestImportacion)
#include "test_importacion.moc"
