#include "shell/reloj.h"
#include "shell/serie/lineaserie.h"
#include "shell/serie/tramado.h"
#include "tests/common/cableenlazado.h"
#include "tests/common/parpty.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Collects what each notification reads, as a station window does.
class Lector : public QObject {
public:
    explicit Lector(shell::LineaSerie& linea) : linea_(linea)
    {
        connect(&linea, &shell::LineaSerie::notificacion, this, &Lector::leer);
    }
    QList<QByteArray> lecturas;

private:
    void leer() { lecturas.append(linea_.leerTodo()); }
    shell::LineaSerie& linea_;
};

// Runs the event loop itself (QTest::qWait sleeps between its turns, which would
// move every gap by up to 10 ms) until listo() holds or limiteMs passed.
bool girarHasta(const std::function<bool()>& listo, int limiteMs)
{
    QElapsedTimer reloj;
    reloj.start();
    QEventLoop bucle;
    QTimer mirar;
    mirar.setTimerType(Qt::PreciseTimer);
    mirar.setInterval(1);
    QObject::connect(&mirar, &QTimer::timeout, &bucle, [&] {
        if (listo() || reloj.elapsed() > limiteMs)
            bucle.quit();
    });
    mirar.start();
    if (!listo())
        bucle.exec();
    return listo();
}

// Writes with the event loop running, after demoraMs on a precise timer.
void escribirTras(pruebas::ParPty& par, const QByteArray& datos, int demoraMs)
{
    QTimer::singleShot(demoraMs, Qt::PreciseTimer, [&par, datos] { par.escribir(datos); });
}

QByteArray telegrama(int i)
{
    return "Mo" + QByteArray::number(i % 3 + 1) + "aM"
           + QByteArray::number(i % 100).rightJustified(2, '0');
}

// A sysfs tree with one tty whose device link points into devices/.
void crearTty(const QString& raiz, const QString& nombre, const QString& aparato,
              const QString& latencia, const QString& disparo)
{
    QDir(raiz).mkpath(QStringLiteral("class/tty/") + nombre);
    const QString tty = raiz + QStringLiteral("/class/tty/") + nombre;
    if (!aparato.isEmpty()) {
        QDir(raiz).mkpath(QStringLiteral("devices/") + aparato);
        QFile::link(raiz + QStringLiteral("/devices/") + aparato, tty + QStringLiteral("/device"));
    }
    auto escribir = [](const QString& ruta, const QString& texto) {
        QFile f(ruta);
        if (f.open(QIODevice::WriteOnly))
            f.write(texto.toLatin1() + '\n');
    };
    if (!latencia.isEmpty()) {
        QDir(raiz).mkpath(QStringLiteral("bus/usb-serial/devices/") + nombre);
        escribir(raiz + QStringLiteral("/bus/usb-serial/devices/") + nombre
                     + QStringLiteral("/latency_timer"),
                 latencia);
    }
    if (!disparo.isEmpty())
        escribir(tty + QStringLiteral("/rx_trig_bytes"), disparo);
}

} // namespace

class TestLineaSerie : public QObject {
    Q_OBJECT
private slots:
    void init();
    void ajustes();
    void velocidad();
    void bytesSinCambio();
    void tramas_data();
    void tramas();
    void masQueElBuffer();
    void escribir();
    void silencio_data();
    void silencio();
    void latencia_data();
    void latencia();
    void silencioDeLaLinea();
    void noExisteYLlega();
    void ocupado();
    void sinPermiso_data();
    void sinPermiso();
    void descartaLoViejo();
    void lineaPerdida();
    void vuelveTrasDesenchufar();
    void aplicarEntregaLoQueLlegaba();
    void ultimoByte();
    void tramasCada10ms_data();
    void tramasCada10ms();
    void usbDosTrozos();

private:
    QTemporaryDir carpeta_;
};

void TestLineaSerie::init() { QVERIFY(carpeta_.isValid()); }

