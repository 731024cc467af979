#include "frmcontrol.h"

#include "protocol/telegrama.h"
#include "shell/atajos.h"
#include "shell/completarlista.h"
#include "shell/controles.h"
#include "shell/lineaserie.h"
#include "shell/reloj.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include <string_view>

namespace fieldstation {

namespace {

const QColor kRojo(255, 0, 0);
const QColor kAzul(0, 0, 255);
const QColor kAviso(176, 0, 0);
const QString kEnviando = QStringLiteral("ENVIANDO DATOS");
const QString kRecibiendo = QStringLiteral("RECIBIENDO DATOS");
const QString kNadaEnviado = QStringLiteral("NO SE ENVIARON DATOS");

// The windows' texts travel as single bytes.
std::string bytes(const QString& texto) { return texto.toLatin1().toStdString(); }

} // namespace

frmControl::frmControl(QWidget* parent) : QMainWindow(parent)
{
    crearControles();
    crearMenus();
    conectarEventos();
    Form_Load();
}

frmControl::~frmControl() = default;

void frmControl::crearControles()
{
    using shell::colocar;
    setObjectName(QStringLiteral("frmControl"));
    setWindowTitle(QStringLiteral("Calimbra"));
    auto* c = new QWidget(this);
    c->setObjectName(QStringLiteral("areaCliente"));
    setCentralWidget(c);

    lblServidor = shell::etiqueta(c, "lblServidor", QStringLiteral("Cliente Serial"));
    lblServidor->setFont(shell::fuente(QStringLiteral("MS Sans Serif"), 18));
    shell::colorTexto(lblServidor, kAzul);
    shell::colocarAjustado(lblServidor, 2880, 120);

    lblMotor = shell::etiqueta(c, "lblMotor", QStringLiteral("Tipo de Motor"));
    shell::colocarAlTexto(lblMotor, 840, 840, 990, 195);
    cboLista = shell::comboEditable(c, "cboLista");
    cboLista->setToolTip(QStringLiteral("Motores disponibles"));
    colocar(cboLista, 360, 1200, 1935, 315);
    lblAlarma = shell::etiqueta(c, "lblAlarma", QStringLiteral("Alarma"));
    shell::colocarAlTexto(lblAlarma, 360, 1920, 480, 195);
    cboAlarma = shell::comboEditable(c, "cboAlarma");
    colocar(cboAlarma, 360, 2280, 1935, 315);

    lblEnviar = shell::etiqueta(c, "lblEnviar", QString());
    lblEnviar->setFont(shell::fuente(QStringLiteral("MS Sans Serif"), 12, true, true));
    shell::colorTexto(lblEnviar, kAzul);
    shell::colocarAjustado(lblEnviar, 360, 2760);

    lblFecha = shell::etiqueta(c, "lblFecha", QStringLiteral("Fecha Actual"));
    shell::colocarAlTexto(lblFecha, 4560, 840, 975, 255);
    lblFecha1 = shell::etiqueta(c, "lblFecha1", QString());
    lblFecha1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblFecha1->setFont(shell::fuente(QStringLiteral("MS Sans Serif"), 12));
    shell::colorTexto(lblFecha1, kAzul);
    colocar(lblFecha1, 5640, 720, 2295, 375);
    lblLetrero = shell::etiqueta(c, "lblLetrero", QStringLiteral("Hora Actual"));
    shell::colocarAlTexto(lblLetrero, 4560, 1320, 975, 255);
    lblHora = shell::etiqueta(c, "lblHora", QString());
    lblHora->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    shell::colorTexto(lblHora, kRojo);
    colocar(lblHora, 5640, 1200, 2295, 375);

    lblTemact = shell::etiqueta(c, "lblTemact", QStringLiteral("Temperatura actual"));
    shell::colocarAlTexto(lblTemact, 4920, 1920, 1380, 195);
    txtTemperatura = shell::crear<QLineEdit>(c, "txtTemperatura");
    txtTemperatura->setAlignment(Qt::AlignCenter);
    QFont negrita = txtTemperatura->font();
    negrita.setBold(true);
    txtTemperatura->setFont(negrita);
    shell::colorTexto(txtTemperatura, kRojo);
    colocar(txtTemperatura, 5040, 2280, 1215, 405);

    cmdAutomatico = shell::crear<QPushButton>(c, "cmdAutomatico");
    cmdAutomatico->setText(QStringLiteral("A&ctivar Automatico"));
    colocar(cmdAutomatico, 5520, 3720, 1815, 375);
    cmdTransmite = shell::crear<QPushButton>(c, "cmdTransmite");
    cmdTransmite->setText(QStringLiteral("Acti&var Manual"));
    // Alt+V also opens the "&Ver" menu; an ambiguous key would do neither, and a
    // telegram sent by a mistyped menu key is worse than an opened menu.
    cmdTransmite->setShortcut(QKeySequence());
    colocar(cmdTransmite, 5520, 4200, 1815, 375);
    cmdSalir = shell::crear<QPushButton>(c, "cmdSalir");
    cmdSalir->setText(QStringLiteral("&Salir"));
    colocar(cmdSalir, 5520, 4680, 1815, 375);

    // The free lower left part of the window tells when COM1 is not usable.
    lblPuerto = shell::etiquetaAvisoPuerto(c);
    colocar(lblPuerto, 360, 3360, 4920, 1920);

    tmrEnviar = shell::crear<QTimer>(this, "tmrEnviar");
    tmrEnviar->setInterval(1500);
    tmrHora = shell::crear<QTimer>(this, "tmrHora");
    tmrHora->setInterval(500);
    Comm1 = shell::crear<shell::LineaSerie>(this, "Comm1");

    shell::tamanoCliente(this, 8925, 5565);
    shell::centrar(this);
}

void frmControl::crearMenus()
{
    QMenuBar* barra = menuBar();
    QMenu* archivo = shell::menuDe(barra, "MnuArchivo", QStringLiteral("&Archivo"));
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
    mnuAyus = shell::accion(ayuda, "mnuAyus", QStringLiteral("Ayuda del Sistema"));
    mnuAyuda_Informacion
        = shell::accion(ayuda, "mnuAyuda_Informacion", QStringLiteral("Información"));
    mnuProgramadores = shell::accion(ayuda, "mnuProgramadores", QStringLiteral("Programadores"));
}

void frmControl::conectarEventos()
{
    connect(cmdTransmite, &QPushButton::clicked, this, &frmControl::cmdTransmite_clicked);
    connect(cmdAutomatico, &QPushButton::clicked, this, &frmControl::cmdAutomatico_clicked);
    connect(cmdSalir, &QPushButton::clicked, this, &frmControl::cmdSalir_clicked);
    connect(Comm1, &shell::LineaSerie::notificacion, this, &frmControl::Comm1_OnComm);
    connect(Comm1, &shell::LineaSerie::perdida, this, &frmControl::Comm1_perdida);
    connect(tmrEnviar, &QTimer::timeout, this, &frmControl::tmrEnviar_timeout);
    connect(tmrHora, &QTimer::timeout, this, &frmControl::tmrHora_timeout);
    connect(MnuFormato_Imprimir, &QAction::triggered, this,
            &frmControl::MnuFormato_Imprimir_triggered);
    connect(mnuInternet, &QAction::triggered, this, &frmControl::mnuInternet_triggered);
    connect(mnuAcercade, &QAction::triggered, this, &frmControl::mnuAcercade_triggered);
    connect(mnuAyus, &QAction::triggered, this, &frmControl::mnuAyus_triggered);
    connect(mnuAyuda_Informacion, &QAction::triggered, this,
            &frmControl::mnuAyuda_Informacion_triggered);
    connect(mnuProgramadores, &QAction::triggered, this, &frmControl::mnuProgramadores_triggered);
    shell::conectarCompletarLista(cboLista);
    shell::atajosDelMenu(this);
}

void frmControl::Form_Load()
{
    const QString dispositivo = shell::LineaSerie::dispositivoCOM1("FIELDSTATION_COM1");
    if (!Comm1->abrir(dispositivo))
        avisarPuerto(Comm1->error());

    lblHora->setFont(shell::fuente(QStringLiteral("Arial"), 12));
    lblHora->setText(shell::horaActual());
    lblFecha1->setText(shell::fechaActual());

    shell::agregarEntradas(
        cboLista, {QStringLiteral("Motor1"), QStringLiteral("Motor2"), QStringLiteral("Motor3")});
    shell::agregarEntradas(cboAlarma, {QStringLiteral("Activada"), QStringLiteral("Inactivo")});
    cboLista->setEditText(QStringLiteral("Motor1"));
    cboAlarma->setEditText(QStringLiteral("Activada"));

    lblEnviar->show();
    tmrEnviar->start();
    tmrHora->start();
}

void frmControl::avisarPuerto(const QString& motivo)
{
    shell::avisarPuerto(lblPuerto, motivo, QStringLiteral("No se enviarán datos"));
}

void frmControl::mostrarEnviar(const QString& texto, const QColor& color)
{
    shell::colorTexto(lblEnviar, color);
    lblEnviar->setText(texto);
    lblEnviar->adjustSize();
    lblEnviar->show();
}

void frmControl::Output(const QByteArray& telegrama)
{
    const bool abierta = Comm1->abierta();
    if (Comm1->escribir(telegrama))
        return;
    mostrarEnviar(kNadaEnviado, kAviso);
    // A port that never opened is already explained; a write that failed is news.
    if (abierta)
        avisarPuerto(Comm1->error());
}

void frmControl::cmdTransmite_clicked()
{
    mostrarEnviar(kEnviando, kAzul);
    const std::optional<protocolo::Telegrama> telegrama
        = protocolo::ComponerManual(bytes(cboAlarma->currentText()), bytes(cboLista->currentText()),
                                    bytes(txtTemperatura->text()));
    // A pair outside the code table writes an empty text: nothing goes out.
    Output(telegrama ? QByteArray::fromStdString(*telegrama) : QByteArray());
}

void frmControl::cmdAutomatico_clicked()
{
    const std::optional<protocolo::Clasificacion> banda
        = protocolo::ClasificarTemperatura(bytes(txtTemperatura->text()), protocolo::BandasEmisor);
    if (banda) {
        cboLista->setEditText(QString::fromStdString(banda->Motor));
        cboAlarma->setEditText(QStringLiteral("Activada"));
    }
    mostrarEnviar(kEnviando, kAzul);
    Output(QByteArray::fromStdString(protocolo::ComponerAutomatico(bytes(txtTemperatura->text()))));
}

void frmControl::Comm1_OnComm()
{
    const QByteArray texto = Comm1->leerTodo();
    const std::optional<protocolo::Orden> orden
        = protocolo::DecodificarOrden(std::string_view(texto.constData(), size_t(texto.size())));
    if (!orden)
        return;
    cboLista->setEditText(QString::fromStdString(orden->Motor));
    cboAlarma->setEditText(QString::fromStdString(orden->Alarma));
    mostrarEnviar(kRecibiendo, kAzul);
}

void frmControl::Comm1_perdida() { avisarPuerto(Comm1->error()); }

void frmControl::tmrEnviar_timeout()
{
    // Hidden, not merely out of sight: the window itself may be hidden.
    if (!lblEnviar->isHidden())
        lblEnviar->hide();
}

void frmControl::tmrHora_timeout() { lblHora->setText(shell::horaActual()); }

void frmControl::cmdSalir_clicked() { shell::terminarPrograma(); }

void frmControl::MnuFormato_Imprimir_triggered()
{
    shell::ImprimirVentana(this, dlgBase, QStringLiteral("No se definio nada en la impresora"));
}

void frmControl::mnuInternet_triggered()
{
    hide();
    shell::mostrar(QStringLiteral("frmInternet"));
}

void frmControl::mnuAcercade_triggered() { shell::mostrar(QStringLiteral("frmAcercade")); }
void frmControl::mnuAyus_triggered() { shell::mostrar(QStringLiteral("frmAyudasis")); }
void frmControl::mnuAyuda_Informacion_triggered()
{
    shell::mostrar(QStringLiteral("frmInformacion"));
}
void frmControl::mnuProgramadores_triggered() { shell::mostrar(QStringLiteral("frmIntegrantes")); }

} // namespace fieldstation
