#include "ventanaestacion.h"

#include "basestation/estacion/mostrarposicion.h"
#include "basestation/records/barraenlace.h"
#include "basestation/records/enlace.h"
#include "shell/aplicacion.h"
#include "shell/atajos.h"
#include "shell/avisos.h"
#include "shell/completarlista.h"
#include "shell/controles.h"
#include "shell/reloj.h"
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

namespace {

const QColor azul(0, 0, 255);
const QColor rojo(255, 0, 0);

QLabel* etiquetaConBorde(QWidget* padre, const char* nombre)
{
    QLabel* l = shell::etiqueta(padre, nombre);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setAutoFillBackground(true);
    return l;
}

QString texto(const std::string& bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

VentanaEstacion::VentanaEstacion(const DisenoEstacion& diseno, QWidget* parent)
    : QMainWindow(parent)
{
    crearControles(diseno);
    colocarControles(diseno);
    crearMenus(diseno);
    conectarEventos();
}

VentanaEstacion::~VentanaEstacion() = default;

void VentanaEstacion::crearControles(const DisenoEstacion& d)
{
    setWindowTitle(QStringLiteral("Calimbra"));
    central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    setCentralWidget(central);

    lblServidor = shell::etiqueta(central, "lblServidor", d.servidor);
    lblServidor->setFont(shell::fuente(QStringLiteral("MS Sans Serif"), 18));
    shell::colorTexto(lblServidor, azul);
    lblMotor = shell::etiqueta(central, "lblMotor", QStringLiteral("Tipo de Motor"));
    cboLista = shell::comboEditable(central, "cboLista");
    cboLista->setToolTip(QStringLiteral("Motores disponibles"));
    shell::conectarCompletarLista(cboLista);
    lblAlarma = shell::etiqueta(central, "lblAlarma", QStringLiteral("Alarma"));
    cboAlarma = shell::comboEditable(central, "cboAlarma");
    lblEnviar = shell::etiqueta(central, "lblEnviar", d.textoEnviar);
    lblEnviar->setFont(shell::fuente(d.fuenteEnviar, 12, true, true));
    shell::colorTexto(lblEnviar, azul);
    if (d.bordeEnviar)
        lblEnviar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picGraficos = shell::nombrado(new QLabel(central), "picGraficos");
    picGraficos->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picGraficos->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblFecha = shell::etiqueta(central, "lblFecha", QStringLiteral("Fecha Actual"));
    lblFecha1 = etiquetaConBorde(central, "lblFecha1");
    lblFecha1->setFont(shell::fuente(QStringLiteral("MS Sans Serif"), 12));
    shell::colorTexto(lblFecha1, azul);
    lblLetrero = shell::etiqueta(central, "lblLetrero", QStringLiteral("Hora Actual"));
    lblHora = etiquetaConBorde(central, "lblHora");
    shell::colorTexto(lblHora, rojo);
    lblTemact = shell::etiqueta(central, "lblTemact", QStringLiteral("Temperatura actual"));
    lblTemperatura = etiquetaConBorde(central, "lblTemperatura");
    lblTemperatura->setAlignment(Qt::AlignCenter);
    lblTemperatura->setFont(
        shell::fuente(QStringLiteral("MS Sans Serif"), d.puntosTemperatura, d.temperaturaNegrita));
    shell::colorTexto(lblTemperatura, azul);
    cmdGuardar = shell::nombrado(new QPushButton(QStringLiteral("Guardar Registro"), central),
                                 "cmdGuardar");
    cmdGuardar->setEnabled(false);
    cmdSalir = shell::nombrado(new QPushButton(QStringLiteral("&Salir"), central), "cmdSalir");

    txtRecibe = shell::nombrado(new QLineEdit(d.textoRecibe, central), "txtRecibe");
    // A read may be as long as the receive buffer and more; keep all of it.
    txtRecibe->setMaxLength(1 << 24);
    txtMot_ = shell::nombrado(new QLineEdit(central), "txtMot");
    txtFecha2_ = shell::nombrado(new QLineEdit(central), "txtFecha2");
    txtTemperatura_ = shell::nombrado(new QLineEdit(central), "txtTemperatura");
    txtTemp_ = shell::nombrado(new QLineEdit(central), "txtTemp");
    txtHora2_ = shell::nombrado(new QLineEdit(central), "txtHora2");
    for (QLineEdit* oculto : {txtRecibe, txtMot_, txtFecha2_, txtTemperatura_, txtTemp_, txtHora2_})
        shell::cajaOculta(oculto);

    datControl = shell::nombrado(new BarraEnlace(QStringLiteral("Data1"), rutaRegistros(), central),
                                 "datControl");
    EnlaceRegistros& registros = datControl->Recordset();
    registros.enlazar(Campo::Motor, txtMot_);
    registros.enlazar(Campo::Fecha, txtFecha2_);
    registros.enlazar(Campo::Temperatura, txtTemperatura_);
    registros.enlazar(Campo::Alarma, txtTemp_);
    registros.enlazar(Campo::Hora, txtHora2_);

    tmrHora = shell::nombrado(new QTimer(this), "tmrHora");
    tmrHora->setInterval(500);
}

void VentanaEstacion::ubicar(QWidget* control, const Lugar& lugar)
{
    if (lugar.ancho == 0)
        shell::colocarAjustado(control, lugar.izquierda, lugar.arriba);
    else
        shell::colocar(control, lugar.izquierda, lugar.arriba, lugar.ancho, lugar.alto);
}

void VentanaEstacion::colocarControles(const DisenoEstacion& d)
{
    const std::pair<QWidget*, const Lugar&> lugares[] = {
        {lblServidor, d.lblServidor},       {lblMotor, d.lblMotor},     {cboLista, d.cboLista},
        {lblAlarma, d.lblAlarma},           {cboAlarma, d.cboAlarma},   {lblEnviar, d.lblEnviar},
        {picGraficos, d.picGraficos},       {lblFecha, d.lblFecha},     {lblFecha1, d.lblFecha1},
        {lblLetrero, d.lblLetrero},         {lblHora, d.lblHora},       {lblTemact, d.lblTemact},
        {lblTemperatura, d.lblTemperatura}, {cmdGuardar, d.cmdGuardar}, {cmdSalir, d.cmdSalir},
        {datControl, d.datControl},
    };
    for (const auto& [control, lugar] : lugares)
        ubicar(control, lugar);
    // Captions grow where the substitute font needs a little more room.
    for (QLabel* rotulo : {lblMotor, lblAlarma, lblFecha, lblLetrero, lblTemact})
        shell::ensancharAlTexto(rotulo);
    // The hidden text boxes lie side by side below the visible area.
    int izquierda = d.ocultos.izquierda;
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
    auto accion = [this](QMenu* menu, const QString& nombre, const QString& texto,
                         const QKeySequence& atajo = {}) {
        auto* a = new QAction(texto, this);
        a->setObjectName(nombre);
        a->setShortcut(atajo);
        if (menu)
            menu->addAction(a);
        return a;
    };
    MnuArchivo = menuBar()->addMenu(QStringLiteral("&Archivo"));
    MnuArchivo->setObjectName(QStringLiteral("MnuArchivo"));
    MnuArchivo_Guadar = accion(MnuArchivo, QStringLiteral("MnuArchivo_Guadar"),
                               QStringLiteral("&Guardar"), QKeySequence(QStringLiteral("Ctrl+G")));
    MnuFormato_Imprimir
        = accion(MnuArchivo, QStringLiteral("MnuFormato_Imprimir"), QStringLiteral("&Imprimir"),
                 QKeySequence(QStringLiteral("Ctrl+I")));
    MnuArchivo_Cerrar = accion(MnuArchivo, QStringLiteral("MnuArchivo_Cerrar"),
                               QStringLiteral("&Cerrar"), QKeySequence(QStringLiteral("Ctrl+Z")));

    mnuVer = menuBar()->addMenu(QStringLiteral("&Ver"));
    mnuVer->setObjectName(QStringLiteral("mnuVer"));
    mnuSerial = accion(mnuVer, QStringLiteral("mnuSerial"), QStringLiteral("Via Serial"));
    mnuInternet = accion(mnuVer, QStringLiteral("mnuInternet"), QStringLiteral("Via Internet"));
    mnuRegtab = accion(mnuVer, QStringLiteral("mnuRegtab"), QStringLiteral("Registros en Tabla"));
    mnuVerRegistros
        = accion(mnuVer, QStringLiteral("mnuVerRegistros"), QStringLiteral("Registros Uno a Uno"));

    mnuAyuda = menuBar()->addMenu(QStringLiteral("&Ayuda"));
    mnuAyuda->setObjectName(QStringLiteral("mnuAyuda"));
    mnuAcercade = accion(nullptr, QStringLiteral("mnuAcercade"), QStringLiteral("Acerca de..."),
                         QKeySequence(QStringLiteral("Ctrl+A")));
    mnuAyudaSistema = accion(nullptr, d.nombreAyudaSistema, QStringLiteral("Ayuda del Sistema"));
    mnuAyuda_Informacion
        = accion(nullptr, QStringLiteral("mnuAyuda_Informacion"), QStringLiteral("Información"));
    mnuProgramadores
        = accion(nullptr, QStringLiteral("mnuProgramadores"), QStringLiteral("Programadores"));
    for (const QString& nombre : d.ordenAyuda)
        for (QAction* a : {mnuAcercade, mnuAyudaSistema, mnuAyuda_Informacion, mnuProgramadores})
            if (a->objectName() == nombre)
                mnuAyuda->addAction(a);
}

void VentanaEstacion::conectarEventos()
{
    connect(cmdGuardar, &QPushButton::clicked, this, &VentanaEstacion::cmdGuardar_clicked);
    connect(cmdSalir, &QPushButton::clicked, this, &VentanaEstacion::cmdSalir_clicked);
    connect(tmrHora, &QTimer::timeout, this, &VentanaEstacion::tmrHora_timeout);
    connect(&datControl->Recordset(), &EnlaceRegistros::Reposition, this,
            &VentanaEstacion::datControl_Reposition);
    const std::pair<QAction*, void (VentanaEstacion::*)()> menus[] = {
        {MnuArchivo_Guadar, &VentanaEstacion::MnuArchivo_Guadar_triggered},
        {MnuArchivo_Cerrar, &VentanaEstacion::MnuArchivo_Cerrar_triggered},
        {mnuSerial, &VentanaEstacion::mnuSerial_triggered},
        {mnuInternet, &VentanaEstacion::mnuInternet_triggered},
        {mnuRegtab, &VentanaEstacion::mnuRegtab_triggered},
        {mnuVerRegistros, &VentanaEstacion::mnuVerRegistros_triggered},
        {mnuAcercade, &VentanaEstacion::mnuAcercade_triggered},
        {mnuAyudaSistema, &VentanaEstacion::mnuAyudaSistema_triggered},
        {mnuAyuda_Informacion, &VentanaEstacion::mnuAyuda_Informacion_triggered},
        {mnuProgramadores, &VentanaEstacion::mnuProgramadores_triggered},
    };
    for (const auto& [accion, manejador] : menus)
        connect(accion, &QAction::triggered, this, manejador);
    shell::atajosDelMenu(this);
    // The binding stood on its first row when it opened.
    datControl_Reposition();
}

QString VentanaEstacion::textoLista() const { return cboLista->currentText(); }
QString VentanaEstacion::textoFecha1() const { return lblFecha1->text(); }
QString VentanaEstacion::textoTemperatura() const { return lblTemperatura->text(); }
QString VentanaEstacion::textoAlarma() const { return cboAlarma->currentText(); }
QString VentanaEstacion::textoHora() const { return lblHora->text(); }
EnlaceRegistros& VentanaEstacion::enlace() { return datControl->Recordset(); }

void VentanaEstacion::iniciarReloj()
{
    lblHora->setFont(shell::fuente(QStringLiteral("Arial"), 12));
    lblHora->setText(shell::horaActual());
}

void VentanaEstacion::fijarFecha() { lblFecha1->setText(shell::fechaActual()); }

void VentanaEstacion::llenarListas()
{
    shell::agregarEntradas(
        cboLista, {QStringLiteral("Motor1"), QStringLiteral("Motor2"), QStringLiteral("Motor3")});
    shell::agregarEntradas(cboAlarma, {QStringLiteral("Activada"), QStringLiteral("Inactivo")});
}

void VentanaEstacion::vaciarListas()
{
    cboAlarma->setEditText(QString());
    cboLista->setEditText(QString());
}

protocolo::Lectura VentanaEstacion::recibir(const QByteArray& leido)
{
    txtRecibe->setText(QString::fromLatin1(leido));
    const QByteArray recibido = txtRecibe->text().toLatin1();
    const protocolo::Lectura lectura = protocolo::DecodificarTelegrama(
        std::string_view(recibido.constData(), size_t(recibido.size())));
    MostrarLectura(lectura);
    cmdGuardar->setEnabled(true);
    guardar();
    return lectura;
}

void VentanaEstacion::MostrarLectura(const protocolo::Lectura& lectura)
{
    if (lectura.Tipo == protocolo::TipoTelegrama::Desconocido)
        return;
    cboLista->setEditText(texto(lectura.Motor));
    cboAlarma->setEditText(lectura.Tipo == protocolo::TipoTelegrama::Automatico
                               ? QStringLiteral("Activada")
                               : texto(lectura.Alarma));
    lblTemperatura->setText(texto(lectura.Temperatura));
    // The same picture again changes nothing on the screen.
    if (lectura.Imagen == imagenMostrada_)
        return;
    imagenMostrada_ = lectura.Imagen;
    const QPixmap imagen = imlImagenes.imagen(lectura.Imagen);
    picGraficos->setPixmap(imagen);
    if (!imagen.isNull()) {
        const int borde = 2 * picGraficos->frameWidth();
        picGraficos->resize(imagen.size() + QSize(borde, borde));
    }
}

void VentanaEstacion::guardarManual()
{
    // A text of blanks is not empty.
    if (cboAlarma->currentText().isEmpty() || cboLista->currentText().isEmpty()) {
        shell::mensaje(this, textoFaltanDatos, shell::Icono::Advertencia, tituloFaltanDatos);
        return;
    }
    guardar();
}

void VentanaEstacion::guardar()
{
    posicionAplazada_ = true;
    posicionPendiente_ = false;
    GuardarRegistro(*this);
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
    if (lblEnviar->text() != recibiendo) {
        lblEnviar->setText(recibiendo);
        lblEnviar->adjustSize();
    }
    lblEnviar->show();
}

bool VentanaEstacion::event(QEvent* evento)
{
    // The window's pending repaint: held back until a frame has passed since
    // the last one. Telegrams may come far faster than a screen can follow.
    if (evento->type() == QEvent::UpdateRequest && isVisible()) {
        constexpr int kHolguraMs = 2;
        const qint64 pasado = ultimoCuadro_.isValid() ? ultimoCuadro_.elapsed() : kCuadroMs;
        if (pasado < kCuadroMs - kHolguraMs) {
            if (!cuadro_.isActive())
                cuadro_.start(int(kCuadroMs - pasado), Qt::PreciseTimer, this);
            return true;
        }
        cuadro_.stop();
        ultimoCuadro_.restart();
    }
    return QMainWindow::event(evento);
}

void VentanaEstacion::timerEvent(QTimerEvent* evento)
{
    if (evento->timerId() != cuadro_.timerId()) {
        QMainWindow::timerEvent(evento);
        return;
    }
    cuadro_.stop();
    QEvent repintar(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(this, &repintar);
}

void VentanaEstacion::ocultarRecibiendo()
{
    // The label's own state: while the window is hidden no label is visible.
    if (!lblEnviar->isHidden())
        lblEnviar->hide();
}

void VentanaEstacion::cmdGuardar_clicked() { guardarManual(); }
void VentanaEstacion::MnuArchivo_Guadar_triggered() { guardarManual(); }
void VentanaEstacion::cmdSalir_clicked() { shell::terminarPrograma(); }
void VentanaEstacion::tmrHora_timeout() { lblHora->setText(shell::horaActual()); }
void VentanaEstacion::datControl_Reposition()
{
    if (posicionAplazada_)
        posicionPendiente_ = true;
    else
        MostrarPosicion(datControl);
}

void VentanaEstacion::mnuRegtab_triggered() { shell::mostrar(QStringLiteral("frmTabla")); }
void VentanaEstacion::mnuVerRegistros_triggered()
{
    shell::mostrar(QStringLiteral("frmRegistros"));
}
void VentanaEstacion::mnuAcercade_triggered() { shell::mostrar(QStringLiteral("frmAcercade")); }
void VentanaEstacion::mnuAyudaSistema_triggered() { shell::mostrar(QStringLiteral("frmAyudasis")); }
void VentanaEstacion::mnuAyuda_Informacion_triggered()
{
    shell::mostrar(QStringLiteral("frmInformacion"));
}
void VentanaEstacion::mnuProgramadores_triggered()
{
    shell::mostrar(QStringLiteral("frmIntegrantes"));
}

} // namespace basestation
