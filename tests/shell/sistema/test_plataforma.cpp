// The system's own calls, on this system: what each one tells or does, tried
// on real files, folders, threads and loopback connections.

#include "shell/sistema/plataforma.h"

#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sistema = shell::sistema;

namespace {

// Opening with WriteOnly creates the file or empties an old one, and the result is true only when
// the write took every byte. The QFile closes on return, so callers can link or chmod a finished
// file.
bool crear(const QString& ruta, const QByteArray& contenido = "x")
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && f.write(contenido) == contenido.size();
}

// Both ends of a loopback connection; the accepted end stays with the server.
struct Conexion {
    QTcpServer servidor;
    QTcpSocket cliente;
    QTcpSocket* aceptada = nullptr;
    bool abrir()
    {
        // Port 0 lets the system pick a free port, and serverPort gives the chosen one to the
        // client. Fixed ports could clash between runs.
        if (!servidor.listen(QHostAddress::LocalHost, 0))
            return false;
        cliente.connectToHost(QHostAddress::LocalHost, servidor.serverPort());
        // These waits block by themselves, so the connection is made without an event loop. Each
        // may take up to 10 seconds before abrir gives up with false.
        if (!cliente.waitForConnected(10000) || !servidor.waitForNewConnection(10000))
            return false;
        aceptada = servidor.nextPendingConnection();
        return aceptada != nullptr;
    }
};

} // namespace

class TestPlataforma : public QObject {
    Q_OBJECT
private slots:
    void identidadDeUnArchivo();
    void derechos_data();
    void derechos();
    void aDisco();
    void lecturaDeUnaConexion();
    void tuboDespierta();
    void nombreDelHilo();
    void keepalive();
    void pendientesDeLeer();
    void derechosSobreUnDispositivo();
    void rutas_data();
    void rutas();
    void convenciones();
};

void TestPlataforma::identidadDeUnArchivo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    const QString enlace = dir.filePath(QStringLiteral("enlace"));
    QVERIFY(crear(a) && crear(b));
    // A hard link puts a second name on the same inode, so the two paths differ as text while the
    // file behind them is one.
    QCOMPARE(::link(QFile::encodeName(a).constData(), QFile::encodeName(enlace).constData()), 0);
    const auto ia = sistema::identidad(a);
    QVERIFY(ia.has_value());
    // One file under two names is one file; two files are two.
    QVERIFY(sistema::identidad(enlace) == ia);
    QVERIFY(!(*sistema::identidad(b) == *ia));
    QVERIFY(!sistema::identidad(dir.filePath(QStringLiteral("nada"))).has_value());
}

void TestPlataforma::derechos_data()
{
    QTest::addColumn<int>("modo"); // -1: no file at the path
    QTest::addColumn<bool>("escribe");
    QTest::addColumn<bool>("sinDerecho");
    QTest::newRow("0644") << 0644 << true << false;
    QTest::newRow("0444") << 0444 << false << true;
    QTest::newRow("0000") << 0000 << false << true;
    // Missing is not refused: the open says that the device does not exist.
    QTest::newRow("sin archivo") << -1 << false << false;
}

void TestPlataforma::derechos()
{
    QFETCH(int, modo);
    QFETCH(bool, escribe);
    QFETCH(bool, sinDerecho);
    // Root passes over the permission bits, so the 0444 and 0000 rows would not be refused. The
    // 0644 row and the row without a file give the same answers to root and still run.
    if (::geteuid() == 0 && modo >= 0 && modo != 0644)
        QSKIP("root may write whatever the mode: run without privileges (tests/sin_privilegios)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ruta = dir.filePath(QStringLiteral("archivo"));
    if (modo >= 0) {
        QVERIFY(crear(ruta));
        // The mode is set after the content is written, since a file already at 0444 could not be
        // opened for writing. chmod also ignores the umask, so the file gets exactly the row's
        // bits.
        QCOMPARE(::chmod(QFile::encodeName(ruta).constData(), mode_t(modo)), 0);
    }
    // The two answers are not opposites: a missing file is neither writable nor refused, so both
    // are false for it.
    QCOMPARE(sistema::puedeEscribir(ruta), escribe);
    QCOMPARE(sistema::sinDerechoDeLecturaYEscritura(ruta), sinDerecho);
    // The folder itself takes new files.
    QVERIFY(sistema::puedeEscribir(dir.path()));
}

void TestPlataforma::aDisco()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("diario")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // flush hands the bytes from QFile's own buffer to the system. aDisco gets only the descriptor
    // and would know nothing of bytes still held in the QFile.
    QVERIFY(f.write("fila\n") == 5 && f.flush());
    QVERIFY(sistema::aDisco(f.handle()));
    QVERIFY(sistema::carpetaADisco(dir.path()));
    // What is not there is not on the disk.
    QVERIFY(!sistema::aDisco(-1));
    QVERIFY(!sistema::carpetaADisco(dir.filePath(QStringLiteral("falta"))));
    // A path that exists but is a regular file is refused as well.
    QVERIFY(!sistema::carpetaADisco(f.fileName()));
}

