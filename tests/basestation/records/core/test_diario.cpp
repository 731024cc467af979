// The spill journal: what still waits when the program ends is in it, flushed,
// in a text a person can read; at the next start its rows go into the record
// file in their order, each once, even when the start before stopped halfway;
// and the record file deleted or replaced under the program.
// The files are in rollback mode, as another program leaves them: the cases lock
// them, and make their folders immutable, as such a file allows.

#include "apoyo.h"

#include "basestation/records/core/almacen.h"
#include "basestation/records/core/diario.h"
#include "basestation/records/core/escriturasqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using basestation::AlmacenRegistros;
using basestation::DiarioRegistros;
using basestation::Registro;
using pruebas::filaNumero;

namespace {

QList<Registro> filasDe(int desde, int hasta)
{
    QList<Registro> filas;
    for (int i = desde; i <= hasta; ++i)
        filas << filaNumero(i);
    return filas;
}

QByteArray leerTodo(const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rows of every journal of the record file at ruta, in order.
QList<Registro> filasEnDiarios(const QString& ruta)
{
    QList<Registro> filas;
    for (const basestation::FilaEntregada& fila : DiarioRegistros(ruta).leer())
        filas << fila.registro;
    return filas;
}

QStringList tablas(const QString& ruta)
{
    return pruebas::consultarEnArchivo(
        ruta, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
}

const QRegularExpression kAvisoDiario(
    QStringLiteral("^\\d+ registros no se pudieron escribir en el archivo .* quedan en .* y se "
                   "escribirán en él al volver a arrancar el programa$"));

} // namespace

class TestDiario : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lineaIdaYVuelta_data();
    void lineaIdaYVuelta();
    void lineaQueNoEsFila_data();
    void lineaQueNoEsFila();
    void terminarLlevaLosPendientesAlDiario();
    void terminarSinPendientesEsInmediato();
    void diarioEnLaCarpetaDeDatos();
    void sinHomeNadaEnLaRaiz();
    void reposicionInterrumpidaNoDuplica();
    void pendientesDeUnaReposicionQueFalla();
    void diarioConLineasIlegibles();
    void archivoCambiado_data();
    void archivoCambiado();
    void falloLargoAcotado();
    void falloLargoYReinicio_data();
    void falloLargoYReinicio();
    void falloLargoSinDiario();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    QString diarioAlLado() const { return ruta() + QStringLiteral("-pendientes.txt"); }
    std::unique_ptr<QTemporaryDir> dir_;
    QString inmutable_;
};

void TestDiario::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void TestDiario::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestDiario::cleanup()
{
    if (!inmutable_.isEmpty())
        pruebas::ponerInmutable(inmutable_, false);
    inmutable_.clear();
    pruebas::soltarPendientes();
    dir_.reset();
}

void TestDiario::lineaIdaYVuelta_data()
{
    QTest::addColumn<Registro>("fila");
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    const QString latin1 = QString::fromLatin1(bytes);
    QTest::newRow("telegrama") << filaNumero(7);
    QTest::newRow("vacios y nulos")
        << Registro{QString(), QStringLiteral(""), QString(), QStringLiteral(" "), QString()};
    QTest::newRow("separadores") << Registro{QStringLiteral("a\tb"), QStringLiteral("\n"),
                                             QStringLiteral("\r\n"), QStringLiteral("\\t"),
                                             QStringLiteral("\\")};
    QTest::newRow("todos los bytes") << Registro{latin1, latin1, latin1, latin1, latin1};
    QTest::newRow("fuera de latin1")
        << Registro{QStringLiteral("Ñandú ☃ 😀"), QString(QChar(0xd800)), QString(QChar(0xdfff)),
                    QStringLiteral("#no es comentario"), QStringLiteral("\\u0041")};
}

// Every text a row may hold comes back from its line as it went, and the line
// holds neither a line feed nor a tab of its own.
void TestDiario::lineaIdaYVuelta()
{
    QFETCH(Registro, fila);
    const QByteArray linea = DiarioRegistros::linea(42, fila);
    QVERIFY(!linea.contains('\n'));
    QVERIFY(!linea.contains('\r'));
    QCOMPARE(linea.count('\t'), basestation::kCampos);
    qint64 numero = 0;
    Registro leida;
    QVERIFY(DiarioRegistros::leerLinea(linea, &numero, &leida));
    QCOMPARE(numero, 42);
    QCOMPARE(leida, fila);

    // A server's row also keeps the key it was handed over with.
    const basestation::ClaveEnvio clave{QStringLiteral("9f0c2a44-1b7e-4c55-a1d2-3e4f5a6b7c8d"), 17};
    const QByteArray conClave = DiarioRegistros::linea(42, fila, clave);
    QCOMPARE(conClave.count('\t'), basestation::kCampos + 2);
    basestation::ClaveEnvio leidaClave;
    QVERIFY(DiarioRegistros::leerLinea(conClave, &numero, &leida, &leidaClave));
    QCOMPARE(leida, fila);
    QCOMPARE(leidaClave.arranque, clave.arranque);
    QCOMPARE(leidaClave.secuencia, clave.secuencia);
    QVERIFY(DiarioRegistros::leerLinea(linea, &numero, &leida, &leidaClave));
    QVERIFY(leidaClave.vacia());
}

void TestDiario::lineaQueNoEsFila_data()
{
    QTest::addColumn<QByteArray>("linea");
    QTest::newRow("vacía") << QByteArray();
    QTest::newRow("sin número") << QByteArray("x\ta\tb\tc\td\te");
    QTest::newRow("número cero") << QByteArray("0\ta\tb\tc\td\te");
    QTest::newRow("cuatro campos") << QByteArray("1\ta\tb\tc\td");
    QTest::newRow("siete campos") << QByteArray("1\ta\tb\tc\td\te\tf");
    QTest::newRow("clave sin número") << QByteArray("1\ta\tb\tc\td\te\tk\tx");
    QTest::newRow("clave vacía") << QByteArray("1\ta\tb\tc\td\te\t\t3");
    QTest::newRow("escape desconocido") << QByteArray("1\ta\\x\tb\tc\td\te");
    QTest::newRow("barra al final") << QByteArray("1\ta\tb\tc\td\te\\");
    QTest::newRow("\\u corto") << QByteArray("1\t\\u12\tb\tc\td\te");
    QTest::newRow("no es UTF-8") << QByteArray("1\t\xff\xfe\tb\tc\td\te");
}

void TestDiario::lineaQueNoEsFila()
{
    QFETCH(QByteArray, linea);
    qint64 numero = 0;
    Registro fila;
    QVERIFY(!DiarioRegistros::leerLinea(linea, &numero, &fila));
}

// The file refuses rows (locked by another program) and the program ends:
// without the journal the rows that waited were gone. Now they are in the
// journal beside the file, flushed, one line each; at the next start they go
// into the file in order, the operator is told how many, and the journal and
// its marks go.
void TestDiario::terminarLlevaLosPendientesAlDiario()
{
    pruebas::crearArchivo(ruta(), 2, true, false);
    {
        pruebas::CerrojoConexion cerrojo(ruta());
        QVERIFY(cerrojo.cerrar());
        AlmacenRegistros almacen(ruta());
        for (int i = 3; i <= 52; ++i)
            almacen.agregar(filaNumero(i));
        almacen.esperar();
        QCOMPARE(almacen.pendientes(), 50);
        QTest::ignoreMessage(QtWarningMsg, kAvisoDiario);
        QCOMPARE(almacen.terminar(), 50);
        QCOMPARE(almacen.pendientes(), 0);
        // A row handed over after the end goes straight to the journal.
        almacen.agregar(filaNumero(53));
        QCOMPARE(almacen.terminar(), 0);
    }
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 2));
    const QByteArray texto = leerTodo(diarioAlLado());
    QVERIFY(texto.startsWith("# basestation"));
    QVERIFY(texto.contains("# archivo: " + QFile::encodeName(ruta()) + '\n'));
    const QList<QByteArray> lineas = texto.split('\n');
    QStringList filas;
    for (const QByteArray& l : lineas) {
        if (!l.startsWith('#') && !l.isEmpty())
            filas << QString::fromUtf8(l);
    }
    QCOMPARE(filas.size(), 51);
    QCOMPARE(filas.first(), QString::fromUtf8(DiarioRegistros::linea(1, filaNumero(3))));
    QCOMPARE(filas.last(), QString::fromUtf8(DiarioRegistros::linea(51, filaNumero(53))));

    AlmacenRegistros siguiente(ruta());
    QSignalSpy recuperados(&siguiente, &AlmacenRegistros::diarioRecuperado);
    QVERIFY(siguiente.listo());
    siguiente.esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 53));
    QCOMPARE(recuperados.count(), 1);
    QCOMPARE(recuperados.first().at(0).toInt(), 51);
    QCOMPARE(recuperados.first().at(1).toInt(), 0);
    QVERIFY(!QFile::exists(diarioAlLado()));
    QCOMPARE(tablas(ruta()), QStringList{QStringLiteral("Registros")});
    // Later rows come after them, and nothing comes twice.
    siguiente.agregar(filaNumero(54));
    siguiente.esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 54));
}

