/*
 * Sends the field station's telegrams to the base over a TCP connection that the operator opens
 * with a button. The flags cerrado_, conectado_ and perdida_ add to the socket's own state what it
 * cannot tell: closed on purpose, connection announced, connection lost. The socket's signals and
 * Close() move them, State() folds them into one value, and both send buttons go on only at
 * sckConnected. Outcomes are listed in lstDatos, while a repeating timer takes the sending notice
 * away again.
 */
#include "frminternet.h"

#include "direccion.h"
#include "fieldstation/estacion/bitacora.h"

#include "protocol/telegrama.h"
#include "shell/atajos.h"
#include "shell/controles.h"
#include "shell/latin1.h"
#include "shell/listaestado.h"
#include "shell/sistema/errorsistema.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>

namespace fieldstation {

namespace {

const QString kCalimbra = QStringLiteral("Calimbra");
// Listed both when a connection is lost and when a send is tried without one.
const QString kSinConexion = QStringLiteral("[Sin Conexión]");

// Why an attempt failed, in the operator's words.
QString motivoConexion(QAbstractSocket::SocketError error, const QString& detalle)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("conexión rechazada, el servidor no escucha");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("servidor no encontrado");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("el servidor no responde");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("la red no está disponible");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("sin permiso para conectar");
    // Any other error is told from the socket's own error text.
    default:
        return shell::motivoDelSistema(detalle);
    }
}

} // namespace

// A variable that is unset and one that is set but empty both give the built-in address.
QString servidorPredeterminado()
{
    const QString valor = qEnvironmentVariable("FIELDSTATION_SERVER");
    return valor.isEmpty() ? QStringLiteral("192.168.1.10") : valor;
}

