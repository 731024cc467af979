/*
 * Receives a station's data over TCP, one client at a time, and shows it in the station window.
 * Form_Load settles the keepalive and the port and starts Listen; an accepted connection closes
 * the listener and passes its socket to a LectorConexion, which reads it on a thread of its own.
 * When that reader reports the end, Winsock1_Close discards it and listens again. A failed listen
 * is retried by tmrEscucha, so the listener, that timer and cliente_ must stay in step: while
 * there is a client, nothing listens and nothing retries.
 */
#include "frminternet.h"

#include "basestation/estacion/bitacora.h"
#include "lectorconexion.h"
#include "shell/atajos.h"
#include "shell/avisos.h"
#include "shell/controles.h"
#include "shell/latin1.h"
#include "shell/listaestado.h"
#include "shell/sistema/errorsistema.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace basestation {

namespace {

// The title at rest; tmrTitulo_timeout puts it back after a reception.
const QString kCalimbra = QStringLiteral("Calimbra");

// Used when BASESTATION_PORT is unset or empty. Unix-like systems commonly reserve ports below
// 1024 for privileged programs, one way to meet the permission error below.
constexpr quint16 kPuerto = 1007;

// Why listening failed, in the operator's words.
QString motivoEscucha(const QTcpServer& servidor)
{
    // Reads the error left by the last listen(), so it means something only right after a failure.
    switch (servidor.serverError()) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("el puerto ya está en uso por otro programa");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("no hay permiso para usar ese puerto");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("el sistema no tiene recursos para otra conexión");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("la dirección local no está disponible");
    default:
        return shell::motivoDelSistema(servidor.errorString());
    }
}

// A client of the dual-stack listener shows as ::ffff:a.b.c.d; the operator knows a.b.c.d.
QString textoDireccion(const QHostAddress& direccion)
{
    // The flag decides, not the number: a failed conversion also returns 0. A genuine IPv6 address
    // fails it and is shown as it is.
    bool esIPv4 = false;
    const quint32 ipv4 = direccion.toIPv4Address(&esIPv4);
    return esIPv4 ? QHostAddress(ipv4).toString() : direccion.toString();
}

} // namespace

// Keeps "not set" apart from "set wrongly": the first gives the default port, the second gives
// nullopt, which Form_Load reports instead of falling back to the default.
std::optional<quint16> puertoEscucha()
{
    const QString pedido = qEnvironmentVariable("BASESTATION_PORT");
    if (pedido.isEmpty())
        return kPuerto;
    return leerPuerto(pedido);
}

// Spaces around the number are accepted; empty text, signs of other characters, 0 and anything
// above 65535 give nullopt.
std::optional<quint16> leerPuerto(const QString& texto)
{
    bool ok = false;
    const uint puerto = texto.trimmed().toUInt(&ok);
    // The range is checked before narrowing to 16 bits: 70000 would otherwise turn quietly into
    // port 4464 (70000 - 65536).
    if (!ok || puerto < 1 || puerto > 65535)
        return std::nullopt;
    return quint16(puerto);
}

