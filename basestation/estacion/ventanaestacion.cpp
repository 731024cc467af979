/*
 * Builds a station's main window and shows in it what the reception has gathered. Rows go from the
 * reception to the binding at once, while the screen follows in mostrarNovedades, paced by a
 * one-frame timer. Saving by hand first shows the news that waits and then stores the reception's
 * copy of what is shown. The constructor's order counts: the reception captures the binding, so
 * the controls come first, and the signals are connected last, when controls, reception and menus
 * all exist.
 */
#include "ventanaestacion.h"

#include "basestation/estacion/mostrarposicion.h"
#include "basestation/importacion/ventana/frmimportar.h"
#include "basestation/records/barraenlace.h"
#include "basestation/records/core/servidor.h"
#include "basestation/records/enlace.h"
#include "shell/aplicacion.h"
#include "shell/atajos.h"
#include "shell/avisos.h"
#include "shell/completarlista.h"
#include "shell/controles.h"
#include "shell/latin1.h"
#include "shell/limitecuadro.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace basestation {

const QString VentanaEstacion::textoFaltanDatos
    = QStringLiteral("No ha ingresado datos en Alarma y/o Motor,\r\nRevise por favor");
const QString VentanaEstacion::tituloFaltanDatos = QStringLiteral("Falta de Datos");

VentanaEstacion::VentanaEstacion(const DisenoEstacion& diseno, QWidget* parent)
    : QMainWindow(parent)
{
    crearControles(diseno);
    // The rows of the reads go straight to the binding's hand-over.
    EnlaceRegistros* registros = &datControl->Recordset();
    // Shared, since a reading thread may keep the reception longer than the window lives. The
    // function holds a bare pointer to the binding, so it must not be called once the window has
    // gone; the destructor sees to that.
    recepcion_ = std::make_shared<Recepcion>(
        [registros](const std::vector<Registro>& filas) { registros->entregar(filas); },
        diseno.listaEstado);
    colocarControles(diseno);
    crearMenus(diseno);
    conectarEventos();
}

// A hand-over in progress runs under the lock that soltar() takes, so it ends before the window's
// members and child widgets are destroyed.
VentanaEstacion::~VentanaEstacion()
{
    // A reading thread that still holds the reception hands nothing more here.
    recepcion_->soltar();
}

void VentanaEstacion::crearControles(const DisenoEstacion& d)
{
    ui_.crear(this, d);
    QWidget* central = ui_.central;
    picGraficos = shell::crear<QLabel>(central, "picGraficos");
    picGraficos->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picGraficos->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picGraficos->setAccessibleName(QStringLiteral("Estado del motor"));
    picGraficos->setAccessibleDescription(descripcionImagen(0));
    lblTemperatura = shell::etiquetaConBorde(central, "lblTemperatura");
    lblTemperatura->setAlignment(Qt::AlignCenter);
    lblTemperatura->setFont(
        shell::fuente(QStringLiteral("MS Sans Serif"), d.puntosTemperatura, d.temperaturaNegrita));
    shell::colorTexto(lblTemperatura, QColor(0, 0, 255));
    cmdGuardar
        = shell::crear<QPushButton>(central, "cmdGuardar", QStringLiteral("Guardar Registro"));
    // Nothing to save yet: mostrarNovedades enables it with the first telegram, recognised or not.
    cmdGuardar->setEnabled(false);
    QWidget::setTabOrder(cmdGuardar, ui_.cmdSalir);

    txtRecibe = shell::crear<QLineEdit>(central, "txtRecibe", d.textoRecibe);
    // A read may be as long as the receive buffer and more; keep all of it.
    txtRecibe->setMaxLength(kLecturaMaxima);
    txtMot_ = shell::crear<QLineEdit>(central, "txtMot");
    txtFecha2_ = shell::crear<QLineEdit>(central, "txtFecha2");
    txtTemperatura_ = shell::crear<QLineEdit>(central, "txtTemperatura");
    txtTemp_ = shell::crear<QLineEdit>(central, "txtTemp");
    txtHora2_ = shell::crear<QLineEdit>(central, "txtHora2");
    for (QLineEdit* oculto : {txtRecibe, txtMot_, txtFecha2_, txtTemperatura_, txtTemp_, txtHora2_})
        shell::cajaOculta(oculto);

    datControl = shell::nombrado(new BarraEnlace(QStringLiteral("Data1"), rutaRegistros(), central),
                                 "datControl");
    EnlaceRegistros& registros = datControl->Recordset();
    // One hidden box for each field of a row. Mind the names: txtTemp_ holds the alarm state, and
    // the temperature is in txtTemperatura_.
    registros.enlazar(Campo::Motor, txtMot_);
    registros.enlazar(Campo::Fecha, txtFecha2_);
    registros.enlazar(Campo::Temperatura, txtTemperatura_);
    registros.enlazar(Campo::Alarma, txtTemp_);
    registros.enlazar(Campo::Hora, txtHora2_);
}