void TestDiario::terminarSinPendientesEsInmediato()
{
    AlmacenRegistros almacen(ruta());
    almacen.agregar(filaNumero(1));
    almacen.esperar();
    QCOMPARE(almacen.terminar(), 0);
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("*.txt")}, QDir::Files), QStringList());
}

// The record file's folder takes no new file: the rows that wait during the
// fault go to the journal in the user's data folder, and are found there at
// the next start.
void TestDiario::diarioEnLaCarpetaDeDatos()
{
    pruebas::crearArchivo(ruta(), 1, true, false);
    const QString datos = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QVERIFY(!datos.isEmpty());
    {
        pruebas::CerrojoConexion cerrojo(ruta());
        QVERIFY(cerrojo.cerrar());
        if (!pruebas::ponerInmutable(dir_->path(), true))
            QSKIP("este sistema de archivos no deja hacer una carpeta inmutable");
        inmutable_ = dir_->path();
        AlmacenRegistros almacen(ruta());
        for (int i = 2; i <= 4; ++i)
            almacen.agregar(filaNumero(i));
        almacen.esperar();
        QCOMPARE(almacen.enDiario() + almacen.enMemoria(), 3);
        QVERIFY(almacen.lugarDiario().startsWith(datos));
        QTest::ignoreMessage(QtWarningMsg, kAvisoDiario);
        QCOMPARE(almacen.terminar(), 3);
    }
    QVERIFY(pruebas::ponerInmutable(dir_->path(), false));
    inmutable_.clear();
    QVERIFY(!QFile::exists(diarioAlLado()));
    const QStringList lugares = DiarioRegistros(ruta()).lugares();
    QCOMPARE(lugares.size(), 3);
    QVERIFY(lugares.at(1).startsWith(datos));
    QVERIFY(QFile::exists(lugares.at(1)));

    AlmacenRegistros siguiente(ruta());
    QVERIFY(siguiente.listo());
    siguiente.esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 4));
    QVERIFY(!QFile::exists(lugares.at(1)));
}