void TestLineaSerie::ajustes()
{
    pruebas::ParPty par;
    QVERIFY(par.valida());
    shell::LineaSerie linea;
    QSignalSpy cambios(&linea, &shell::LineaSerie::estadoCambiado);
    QVERIFY2(linea.abrir(par.esclavo()), qPrintable(linea.error()));
    QVERIFY(linea.abierta());
    QCOMPARE(linea.estado(), shell::EstadoLinea::Abierto);
    QCOMPARE(shell::textoEstado(linea.estado()), QStringLiteral("abierto"));
    QCOMPARE(cambios.size(), 1);
    QVERIFY(linea.error().isEmpty());
    QCOMPARE(linea.textoAjustes(), QStringLiteral("9600,n,8,1"));
    const pruebas::AjustesLinea a = par.ajustes();
    QCOMPARE(a.baudios, 9600);
    QCOMPARE(a.paridad, 'n');
    QCOMPARE(a.bitsDatos, 8);
    QCOMPARE(a.bitsParada, 1);
    QVERIFY(!a.controlHardware);
    QVERIFY(!a.controlSoftware);
    linea.cerrar();
    QVERIFY(!linea.abierta());
    QCOMPARE(linea.estado(), shell::EstadoLinea::Cerrado);
    // The same device opens again after a close.
    QVERIFY2(linea.abrir(par.esclavo()), qPrintable(linea.error()));
}

void TestLineaSerie::velocidad()
{
    // Only the speed may change; the rest stays n,8,1 without flow control.
    pruebas::ParPty par;
    shell::LineaSerie linea;
    shell::AjustesPuerto ajustes;
    ajustes.dispositivo = par.esclavo();
    ajustes.baudios = 19200;
    QVERIFY(linea.abrir(ajustes));
    QCOMPARE(linea.textoAjustes(), QStringLiteral("19200,n,8,1"));
    const pruebas::AjustesLinea a = par.ajustes();
    QCOMPARE(a.baudios, 19200);
    QCOMPARE(a.paridad, 'n');
    QCOMPARE(a.bitsDatos, 8);
    QCOMPARE(a.bitsParada, 1);
    QVERIFY(!a.controlHardware && !a.controlSoftware);
    QCOMPARE(linea.silencioMs(), 2); // 3.5 characters at 19200 baud
}

void TestLineaSerie::bytesSinCambio()
{
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(linea.abrir(par.esclavo()));
    Lector lector(linea);
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(char(b));
    QVERIFY(par.escribir(todos));
    QTRY_COMPARE(lector.lecturas.size(), 1);
    QCOMPARE(lector.lecturas.first(), todos);
    QVERIFY(linea.leerTodo().isEmpty());
}

void TestLineaSerie::tramas_data()
{
    QTest::addColumn<int>("silencioMs"); // 0: the pty's own, 4 ms
    QTest::addColumn<QList<QByteArray>>("rafagas");
    QTest::addColumn<int>("pasoMs");  // between the bytes of a burst
    QTest::addColumn<int>("pausaMs"); // between bursts
    QTest::addColumn<QList<QByteArray>>("lecturas");
    QTest::newRow("una rafaga") << 0 << QList<QByteArray>{"Mo2iM27"} << 0 << 0
                                << QList<QByteArray>{"Mo2iM27"};
    // A native port at 9600 baud hands over about one character a millisecond
    // at worst; its gap (16 ms, with the FIFO's hold) keeps them together.
    QTest::newRow("un caracter por ms")
        << 16 << QList<QByteArray>{"Mo1aM25"} << 1 << 0 << QList<QByteArray>{"Mo1aM25"};
    QTest::newRow("dos rafagas con pausa")
        << 16 << QList<QByteArray>{"Mo1", "aM25"} << 1 << 100 << QList<QByteArray>{"Mo1", "aM25"};
    QTest::newRow("dos telegramas con pausa")
        << 0 << QList<QByteArray>{"A27", "A33"} << 0 << 100 << QList<QByteArray>{"A27", "A33"};
}