void TestPlataforma::lecturaDeUnaConexion()
{
    Conexion c;
    QVERIFY(c.abrir());
    // The copy is a descriptor of its own, so closing it at the end leaves the socket of
    // c.aceptada open.
    const int propio = sistema::duplicar(c.aceptada->socketDescriptor());
    QVERIFY(propio >= 0);
    QVERIFY(propio != int(c.aceptada->socketDescriptor()));
    // Closed on exec: a program started later does not keep the connection.
    QVERIFY(::fcntl(propio, F_GETFD) & FD_CLOEXEC);
    char bufer[64];
    // Nothing yet: try again (the copy shares the socket's non-blocking mode).
    sistema::Recibido r = sistema::recibir(propio, bufer, sizeof bufer);
    // Zero bytes has two meanings that only otraVez tells apart: true means nothing has arrived
    // yet, false means that the peer has closed.
    QCOMPARE(r.bytes, 0);
    QVERIFY(r.otraVez);
    c.cliente.write("A27");
    QVERIFY(c.cliente.waitForBytesWritten(10000));
    // Both flags start with the opposite of the expected result, so the check passes only if
    // esperarLectura writes both. The -1 stands in the place of the wake descriptor: here there is
    // only the connection to wait for.
    bool aviso = true, datos = false;
    QVERIFY(sistema::esperarLectura(-1, propio, &aviso, &datos));
    QVERIFY(!aviso && datos);
    r = sistema::recibir(propio, bufer, sizeof bufer);
    QCOMPARE(QByteArray(bufer, qsizetype(r.bytes)), QByteArray("A27"));
    // The peer leaves: readable, and the read says so.
    c.cliente.disconnectFromHost();
    QVERIFY(sistema::esperarLectura(-1, propio, &aviso, &datos));
    QVERIFY(datos);
    r = sistema::recibir(propio, bufer, sizeof bufer);
    QCOMPARE(r.bytes, 0);
    QVERIFY(!r.otraVez);
    sistema::cerrar(propio);
    // fcntl fails on a closed number, which proves the close and sets errno just before
    // ultimoError is asked for its text.
    QVERIFY(::fcntl(propio, F_GETFD) == -1);
    QVERIFY(!sistema::ultimoError().isEmpty());
}

void TestPlataforma::tuboDespierta()
{
    int lectura = -1, escritura = -1;
    QVERIFY(sistema::abrirTubo(&lectura, &escritura));
    // A wake from another thread ends the wait on the read end.
    std::thread despertador([escritura] {
        // Two wakes go in, so vaciarTubo has to take out everything and not just one wake.
        sistema::despertar(escritura);
        sistema::despertar(escritura);
    });
    bool aviso = false, datos = true;
    QVERIFY(sistema::esperarLectura(lectura, -1, &aviso, &datos));
    // The join comes before the emptying so that both wakes are already in the pipe. Otherwise the
    // second could arrive after vaciarTubo and the read below would find it.
    despertador.join();
    QVERIFY(aviso && !datos);
    sistema::vaciarTubo(lectura);
    // Emptied, and neither end blocks.
    char uno;
    // On an empty pipe -1 with EAGAIN means non-blocking. A blocking end would hang here, and a
    // pipe whose write end was closed would return 0.
    QCOMPARE(::read(lectura, &uno, 1), ssize_t(-1));
    QCOMPARE(errno, EAGAIN);
    sistema::cerrar(lectura);
    sistema::cerrar(escritura);
}

void TestPlataforma::nombreDelHilo()
{
    QByteArray nombre;
    std::thread hilo([&nombre] {
        // The name has 14 bytes and Linux keeps at most 15 for a thread, so it comes back whole.
        sistema::nombrarHilo("hilo de prueba");
        // thread-self stands for whichever thread opens it, so the file has to be read inside this
        // thread and not after the join.
        QFile comm(QStringLiteral("/proc/thread-self/comm"));
        if (comm.open(QIODevice::ReadOnly))
            nombre = comm.readAll().trimmed();
        // Granted or not, asked without harm; when refused, the system says why.
        const QString motivo = sistema::pedirTiempoReal();
        if (!motivo.isEmpty())
            qInfo("sin prioridad de tiempo real: %s", qPrintable(motivo));
    });
    // nombre is written by the other thread; the join makes it complete and free to read here.
    hilo.join();
    QCOMPARE(nombre, QByteArray("hilo de prueba"));
}

