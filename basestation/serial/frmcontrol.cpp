/*
 * Runs the station window on a serial line: it supplies the layout to the shared base window, adds
 * the port's own controls and feeds the base with what arrives. Each notification of Comm1 is read
 * out and handed to recibir, while each state change becomes a cambiarEnlace call. Construction
 * goes from controls to connections to Form_Load, which opens the port last of these, so the slots
 * are already listening when the first state or data comes.
 */
#include "frmcontrol.h"

#include "basestation/estacion/bitacora.h"
#include "protocol/telegrama.h"
#include "shell/controles.h"
#include "shell/serie/avisolinea.h"
#include "shell/serie/barralinea.h"
#include "shell/serie/eleccionpuerto.h"
#include "shell/serie/frmpuertoserie.h"
#include "shell/serie/lineaserie.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QAction>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>

namespace basestation {

namespace {

// Form_Load and the port dialog must use the same name, or the dialog would work on another
// setting than the one the port is opened with at start.
const QString kVariableCOM1 = QStringLiteral("BASESTATION_COM1");

} // namespace

DisenoEstacion frmControl::diseno()
{
    DisenoEstacion d;
    d.servidor = QStringLiteral("Servidor Serial");
    // 8925 × 7740 outside: the client area is what lies inside frame and menu.
    d.ventana = {2340, 3105, 8805, 7095};
    d.lblServidor = {2880, 120, 0, 0};
    d.lblMotor = {840, 840, 990, 195};
    d.cboLista = {360, 1200, 1935, 315};
    d.lblAlarma = {360, 1920, 480, 195};
    d.cboAlarma = {360, 2280, 1935, 315};
    d.lblEnviar = {360, 2880, 225, 300};
    d.picGraficos = {240, 3480, 4335, 2535};
    d.lblFecha = {4560, 840, 975, 255};
    d.lblFecha1 = {5640, 720, 2295, 375};
    d.lblLetrero = {4560, 1320, 975, 255};
    d.lblHora = {5640, 1200, 2295, 375};
    d.lblTemact = {4920, 1920, 1380, 195};
    d.lblTemperatura = {4920, 2280, 1935, 375};
    d.cmdGuardar = {4920, 3000, 1815, 375};
    d.cmdSalir = {7200, 6600, 1455, 375};
    // The client area is 7095 high, so this bar at 9000 and the controls at 9480 lie below its
    // lower edge, out of sight but still present.
    d.datControl = {360, 9000, 2295, 345};
    d.ocultos = {360, 9480, 1215, 285};
    d.textoRecibe = QStringLiteral("Text1");
    d.fuenteEnviar = QStringLiteral("MS Sans Serif");
    d.puntosTemperatura = 13.5;
    d.nombreAyudaSistema = QStringLiteral("mnuAyus");
    d.ordenAyuda = {QStringLiteral("mnuAcercade"), QStringLiteral("mnuAyus"),
                    QStringLiteral("mnuAyuda_Informacion"), QStringLiteral("mnuProgramadores")};
    return d;
}

// diseno() is static because it runs before the base part of the window exists.
frmControl::frmControl(QWidget* parent) : VentanaEstacion(diseno(), parent)
{
    setObjectName(QStringLiteral("frmControl"));
    crearControles();
    conectarEventos();
    Form_Load();
}

frmControl::~frmControl() = default;

void frmControl::crearControles()
{
    Comm1 = shell::crear<shell::LineaSerie>(this, "Comm1");
    tmrEnviar = shell::crear<QTimer>(this, "tmrEnviar");
    // Nothing here restarts the timer on a read, so ocultarRecibiendo comes at the next tick: 300
    // ms after a read that falls 1,200 ms into a period.
    tmrEnviar->setInterval(1500);
    lblPuerto = new shell::AvisoLinea(Comm1, QStringLiteral("No se recibirán datos"), lcSerie(),
                                      areaCliente());
    // Right of the picture, below the save button: free space in this window.
    shell::colocar(lblPuerto, 5040, 3720, 3720, 2760);
    barLinea = shell::BarraLinea::agregarA(this, Comm1);
    mnuPuertoSerie = shell::frmPuertoSerie::agregarItemArchivo(this);
}

void frmControl::conectarEventos()
{
    connect(Comm1, &shell::LineaSerie::notificacion, this, &frmControl::Comm1_OnComm);
    connect(Comm1, &shell::LineaSerie::estadoCambiado, this, &frmControl::Comm1_estadoCambiado);
    connect(mnuPuertoSerie, &QAction::triggered, this, &frmControl::mnuPuertoSerie_triggered);
    connect(tmrEnviar, &QTimer::timeout, this, &frmControl::tmrEnviar_timeout);
}

void frmControl::Form_Load()
{
    // Telegrams sent close together are told apart by what they say, and a
    // read that stops inside one waits for the rest.
    Comm1->tramarPorTelegramas([](const QByteArray& llegado) {
        // The view copies nothing and is valid only while llegado lives; the explicit size keeps
        // zero bytes inside the data from cutting it short.
        return protocolo::TelegramaSinTerminar(
            std::string_view(llegado.constData(), size_t(llegado.size())));
    });
    // A port that does not open is said by lblPuerto and barLinea, and tried again.
    const shell::EleccionPuerto eleccion(kVariableCOM1);
    // Set before abrir, so that a first attempt that fails already has its retry interval.
    Comm1->fijarReintento(eleccion.reintentoMs(lcSerie()));
    Comm1->abrir(eleccion.ajustes());
    cargarComunes();
    vaciarListas();
    tmrEnviar->start();
}

bool frmControl::event(QEvent* evento)
{
    if (evento->type() == QEvent::WindowActivate)
        Form_Activate();
    return VentanaEstacion::event(evento);
}

void frmControl::Form_Activate()
{
    // Runs at every activation, not just the first: text copied elsewhere is gone once this window
    // becomes active.
    if (QClipboard* portapapeles = QGuiApplication::clipboard())
        portapapeles->clear();
}

void frmControl::Comm1_OnComm() { recibir(Comm1->leerTodo()); }

void frmControl::Comm1_estadoCambiado()
{
    switch (Comm1->estado()) {
    case shell::EstadoLinea::Abierto:
        cambiarEnlace(EstadoEnlace::Abierto, Comm1->ajustes().dispositivo);
        break;
    case shell::EstadoLinea::Cerrado:
        cambiarEnlace(EstadoEnlace::Cerrado, Comm1->ajustes().dispositivo);
        break;
    // Any state other than open or closed counts as a failure, and the followers then get the
    // error text in place of the device name.
    default:
        cambiarEnlace(EstadoEnlace::Fallo, Comm1->error());
        break;
    }
}

void frmControl::mnuPuertoSerie_triggered()
{
    shell::frmPuertoSerie::mostrarPara(Comm1, kVariableCOM1, this);
}

void frmControl::tmrEnviar_timeout() { ocultarRecibiendo(); }

void frmControl::MnuArchivo_Cerrar_triggered() { shell::terminarPrograma(); }

void frmControl::mnuInternet_triggered()
{
    shell::ocultarYMostrar(this, QStringLiteral("frmInternet"));
}

} // namespace basestation
