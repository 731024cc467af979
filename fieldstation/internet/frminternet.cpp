#include "frminternet.h"

#include "direccion.h"

#include "protocol/telegrama.h"
#include "shell/atajos.h"
#include "shell/completarlista.h"
#include "shell/controles.h"
#include "shell/listaestado.h"
#include "shell/reloj.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTcpSocket>
#include <QTimer>

namespace fieldstation {

namespace {

const QString kCalimbra = QStringLiteral("Calimbra");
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
    default:
        return QStringLiteral("error del sistema (%1)").arg(detalle);
    }
}

} // namespace

QString servidorPredeterminado()
{
    const QString valor = qEnvironmentVariable("FIELDSTATION_SERVER");
    return valor.isEmpty() ? QStringLiteral("192.168.1.10") : valor;
}

frmInternet::frmInternet(QWidget* parent) : QMainWindow(parent)
{
    crearControles();
    crearMenus();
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
    setObjectName(QStringLiteral("frmInternet"));
    setWindowTitle(kCalimbra);
    auto* c = new QWidget(this);
    c->setObjectName(QStringLiteral("centro"));
    setCentralWidget(c);
    const QColor rojo(255, 0, 0), azul(0, 0, 255);

    lblServidor = shell::crear<QLabel>(c, "lblServidor", QStringLiteral("Cliente Internet"));
    lblServidor->setFont(shell::fuente(QStringLiteral("MS Sans Serif"), 18));
    shell::colorTexto(lblServidor, azul);
    shell::colocarAjustado(lblServidor, 3000, 120);

    Label1 = shell::crear<QLabel>(c, "Label1", QStringLiteral("IP Servidor"));
    shell::colocarAlTexto(Label1, 600, 720, 855, 255);
    txtIPservidor = shell::crear<QLineEdit>(c, "txtIPservidor");
    colocar(txtIPservidor, 1680, 720, 2055, 285);
    Label2 = shell::crear<QLabel>(c, "Label2", QStringLiteral("Puerto"));
    shell::colocarAlTexto(Label2, 600, 1080, 975, 255);
    txtPuerto = shell::crear<QLineEdit>(c, "txtPuerto");
    colocar(txtPuerto, 1680, 1080, 975, 285);

    lblMotor = shell::crear<QLabel>(c, "lblMotor", QStringLiteral("Tipo de Motor"));
    shell::colocarAlTexto(lblMotor, 840, 1560, 990, 195);
    cboLista = shell::comboEditable(c, "cboLista");
    cboLista->setToolTip(QStringLiteral("Motores disponibles"));
    colocar(cboLista, 360, 1920, 1935, 315);
    lblAlarma = shell::crear<QLabel>(c, "lblAlarma", QStringLiteral("Alarma"));
    shell::colocarAlTexto(lblAlarma, 360, 2640, 480, 195);
    cboAlarma = shell::comboEditable(c, "cboAlarma");
    colocar(cboAlarma, 360, 3000, 1935, 315);

    lblFecha = shell::crear<QLabel>(c, "lblFecha", QStringLiteral("Fecha Actual"));
    shell::colocarAlTexto(lblFecha, 4560, 1560, 975, 255);
    lblFecha1 = shell::crear<QLabel>(c, "lblFecha1", QString());
    lblFecha1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblFecha1->setFont(shell::fuente(QStringLiteral("MS Sans Serif"), 12));
    shell::colorTexto(lblFecha1, azul);
    colocar(lblFecha1, 5640, 1440, 2295, 375);
    lblLetrero = shell::crear<QLabel>(c, "lblLetrero", QStringLiteral("Hora Actual"));
    shell::colocarAlTexto(lblLetrero, 4560, 2040, 975, 255);
    lblHora = shell::crear<QLabel>(c, "lblHora", QString());
    lblHora->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    shell::colorTexto(lblHora, rojo);
    colocar(lblHora, 5640, 1920, 2295, 375);

    lblTemact = shell::crear<QLabel>(c, "lblTemact", QStringLiteral("Temperatura actual"));
    shell::colocarAlTexto(lblTemact, 4920, 2640, 1380, 195);
    txtTemperatura = shell::crear<QLineEdit>(c, "txtTemperatura");
    txtTemperatura->setAlignment(Qt::AlignCenter);
    txtTemperatura->setFont(shell::fuente(QStringLiteral("MS Sans Serif"), 8, true));
    shell::colorTexto(txtTemperatura, rojo);
    colocar(txtTemperatura, 4920, 3000, 1335, 375);

    lstDatos = shell::crear<shell::ListaEstado>(c, "lstDatos");
    colocar(lstDatos, 2520, 3840, 2655, 1230);
    lblEnviar = shell::crear<QLabel>(c, "lblEnviar", QString());
    lblEnviar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblEnviar->setFont(shell::fuente(QStringLiteral("Arial"), 12, true, true));
    shell::colorTexto(lblEnviar, azul);
    shell::colocarAjustado(lblEnviar, 2640, 5280);

    cmdAuto = shell::crear<QPushButton>(c, "cmdAuto", QStringLiteral("Ac&tivacion Automatica"));
    colocar(cmdAuto, 5520, 3720, 1815, 495);
    cmdEnviar = shell::crear<QPushButton>(c, "cmdEnviar", QStringLiteral("A&ctivacion Manual"));
    colocar(cmdEnviar, 5520, 4440, 1815, 495);
    cmdConectar
        = shell::crear<QPushButton>(c, "cmdConectar", QStringLiteral("Conectar/Desconectar"));
    colocar(cmdConectar, 5520, 5160, 1815, 615);
    cmdSalir = shell::crear<QPushButton>(c, "cmdSalir", QStringLiteral("&Salir"));
    colocar(cmdSalir, 7200, 6600, 1455, 375);

    tmrTitulo = new QTimer(this);
    tmrTitulo->setObjectName(QStringLiteral("tmrTitulo"));
    tmrTitulo->setInterval(2000);
    tmrHora = new QTimer(this);
    tmrHora->setObjectName(QStringLiteral("tmrHora"));
    tmrHora->setInterval(500);

    tmrReintento = new QTimer(this);
    tmrReintento->setObjectName(QStringLiteral("tmrReintento"));
    tmrReintento->setInterval(kReintentoMs);
    tmrReintento->setSingleShot(true);

    Winsock2 = new QTcpSocket(this);
    Winsock2->setObjectName(QStringLiteral("Winsock2"));

    shell::tamanoCliente(this, 8925, 7440);
    shell::centrar(this);
}