void TestLineaSerie::tramas()
{
    QFETCH(int, silencioMs);
    QFETCH(QList<QByteArray>, rafagas);
    QFETCH(int, pasoMs);
    QFETCH(int, pausaMs);
    QFETCH(QList<QByteArray>, lecturas);
    pruebas::ParPty par;
    shell::LineaSerie linea;
    shell::AjustesPuerto ajustes;
    ajustes.dispositivo = par.esclavo();
    ajustes.silencioMs = silencioMs;
    QVERIFY(linea.abrir(ajustes));
    Lector lector(linea);
    for (int i = 0; i < rafagas.size(); ++i) {
        if (i > 0)
            QTest::qWait(pausaMs);
        QVERIFY(pasoMs > 0 ? par.escribirPausado(rafagas[i], pasoMs) : par.escribir(rafagas[i]));
    }
    QTRY_COMPARE(lector.lecturas.size(), lecturas.size());
    // Nothing more comes after the last quiet gap.
    QTest::qWait(linea.silencioMs() * 3 + 20);
    QCOMPARE(lector.lecturas, lecturas);
}

void TestLineaSerie::masQueElBuffer()
{
    // A flood without a pause is handed over in reads of at most the 1024-byte
    // buffer, and nothing is lost.
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(linea.abrir(par.esclavo()));
    Lector lector(linea);
    QByteArray flujo;
    for (int i = 0; i < 3000; ++i)
        flujo.append(char('0' + i % 10));
    QVERIFY(par.escribir(flujo));
    QTRY_COMPARE_WITH_TIMEOUT(lector.lecturas.join().size(), flujo.size(), 10000);
    QCOMPARE(lector.lecturas.join(), flujo);
    for (const QByteArray& l : lector.lecturas)
        QVERIFY(l.size() <= 1024);
}

void TestLineaSerie::escribir()
{
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(!linea.escribir("Mot1act"));
    QVERIFY(linea.error().contains(QStringLiteral("no está abierto")));
    QVERIFY(linea.abrir(par.esclavo()));
    const QByteArray datos("Mot2inac\0\xff", 10);
    QVERIFY(linea.escribir(datos));
    QCOMPARE(par.leer(datos.size(), 3000), datos);
}

void TestLineaSerie::silencio_data()
{
    QTest::addColumn<int>("baudios");
    QTest::addColumn<int>("latenciaMs");
    QTest::addColumn<int>("ms");
    // 3.5 characters of 10 bits: 3.65 ms at 9600 baud, rounded up.
    QTest::newRow("9600, pty") << 9600 << 0 << 4;
    QTest::newRow("9600, USB de 16 ms") << 9600 << 16 << 20;
    QTest::newRow("9600, nativo con FIFO") << 9600 << 12 << 16;
    QTest::newRow("1200") << 1200 << 0 << 30;
    QTest::newRow("19200") << 19200 << 0 << 2;
    QTest::newRow("115200, nunca menos de 1 ms") << 115200 << 0 << 1;
}

void TestLineaSerie::silencio()
{
    QFETCH(int, baudios);
    QFETCH(int, latenciaMs);
    QFETCH(int, ms);
    QCOMPARE(shell::silencioPara(baudios, latenciaMs), ms);
}