void VentanaEstacion::colocarControles(const DisenoEstacion& d)
{
    const std::pair<QWidget*, const shell::Lugar&> lugares[] = {
        {picGraficos, d.picGraficos},
        {lblTemperatura, d.lblTemperatura},
        {cmdGuardar, d.cmdGuardar},
        {datControl, d.datControl},
    };
    for (const auto& [control, lugar] : lugares)
        shell::colocar(control, lugar);
    // Out of sight, and hidden, so that no screen reader reports its arrows.
    datControl->hide();
    // The hidden text boxes lie side by side below the visible area.
    int izquierda = d.ocultos.izquierda;
    // With a left edge of 100 and a width of 50 the boxes start at 100, 150, 200 and so on up to
    // 350.
    for (QLineEdit* oculto :
         {txtRecibe, txtMot_, txtFecha2_, txtTemperatura_, txtTemp_, txtHora2_}) {
        shell::colocar(oculto, izquierda, d.ocultos.arriba, d.ocultos.ancho, d.ocultos.alto);
        izquierda += d.ocultos.ancho;
    }
    shell::tamanoCliente(this, d.ventana.ancho, d.ventana.alto);
    shell::situar(this, d.ventana.izquierda, d.ventana.arriba);
}

void VentanaEstacion::crearMenus(const DisenoEstacion& d)
{
    QMenu* archivo = shell::menuDe(menuBar(), "MnuArchivo", QStringLiteral("&Archivo"));
    MnuArchivo_Guadar = shell::accion(archivo, "MnuArchivo_Guadar", QStringLiteral("&Guardar"),
                                      QKeySequence(Qt::CTRL | Qt::Key_G));
    MnuFormato_Imprimir = shell::accion(archivo, "MnuFormato_Imprimir", QStringLiteral("&Imprimir"),
                                        QKeySequence(Qt::CTRL | Qt::Key_I));
    MnuArchivo_Cerrar = shell::accion(archivo, "MnuArchivo_Cerrar", QStringLiteral("&Cerrar"),
                                      QKeySequence(Qt::CTRL | Qt::Key_Z));
    archivo->addSeparator();
    mnuImportarAccess = shell::accion(archivo, "mnuImportarAccess",
                                      QStringLiteral("Importar registros de Access..."));

    QMenu* ver = shell::menuDe(menuBar(), "mnuVer", QStringLiteral("&Ver"));
    mnuSerial = shell::accion(ver, "mnuSerial", QStringLiteral("Via Serial"));
    mnuInternet = shell::accion(ver, "mnuInternet", QStringLiteral("Via Internet"));
    mnuRegtab = shell::accion(ver, "mnuRegtab", QStringLiteral("Registros en Tabla"));
    mnuVerRegistros = shell::accion(ver, "mnuVerRegistros", QStringLiteral("Registros Uno a Uno"));
    // Without a server mnuPlanta stays null, so it is tested before it is used.
    mnuGrafico = shell::accion(ver, "mnuGrafico", QStringLiteral("&Gráfico de Temperaturas"));
    // A plant is there only where the stations share a server.
    if (esServidor(enlace().ruta()))
        mnuPlanta = shell::accion(ver, "mnuPlanta", QStringLiteral("&Planta"));

    shell::ControlesEstacion::crearMenuAyuda(this, d);
}