void frmInternet::crearMenus()
{
    QMenuBar* barra = menuBar();
    QMenu* archivo = shell::menuDe(barra, "MnuArchivo", QStringLiteral("&Archivo"));
    MnuArchivo_Guadar = shell::accion(archivo, "MnuArchivo_Guadar", QStringLiteral("&Guardar"),
                                      QKeySequence(Qt::CTRL | Qt::Key_G));
    mnuFormato_configurar
        = shell::accion(archivo, "mnuFormato_configurar", QStringLiteral("Configurar"));
    MnuFormato_Imprimir = shell::accion(archivo, "MnuFormato_Imprimir", QStringLiteral("&Imprimir"),
                                        QKeySequence(Qt::CTRL | Qt::Key_I));
    MnuArchivo_Cerrar = shell::accion(archivo, "MnuArchivo_Cerrar", QStringLiteral("&Cerrar"),
                                      QKeySequence(Qt::CTRL | Qt::Key_Z));

    QMenu* ver = shell::menuDe(barra, "mnuVer", QStringLiteral("&Ver"));
    mnuSerial = shell::accion(ver, "mnuSerial", QStringLiteral("Via Serial"));
    mnuInternet = shell::accion(ver, "mnuInternet", QStringLiteral("Via Internet"));

    QMenu* ayuda = shell::menuDe(barra, "mnuAyuda", QStringLiteral("&Ayuda"));
    mnuAcercade = shell::accion(ayuda, "mnuAcercade", QStringLiteral("Acerca de..."),
                                QKeySequence(Qt::CTRL | Qt::Key_A));
    mnuAyudasis = shell::accion(ayuda, "mnuAyudasis", QStringLiteral("Ayuda del Sistema"));
    mnuProgramadores = shell::accion(ayuda, "mnuProgramadores", QStringLiteral("Programadores"));
    mnuAyuda_Informacion
        = shell::accion(ayuda, "mnuAyuda_Informacion", QStringLiteral("Información"));
}

void frmInternet::conectarEventos()
{
    connect(cmdConectar, &QPushButton::clicked, this, &frmInternet::cmdConectar_clicked);
    connect(cmdEnviar, &QPushButton::clicked, this, &frmInternet::cmdEnviar_clicked);
    connect(cmdAuto, &QPushButton::clicked, this, &frmInternet::cmdAuto_clicked);
    connect(cmdSalir, &QPushButton::clicked, this, &frmInternet::cmdSalir_clicked);
    connect(tmrTitulo, &QTimer::timeout, this, &frmInternet::tmrTitulo_timeout);
    connect(tmrHora, &QTimer::timeout, this, &frmInternet::tmrHora_timeout);
    connect(tmrReintento, &QTimer::timeout, this, &frmInternet::tmrReintento_timeout);
    connect(Winsock2, &QTcpSocket::connected, this, &frmInternet::Winsock2_connected);
    connect(Winsock2, &QTcpSocket::disconnected, this, &frmInternet::Winsock2_disconnected);
    connect(Winsock2, &QTcpSocket::errorOccurred, this, &frmInternet::Winsock2_errorOccurred);
    connect(mnuSerial, &QAction::triggered, this, &frmInternet::mnuSerial_triggered);
    const std::pair<QAction*, const char*> ventanas[] = {
        {mnuAcercade, "frmAcercade"},
        {mnuAyudasis, "frmAyudasis"},
        {mnuProgramadores, "frmIntegrantes"},
        {mnuAyuda_Informacion, "frmInformacion"},
    };
    for (const auto& [item, nombre] : ventanas) {
        const QString ventana = QLatin1String(nombre);
        connect(item, &QAction::triggered, this, [ventana] { shell::mostrar(ventana); });
    }
    shell::conectarCompletarLista(cboLista);
    shell::atajosDelMenu(this);
}

