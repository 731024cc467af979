/*
 * Checks how a program's serial port settings are chosen, remembered and validated, and how the
 * retry period is read from the environment. Each case prepares the PRUEBA_COM1 variables or a
 * settings file in a temporary folder, then compares what an EleccionPuerto answers. The file
 * depends on the application name, so initTestCase() redirects the path and sets the name before
 * the other tests run. init() and cleanup() clear the variables, and cleanup() the file too,
 * because both would otherwise pass from one row to the next.
 */
#include "shell/bitacora.h"
#include "shell/serie/eleccionpuerto.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using shell::EleccionPuerto;

class TestEleccionPuerto : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void precedencia_data();
    void precedencia();
    void recordarSinDispositivo();
    void valoresSinSentido_data();
    void valoresSinSentido();
    void porPrograma();
    void reintento_data();
    void reintento();

private:
    // QSettings can be neither copied nor moved: the definition has to return a freshly built
    // temporary, which C++17 constructs directly in the caller's variable.
    QSettings archivo() const;

    QTemporaryDir carpeta_;
};

void TestEleccionPuerto::initTestCase()
{
    QVERIFY(carpeta_.isValid());
    // The settings of this test, never the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, carpeta_.path());
    // The name selects the file, here basestation.conf, and must match the one archivo() opens, or
    // valoresSinSentido() would write where EleccionPuerto does not read.
    QCoreApplication::setApplicationName(QStringLiteral("basestation"));
}

void TestEleccionPuerto::init()
{
    // A value inherited from the shell that starts the test would win over the remembered device.
    qunsetenv("PRUEBA_COM1");
    qunsetenv("PRUEBA_COM1_RETRY_MS");
}

void TestEleccionPuerto::cleanup()
{
    qunsetenv("PRUEBA_COM1");
    qunsetenv("PRUEBA_COM1_RETRY_MS");
    // Without this, the row "variable sin recuerdo" would read the 19200 baud stored by the row
    // before it instead of 9600.
    QSettings s = archivo();
    s.clear();
    s.sync();
}

QSettings TestEleccionPuerto::archivo() const
{
    return QSettings(QStringLiteral("Calimbra"), QStringLiteral("basestation"));
}

void TestEleccionPuerto::precedencia_data()
{
    // In the first two columns an empty string means "not given"; the last two hold the expected
    // answer. The origin travels as int, a type QTest can already store and print.
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("recordado");
    QTest::addColumn<QString>("dispositivo");
    QTest::addColumn<int>("origen");
    QTest::newRow("nada: el predeterminado")
        << ""
        << ""
        << "/dev/ttyS0" << int(EleccionPuerto::Origen::Predeterminado);
    QTest::newRow("recordado") << ""
                               << "/dev/ttyUSB0"
                               << "/dev/ttyUSB0" << int(EleccionPuerto::Origen::Recordado);
    QTest::newRow("la variable gana") << "/dev/ttyACM1"
                                      << "/dev/ttyUSB0"
                                      << "/dev/ttyACM1" << int(EleccionPuerto::Origen::Variable);
    QTest::newRow("variable sin recuerdo") << "/dev/pts/9"
                                           << ""
                                           << "/dev/pts/9" << int(EleccionPuerto::Origen::Variable);
}