void VentanaEstacion::conectarEventos()
{
    // Runs for one frame after each take of the news. While it is active mostrarNovedades does
    // nothing, and its timeout is the only place that calls rearmar().
    cuadroNovedades_ = new QTimer(this);
    cuadroNovedades_->setSingleShot(true);
    cuadroNovedades_->setInterval(shell::LimiteCuadro::kCuadroMs);
    connect(cuadroNovedades_, &QTimer::timeout, this, &VentanaEstacion::novedades_cuadro);
    // From whichever thread read: one event until the window has taken the news.
    recepcion_->alHaberNovedades([this] {
        // Queued, so that the widgets are touched on the window's thread even when another thread
        // has read. Qt drops the event if the window is destroyed before it arrives.
        QMetaObject::invokeMethod(this, &VentanaEstacion::mostrarNovedades, Qt::QueuedConnection);
    });
    connect(ui_.cboLista, &QComboBox::editTextChanged, this,
            &VentanaEstacion::cboLista_editTextChanged);
    connect(ui_.cboAlarma, &QComboBox::editTextChanged, this,
            &VentanaEstacion::cboAlarma_editTextChanged);
    connect(cmdGuardar, &QPushButton::clicked, this, &VentanaEstacion::cmdGuardar_clicked);
    connect(ui_.cmdSalir, &QPushButton::clicked, this, &VentanaEstacion::cmdSalir_clicked);
    connect(ui_.tmrHora, &QTimer::timeout, this, &VentanaEstacion::tmrHora_timeout);
    // Sent also in the middle of a save, where the slot only takes note of it.
    connect(&datControl->Recordset(), &EnlaceRegistros::Reposition, this,
            &VentanaEstacion::datControl_Reposition);
    const std::pair<QAction*, void (VentanaEstacion::*)()> menus[] = {
        {MnuArchivo_Guadar, &VentanaEstacion::MnuArchivo_Guadar_triggered},
        {MnuArchivo_Cerrar, &VentanaEstacion::MnuArchivo_Cerrar_triggered},
        {mnuSerial, &VentanaEstacion::mnuSerial_triggered},
        {mnuInternet, &VentanaEstacion::mnuInternet_triggered},
        {mnuRegtab, &VentanaEstacion::mnuRegtab_triggered},
        {mnuVerRegistros, &VentanaEstacion::mnuVerRegistros_triggered},
        {mnuGrafico, &VentanaEstacion::mnuGrafico_triggered},
        {mnuImportarAccess, &VentanaEstacion::mnuImportarAccess_triggered},
    };
    for (const auto& [accion, manejador] : menus)
        connect(accion, &QAction::triggered, this, manejador);
    // Kept out of the table above, whose actions exist in every station window.
    if (mnuPlanta)
        connect(mnuPlanta, &QAction::triggered, this, &VentanaEstacion::mnuPlanta_triggered);
    shell::atajosDelMenu(this);
    // The binding stood on its first row when it opened.
    datControl_Reposition();
}

EnlaceRegistros& VentanaEstacion::enlace() { return datControl->Recordset(); }

QWidget* VentanaEstacion::areaCliente() const { return ui_.central; }

void VentanaEstacion::cargarComunes()
{
    // The labels have to be filled first, because the reception copies their texts into each row
    // it makes. The date is handed over only here, the time again at every tick.
    ui_.cargar();
    recepcion_->ponerFecha(ui_.lblFecha1->text());
    recepcion_->ponerHora(ui_.lblHora->text());
}

void VentanaEstacion::vaciarListas()
{
    // A change of text reaches the reception through the editTextChanged slots, so later rows no
    // longer repeat the old motor and alarm, and a save by hand is refused until both are filled
    // in.
    ui_.cboAlarma->setEditText(QString());
    ui_.cboLista->setEditText(QString());
}

void VentanaEstacion::recibir(const QByteArray& leido)
{
    // recibir may also queue a notice. It does no harm: if it arrives within the frame started
    // below, mostrarNovedades returns at once.
    recepcion_->recibir(leido);
    // Read on this thread: shown at once, unless a frame shows it.
    mostrarNovedades();
}