// Without HOME the user's data folder lies under the root of the file system,
// where no folder is made: the journal goes to the temporary folder.
void TestDiario::sinHomeNadaEnLaRaiz()
{
    pruebas::crearArchivo(ruta(), 1, true, false);
    const QByteArray home = qgetenv("HOME");
    const QByteArray datos = qgetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    qunsetenv("XDG_DATA_HOME");
    const QStringList lugares = DiarioRegistros(ruta()).lugares();
    const QString raiz = QDir::rootPath()
                         + QDir::cleanPath(lugares.value(1))
                               .section(QLatin1Char('/'), 0, 0, QString::SectionSkipEmpty);
    const bool habia = QFileInfo::exists(raiz);
    int alDiario = -1;
    bool enRaiz = false;
    if (!habia && lugares.size() == 3) {
        {
            pruebas::CerrojoConexion cerrojo(ruta());
            QVERIFY(cerrojo.cerrar());
            if (pruebas::ponerInmutable(dir_->path(), true)) {
                inmutable_ = dir_->path();
                AlmacenRegistros almacen(ruta());
                for (int i = 2; i <= 3; ++i)
                    almacen.agregar(filaNumero(i));
                almacen.esperar();
                QTest::ignoreMessage(QtWarningMsg, kAvisoDiario);
                alDiario = almacen.terminar();
            }
        }
        enRaiz = QFileInfo::exists(raiz);
        if (enRaiz)
            QDir(raiz).removeRecursively();
    }
    qputenv("HOME", home);
    if (!datos.isNull())
        qputenv("XDG_DATA_HOME", datos);
    if (habia)
        QSKIP("la carpeta de la raíz ya existe: no se sabría quién la hizo");
    QCOMPARE(lugares.size(), 3);
    QVERIFY(QDir::cleanPath(lugares.at(1)).startsWith(raiz));
    if (alDiario < 0)
        QSKIP("este sistema de archivos no deja hacer una carpeta inmutable");
    QVERIFY(pruebas::ponerInmutable(dir_->path(), false));
    inmutable_.clear();
    QVERIFY2(!enRaiz, qPrintable(raiz));
    QCOMPARE(alDiario, 2);
    QVERIFY(QFile::exists(lugares.at(2)));
    QFile::remove(lugares.at(2));
}