void TestEleccionPuerto::precedencia()
{
    QFETCH(QString, variable);
    QFETCH(QString, recordado);
    QFETCH(QString, dispositivo);
    QFETCH(int, origen);
    if (!variable.isEmpty())
        qputenv("PRUEBA_COM1", variable.toLocal8Bit());
    // Built before anything is stored, so ajustes() has to answer with what recordar() writes
    // later, not with a copy taken at construction.
    const EleccionPuerto eleccion(QStringLiteral("PRUEBA_COM1"));
    if (!recordado.isEmpty()) {
        shell::AjustesPuerto a;
        a.dispositivo = recordado;
        a.baudios = 19200;
        a.silencioMs = 30;
        eleccion.recordar(a);
    }
    QCOMPARE(eleccion.ajustes().dispositivo, dispositivo);
    QCOMPARE(int(eleccion.origen()), origen);
    QCOMPARE(eleccion.valorVariable(), variable);
    // Speed and gap are remembered whoever fixes the device.
    QCOMPARE(eleccion.ajustes().baudios, recordado.isEmpty() ? 9600 : 19200);
    // Row "la variable gana": the device is the variable's /dev/ttyACM1, yet speed and gap are the
    // remembered 19200 and 30. With nothing remembered they are 9600 and 0.
    QCOMPARE(eleccion.ajustes().silencioMs, recordado.isEmpty() ? 0 : 30);
}

void TestEleccionPuerto::recordarSinDispositivo()
{
    // While the variable fixes the device the window remembers speed and gap
    // only: the device chosen before stays for the starts without it.
    const EleccionPuerto eleccion(QStringLiteral("PRUEBA_COM1"));
    shell::AjustesPuerto a;
    // The blanks around the path are there on purpose: it must come back trimmed.
    a.dispositivo = QStringLiteral("  /dev/ttyUSB2 ");
    eleccion.recordar(a);
    QCOMPARE(eleccion.recordados().dispositivo, QStringLiteral("/dev/ttyUSB2"));
    // The variable is not set in this test: the empty device alone makes recordar() keep the
    // stored path, while the speed beside it is still replaced by 4800.
    a.dispositivo.clear();
    a.baudios = 4800;
    eleccion.recordar(a);
    QCOMPARE(eleccion.recordados().dispositivo, QStringLiteral("/dev/ttyUSB2"));
    QCOMPARE(eleccion.recordados().baudios, 4800);
}

void TestEleccionPuerto::valoresSinSentido_data()
{
    // QVariant lets a row put a number or a text under the same key.
    QTest::addColumn<QVariant>("baudios");
    QTest::addColumn<QVariant>("silencio");
    QTest::addColumn<int>("baudiosLeidos");
    QTest::addColumn<int>("silencioLeido");
    QTest::newRow("validos") << QVariant(57600) << QVariant(25) << 57600 << 25;
    // A positive number is not enough: 12345 is no known speed, so 9600 is read.
    QTest::newRow("velocidad desconocida") << QVariant(12345) << QVariant(0) << 9600 << 0;
    QTest::newRow("texto") << QVariant(QStringLiteral("rapido")) << QVariant(QStringLiteral("x"))
                           << 9600 << 0;
    QTest::newRow("silencio negativo") << QVariant(9600) << QVariant(-5) << 9600 << 0;
    QTest::newRow("silencio enorme") << QVariant(9600) << QVariant(100000) << 9600 << 0;
}

void TestEleccionPuerto::valoresSinSentido()
{
    // A settings file edited by hand: what makes no sense falls back to the default.
    QFETCH(QVariant, baudios);
    QFETCH(QVariant, silencio);
    QFETCH(int, baudiosLeidos);
    QFETCH(int, silencioLeido);
    {
        // The values go in directly, not through recordar(), so the keys must be the ones
        // EleccionPuerto reads. The block ends before the reading: the QSettings destructor writes
        // what is pending.
        QSettings s = archivo();
        s.setValue(QStringLiteral("puertoSerie/dispositivo"), QStringLiteral("/dev/ttyUSB0"));
        s.setValue(QStringLiteral("puertoSerie/baudios"), baudios);
        s.setValue(QStringLiteral("puertoSerie/silencioMs"), silencio);
    }
    const EleccionPuerto eleccion(QStringLiteral("PRUEBA_COM1"));
    QCOMPARE(eleccion.ajustes().baudios, baudiosLeidos);
    QCOMPARE(eleccion.ajustes().silencioMs, silencioLeido);
    // One senseless value does not discard the rest: the device beside it is still used.
    QCOMPARE(eleccion.ajustes().dispositivo, QStringLiteral("/dev/ttyUSB0"));
}