void VentanaEstacion::mostrarNovedades()
{
    // Not before a frame has passed since the last take: novedades_cuadro then.
    if (cuadroNovedades_->isActive())
        return;
    Recepcion::Novedades n = recepcion_->tomar();
    // Started even when the take was empty. Only the timeout rearms the reception, and mostrarYa
    // may just have stopped the timer; without this start a notice already given would never be
    // cleared and later reads from another thread would not be announced.
    cuadroNovedades_->start();
    if (n.lecturas == 0)
        return;
    txtRecibe->setText(shell::textoLatin1(n.ultima));
    // If no telegram of the batch was recognised, the boxes, the temperature and the picture stay
    // as they are. Otherwise only the state after the last telegram is shown, not each one in
    // between.
    if (n.reconocida)
        MostrarLectura(n.mostrado, n.imagen);
    cmdGuardar->setEnabled(true);
    mostrarRecibidos(n);
}

// Shows the waiting news without regard to the frame. The timer has to be stopped first, or
// mostrarNovedades would return without taking anything; it then starts the timer again.
void VentanaEstacion::mostrarYa()
{
    cuadroNovedades_->stop();
    mostrarNovedades();
}

// The end of a frame. If a read is shown at once and three more come within the frame, those three
// are shown together here and a new frame begins. If none came, the timer rests and the next read
// brings a notice.
void VentanaEstacion::novedades_cuadro()
{
    if (recepcion_->rearmar())
        mostrarNovedades();
}

void VentanaEstacion::mostrarRecibidos(const Recepcion::Novedades&) { mostrarRecibiendo(); }

void VentanaEstacion::MostrarLectura(const Mostrado& mostrado, int imagen)
{
    // Keeps the two editTextChanged slots from writing these texts back. A reading thread may
    // already have moved the reception on, and the older texts would overwrite the newer state
    // that the next rows repeat.
    mostrandoLectura_ = true;
    ui_.mostrarMotorYAlarma(mostrado.motor, mostrado.alarma);
    mostrandoLectura_ = false;
    lblTemperatura->setText(mostrado.temperatura);
    // The same picture again changes nothing on the screen.
    if (imagen != imagenMostrada_) {
        imagenMostrada_ = imagen;
        const QPixmap pixmap = imlImagenes.imagen(imagen);
        picGraficos->setPixmap(pixmap);
        picGraficos->setAccessibleDescription(descripcionImagen(imagen));
        // Without a picture the label keeps its size instead of shrinking to its frame.
        if (!pixmap.isNull()) {
            // The frame takes room on both sides: with a frame width of 1, a picture of 100 by 80
            // needs a label of 102 by 82.
            const int borde = 2 * picGraficos->frameWidth();
            picGraficos->resize(pixmap.size() + QSize(borde, borde));
        }
    }
    // Sent for every recognised state shown, also when the picture is the same as before.
    emit lecturaMostrada(mostrado.motor, mostrado.alarma, mostrado.temperatura, imagen);
}

void VentanaEstacion::cboLista_editTextChanged()
{
    // The text the type-ahead leaves, which is set inside this same change.
    if (!mostrandoLectura_)
        recepcion_->ponerMotor(ui_.cboLista->currentText());
}

void VentanaEstacion::cboAlarma_editTextChanged()
{
    if (!mostrandoLectura_)
        recepcion_->ponerAlarma(ui_.cboAlarma->currentText());
}

void VentanaEstacion::cambiarEnlace(EstadoEnlace estado, const QString& detalle)
{
    // A new detail under the same state counts as a change. Both values are stored before the
    // signal goes out, so a listener that asks for them gets the new ones.
    if (estado == estadoEnlace_ && detalle == detalleEnlace_)
        return;
    estadoEnlace_ = estado;
    detalleEnlace_ = detalle;
    emit enlaceCambiado();
}