// The start before wrote the journal's rows and stopped before the journal was
// gone (here: its folder keeps it). The next start writes none of them again.
void TestDiario::reposicionInterrumpidaNoDuplica()
{
    pruebas::crearArchivo(ruta(), 1, true, false);
    std::vector<Registro> pendientes;
    for (int i = 2; i <= 6; ++i)
        pendientes.push_back(filaNumero(i));
    QVERIFY(!DiarioRegistros(ruta()).agregar(pendientes).isEmpty());
    // In the user's data folder, which can be made to keep it.
    const QString diario = DiarioRegistros(ruta()).lugares().at(1);
    const QString carpeta = QFileInfo(diario).absolutePath();
    QVERIFY(QDir().mkpath(carpeta));
    QVERIFY(QFile::rename(diarioAlLado(), diario));
    const QByteArray copia = leerTodo(diario);
    {
        if (!pruebas::ponerInmutable(carpeta, true))
            QSKIP("este sistema de archivos no deja hacer una carpeta inmutable");
        inmutable_ = carpeta;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^no se pudo quitar el diario")));
        AlmacenRegistros almacen(ruta());
        QVERIFY(almacen.listo());
        almacen.esperar();
        QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 6));
        QVERIFY(QFile::exists(diario));
        QCOMPARE(tablas(ruta()),
                 (QStringList{QStringLiteral("Registros"), QStringLiteral("DiariosRecuperados")}));
    }
    QVERIFY(pruebas::ponerInmutable(carpeta, false));
    inmutable_.clear();
    QCOMPARE(leerTodo(diario), copia);

    AlmacenRegistros siguiente(ruta());
    QSignalSpy recuperados(&siguiente, &AlmacenRegistros::diarioRecuperado);
    QVERIFY(siguiente.listo());
    siguiente.esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 6));
    QCOMPARE(recuperados.count(), 1);
    QCOMPARE(recuperados.first().at(0).toInt(), 0); // all were there already
    QVERIFY(!QFile::exists(diario));
    QCOMPARE(tablas(ruta()), QStringList{QStringLiteral("Registros")});
}