void TestLineaSerie::latencia_data()
{
    QTest::addColumn<QString>("nombre");   // under /dev
    QTest::addColumn<QString>("aparato");  // folder under devices/; empty: no device
    QTest::addColumn<QString>("latencia"); // latency_timer; empty: none
    QTest::addColumn<QString>("disparo");  // rx_trig_bytes; empty: none
    QTest::addColumn<int>("baudios");
    QTest::addColumn<int>("ms");
    const QString usb = QStringLiteral("pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/");
    QTest::newRow("FTDI a 1 ms") << "ttyUSB0" << usb + QStringLiteral("ttyUSB0") << "1"
                                 << "" << 9600 << 1;
    QTest::newRow("FTDI a 16 ms") << "ttyUSB1" << usb + QStringLiteral("ttyUSB1") << "16"
                                  << "" << 9600 << 16;
    QTest::newRow("otro adaptador USB") << "ttyACM0" << usb + QStringLiteral("tty/ttyACM0") << ""
                                        << "" << 9600 << 16;
    // The 16550's trigger level of 8 plus its 4-character timeout: 11 characters.
    QTest::newRow("nativo, FIFO a 8") << "ttyS0"
                                      << "pnp0/00:00/00:00:0/00:00:0.0"
                                      << ""
                                      << "8" << 9600 << 12;
    QTest::newRow("nativo a 115200") << "ttyS1"
                                     << "pnp0/00:01/tty/ttyS1"
                                     << ""
                                     << "8" << 115200 << 1;
    QTest::newRow("nativo sin nivel dicho") << "ttyS2"
                                            << "platform/serial8250/tty/ttyS2"
                                            << ""
                                            << "" << 9600 << 5;
    QTest::newRow("pseudoterminal") << "pts/3"
                                    << ""
                                    << ""
                                    << "" << 9600 << 0;
}

void TestLineaSerie::latencia()
{
    QFETCH(QString, nombre);
    QFETCH(QString, aparato);
    QFETCH(QString, latencia);
    QFETCH(QString, disparo);
    QFETCH(int, baudios);
    QFETCH(int, ms);
    QTemporaryDir sys;
    QVERIFY(sys.isValid());
    const QString tty = QFileInfo(nombre).fileName();
    crearTty(sys.path(), tty, aparato, latencia, disparo);
    QCOMPARE(shell::latenciaEnSys(QStringLiteral("/dev/") + nombre, baudios, sys.path()), ms);
    // A stable name under /dev/serial/by-id leads to the same device.
    QTemporaryDir dev;
    QDir(dev.path()).mkpath(QStringLiteral("serial/by-id"));
    QFile f(dev.filePath(tty));
    QVERIFY(f.open(QIODevice::WriteOnly));
    const QString porId = dev.filePath(QStringLiteral("serial/by-id/usb-Adaptador-if00-port0"));
    QVERIFY(QFile::link(dev.filePath(tty), porId));
    QCOMPARE(shell::latenciaEnSys(porId, baudios, sys.path()), ms);
}

void TestLineaSerie::silencioDeLaLinea()
{
    // A pty has no device behind it: 3.5 characters and nothing more; a
    // setting overrides the derived gap.
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(linea.abrir(par.esclavo()));
    QCOMPARE(linea.silencioMs(), 4);
    shell::AjustesPuerto a;
    a.dispositivo = par.esclavo();
    a.silencioMs = 50;
    QVERIFY(linea.abrir(a));
    QCOMPARE(linea.silencioMs(), 50);
    Lector lector(linea);
    QVERIFY(par.escribir("Mo1"));
    QTest::qWait(25);
    QVERIFY(par.escribir("aM25"));
    QTRY_COMPARE(lector.lecturas.size(), 1);
    QCOMPARE(lector.lecturas.first(), QByteArray("Mo1aM25"));
}