void TestPlataforma::keepalive()
{
    Conexion c;
    QVERIFY(c.abrir());
    const int fd = int(c.aceptada->socketDescriptor());
    // Three different numbers, so that idle time, interval and count put in each other's place
    // would show below.
    QVERIFY(sistema::ajustarKeepalive(fd, 7, 3, 4));
    // Gives -1 when the option cannot be read, which matches none of the expected values.
    const auto leer = [fd](int opcion) {
        int valor = 0;
        socklen_t largo = sizeof valor;
        return ::getsockopt(fd, IPPROTO_TCP, opcion, &valor, &largo) == 0 ? valor : -1;
    };
    QCOMPARE(leer(TCP_KEEPIDLE), 7);
    QCOMPARE(leer(TCP_KEEPINTVL), 3);
    QCOMPARE(leer(TCP_KEEPCNT), 4);
    QVERIFY(!sistema::ajustarKeepalive(-1, 7, 3, 4));
}

void TestPlataforma::pendientesDeLeer()
{
    Conexion c;
    QVERIFY(c.abrir());
    c.cliente.write("12345");
    // This tells only that the sender has handed over its bytes. Their arrival at the other end
    // may come a little later, hence the repeated check below.
    QVERIFY(c.cliente.waitForBytesWritten(10000));
    // The bytes the system holds, read by nobody yet.
    QTRY_COMPARE_WITH_TIMEOUT(sistema::pendientes(c.aceptada->socketDescriptor()), 5, 10000);
    // A bad descriptor counts as nothing pending, so 0 alone does not prove that the connection is
    // alive.
    QCOMPARE(sistema::pendientes(-1), 0);
}

void TestPlataforma::derechosSobreUnDispositivo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ruta = dir.filePath(QStringLiteral("ttyPrueba"));
    QVERIFY(crear(ruta));
    const struct group* propio = ::getgrgid(::getegid());
    QVERIFY(propio);
    // getgrgid returns storage that a later group lookup may overwrite, so the name is copied
    // before derechosSobre is called.
    const QString grupo = QString::fromLocal8Bit(propio->gr_name);
    // A group that may read and write the device is the one to ask for.
    QCOMPARE(::chmod(QFile::encodeName(ruta).constData(), 0660), 0);
    sistema::Derechos d = sistema::derechosSobre(ruta);
    QVERIFY(d.conocidos);
    // Only the permission bits are given: the file type bits that stat adds for a regular file
    // would make this comparison fail.
    QCOMPARE(d.modo, 0660u);
    QVERIFY(!d.usuario.isEmpty());
    if (::getegid() != 0) {
        QCOMPARE(d.grupo, grupo);
        QVERIFY(d.grupoEnLaSesion);
    }
    // Otherwise the serial ports' usual group.
    QCOMPARE(::chmod(QFile::encodeName(ruta).constData(), 0600), 0);
    d = sistema::derechosSobre(ruta);
    QCOMPARE(d.grupo, QStringLiteral("dialout"));
    QCOMPARE(d.modo, 0600u);
}

void TestPlataforma::rutas_data()
{
    QTest::addColumn<QString>("dispositivo");
    QTest::addColumn<QString>("ruta");
    // A bare name goes under /dev. The two names with a slash come back untouched, so ./pty stays
    // relative to the working folder.
    QTest::newRow("nombre") << "ttyUSB0"
                            << "/dev/ttyUSB0";
    QTest::newRow("ruta") << "/dev/serial/by-id/usb-x"
                          << "/dev/serial/by-id/usb-x";
    QTest::newRow("relativa") << "./pty"
                              << "./pty";
}

void TestPlataforma::rutas()
{
    QFETCH(QString, dispositivo);
    QFETCH(QString, ruta);
    QCOMPARE(sistema::rutaDeDispositivo(dispositivo), ruta);
}

void TestPlataforma::convenciones()
{
    QCOMPARE(sistema::nombreDelSistema(), QStringLiteral("Linux"));
    QCOMPARE(sistema::primerPuertoSerie(), QStringLiteral("/dev/ttyS0"));
    QCOMPARE(sistema::raizDeDispositivos(), QStringLiteral("/sys"));
    QCOMPARE(sistema::rutaPredeterminada(QStringLiteral("TEMPERATURA.mdb")),
             QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
                 + QStringLiteral("/TEMPERATURA.mdb"));
    // The variable wins over the built-in folder, and it is read at each call: the same process
    // gets another answer once it is unset.
    qputenv("SSL_CERT_DIR", "/otra/carpeta");
    QCOMPARE(sistema::carpetaDeCertificados(), QStringLiteral("/otra/carpeta"));
    qunsetenv("SSL_CERT_DIR");
    QCOMPARE(sistema::carpetaDeCertificados(), QStringLiteral("/etc/ssl/certs"));
}

// Runs with a QCoreApplication only, so these tests need no display.
QTEST_GUILESS_MAIN(TestPlataforma)
#include "test_plataforma.moc"