// A journal's rows that still cannot be written when the program ends again
// stay in it once; the rows that came meanwhile follow them there.
void TestDiario::pendientesDeUnaReposicionQueFalla()
{
    pruebas::crearArchivo(ruta(), 1, true, false);
    QVERIFY(!DiarioRegistros(ruta()).agregar({filaNumero(2), filaNumero(3)}).isEmpty());
    {
        pruebas::CerrojoConexion cerrojo(ruta());
        QVERIFY(cerrojo.cerrar());
        AlmacenRegistros almacen(ruta());
        almacen.agregar(filaNumero(4));
        almacen.esperar();
        QCOMPARE(almacen.pendientes(), 3);
        QTest::ignoreMessage(QtWarningMsg, kAvisoDiario);
        QCOMPARE(almacen.terminar(), 3);
    }
    QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("*.txt")}, QDir::Files).size(), 1);
    AlmacenRegistros siguiente(ruta());
    QSignalSpy recuperados(&siguiente, &AlmacenRegistros::diarioRecuperado);
    QVERIFY(siguiente.listo());
    siguiente.esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 4));
    QCOMPARE(recuperados.count(), 1);
    QCOMPARE(recuperados.first().at(0).toInt(), 3);
}

// A line a person broke is no row: the others are written, the journal is
// kept aside under another name and the operator is told. A last line without
// its line feed (the program stopped while writing it) is no row either.
void TestDiario::diarioConLineasIlegibles()
{
    pruebas::crearArchivo(ruta(), 0, true, false);
    QVERIFY(!DiarioRegistros(ruta()).agregar({filaNumero(1), filaNumero(2)}).isEmpty());
    {
        QFile f(diarioAlLado());
        QVERIFY(f.open(QIODevice::Append));
        f.write("esto no es un registro\n");
        f.write(DiarioRegistros::linea(3, filaNumero(3)) + '\n');
        f.write(DiarioRegistros::linea(4, filaNumero(4)).left(5));
    }
    AlmacenRegistros almacen(ruta());
    QSignalSpy recuperados(&almacen, &AlmacenRegistros::diarioRecuperado);
    QVERIFY(almacen.listo());
    almacen.esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 3));
    QCOMPARE(recuperados.count(), 1);
    QCOMPARE(recuperados.first().at(0).toInt(), 3);
    QCOMPARE(recuperados.first().at(1).toInt(), 1);
    const QString apartado = recuperados.first().at(2).toString();
    QVERIFY(apartado.contains(QStringLiteral("-no-leido-")));
    QVERIFY(leerTodo(apartado).contains("esto no es un registro"));
    QVERIFY(!QFile::exists(diarioAlLado()));
}

void TestDiario::archivoCambiado_data()
{
    QTest::addColumn<QString>("caso");
    QTest::newRow("borrado") << "borrado";
    QTest::newRow("otro archivo de registros") << "otro";
    QTest::newRow("no es una base de datos") << "basura";
}