void VentanaEstacion::guardarManual()
{
    // What came meanwhile is shown first: the row holds what the window shows.
    mostrarYa();
    // A text of blanks is not empty.
    if (ui_.cboAlarma->currentText().isEmpty() || ui_.cboLista->currentText().isEmpty()) {
        shell::mensaje(this, textoFaltanDatos, shell::Icono::Advertencia, tituloFaltanDatos);
        return;
    }
    // Only motor and alarm are required; the temperature may still be empty, as before the first
    // recognised reading.
    guardar();
}

void VentanaEstacion::guardar()
{
    // Repositions during the save are only noted, and the caption is written once at the end:
    // three of them give one update, none gives none. Both flags are set before the save, since
    // the slot may run inside it.
    posicionAplazada_ = true;
    posicionPendiente_ = false;
    // The row comes from the reception and not from the controls, so it has the same form as the
    // rows of the reads, with the registered date and the time of the last tick.
    GuardarRegistro(datControl->Recordset(), recepcion_->registroMostrado());
    posicionAplazada_ = false;
    if (posicionPendiente_) {
        posicionPendiente_ = false;
        MostrarPosicion(datControl);
    }
}

void VentanaEstacion::mostrarRecibiendo()
{
    const QString recibiendo = QStringLiteral("RECIBIENDO DATOS");
    // Sizing to the text lays it out: only when the text changes.
    if (ui_.lblEnviar->text() != recibiendo) {
        ui_.lblEnviar->setText(recibiendo);
        ui_.lblEnviar->adjustSize();
    }
    ui_.lblEnviar->show();
}

bool VentanaEstacion::event(QEvent* evento)
{
    // The window's pending repaint waits until a frame has passed since the
    // last one, less a little for the timer's own lateness.
    constexpr int kHolguraMs = 2;
    // Returning true swallows the repaint request for now; timerEvent sends it again later. A
    // hidden window is not held back, and other events pass straight on.
    if (evento->type() == QEvent::UpdateRequest && isVisible()
        && !cuadro_.ahora(this, shell::LimiteCuadro::kCuadroMs, kHolguraMs))
        return true;
    return QMainWindow::event(evento);
}

void VentanaEstacion::timerEvent(QTimerEvent* evento)
{
    // Other timers of the window belong to the base class and must still reach it.
    if (!cuadro_.esSuyo(evento)) {
        QMainWindow::timerEvent(evento);
        return;
    }
    // Sent directly, not posted, so it goes through event() at once, where the frame limit is
    // asked again before the window repaints.
    QEvent repintar(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(this, &repintar);
}

void VentanaEstacion::ocultarRecibiendo()
{
    // The label's own state: while the window is hidden no label is visible.
    if (!ui_.lblEnviar->isHidden())
        ui_.lblEnviar->hide();
}

void VentanaEstacion::cmdGuardar_clicked() { guardarManual(); }
void VentanaEstacion::MnuArchivo_Guadar_triggered() { guardarManual(); }
void VentanaEstacion::cmdSalir_clicked() { shell::terminarPrograma(); }
void VentanaEstacion::tmrHora_timeout()
{
    // The label is brought up to date first, then copied: rows carry the time as the window shows
    // it.
    ui_.mostrarHora();
    recepcion_->ponerHora(ui_.lblHora->text());
}
void VentanaEstacion::datControl_Reposition()
{
    // While guardar() is storing a row, the caption waits until the save is over.
    if (posicionAplazada_)
        posicionPendiente_ = true;
    else
        MostrarPosicion(datControl);
}

// The other windows are opened by name, so this class does not depend on theirs. The import is the
// exception: it is called directly, with this window as its argument.
void VentanaEstacion::mnuRegtab_triggered() { shell::mostrar(QStringLiteral("frmTabla")); }
void VentanaEstacion::mnuVerRegistros_triggered()
{
    shell::mostrar(QStringLiteral("frmRegistros"));
}
void VentanaEstacion::mnuGrafico_triggered() { shell::mostrar(QStringLiteral("frmGrafico")); }
void VentanaEstacion::mnuPlanta_triggered() { shell::mostrar(QStringLiteral("frmPlanta")); }
void VentanaEstacion::mnuImportarAccess_triggered() { frmImportar::elegirEImportar(this); }

} // namespace basestation