void TestLineaSerie::noExisteYLlega()
{
    // A device that does not exist yet is tried again and opens once it is there.
    const QString ruta = carpeta_.filePath(QStringLiteral("ttyUSB-aun-no"));
    shell::LineaSerie linea;
    linea.fijarReintento(50);
    QSignalSpy notificaciones(&linea, &shell::LineaSerie::notificacion);
    QVERIFY(!linea.abrir(ruta));
    QVERIFY(!linea.abierta());
    QCOMPARE(linea.estado(), shell::EstadoLinea::NoExiste);
    QCOMPARE(shell::textoEstado(linea.estado()), QStringLiteral("no existe"));
    QCOMPARE(
        linea.error(),
        QStringLiteral("No se pudo abrir el puerto serie %1: el dispositivo no existe").arg(ruta));
    QVERIFY(linea.leerTodo().isEmpty());
    QCOMPARE(notificaciones.size(), 0);
    pruebas::CableEnlazado cable(ruta);
    QVERIFY(cable.enchufado());
    QTRY_VERIFY(linea.abierta());
    QCOMPARE(linea.estado(), shell::EstadoLinea::Abierto);
    QVERIFY(linea.error().isEmpty());
    Lector lector(linea);
    QVERIFY(cable.par()->escribir("A27"));
    QTRY_COMPARE(lector.lecturas, QList<QByteArray>{"A27"});
}

void TestLineaSerie::ocupado()
{
    // Another program holds the port (here another line of the same process:
    // the lock file is the same): said as such, and taken once it is free.
    pruebas::ParPty par;
    auto primera = std::make_unique<shell::LineaSerie>();
    QVERIFY(primera->abrir(par.esclavo()));
    shell::LineaSerie segunda;
    segunda.fijarReintento(50);
    QVERIFY(!segunda.abrir(par.esclavo()));
    QCOMPARE(segunda.estado(), shell::EstadoLinea::Ocupado);
    QCOMPARE(shell::textoEstado(segunda.estado()), QStringLiteral("ocupado por otro programa"));
    QVERIFY2(
        segunda.error().startsWith(
            QStringLiteral("No se pudo abrir el puerto serie %1: lo tiene abierto otro programa")
                .arg(par.esclavo())),
        qPrintable(segunda.error()));
    primera.reset();
    QTRY_VERIFY(segunda.abierta());
    QCOMPARE(segunda.estado(), shell::EstadoLinea::Abierto);
}

void TestLineaSerie::sinPermiso_data()
{
    QTest::addColumn<int>("permisos");
    QTest::addColumn<int>("grupo");  // of the device; -1: as the pty has it
    QTest::addColumn<int>("sesion"); // the probe's group
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QStringList>("consejo");
    const int nadie = 65534;
    const QString nogroup = [] {
        const struct group* g = ::getgrgid(65534);
        return g ? QString::fromLocal8Bit(g->gr_name) : QString();
    }();
    // The same device and user with rights: the refusal is the file's mode, not the probe.
    QTest::newRow("0666") << 0666 << -1 << nadie << "abierto" << QStringList();
    QTest::newRow("0000: el grupo de los puertos")
        << 0000 << -1 << nadie << "sin permiso"
        << QStringList{QStringLiteral("Los puertos serie son del grupo dialout"),
                       QStringLiteral("«sudo usermod -aG dialout nobody»"),
                       QStringLiteral("vuelva a iniciar la sesión.")};
    // nobody belongs to its own group by its passwd entry, but the probe runs
    // without it: a session started before the user was added.
    QTest::newRow("0660 de su grupo, sesion sin el")
        << 0660 << nadie << 1 << "sin permiso"
        << QStringList{QStringLiteral("El usuario nobody ya está en el grupo %1").arg(nogroup),
                       QStringLiteral("cierre la sesión y vuelva a iniciarla.")};
}

