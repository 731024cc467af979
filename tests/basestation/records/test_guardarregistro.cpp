// GuardarRegistro: one committed row from what a station window shows, byte for byte.

#include "apoyo.h"

#include "basestation/records/guardarregistro.h"

#include "shell/reloj.h"

#include <QTemporaryDir>
#include <QTest>

using basestation::Registro;
using pruebas::VentanaPrueba;

// Saves what a test window holds and reads the file back to see that each save added one row with
// exactly those texts. A test fills a VentanaPrueba, through mostrar() for the boxes or directly
// through fecha1 and hora, calls guardar(), and then waits with esperarEscritor() before
// filasEnArchivo() reads the rows. Without that wait the read could come before the write. Each
// test has its own directory, so row counts start from nothing.
class TestGuardarRegistro : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textosExactos_data();
    void textosExactos();
    void camposVacios();
    void guardarSobreLaFilaQueMuestranLasCajas();
    void dosGuardadosIgualesSonDosFilas();
    void despuesDeMedianocheGuardaLaFechaDeCarga();
    void fechaIdaYVuelta_data();
    void fechaIdaYVuelta();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestGuardarRegistro::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

// The clock installed by the midnight test refers to a local variable of that test, which is gone
// by now, even after an early failure. It is replaced first, before anything here can ask for the
// time.
void TestGuardarRegistro::cleanup()
{
    shell::instalarReloj({});
    pruebas::soltarPendientes();
    dir_.reset();
}

void TestGuardarRegistro::textosExactos_data()
{
    QTest::addColumn<QString>("texto");
    QByteArray bytes;
    for (int b = 1; b < 256; ++b)
        bytes.append(char(b));
    QTest::newRow("vacio") << QString();
    QTest::newRow("blancos") << QStringLiteral("   ");
    QTest::newRow("comillas") << QStringLiteral("'\"''\"");
    QTest::newRow("sql") << QStringLiteral("x'); DROP TABLE Registros; --");
    // Latin-1 maps each byte to the character of the same number, giving 255 characters from
    // U+0001 to U+00FF. Zero has its own row below.
    QTest::newRow("bytes 1-255") << QString::fromLatin1(bytes);
    // The length 7 is given because the text would otherwise end at the NUL, as "Mo".
    QTest::newRow("nul dentro") << QString::fromLatin1(QByteArray("Mo\0tor1", 7));
    QTest::newRow("mas largo que una caja de texto") << QString(40000, QLatin1Char('7'));
}

// Every field keeps its text, whichever it is; the date too when it reads as no date.
void TestGuardarRegistro::textosExactos()
{
    QFETCH(QString, texto);
    {
        // The inner scope destroys the saving window before the file is read.
        VentanaPrueba v(ruta());
        v.mostrar({texto, texto, texto, texto, texto});
        pruebas::guardar(v);
        pruebas::esperarEscritor(v.enlace());
    }
    const QList<Registro> filas = pruebas::filasEnArchivo(ruta());
    QCOMPARE(filas.size(), 1);
    const Registro esperado{texto, texto, texto, texto, texto};
    QCOMPARE(filas.first(), esperado);
    QCOMPARE(filas.first().Motor.size(), texto.size());

    // And back through a binding of the program, into its bound boxes.
    VentanaPrueba otra(ruta());
    QCOMPARE(otra.enlace().actual(), esperado);
    QCOMPARE(otra.enCajas(), esperado);
}

// mostrar() is never called, so the boxes hold nothing; date and time still reach the row from
// fecha1 and hora.
void TestGuardarRegistro::camposVacios()
{
    VentanaPrueba v(ruta());
    v.fecha1 = shell::textoFecha(QDate(2003, 12, 21));
    v.hora = QStringLiteral("10:11:12");
    pruebas::guardar(v);
    pruebas::esperarEscritor(v.enlace());
    const QList<Registro> filas = pruebas::filasEnArchivo(ruta());
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas.first(), (Registro{QString(), v.fecha1, QString(), QString(), v.hora}));
    // Keeps the comparison above from passing merely because textoFecha() gave an empty text.
    QVERIFY(!filas.first().Fecha.isEmpty());
}