// The first IPv4 address, in the system's order, of an interface that is up, running and not
// loopback; with none, the loopback address. Form_Load only displays it: the listener is not bound
// to it.
QString direccionLocal()
{
    for (const QNetworkInterface& interfaz : QNetworkInterface::allInterfaces()) {
        const auto banderas = interfaz.flags();
        if (!(banderas & QNetworkInterface::IsUp) || !(banderas & QNetworkInterface::IsRunning)
            || (banderas & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entrada : interfaz.addressEntries())
            if (entrada.ip().protocol() == QAbstractSocket::IPv4Protocol
                && !entrada.ip().isLoopback())
                return entrada.ip().toString();
    }
    return QHostAddress(QHostAddress::LocalHost).toString();
}

// Evaluated as the argument of the base class constructor, before this window's own members exist,
// so it must only build and return values.
DisenoEstacion frmInternet::diseno()
{
    DisenoEstacion d;
    d.servidor = QStringLiteral("Servidor Internet");
    d.ventana = {2340, 2835, 8925, 8595};
    d.lblServidor = {3000, 120, 0, 0};
    d.lblMotor = {840, 1560, 990, 195};
    d.cboLista = {360, 1920, 1935, 315};
    d.lblAlarma = {360, 2640, 480, 195};
    d.cboAlarma = {360, 3000, 1935, 315};
    d.lblEnviar = {2520, 4320, 0, 0};
    d.picGraficos = {240, 4920, 4335, 2535};
    d.lblFecha = {4560, 1560, 975, 255};
    d.lblFecha1 = {5640, 1440, 2295, 375};
    d.lblLetrero = {4560, 2040, 975, 255};
    d.lblHora = {5640, 1920, 2295, 375};
    d.lblTemact = {5520, 2640, 1380, 195};
    d.lblTemperatura = {5520, 3000, 1935, 375};
    d.cmdGuardar = {6360, 3840, 1815, 375};
    d.cmdSalir = {7200, 6600, 1455, 375};
    d.datControl = {-120, 9480, 2295, 345};
    d.ocultos = {360, 9960, 1215, 285};
    d.textoRecibe = QString();
    d.listaEstado = true;
    d.fuenteEnviar = QStringLiteral("Arial");
    d.bordeEnviar = true;
    d.textoEnviar = QStringLiteral("DATOS RECIBIDOS");
    d.puntosTemperatura = 12;
    d.temperaturaNegrita = true;
    d.nombreAyudaSistema = QStringLiteral("mnuAyudasis");
    d.ordenAyuda = {QStringLiteral("mnuAcercade"), QStringLiteral("mnuAyudasis"),
                    QStringLiteral("mnuProgramadores"), QStringLiteral("mnuAyuda_Informacion")};
    return d;
}

// The order matters: the connections need the controls, and Form_Load may start listening at once,
// so the signals must be connected by then.
frmInternet::frmInternet(QWidget* parent) : VentanaEstacion(diseno(), parent)
{
    setObjectName(QStringLiteral("frmInternet"));
    crearControles();
    conectarEventos();
    Form_Load();
    // Ctrl+A and the others reach the menu from the two address boxes too.
    shell::atajosDelMenu(this);
}

frmInternet::~frmInternet()
{
    // The client's thread hands rows to the binding: it ends before the binding goes.
    Winsock1->disconnect(this);
    if (cliente_) {
        // Disconnected before it is deleted, so that its closing cannot reach Winsock1_Close,
        // which would listen again in a window being destroyed.
        cliente_->disconnect(this);
        delete cliente_;
    }
}

void frmInternet::crearControles()
{
    using shell::colocar;
    QWidget* area = areaCliente();
    Label1 = shell::crear<QLabel>(area, "Label1", QStringLiteral("IP Servidor"));
    shell::colocarAjustado(Label1, 600, 720);
    txtIPservidor = shell::crear<QLineEdit>(area, "txtIPservidor");
    colocar(txtIPservidor, 1680, 720, 2055, 285);
    Label2 = shell::crear<QLabel>(area, "Label2", QStringLiteral("Puerto"));
    shell::colocarAjustado(Label2, 600, 1080);
    txtPuerto = shell::crear<QLineEdit>(area, "txtPuerto");
    colocar(txtPuerto, 1680, 1080, 975, 285);

    lstDatos = shell::crear<shell::ListaEstado>(area, "lstDatos");
    lstDatos->registrarEn(lcRed());
    Label1->setBuddy(txtIPservidor);
    Label2->setBuddy(txtPuerto);
    colocar(lstDatos, 2520, 3000, 2655, 1230);

    tmrTitulo = shell::crear<QTimer>(this, "tmrTitulo");
    tmrTitulo->setInterval(2000);
    tmrEscucha = shell::crear<QTimer>(this, "tmrEscucha");
    // Only sets the pace; Listen starts this timer after a failure.
    tmrEscucha->setInterval(kReintentoMs);

    Winsock1 = shell::crear<QTcpServer>(this, "Winsock1");
}

void frmInternet::conectarEventos()
{
    connect(Winsock1, &QTcpServer::newConnection, this, &frmInternet::Winsock1_ConnectionRequest);
    connect(tmrTitulo, &QTimer::timeout, this, &frmInternet::tmrTitulo_timeout);
    connect(tmrEscucha, &QTimer::timeout, this, &frmInternet::tmrEscucha_timeout);
}

void frmInternet::Form_Load()
{
    ocultarRecibiendo();
    txtIPservidor->setText(direccionLocal());
    // Read before Listen, so that the first client already gets it. With an invalid value
    // keepalive_ keeps its defaults, and the line shows those.
    if (const std::optional<Keepalive> k = keepaliveConfigurado())
        keepalive_ = *k;
    else
        agregar(QStringLiteral("[BASESTATION_KEEPALIVE=«%1» no vale: se usan %2,%3,%4 s]")
                    .arg(qEnvironmentVariable("BASESTATION_KEEPALIVE"))
                    .arg(keepalive_.reposoS)
                    .arg(keepalive_.intervaloS)
                    .arg(keepalive_.sondas));
    const std::optional<quint16> puerto = puertoEscucha();
    if (puerto) {
        LocalPort = *puerto;
        txtPuerto->setText(QString::number(LocalPort));
        Listen();
    } else {
        puertoNoValido();
    }
    cargarComunes();
    tmrTitulo->start();
}

// Called at load, by the retry timer and after a client leaves. Success stops the retries; failure
// starts them.
void frmInternet::Listen()
{
    // Every local address, IPv4 and IPv6.
    if (Winsock1->listen(QHostAddress::Any, LocalPort)) {
        tmrEscucha->stop();
        // Forgotten on success, so that the same reason is written again if it comes back later.
        ultimoFallo_.clear();
        agregar(QStringLiteral("[Esperando Conexión]"));
        cambiarEnlace(EstadoEnlace::Esperando, QStringLiteral("puerto %1").arg(LocalPort));
        return;
    }
    const QString motivo = motivoEscucha(*Winsock1);
    // One line per reason, not one per retry.
    if (motivo != ultimoFallo_) {
        // Ten failures in a row for a busy port add one line; a different reason adds another.
        ultimoFallo_ = motivo;
        agregar(QStringLiteral("[No se puede escuchar en el puerto %1: %2. Se reintenta cada %3 s]")
                    .arg(LocalPort)
                    .arg(motivo)
                    .arg(kReintentoMs / 1000));
    }
    // Outside the test above: the link state is set on each failure, even when no line is written.
    cambiarEnlace(EstadoEnlace::Fallo, motivo);
    tmrEscucha->start();
}

// Takes the place of Listen when the port is invalid: tmrEscucha is not started, so nothing
// retries. The text is read again because puertoEscucha returns no trace of what was wrong.
void frmInternet::puertoNoValido()
{
    // Listening on a port nobody asked for would take another program's calls.
    const QString pedido = qEnvironmentVariable("BASESTATION_PORT");
    agregar(QStringLiteral("[No se escucha: BASESTATION_PORT=«%1» no es un puerto válido]")
                .arg(pedido));
    shell::avisar(this,
                  QStringLiteral("La variable BASESTATION_PORT vale «%1», que no es un puerto "
                                 "TCP: debe ser un número entero del 1 al 65535.\n\n"
                                 "La ventana no escucha en ningún puerto y no recibirá datos por "
                                 "Internet. Corrija el valor (o quítelo para usar el %2) y vuelva "
                                 "a abrir el programa.")
                      .arg(pedido)
                      .arg(kPuerto),
                  QStringLiteral("Internet"), lcRed());
}

void frmInternet::tmrEscucha_timeout()
{
    // A connected client counts as success: listening again would let a second one in.
    if (Winsock1->isListening() || cliente_)
        tmrEscucha->stop();
    else
        Listen();
}

// Shuts the network side down without the usual restart. The timer must stop too, or its next tick
// would open the port again; the client is disconnected first so that its end does not call Listen
// through Winsock1_Close.
void frmInternet::Close()
{
    Winsock1->close();
    tmrEscucha->stop();
    if (cliente_) {
        cliente_->disconnect(this);
        delete cliente_;
    }
}

void frmInternet::Winsock1_ConnectionRequest()
{
    // Taken out before close(), which discards connections still in the queue.
    QTcpSocket* nuevo = Winsock1->nextPendingConnection();
    // Stop listening: while one client is connected the system refuses any other.
    // Closing also drops any other client that got in before the listener closed.
    Winsock1->close();
    if (!nuevo)
        return;
    // What a peer sends faster than it is read stays with the system, which
    // slows the peer down, instead of piling up here.
    nuevo->setReadBufferSize(kLecturaMaxima);
    // A peer gone without a word (power, network) is dropped after the probes.
    activarKeepalive(*nuevo, keepalive_);
    // Read on a thread of its own, so that a telegram sent while this window is
    // busy is still read alone, as its own row.
    nuevo->setParent(nullptr);
    // The socket comes in without a parent because Qt does not move an object that has one to
    // another thread. From here on the window deals with the reader, not with the socket.
    cliente_ = new LectorConexion(nuevo, recepcion(), this);
    connect(cliente_, &LectorConexion::cerrado, this, &frmInternet::Winsock1_Close);
    const QString direccion = textoDireccion(cliente_->direccion());
    agregar(QStringLiteral("[Aceptado cliente ") + direccion + QStringLiteral(" ]"));
    cambiarEnlace(EstadoEnlace::Conectado, direccion);
}

void frmInternet::mostrarRecibidos(const Recepcion::Novedades& novedades)
{
    // Straight to the list, not through agregar(), which first calls mostrarYa() to bring in
    // pending reads: these lines are the reads.
    for (const QString& linea : novedades.lineas)
        lstDatos->agregar(linea);
    setWindowTitle(QStringLiteral("Recibiendo Datos"));
    mostrarRecibiendo();
}

void frmInternet::Winsock1_Close()
{
    // A repeated notice finds no client and does nothing, so Listen is not called twice.
    if (!cliente_)
        return;
    cliente_->disconnect(this);
    // Deferred, since this slot answers the reader's own signal and the sender may still be in
    // use.
    cliente_->deleteLater();
    // Cleared before Listen: if that fails, the retry timer would take a leftover pointer for a
    // connected client and stop.
    cliente_ = nullptr;
    agregar(QStringLiteral("[Cliente Desconectado]"));
    Listen();
}

void frmInternet::agregar(const QString& linea)
{
    // The reads before it come first.
    mostrarYa();
    lstDatos->agregar(linea);
}

// mostrarRecibidos does not restart this timer, so the receiving title lasts until the next tick:
// data arriving 1.5 s after one tick is announced for about 0.5 s.
void frmInternet::tmrTitulo_timeout()
{
    if (windowTitle() != kCalimbra)
        setWindowTitle(kCalimbra);
    ocultarRecibiendo();
}

void frmInternet::mnuSerial_triggered()
{
    shell::ocultarYMostrar(this, QStringLiteral("frmControl"));
}

void frmInternet::closeEvent(QCloseEvent* evento)
{
    // Before the base class handles the event, so that the port is released and the reader gone
    // whatever it does next.
    Close();
    VentanaEstacion::closeEvent(evento);
}

} // namespace basestation