// The file is deleted or replaced while rows come. Before, they went into the
// old file (still open, seen by nobody: here through a second name of it); now
// the operator is told once and they go to the file at the path, or, when that
// is no database, they wait and go to the journal at the end. The old file
// keeps what its log held, and the new one does not take that log.
void TestDiario::archivoCambiado()
{
    QFETCH(QString, caso);
    pruebas::crearArchivo(ruta(), 0, true, false);
    const QString viejo = dir_->filePath(QStringLiteral("viejo.mdb"));
    AlmacenRegistros almacen(ruta());
    QSignalSpy cambios(&almacen, &AlmacenRegistros::archivoCambiado);
    QSignalSpy fallos(&almacen, &AlmacenRegistros::falloEmpezado);
    for (int i = 1; i <= 3; ++i)
        almacen.agregar(filaNumero(i));
    almacen.esperar();
    QVERIFY(::link(qPrintable(ruta()), qPrintable(viejo)) == 0);

    const QString otro = dir_->filePath(QStringLiteral("otro.mdb"));
    if (caso == QLatin1String("otro")) {
        pruebas::crearArchivo(otro, 2, true, false);
        QVERIFY(::rename(qPrintable(otro), qPrintable(ruta())) == 0);
    } else {
        QVERIFY(QFile::remove(ruta()));
        if (caso == QLatin1String("basura")) {
            QFile f(ruta());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        }
    }
    for (int i = 4; i <= 8; ++i) {
        almacen.agregar(filaNumero(i));
        almacen.esperar();
    }

    QCOMPARE(pruebas::filasEnArchivo(viejo), filasDe(1, 3));
    QCOMPARE(cambios.count(), 1);
    QCOMPARE(cambios.first().at(0).toBool(), caso == QLatin1String("borrado"));
    if (caso == QLatin1String("basura")) {
        QCOMPARE(fallos.count(), 1);
        QCOMPARE(fallos.first().at(0).toString(),
                 QStringLiteral("el archivo no es una base de datos de registros"));
        QCOMPARE(almacen.pendientes(), 5);
        QTest::ignoreMessage(QtWarningMsg, kAvisoDiario);
        QCOMPARE(almacen.terminar(), 5);
        // The operator puts a record file back; the rows come at the next start.
        QVERIFY(QFile::remove(ruta()));
        AlmacenRegistros siguiente(ruta());
        QVERIFY(siguiente.listo());
        siguiente.esperar();
        QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(4, 8));
        return;
    }
    QCOMPARE(fallos.count(), 0);
    QList<Registro> esperadas = caso == QLatin1String("otro") ? filasDe(1, 2) : QList<Registro>();
    esperadas << filasDe(4, 8);
    QCOMPARE(pruebas::filasEnArchivo(ruta()), esperadas);
    QCOMPARE(almacen.cuenta(), esperadas.size());
}

// A long fault: rows beyond the bound in memory go to the journal, flushed;
// memory keeps the bound. The rows that come while the journal's are written
// come after them; every row is in the file once, in order, and the journal goes.
void TestDiario::falloLargoAcotado()
{
    pruebas::crearArchivo(ruta(), 2, true, false);
    AlmacenRegistros almacen(ruta());
    almacen.limitarMemoria(5);
    QSignalSpy vueltas(&almacen, &AlmacenRegistros::falloTerminado);
    pruebas::CerrojoConexion cerrojo(ruta());
    QVERIFY(cerrojo.cerrar());
    for (int i = 3; i <= 25; ++i) {
        almacen.agregar(filaNumero(i));
        almacen.esperar();
        QVERIFY(almacen.enMemoria() <= 5);
    }
    QVERIFY(almacen.enFallo());
    QCOMPARE(almacen.enMemoria(), 5);
    QCOMPARE(almacen.enDiario(), 18);
    QCOMPARE(almacen.pendientes(), 23);
    QCOMPARE(almacen.lugarDiario(), diarioAlLado());
    // Those in memory have their place in the journal too, ahead of the others.
    QCOMPARE(filasEnDiarios(ruta()), filasDe(3, 25));

    cerrojo.abrir();
    almacen.reintentar();
    for (int i = 26; i <= 28; ++i)
        almacen.agregar(filaNumero(i));
    almacen.esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 28));
    QCOMPARE(almacen.pendientes(), 0);
    QVERIFY(!almacen.enFallo());
    QCOMPARE(vueltas.count(), 1);
    QCOMPARE(vueltas.first().at(0).toInt(), 26);
    QVERIFY(!QFile::exists(diarioAlLado()));
    QCOMPARE(tablas(ruta()), QStringList{QStringLiteral("Registros")});
}

void TestDiario::falloLargoYReinicio_data()
{
    QTest::addColumn<bool>("terminar");
    QTest::newRow("el programa se detiene de golpe") << false;
    QTest::newRow("el programa termina") << true;
}