void frmInternet::Form_Load()
{
    RemoteHost = servidorPredeterminado();
    RemotePort = 1007;
    txtIPservidor->setText(RemoteHost);
    txtPuerto->setText(QString::number(RemotePort));

    lblHora->setFont(shell::fuente(QStringLiteral("Arial"), 12));
    lblHora->setText(shell::horaActual());
    lblFecha1->setText(shell::fechaActual());

    shell::agregarEntradas(
        cboLista, {QStringLiteral("Motor1"), QStringLiteral("Motor2"), QStringLiteral("Motor3")});
    shell::agregarEntradas(cboAlarma, {QStringLiteral("Activada"), QStringLiteral("Inactivo")});

    lblEnviar->hide();
    tmrTitulo->start();
    tmrHora->start();
}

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
    tmrReintento->stop();
    Winsock2->abort();
}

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
    RemoteHost = host;
    RemotePort = *puerto;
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
    if (!cerrado_ && !conectado_ && Winsock2->state() == QAbstractSocket::UnconnectedState)
        Winsock2->connectToHost(RemoteHost, RemotePort);
}

void frmInternet::perdidaConexion()
{
    if (cerrado_ || !conectado_ || perdida_)
        return;
    perdida_ = true;
    agregar(kSinConexion);
}

void frmInternet::cmdEnviar_clicked()
{
    if (State() != sckConnected) {
        agregar(kSinConexion);
        return;
    }
    const std::optional<protocolo::Telegrama> t
        = protocolo::ComponerManual(cboAlarma->currentText().toLatin1().toStdString(),
                                    cboLista->currentText().toLatin1().toStdString(),
                                    txtTemperatura->text().toLatin1().toStdString());
    if (t)
        UltimoTelegrama_ = QString::fromLatin1(t->data(), qsizetype(t->size()));
    enviado(UltimoTelegrama_);
}

void frmInternet::cmdAuto_clicked()
{
    const QByteArray temperatura = txtTemperatura->text().toLatin1();
    const auto banda
        = protocolo::ClasificarTemperatura(temperatura.toStdString(), protocolo::BandasEmisor);
    if (banda) {
        cboLista->setEditText(
            QString::fromLatin1(banda->Motor.data(), qsizetype(banda->Motor.size())));
        cboAlarma->setEditText(QStringLiteral("Activada"));
    }
    if (State() != sckConnected) {
        agregar(kSinConexion);
        return;
    }
    const protocolo::Telegrama t
        = protocolo::ComponerAutomatico(txtTemperatura->text().toLatin1().toStdString());
    enviado(QString::fromLatin1(t.data(), qsizetype(t.size())));
}

bool frmInternet::SendData(const QString& telegrama)
{
    const QByteArray bytes = telegrama.toLatin1();
    if (bytes.isEmpty())
        return true;
    if (Winsock2->write(bytes) != bytes.size())
        return false;
    Winsock2->flush();
    // A write that the system refuses aborts the socket inside flush().
    return Winsock2->state() == QAbstractSocket::ConnectedState;
}

void frmInternet::enviado(const QString& telegrama)
{
    if (!SendData(telegrama)) {
        agregar(QStringLiteral("No enviado: ") + telegrama);
        return;
    }
    agregar(QStringLiteral("Enviando:") + telegrama);
    setWindowTitle(QStringLiteral("Enviando Datos"));
    mostrarEnviar();
}

void frmInternet::mostrarEnviar()
{
    lblEnviar->setText(QStringLiteral("ENVIANDO DATOS"));
    lblEnviar->adjustSize();
    lblEnviar->show();
}

void frmInternet::agregar(const QString& linea) { lstDatos->agregar(linea); }

void frmInternet::tmrTitulo_timeout()
{
    if (windowTitle() != kCalimbra)
        setWindowTitle(kCalimbra);
    // isHidden, not isVisible: the timer also runs while the window is hidden.
    if (!lblEnviar->isHidden())
        lblEnviar->hide();
}

void frmInternet::tmrHora_timeout() { lblHora->setText(shell::horaActual()); }

void frmInternet::cmdSalir_clicked() { shell::terminarPrograma(); }

void frmInternet::mnuSerial_triggered()
{
    hide();
    shell::mostrar(QStringLiteral("frmControl"));
}

void frmInternet::closeEvent(QCloseEvent* event)
{
    Close();
    QMainWindow::closeEvent(event);
}

} // namespace fieldstation