// Called to make the base's argument, before this class's own members are built, so it must work
// from constants alone and touch no member.
DisenoCampo frmInternet::diseno()
{
    DisenoCampo d;
    d.nombre = "frmInternet";
    d.servidor = QStringLiteral("Cliente Internet");
    // In twips, 1440 to the inch: at 96 dpi, 15 to the pixel, so 8925 by 7440 is 595 by 496
    // pixels.
    d.anchoCliente = 8925;
    d.altoCliente = 7440;
    d.lblServidor = {3000, 120, 0, 0};
    d.lblMotor = {840, 1560, 990, 195};
    d.cboLista = {360, 1920, 1935, 315};
    d.lblAlarma = {360, 2640, 480, 195};
    d.cboAlarma = {360, 3000, 1935, 315};
    // No width or height: mostrarEnviar() sizes the label to its text.
    d.lblEnviar = {2640, 5280, 0, 0};
    d.fuenteEnviar = QStringLiteral("Arial");
    d.bordeEnviar = true;
    d.lblFecha = {4560, 1560, 975, 255};
    d.lblFecha1 = {5640, 1440, 2295, 375};
    d.lblLetrero = {4560, 2040, 975, 255};
    d.lblHora = {5640, 1920, 2295, 375};
    d.lblTemact = {4920, 2640, 1380, 195};
    d.txtTemperatura = {4920, 3000, 1335, 375};
    d.automatico = {"cmdAuto", QStringLiteral("Ac&tivacion Automatica"), {5520, 3720, 1815, 495}};
    d.manual = {"cmdEnviar", QStringLiteral("A&ctivacion Manual"), {5520, 4440, 1815, 495}};
    d.cmdSalir = {7200, 6600, 1455, 375};
    d.archivo = {
        {"MnuArchivo_Guadar", QStringLiteral("&Guardar"), QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"mnuFormato_configurar", QStringLiteral("Configurar")},
        {"MnuFormato_Imprimir", QStringLiteral("&Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_I)},
        {"MnuArchivo_Cerrar", QStringLiteral("&Cerrar"), QKeySequence(Qt::CTRL | Qt::Key_Z)},
    };
    d.nombreAyudaSistema = QStringLiteral("mnuAyudasis");
    d.ordenAyuda = {QStringLiteral("mnuAcercade"), QStringLiteral("mnuAyudasis"),
                    QStringLiteral("mnuProgramadores"), QStringLiteral("mnuAyuda_Informacion")};
    return d;
}

// The base has already built the shared controls. Form_Load() comes last because it writes to the
// boxes and starts a timer made in crearControles().
frmInternet::frmInternet(QWidget* parent) : VentanaCampo(diseno(), parent)
{
    crearControles();
    conectarEventos();
    Form_Load();
}

frmInternet::~frmInternet()
{
    // The socket outlives this part of the object while the children go.
    Winsock2->disconnect(this);
}

void frmInternet::crearControles()
{
    using shell::colocar;
    QWidget* area = areaCliente();
    Label1 = shell::etiqueta(area, "Label1", QStringLiteral("IP Servidor"));
    shell::colocarAlTexto(Label1, 600, 720, 855, 255);
    txtIPservidor = shell::crear<QLineEdit>(area, "txtIPservidor");
    colocar(txtIPservidor, 1680, 720, 2055, 285);
    Label2 = shell::etiqueta(area, "Label2", QStringLiteral("Puerto"));
    shell::colocarAlTexto(Label2, 600, 1080, 975, 255);
    txtPuerto = shell::crear<QLineEdit>(area, "txtPuerto");
    colocar(txtPuerto, 1680, 1080, 975, 285);

    lstDatos = shell::crear<shell::ListaEstado>(area, "lstDatos");
    lstDatos->registrarEn(lcRed());
    Label1->setBuddy(txtIPservidor);
    Label2->setBuddy(txtPuerto);
    colocar(lstDatos, 2520, 3840, 2655, 1230);
    cmdConectar
        = shell::crear<QPushButton>(area, "cmdConectar", QStringLiteral("C&onectar/Desconectar"));
    colocar(cmdConectar, 5520, 5160, 1815, 615);
    // The address comes first, the list after the temperature, connecting before
    // "&Salir"; the window opens with the focus on the address.
    QList<QWidget*> foco = ordenFoco();
    // From motor, alarm, temperature, automatic, manual, "&Salir", position 3 puts the list right
    // after the temperature. That makes seven entries, so the next insert, at 6, lands just before
    // "&Salir".
    foco.insert(3, lstDatos);
    foco.insert(foco.size() - 1, cmdConectar);
    shell::ordenTabulacion(QList<QWidget*>{txtIPservidor, txtPuerto} + foco);
    txtIPservidor->setFocus();

    tmrTitulo = shell::crear<QTimer>(this, "tmrTitulo");
    tmrTitulo->setInterval(2000);
    tmrReintento = shell::crear<QTimer>(this, "tmrReintento");
    tmrReintento->setInterval(kReintentoMs);
    // One wait per refusal; Winsock2_errorOccurred() starts it again for the next.
    tmrReintento->setSingleShot(true);
    Winsock2 = shell::crear<QTcpSocket>(this, "Winsock2");
}

void frmInternet::conectarEventos()
{
    connect(cmdConectar, &QPushButton::clicked, this, &frmInternet::cmdConectar_clicked);
    connect(botonManual(), &QPushButton::clicked, this, &frmInternet::cmdEnviar_clicked);
    connect(botonAutomatico(), &QPushButton::clicked, this, &frmInternet::cmdAuto_clicked);
    connect(tmrTitulo, &QTimer::timeout, this, &frmInternet::tmrTitulo_timeout);
    connect(tmrReintento, &QTimer::timeout, this, &frmInternet::tmrReintento_timeout);
    connect(Winsock2, &QTcpSocket::connected, this, &frmInternet::Winsock2_connected);
    connect(Winsock2, &QTcpSocket::disconnected, this, &frmInternet::Winsock2_disconnected);
    connect(Winsock2, &QTcpSocket::errorOccurred, this, &frmInternet::Winsock2_errorOccurred);
    // Ctrl+A and the others reach the menu from the two address boxes too.
    shell::atajosDelMenu(this);
}

// Only fills in the defaults; no connection is made until cmdConectar is pressed, and the boxes
// are read again then.
void frmInternet::Form_Load()
{
    RemoteHost = servidorPredeterminado();
    RemotePort = 1007;
    txtIPservidor->setText(RemoteHost);
    txtPuerto->setText(QString::number(RemotePort));
    cargarComunes();
    ocultarEnviar();
    tmrTitulo->start();
}

// The order of the tests matters. A lost connection leaves the socket unconnected, which the
// switch would report as sckError, so perdida_ is looked at first. The same sckError is given
// while a retry is waiting.
qint16 frmInternet::State() const
{
    if (cerrado_)
        return sckClosed;
    if (perdida_)
        return sckClosing;
    switch (Winsock2->state()) {
    case QAbstractSocket::HostLookupState:
        return sckResolvingHost;
    case QAbstractSocket::ConnectingState:
        return sckConnecting;
    case QAbstractSocket::ConnectedState:
        // The socket can be connected before connected() has been handled; until then this still
        // says connecting, and nothing is sent.
        return conectado_ ? sckConnected : sckConnecting;
    case QAbstractSocket::ClosingState:
        return sckClosing;
    default:
        // The attempt failed: neither closed nor connected until Close().
        return sckError;
    }
}

void frmInternet::Close()
{
    // Set first: aborting a connection emits disconnected(), which is no loss here.
    cerrado_ = true;
    conectado_ = false;
    perdida_ = false;
    // A retry still waiting would otherwise fire after the close.
    tmrReintento->stop();
    // Drops the connection at once, along with anything not yet written.
    Winsock2->abort();
}

// Ends whatever attempt or connection there is, even a failed or lost one, and then starts afresh
// from the boxes. If the address or port is not usable, the window stays closed.
void frmInternet::cmdConectar_clicked()
{
    if (State() != sckClosed)
        Close();
    const QString host = txtIPservidor->text().trimmed();
    const std::optional<quint16> puerto = leerPuerto(txtPuerto->text());
    if (!direccionUtilizable(host)) {
        agregar(QStringLiteral("[Dirección no válida: %1]").arg(txtIPservidor->text()));
        return;
    }
    if (!puerto) {
        agregar(QStringLiteral("[Puerto no válido (1 a 65535): %1]").arg(txtPuerto->text()));
        return;
    }
    // Copied only once both are valid. Retries use these copies, so editing the boxes during the
    // wait does not change where they go.
    RemoteHost = host;
    RemotePort = *puerto;
    // Must be cleared before connecting, because Winsock2_errorOccurred() ignores errors while it
    // is set.
    cerrado_ = false;
    reintentos_ = 0;
    // Listed before connecting: a loopback connection may complete at once.
    agregar(QStringLiteral("[Conectando..]"));
    Winsock2->connectToHost(RemoteHost, RemotePort);
}

void frmInternet::Winsock2_connected()
{
    conectado_ = true;
    // Each telegram goes out in its own segment, so the base reads them apart.
    Winsock2->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    agregar(QStringLiteral("[Conectado!!]"));
}

void frmInternet::Winsock2_disconnected() { perdidaConexion(); }

// Sorts an error by when it comes: after Close() it is ignored, on a live connection it counts as
// a loss, and during an attempt it leads to a retry or to a line with the reason.
void frmInternet::Winsock2_errorOccurred(QAbstractSocket::SocketError error)
{
    if (cerrado_)
        return;
    if (conectado_) {
        // A reset or a network failure ends the connection as a close does.
        if (error != QAbstractSocket::TemporaryError
            && error != QAbstractSocket::UnfinishedSocketOperationError)
            perdidaConexion();
        return;
    }
    // Only a refusal is retried. The count starts at 0 with each press of the button, so the first
    // refusal makes it 1, and the failure is listed after kReintentos + 1 refused attempts.
    if (error == QAbstractSocket::ConnectionRefusedError && reintentos_ < kReintentos) {
        ++reintentos_;
        tmrReintento->start();
        return;
    }
    // Said, rather than leaving "[Conectando..]" as the last word.
    agregar(QStringLiteral("[No se pudo conectar a %1:%2: %3]")
                .arg(RemoteHost)
                .arg(RemotePort)
                .arg(motivoConexion(error, Winsock2->errorString())));
}

void frmInternet::tmrReintento_timeout()
{
    tmrReintento->stop();
    // Checked again because things may have changed during the wait; connectToHost() needs an
    // unconnected socket.
    if (!cerrado_ && !conectado_ && Winsock2->state() == QAbstractSocket::UnconnectedState)
        Winsock2->connectToHost(RemoteHost, RemotePort);
}

// A close by the base arrives both as an error and as disconnected(). perdida_ lets the first
// through and stops the second, so the loss is listed once. conectado_ stays set until Close().
void frmInternet::perdidaConexion()
{
    if (cerrado_ || !conectado_ || perdida_)
        return;
    perdida_ = true;
    agregar(kSinConexion);
}

void frmInternet::cmdEnviar_clicked()
{
    // Checked before composing, so a press without a connection leaves UltimoTelegrama_ as it was.
    if (State() != sckConnected) {
        agregar(kSinConexion);
        return;
    }
    // A pair outside the code table sends the last telegram again.
    if (const std::optional<protocolo::Telegrama> t = telegramaManual())
        UltimoTelegrama_ = *t;
    enviado(UltimoTelegrama_);
}

void frmInternet::cmdAuto_clicked()
{
    // Composed before the connection is checked, so the boxes show the motor for the temperature
    // even when nothing can be sent. UltimoTelegrama_ is not touched: only manual telegrams are
    // repeated.
    const protocolo::Telegrama t = telegramaAutomatico();
    if (State() != sckConnected) {
        agregar(kSinConexion);
        return;
    }
    enviado(t);
}

// True means the bytes were accepted for sending on a connection that still stands, not that the
// base has received them. An empty telegram writes nothing and also gives true.
bool frmInternet::SendData(const protocolo::Telegrama& telegrama)
{
    const QByteArray bytes = QByteArray::fromStdString(telegrama);
    if (bytes.isEmpty())
        return true;
    if (Winsock2->write(bytes) != bytes.size())
        return false;
    // Pushes the bytes out now instead of waiting for the event loop.
    Winsock2->flush();
    // A write that the system refuses aborts the socket inside flush().
    return Winsock2->state() == QAbstractSocket::ConnectedState;
}

// On failure only the list changes; the title and the status label speak of sending only after
// SendData() succeeds.
void frmInternet::enviado(const protocolo::Telegrama& telegrama)
{
    if (!SendData(telegrama)) {
        agregar(QStringLiteral("No enviado: ") + shell::textoLatin1(telegrama));
        return;
    }
    agregar(QStringLiteral("Enviando:") + shell::textoLatin1(telegrama));
    setWindowTitle(QStringLiteral("Enviando Datos"));
    mostrarEnviar(QStringLiteral("ENVIANDO DATOS"));
}

void frmInternet::agregar(const QString& linea) { lstDatos->agregar(linea); }

// The timer runs on its own beat and is not restarted by a send, so the notice lasts up to 2
// seconds: with ticks at 4 s and 6 s, one shown at 5.5 s goes after half a second.
void frmInternet::tmrTitulo_timeout()
{
    if (windowTitle() != kCalimbra)
        setWindowTitle(kCalimbra);
    ocultarEnviar();
}

void frmInternet::mnuSerial_triggered()
{
    shell::ocultarYMostrar(this, QStringLiteral("frmControl"));
}

void frmInternet::closeEvent(QCloseEvent* event)
{
    // Closed by our own hand first, so the end of the connection is not listed as a loss while the
    // window goes.
    Close();
    VentanaCampo::closeEvent(event);
}

} // namespace fieldstation