// The program stops while the rows beyond the bound are being written (a
// first batch has gone in): the next start writes the others, each once, in
// order, and nothing twice.
void TestDiario::falloLargoYReinicio()
{
    QFETCH(bool, terminar);
    pruebas::crearArchivo(ruta(), 1, true, false);
    {
        AlmacenRegistros almacen(ruta());
        almacen.limitarMemoria(4);
        pruebas::CerrojoConexion cerrojo(ruta());
        QVERIFY(cerrojo.cerrar());
        for (int i = 2; i <= 21; ++i)
            almacen.agregar(filaNumero(i));
        almacen.esperar();
        QCOMPARE(almacen.enMemoria(), 4);
        cerrojo.abrir();
        // One batch, the rows in memory; the writer ends after it, unheard.
        almacen.reintentar();
        if (terminar)
            almacen.terminar();
    }
    const QList<Registro> antes = pruebas::filasEnArchivo(ruta());
    QVERIFY(antes.size() >= 5);
    QCOMPARE(antes, filasDe(1, int(antes.size())));
    if (!terminar)
        QCOMPARE(antes.size(), 5);

    AlmacenRegistros siguiente(ruta());
    siguiente.limitarMemoria(4);
    QVERIFY(siguiente.listo());
    siguiente.agregar(filaNumero(22));
    siguiente.esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 22));
    QCOMPARE(siguiente.pendientes(), 0);
    QCOMPARE(filasEnDiarios(ruta()), QList<Registro>());
}

// No journal can be made anywhere: the rows beyond the bound stay in memory,
// as before, said once; once a journal can be made again, memory keeps the
// bound again, the others go there in order, and all reach the file.
void TestDiario::falloLargoSinDiario()
{
    pruebas::crearArchivo(ruta(), 0, true, false);
    const QStringList lugares = DiarioRegistros(ruta()).lugares();
    QCOMPARE(lugares.size(), 3);
    const QString datos = QFileInfo(lugares.at(1)).absolutePath();
    const QString temporal = dir_->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(datos));
    QVERIFY(QDir().mkpath(temporal));
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporal));
    const QStringList cerradas{dir_->path(), datos, temporal};
    const auto abrirCarpetas = [&] {
        for (const QString& carpeta : cerradas)
            pruebas::ponerInmutable(carpeta, false);
    };
    bool inmutables = true;
    for (const QString& carpeta : cerradas)
        inmutables = inmutables && pruebas::ponerInmutable(carpeta, true);
    if (!inmutables) {
        abrirCarpetas();
        qputenv("TMPDIR", tmpdir);
        QSKIP("este sistema de archivos no deja hacer una carpeta inmutable");
    }
    AlmacenRegistros almacen(ruta());
    almacen.limitarMemoria(3);
    pruebas::CerrojoConexion cerrojo(ruta());
    QVERIFY(cerrojo.cerrar());
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^ningún diario de pendientes toma los registros .*: esperan en "
                             "memoria$")));
    for (int i = 1; i <= 6; ++i) {
        almacen.agregar(filaNumero(i));
        almacen.esperar();
    }
    const int enMemoria = almacen.enMemoria();
    const QString sinDiario = almacen.sinDiario();
    abrirCarpetas();
    qputenv("TMPDIR", tmpdir);
    QCOMPARE(enMemoria, 6);
    QVERIFY(!sinDiario.isEmpty());
    QCOMPARE(almacen.pendientes(), 6);

    // A journal again: the rows of memory and the next one go there, in order.
    QTest::qWait(AlmacenRegistros::kReintentoMs + 50);
    almacen.agregar(filaNumero(7));
    QVERIFY(almacen.sinDiario().isEmpty());
    QCOMPARE(almacen.enMemoria(), 3);
    QCOMPARE(almacen.enDiario(), 4);
    QCOMPARE(filasEnDiarios(ruta()), filasDe(1, 7));
    cerrojo.abrir();
    almacen.reintentar();
    almacen.esperar();
    QCOMPARE(pruebas::filasEnArchivo(ruta()), filasDe(1, 7));
    QCOMPARE(almacen.pendientes(), 0);
}

QTEST_GUILESS_MAIN(TestDiario)
#include "test_diario.moc"