void TestLineaSerie::sinPermiso()
{
    QFETCH(int, permisos);
    QFETCH(int, grupo);
    QFETCH(int, sesion);
    QFETCH(QString, estado);
    QFETCH(QStringList, consejo);
    // The open runs in a helper as a user without privileges: root would open
    // the device whatever its mode. Run as that user, the helper runs as itself.
    QStringList orden;
    if (::geteuid() == 0) {
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP("root without setpriv: no way to open the device as another user");
        orden << setpriv << QStringLiteral("--reuid=65534")
              << QStringLiteral("--regid=%1").arg(sesion) << QStringLiteral("--clear-groups");
    } else if (grupo >= 0) {
        QSKIP("only root can give the device to another group and start the helper without it");
    }
    pruebas::ParPty par;
    QVERIFY(par.valida());
    const QByteArray ruta = QFile::encodeName(par.esclavo());
    if (grupo >= 0)
        QCOMPARE(::chown(ruta.constData(), uid_t(-1), gid_t(grupo)), 0);
    QCOMPARE(::chmod(ruta.constData(), mode_t(permisos)), 0);
    QProcess sonda;
    sonda.start(orden.isEmpty() ? QStringLiteral(SONDA_LINEA) : orden.takeFirst(),
                orden + QStringList{QStringLiteral(SONDA_LINEA), par.esclavo()});
    QVERIFY(sonda.waitForFinished(20000));
    QCOMPARE(sonda.exitCode(), 0);
    const QStringList lineas = QString::fromUtf8(sonda.readAllStandardOutput()).split(u'\n');
    QVERIFY2(lineas.size() >= 2, qPrintable(QString::fromLocal8Bit(sonda.readAllStandardError())));
    QCOMPARE(lineas[0], estado);
    if (consejo.isEmpty())
        return;
    // How to fix it: the group of the serial ports, and a new login.
    QVERIFY2(lineas[1].startsWith(
                 QStringLiteral("No se pudo abrir el puerto serie %1: sin permiso para abrirlo.")
                     .arg(par.esclavo())),
             qPrintable(lineas[1]));
    for (const QString& parte : consejo)
        QVERIFY2(lineas[1].contains(parte), qPrintable(lineas[1]));
}

void TestLineaSerie::descartaLoViejo()
{
    // Bytes that waited in the driver before the open are no telegram: the
    // first read after the open holds only what came after it.
    const QString ruta = carpeta_.filePath(QStringLiteral("com-viejo"));
    pruebas::CableEnlazado cable(ruta);
    QVERIFY(cable.enchufar("Mo1aM25"));
    shell::LineaSerie linea;
    Lector lector(linea);
    QVERIFY(linea.abrir(ruta));
    QTest::qWait(50);
    QVERIFY(lector.lecturas.isEmpty());
    QVERIFY(cable.par()->escribir("A33"));
    QTRY_COMPARE(lector.lecturas, QList<QByteArray>{"A33"});
}

void TestLineaSerie::lineaPerdida()
{
    // Behind a link of its own: a /dev/pts number comes back with the next
    // pty any program opens, a removed link does not.
    const QString ruta = carpeta_.filePath(QStringLiteral("ttyUSB-perdido"));
    pruebas::CableEnlazado cable(ruta);
    shell::LineaSerie linea;
    linea.fijarReintento(50);
    QVERIFY(linea.abrir(ruta));
    QSignalSpy perdidas(&linea, &shell::LineaSerie::perdida);
    QSignalSpy intentos(linea.findChild<QTimer*>(QStringLiteral("tmrReintento")), &QTimer::timeout);
    QVERIFY(intentos.isValid());
    cable.desenchufar();
    QTRY_COMPARE(perdidas.size(), 1);
    QVERIFY(!linea.abierta());
    QCOMPARE(linea.estado(), shell::EstadoLinea::Perdido);
    QCOMPARE(shell::textoEstado(linea.estado()), QStringLiteral("perdido, reintentando"));
    QVERIFY2(linea.error().startsWith(QStringLiteral("Se perdió el puerto serie %1: ").arg(ruta)),
             qPrintable(linea.error()));
    // Nothing comes back: the retries find nothing, the line stays lost, and
    // the loss was said once, not on every turn of the event loop.
    QTRY_VERIFY(intentos.size() >= 3);
    QCOMPARE(linea.estado(), shell::EstadoLinea::Perdido);
    QCOMPARE(perdidas.size(), 1);
}