// The boxes show the current row when the save starts: fields equal to it, and an
// empty one where it has text, are written as the window shows them.
void TestGuardarRegistro::guardarSobreLaFilaQueMuestranLasCajas()
{
    pruebas::crearArchivo(ruta(), 1);
    VentanaPrueba v(ruta());
    QCOMPARE(v.enCajas(), pruebas::filaNumero(1));
    const Registro r{QStringLiteral("M1"), QStringLiteral("F9"), QStringLiteral("T1"), QString(),
                     QStringLiteral("H1")};
    v.mostrar(r);
    pruebas::guardar(v);
    pruebas::esperarEscritor(v.enlace());
    // The row that was current stays as it was and the new one follows it: saving adds, it does
    // not edit.
    QCOMPARE(pruebas::filasEnArchivo(ruta()), (QList<Registro>{pruebas::filaNumero(1), r}));
    QCOMPARE(v.enCajas(), r);
}

void TestGuardarRegistro::dosGuardadosIgualesSonDosFilas()
{
    VentanaPrueba v(ruta());
    const Registro r{QStringLiteral("Motor2"), shell::textoFecha(QDate(2003, 12, 21)),
                     QStringLiteral("27"), QStringLiteral("Activada"), QStringLiteral("09:00:00")};
    v.mostrar(r);
    // The second save does not wait for the first; one wait afterwards covers both, and equal rows
    // are not merged.
    pruebas::guardar(v);
    pruebas::guardar(v);
    pruebas::esperarEscritor(v.enlace());
    QCOMPARE(pruebas::filasEnArchivo(ruta()), (QList<Registro>{r, r}));
    QCOMPARE(v.enlace().RecordCount(), 2);
}

void TestGuardarRegistro::despuesDeMedianocheGuardaLaFechaDeCarga()
{
    QDateTime ahora(QDate(2003, 12, 21), QTime(23, 59, 50));
    // Captured by reference, so assigning ahora below moves the program's clock.
    shell::instalarReloj([&] { return ahora; });
    VentanaPrueba v(ruta());
    // The window's load: the date once, the clock on every tick.
    v.fecha1 = shell::fechaActual();
    v.hora = shell::horaActual();
    v.mostrar({QStringLiteral("Motor1"), v.fecha1, QStringLiteral("22"), QStringLiteral("Activada"),
               v.hora});

    // Forty seconds later it is the next day, but only hora is refreshed. The row must pair the
    // 21st, taken at load, with 00:00:30, although the boxes were last given 23:59:50.
    ahora = QDateTime(QDate(2003, 12, 22), QTime(0, 0, 30));
    v.hora = shell::horaActual();
    pruebas::guardar(v);
    pruebas::esperarEscritor(v.enlace());

    const QList<Registro> filas = pruebas::filasEnArchivo(ruta());
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas.first().Fecha, shell::textoFecha(QDate(2003, 12, 21)));
    QCOMPARE(filas.first().Hora, shell::textoHora(QTime(0, 0, 30)));
}

void TestGuardarRegistro::fechaIdaYVuelta_data()
{
    QTest::addColumn<QString>("fecha1");
    QTest::addColumn<QString>("guardada");
    const QString corta = shell::textoFecha(QDate(2003, 12, 21));
    QTest::newRow("fecha corta") << corta << corta;
    QTest::newRow("primero de enero")
        << shell::textoFecha(QDate(2004, 1, 1)) << shell::textoFecha(QDate(2004, 1, 1));
    // Texts that are no valid date must come back unchanged: 31/02/2003 is neither emptied nor
    // moved into March.
    QTest::newRow("no es fecha") << QStringLiteral("Label1") << QStringLiteral("Label1");
    QTest::newRow("fecha imposible")
        << QStringLiteral("31/02/2003") << QStringLiteral("31/02/2003");
    QTest::newRow("vacia") << QString() << QString();
}

void TestGuardarRegistro::fechaIdaYVuelta()
{
    QFETCH(QString, fecha1);
    QFETCH(QString, guardada);
    VentanaPrueba v(ruta());
    v.fecha1 = fecha1;
    pruebas::guardar(v);
    pruebas::esperarEscritor(v.enlace());
    const QList<Registro> filas = pruebas::filasEnArchivo(ruta());
    QCOMPARE(filas.size(), 1);
    QCOMPARE(filas.first().Fecha, guardada);
}

QTEST_MAIN(TestGuardarRegistro)
#include "test_guardarregistro.moc"