void TestEleccionPuerto::porPrograma()
{
    // Each program remembers its own choice.
    shell::AjustesPuerto a;
    a.dispositivo = QStringLiteral("/dev/ttyUSB0");
    EleccionPuerto(QStringLiteral("PRUEBA_COM1")).recordar(a);
    QCoreApplication::setApplicationName(QStringLiteral("fieldstation"));
    // Nothing is stored under the new name, so the origin is the default although the other
    // program has a device. Each object is built after the name is set.
    QCOMPARE(EleccionPuerto(QStringLiteral("PRUEBA_COM1")).origen(),
             EleccionPuerto::Origen::Predeterminado);
    a.dispositivo = QStringLiteral("/dev/ttyACM0");
    EleccionPuerto(QStringLiteral("PRUEBA_COM1")).recordar(a);
    QCoreApplication::setApplicationName(QStringLiteral("basestation"));
    QCOMPARE(EleccionPuerto(QStringLiteral("PRUEBA_COM1")).ajustes().dispositivo,
             QStringLiteral("/dev/ttyUSB0"));
    QVERIFY(QFile::exists(carpeta_.filePath(QStringLiteral("Calimbra/basestation.conf"))));
    QVERIFY(QFile::exists(carpeta_.filePath(QStringLiteral("Calimbra/fieldstation.conf"))));
    // cleanup() clears only the basestation file, so this test empties the second one itself.
    QSettings(QStringLiteral("Calimbra"), QStringLiteral("fieldstation")).clear();
}

void TestEleccionPuerto::reintento_data()
{
    QTest::addColumn<QByteArray>("valor"); // of PRUEBA_COM1_RETRY_MS; empty: unset
    QTest::addColumn<int>("ms");
    QTest::addColumn<bool>("aviso");
    QTest::newRow("sin variable: 2 s") << QByteArray() << 2000 << false;
    QTest::newRow("corto") << QByteArray("50") << 50 << false;
    QTest::newRow("con blancos") << QByteArray(" 150 ") << 150 << false;
    // The upper bound is included: 60 x 60 x 1000 = 3600000 is taken, one more falls back to 2000.
    QTest::newRow("una hora") << QByteArray("3600000") << 3600000 << false;
    QTest::newRow("texto") << QByteArray("pronto") << 2000 << true;
    QTest::newRow("cero") << QByteArray("0") << 2000 << true;
    QTest::newRow("negativo") << QByteArray("-100") << 2000 << true;
    QTest::newRow("demasiado corto") << QByteArray("9") << 2000 << true;
    QTest::newRow("más de una hora") << QByteArray("3600001") << 2000 << true;
}

void TestEleccionPuerto::reintento()
{
    // The retry period: the variable's, in milliseconds; a value that makes no
    // sense is said on standard error and the default is kept.
    QFETCH(QByteArray, valor);
    QFETCH(int, ms);
    QFETCH(bool, aviso);
    if (!valor.isEmpty())
        qputenv("PRUEBA_COM1_RETRY_MS", valor);
    // Both expectations must be in place before reintentoMs() runs. Without a notice expected, any
    // warning with text fails the row; otherwise exactly this text must come, quoting the value as
    // given, or the row fails.
    if (!aviso)
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));
    else
        QTest::ignoreMessage(
            QtWarningMsg,
            qPrintable(QStringLiteral("PRUEBA_COM1_RETRY_MS=%1 no es válido (de 10 a 3600000 "
                                      "milisegundos): se reintenta abrir el puerto cada 2000 ms.")
                           .arg(QString::fromLatin1(valor))));
    QCOMPARE(EleccionPuerto(QStringLiteral("PRUEBA_COM1")).reintentoMs(shell::lcVentanas()), ms);
}

QTEST_GUILESS_MAIN(TestEleccionPuerto)
#include "test_eleccionpuerto.moc"
