#include "controlesestacion.h"

#include "shell/completarlista.h"
#include "shell/controles.h"
#include "shell/reloj.h"
#include "shell/ventanas.h"

#include <QAction>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

namespace shell {

namespace {

const QColor azul(0, 0, 255);
const QColor rojo(255, 0, 0);

} // namespace

void ControlesEstacion::crear(QMainWindow* ventana, const DisenoComun& d)
{
    ventana->setWindowTitle(QStringLiteral("Calimbra"));
    central = shell::crear<QWidget>(ventana, "central");
    ventana->setCentralWidget(central);

    lblServidor = etiqueta(central, "lblServidor", d.servidor);
    lblServidor->setFont(fuente(QStringLiteral("MS Sans Serif"), 18));
    colorTexto(lblServidor, azul);
    lblMotor = etiqueta(central, "lblMotor", QStringLiteral("Tipo de Motor"));
    cboLista = comboEditable(central, "cboLista");
    cboLista->setToolTip(QStringLiteral("Motores disponibles"));
    conectarCompletarLista(cboLista);
    lblAlarma = etiqueta(central, "lblAlarma", QStringLiteral("Alarma"));
    cboAlarma = comboEditable(central, "cboAlarma");
    lblEnviar = etiqueta(central, "lblEnviar", d.textoEnviar);
    lblEnviar->setFont(fuente(d.fuenteEnviar, 12, true, true));
    colorTexto(lblEnviar, azul);
    if (d.bordeEnviar)
        lblEnviar->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblFecha = etiqueta(central, "lblFecha", QStringLiteral("Fecha Actual"));
    lblFecha1 = etiquetaConBorde(central, "lblFecha1");
    lblFecha1->setFont(fuente(QStringLiteral("MS Sans Serif"), 12));
    colorTexto(lblFecha1, azul);
    lblLetrero = etiqueta(central, "lblLetrero", QStringLiteral("Hora Actual"));
    lblHora = etiquetaConBorde(central, "lblHora");
    colorTexto(lblHora, rojo);
    lblTemact = etiqueta(central, "lblTemact", QStringLiteral("Temperatura actual"));
    cmdSalir = shell::crear<QPushButton>(central, "cmdSalir", QStringLiteral("&Salir"));
    tmrHora = shell::crear<QTimer>(ventana, "tmrHora");
    tmrHora->setInterval(500);

    const std::pair<QWidget*, const Lugar&> lugares[] = {
        {lblServidor, d.lblServidor}, {lblMotor, d.lblMotor},   {cboLista, d.cboLista},
        {lblAlarma, d.lblAlarma},     {cboAlarma, d.cboAlarma}, {lblEnviar, d.lblEnviar},
        {lblFecha, d.lblFecha},       {lblFecha1, d.lblFecha1}, {lblLetrero, d.lblLetrero},
        {lblHora, d.lblHora},         {lblTemact, d.lblTemact}, {cmdSalir, d.cmdSalir},
    };
    for (const auto& [control, lugar] : lugares)
        colocar(control, lugar);
    // A screen reader names each box by the caption beside it.
    lblMotor->setBuddy(cboLista);
    lblAlarma->setBuddy(cboAlarma);
    // Captions grow where the substitute font needs a little more room.
    for (QLabel* rotulo : {lblMotor, lblAlarma, lblFecha, lblLetrero, lblTemact})
        ensancharAlTexto(rotulo);
}

// The outer loop follows d.ordenAyuda, so the order there decides the menu, not the order of the
// table. A name that matches no row adds nothing, and an item whose name is not listed is left
// out.
void ControlesEstacion::crearMenuAyuda(QMainWindow* ventana, const DisenoComun& d)
{
    struct Item {
        QString nombre;
        QString texto;
        QKeySequence atajo;
        QString muestra;
    };
    const Item items[] = {
        {QStringLiteral("mnuAcercade"), QStringLiteral("Acerca de..."),
         QKeySequence(Qt::CTRL | Qt::Key_A), QStringLiteral("frmAcercade")},
        {d.nombreAyudaSistema,
         QStringLiteral("Ayuda del Sistema"),
         {},
         QStringLiteral("frmAyudasis")},
        {QStringLiteral("mnuAyuda_Informacion"),
         QStringLiteral("Información"),
         {},
         QStringLiteral("frmInformacion")},
        {QStringLiteral("mnuProgramadores"),
         QStringLiteral("Programadores"),
         {},
         QStringLiteral("frmIntegrantes")},
    };
    QMenu* ayuda = menuDe(ventana->menuBar(), "mnuAyuda", QStringLiteral("&Ayuda"));
    for (const QString& nombre : d.ordenAyuda)
        for (const Item& item : items) {
            if (item.nombre != nombre)
                continue;
            QAction* a = ayuda->addAction(item.texto);
            a->setObjectName(item.nombre);
            a->setShortcut(item.atajo);
            // Copied because items ends with this function while the lambda lives on. The action
            // is also the context of the connection, so the two end together.
            const QString muestra = item.muestra;
            QObject::connect(a, &QAction::triggered, a, [muestra] { mostrar(muestra); });
        }
}

void ControlesEstacion::cargar()
{
    lblHora->setFont(fuente(QStringLiteral("Arial"), 12));
    // The time is set before the timer starts, or the clock would stay blank until the first tick.
    lblHora->setText(horaActual());
    lblFecha1->setText(fechaActual());
    agregarEntradas(cboLista,
                    {QStringLiteral("Motor1"), QStringLiteral("Motor2"), QStringLiteral("Motor3")});
    agregarEntradas(cboAlarma, {QStringLiteral("Activada"), QStringLiteral("Inactivo")});
    tmrHora->start();
}

void ControlesEstacion::mostrarHora() { lblHora->setText(horaActual()); }

void ControlesEstacion::mostrarMotorYAlarma(const QString& motor, const QString& alarma)
{
    ponerTextoLista(cboLista, motor);
    // setEditText() changes only the typed text, not the entries, so a state that is not in the
    // list can be shown too.
    if (cboAlarma->currentText() != alarma)
        cboAlarma->setEditText(alarma);
}

} // namespace shell