void TestLineaSerie::vuelveTrasDesenchufar()
{
    // With the period a line has unless told otherwise: the next try 2 s after
    // the loss, and the device plugged back at once is open by then.
    const QString ruta = carpeta_.filePath(QStringLiteral("ttyUSB0"));
    pruebas::CableEnlazado cable(ruta);
    shell::LineaSerie linea;
    QCOMPARE(linea.reintentoMs(), 2000);
    Lector lector(linea);
    QList<shell::EstadoLinea> estados;
    QElapsedTimer desdeLaPerdida;
    connect(&linea, &shell::LineaSerie::estadoCambiado, this, [&] {
        estados << linea.estado();
        if (linea.estado() == shell::EstadoLinea::Perdido)
            desdeLaPerdida.start();
    });
    QVERIFY(linea.abrir(ruta));
    cable.desenchufar();
    QTRY_COMPARE(linea.estado(), shell::EstadoLinea::Perdido);
    // Plugged back with bytes from before the open waiting: they are dropped.
    QVERIFY(cable.enchufar("Mot1act"));
    QElapsedTimer reloj;
    reloj.start();
    QTRY_VERIFY_WITH_TIMEOUT(linea.abierta(), 3000);
    QVERIFY2(reloj.elapsed() <= 3000, qPrintable(QString::number(reloj.elapsed())));
    // Not before the period (a coarse timer may fire a few percent early).
    QVERIFY2(desdeLaPerdida.elapsed() >= 1800,
             qPrintable(QString::number(desdeLaPerdida.elapsed())));
    QVERIFY(cable.par()->escribir("Mot3inac"));
    QTRY_COMPARE(lector.lecturas, QList<QByteArray>{"Mot3inac"});
    QCOMPARE(estados,
             (QList<shell::EstadoLinea>{shell::EstadoLinea::Abierto, shell::EstadoLinea::Perdido,
                                        shell::EstadoLinea::Abierto}));
}

void TestLineaSerie::aplicarEntregaLoQueLlegaba()
{
    // A read arriving when another device is applied is handed over whole
    // before the old port closes; then the new one is read.
    pruebas::ParPty viejo;
    pruebas::ParPty nuevo;
    shell::LineaSerie linea;
    shell::AjustesPuerto a;
    a.dispositivo = viejo.esclavo();
    a.silencioMs = 500; // the read is still arriving when the choice is applied
    QVERIFY(linea.abrir(a));
    Lector lector(linea);
    QVERIFY(viejo.escribir("Mo2iM"));
    QTRY_VERIFY(linea.ultimoByte().isValid());
    QVERIFY(viejo.escribir("27"));
    QTest::qWait(20);
    QVERIFY(lector.lecturas.isEmpty());
    shell::AjustesPuerto b;
    b.dispositivo = nuevo.esclavo();
    linea.aplicar(b);
    QCOMPARE(lector.lecturas, QList<QByteArray>{"Mo2iM27"});
    QVERIFY(linea.abierta());
    QCOMPARE(linea.ajustes().dispositivo, nuevo.esclavo());
    QCOMPARE(linea.silencioMs(), 4);
    QVERIFY(nuevo.escribir("A21"));
    QTRY_COMPARE(lector.lecturas, (QList<QByteArray>{"Mo2iM27", "A21"}));
    // The old device is no longer read.
    QVERIFY(viejo.escribir("A35"));
    QTest::qWait(50);
    QCOMPARE(lector.lecturas.size(), 2);
}

void TestLineaSerie::ultimoByte()
{
    const QDateTime momento(QDate(2024, 5, 17), QTime(13, 45, 10));
    shell::instalarReloj([&] { return momento; });
    pruebas::ParPty par;
    shell::LineaSerie linea;
    QVERIFY(linea.abrir(par.esclavo()));
    QVERIFY(!linea.ultimoByte().isValid());
    QVERIFY(par.escribir("A27"));
    QTRY_COMPARE(linea.ultimoByte(), momento);
    shell::instalarReloj({});
}

