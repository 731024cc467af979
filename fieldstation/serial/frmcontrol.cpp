/*
 * Runs the serial station window: button clicks become telegrams written to COM1, and a command
 * read from COM1 becomes a motor state on the window. VentanaCampo supplies the shared controls
 * and the telegrams; this class adds the line, its indicators and a timer. Sending and receiving
 * are reported through mostrarEnviar(), and the timer later hides that text.
 */
#include "frmcontrol.h"

#include "fieldstation/estacion/bitacora.h"
#include "protocol/telegrama.h"
#include "shell/serie/avisolinea.h"
#include "shell/serie/barralinea.h"
#include "shell/serie/eleccionpuerto.h"
#include "shell/serie/frmpuertoserie.h"
#include "shell/serie/lineaserie.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <string_view>

namespace fieldstation {

namespace {

const QColor kAviso(176, 0, 0);
const QString kEnviando = QStringLiteral("ENVIANDO DATOS");
const QString kRecibiendo = QStringLiteral("RECIBIENDO DATOS");
const QString kNadaEnviado = QStringLiteral("NO SE ENVIARON DATOS");
const QString kVariableCOM1 = QStringLiteral("FIELDSTATION_COM1");

} // namespace

// Static because the constructor passes the result to VentanaCampo before any member of this
// object exists.
DisenoCampo frmControl::diseno()
{
    DisenoCampo d;
    d.nombre = "frmControl";
    d.servidor = QStringLiteral("Cliente Serial");
    d.anchoCliente = 8925;
    d.altoCliente = 5565;
    d.lblServidor = {2880, 120, 0, 0};
    d.lblMotor = {840, 840, 990, 195};
    d.cboLista = {360, 1200, 1935, 315};
    d.lblAlarma = {360, 1920, 480, 195};
    d.cboAlarma = {360, 2280, 1935, 315};
    d.lblEnviar = {360, 2760, 0, 0};
    d.lblFecha = {4560, 840, 975, 255};
    d.lblFecha1 = {5640, 720, 2295, 375};
    d.lblLetrero = {4560, 1320, 975, 255};
    d.lblHora = {5640, 1200, 2295, 375};
    d.lblTemact = {4920, 1920, 1380, 195};
    d.txtTemperatura = {5040, 2280, 1215, 405};
    d.automatico
        = {"cmdAutomatico", QStringLiteral("A&ctivar Automatico"), {5520, 3720, 1815, 375}};
    d.manual = {"cmdTransmite", QStringLiteral("Acti&var Manual"), {5520, 4200, 1815, 375}};
    d.cmdSalir = {5520, 4680, 1815, 375};
    // conectarEventos() finds the print item by this name, so the two spellings have to stay
    // equal.
    d.archivo
        = {{"MnuFormato_Imprimir", QStringLiteral("&Imprimir"), QKeySequence(Qt::CTRL | Qt::Key_I)},
           {"MnuArchivo_Cerrar", QStringLiteral("&Cerrar"), QKeySequence(Qt::CTRL | Qt::Key_Z)}};
    d.nombreAyudaSistema = QStringLiteral("mnuAyus");
    d.ordenAyuda = {QStringLiteral("mnuAcercade"), QStringLiteral("mnuAyus"),
                    QStringLiteral("mnuAyuda_Informacion"), QStringLiteral("mnuProgramadores")};
    return d;
}

frmControl::frmControl(QWidget* parent) : VentanaCampo(diseno(), parent)
{
    crearControles();
    // Connected before Form_Load() opens the port, so that a notification raised while opening
    // already finds its slot.
    conectarEventos();
    Form_Load();
}

frmControl::~frmControl() = default;

void frmControl::crearControles()
{
    // Alt+V also opens the "&Ver" menu; an ambiguous key would do neither, and a
    // telegram sent by a mistyped menu key is worse than an opened menu.
    botonManual()->setShortcut(QKeySequence());
    tmrEnviar = shell::crear<QTimer>(this, "tmrEnviar");
    // In milliseconds. The timer repeats from Form_Load() on and no slot here restarts it, so a
    // text shown 1000 ms into a period is hidden 500 ms later.
    tmrEnviar->setInterval(1500);
    Comm1 = shell::crear<shell::LineaSerie>(this, "Comm1");
    // The free lower left part of the window tells when COM1 is not usable.
    lblPuerto = new shell::AvisoLinea(Comm1, QStringLiteral("No se enviarán datos"), lcSerie(),
                                      areaCliente());
    // Ends at 360 + 4920 = 5280, left of the buttons that begin at 5520, and at 3360 + 2130 =
    // 5490, within the client height of 5565.
    shell::colocar(lblPuerto, 360, 3360, 4920, 2130);
    barLinea = shell::BarraLinea::agregarA(this, Comm1);
    mnuPuertoSerie = shell::frmPuertoSerie::agregarItemArchivo(this);
}

void frmControl::conectarEventos()
{
    connect(botonManual(), &QPushButton::clicked, this, &frmControl::cmdTransmite_clicked);
    connect(botonAutomatico(), &QPushButton::clicked, this, &frmControl::cmdAutomatico_clicked);
    connect(Comm1, &shell::LineaSerie::notificacion, this, &frmControl::Comm1_OnComm);
    connect(mnuPuertoSerie, &QAction::triggered, this, &frmControl::mnuPuertoSerie_triggered);
    connect(tmrEnviar, &QTimer::timeout, this, &frmControl::tmrEnviar_timeout);
    connect(itemArchivo("MnuFormato_Imprimir"), &QAction::triggered, this,
            &frmControl::MnuFormato_Imprimir_triggered);
}

void frmControl::Form_Load()
{
    // A port that does not open is said by lblPuerto and barLinea, and tried again.
    const shell::EleccionPuerto eleccion(kVariableCOM1);
    // Set before abrir(), so that the interval is already known if the first attempt fails.
    Comm1->fijarReintento(eleccion.reintentoMs(lcSerie()));
    Comm1->abrir(eleccion.ajustes());
    cargarComunes();
    mostrarMotor("Motor1", "Activada");
    // Shown, and empty until the first activation or command.
    mostrarEnviar(QString());
    tmrEnviar->start();
}

// Changes the text on the window only on failure, so callers show kEnviando first; the other way
// round it would cover the warning.
void frmControl::Output(const QByteArray& telegrama)
{
    // Why the line is not usable is lblPuerto's to say.
    if (!Comm1->escribir(telegrama))
        mostrarEnviar(kNadaEnviado, kAviso);
}

void frmControl::cmdTransmite_clicked()
{
    mostrarEnviar(kEnviando);
    // A pair outside the code table writes an empty text: nothing goes out.
    const std::optional<protocolo::Telegrama> telegrama = telegramaManual();
    Output(telegrama ? QByteArray::fromStdString(*telegrama) : QByteArray());
}

// An automatic telegram names no motor, the receiver derives it from the temperature. So there is
// no pair to look up and no missing result to handle, unlike in cmdTransmite_clicked().
void frmControl::cmdAutomatico_clicked()
{
    const protocolo::Telegrama telegrama = telegramaAutomatico();
    mostrarEnviar(kEnviando);
    Output(QByteArray::fromStdString(telegrama));
}

void frmControl::Comm1_OnComm()
{
    const QByteArray texto = Comm1->leerTodo();
    // The whole text read has to equal one command: "Mot2inac" shows Motor2 as Inactivo, while
    // half a command or two joined ones give no order and leave the window as it was.
    const std::optional<protocolo::Orden> orden
        = protocolo::DecodificarOrden(std::string_view(texto.constData(), size_t(texto.size())));
    if (!orden)
        return;
    mostrarMotor(orden->Motor, orden->Alarma);
    mostrarEnviar(kRecibiendo);
}

void frmControl::mnuPuertoSerie_triggered()
{
    shell::frmPuertoSerie::mostrarPara(Comm1, kVariableCOM1, this);
}

void frmControl::tmrEnviar_timeout() { ocultarEnviar(); }

void frmControl::MnuFormato_Imprimir_triggered()
{
    shell::ImprimirVentana(this, dlgBase, QStringLiteral("No se definio nada en la impresora"));
}

void frmControl::mnuInternet_triggered()
{
    // Has to match the name under which registrarVentanas() in main.cpp registers the window.
    shell::ocultarYMostrar(this, QStringLiteral("frmInternet"));
}

} // namespace fieldstation