void TestLineaSerie::tramasCada10ms_data()
{
    QTest::addColumn<int>("silencioMs"); // 0: derived for the pty (4 ms)
    QTest::addColumn<bool>("propias");
    QTest::newRow("silencio del pty") << 0 << true;
    QTest::newRow("silencio fijo de antes, 40 ms") << 40 << false;
}

void TestLineaSerie::tramasCada10ms()
{
    // Each telegram 10 ms after the line saw the last byte of the one before:
    // with the gap derived for a pty each is a read of its own; with the old
    // fixed 40 ms they all run together. The next write is timed from the
    // line's own notice of the bytes, on this thread, so a stall of the process
    // moves both alike (the gap's timer, due first, still fires first); the rate
    // a real schedule reaches is bench_linea's figure.
    QFETCH(int, silencioMs);
    QFETCH(bool, propias);
    pruebas::ParPty par;
    shell::LineaSerie linea;
    shell::AjustesPuerto ajustes;
    ajustes.dispositivo = par.esclavo();
    ajustes.silencioMs = silencioMs;
    QVERIFY(linea.abrir(ajustes));
    QVERIFY(linea.silencioMs() < 10 || !propias);
    Lector lector(linea);
    auto* puerto = linea.findChild<QSerialPort*>();
    QVERIFY(puerto);
    const int n = 50;
    QByteArray enviado;
    int escritos = 0;
    QTimer siguiente;
    siguiente.setTimerType(Qt::PreciseTimer);
    siguiente.setSingleShot(true);
    siguiente.setInterval(10);
    bool visto = true;
    const auto escribir = [&] {
        const QByteArray t = telegrama(escritos++);
        enviado += t;
        visto = false;
        QVERIFY(par.escribir(t));
    };
    connect(&siguiente, &QTimer::timeout, this, escribir);
    // After the line's own handler of the same notice, which restarts the gap.
    connect(puerto, &QSerialPort::readyRead, this, [&] {
        if (!visto && escritos < n) {
            visto = true;
            siguiente.start();
        }
    });
    escribir();
    QVERIFY(girarHasta([&] { return escritos == n && lector.lecturas.join() == enviado; }, 20000));
    QList<QByteArray> cadaUno;
    for (int i = 0; i < n; ++i)
        cadaUno << telegrama(i);
    if (propias)
        QCOMPARE(lector.lecturas, cadaUno);
    else
        QVERIFY2(lector.lecturas.size() < n / 2,
                 qPrintable(QString::number(lector.lecturas.size())));
}

void TestLineaSerie::usbDosTrozos()
{
    // On a USB adapter (the gap of a 16 ms latency, 20 ms) a telegram that
    // comes in two bursts 12 ms apart stays one read. Timed from this thread's
    // event loop like tramasCada10ms; at most one in twenty may be late.
    pruebas::ParPty par;
    shell::LineaSerie linea;
    shell::AjustesPuerto a;
    a.dispositivo = par.esclavo();
    a.silencioMs = shell::silencioPara(9600, shell::latenciaUsbSupuestaMs);
    QCOMPARE(a.silencioMs, 20);
    QVERIFY(linea.abrir(a));
    Lector lector(linea);
    const int n = 20;
    int enteras = 0;
    for (int i = 0; i < n; ++i) {
        lector.lecturas.clear();
        const QByteArray t = telegrama(i);
        QVERIFY(par.escribir(t.left(4)));
        escribirTras(par, t.mid(4), 12);
        QVERIFY(girarHasta([&] { return lector.lecturas.join() == t; }, 2000));
        // Quiet well past the gap, so that the next telegram starts a read of its own.
        girarHasta([] { return false; }, 40);
        enteras += lector.lecturas == QList<QByteArray>{t} ? 1 : 0;
    }
    qInfo("%d de %d telegramas en dos trozos quedaron en una lectura", enteras, n);
    QVERIFY2(enteras >= n - 1, qPrintable(QString::number(enteras)));
}

QTEST_MAIN(TestLineaSerie)
#include "test_lineaserie.moc"
