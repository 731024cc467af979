#include "basestation/records/frmregistros.h"
#include "basestation/records/barraenlace.h"
#include "basestation/records/core/servidor.h"
#include "basestation/records/enlace.h"
#include "basestation/records/impresionregistros.h"

#include "shell/avisos.h"
#include "shell/controles.h"
#include "shell/reloj.h"
#include "shell/twips.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>

namespace basestation {

namespace {

QLabel* leyenda(QWidget* padre, const char* nombre, const QString& texto, int left, int top)
{
    auto* l = shell::crear<QLabel>(padre, nombre);
    l->setText(texto);
    shell::colocarAjustado(l, left, top);
    return l;
}

QLineEdit* cajaEnlazada(QWidget* padre, const char* nombre, int left, int top, int width)
{
    auto* caja = shell::crear<QLineEdit>(padre, nombre);
    caja->setEnabled(false);
    // Disabled, but there to be read: the field a shade darker than disabled grey.
    QPalette colores = caja->palette();
    const QColor gris = colores.color(QPalette::Disabled, QPalette::Text);
    const QColor negro = colores.color(QPalette::Active, QPalette::Text);
    colores.setColor(QPalette::Disabled, QPalette::Text,
                     QColor((gris.red() + negro.red()) / 2, (gris.green() + negro.green()) / 2,
                            (gris.blue() + negro.blue()) / 2));
    caja->setPalette(colores);
    shell::colocar(caja, left, top, width, 285);
    return caja;
}

QPushButton* boton(QWidget* padre, const char* nombre, const QString& texto, int left, int top,
                   int width)
{
    auto* b = shell::crear<QPushButton>(padre, nombre);
    b->setText(texto);
    shell::colocar(b, left, top, width, 375);
    return b;
}

} // namespace

frmRegistros::frmRegistros(QWidget* parent) : frmRegistros(rutaRegistros(), parent) { }

frmRegistros::frmRegistros(const QString& ruta, QWidget* parent) : QWidget(parent)
{
    crearControles(ruta);
    conectarEventos();
    Form_Load();
}

frmRegistros::~frmRegistros() = default;

EnlaceRegistros& frmRegistros::Recordset() { return datControl->Recordset(); }

void frmRegistros::crearControles(const QString& ruta)
{
    setObjectName(QStringLiteral("frmRegistros"));
    setWindowTitle(QStringLiteral("Registros"));
    shell::tamanoCliente(this, 8580, 7605);

    lblTitulo = shell::crear<QLabel>(this, "lblTitulo");
    lblTitulo->setText(QStringLiteral("Registros de Activacion"));
    QFont grande(QStringLiteral("MS Sans Serif"));
    grande.setPointSizeF(24);
    lblTitulo->setFont(grande);
    shell::colocarAjustado(lblTitulo, 1680, 480);

    lblMotor = leyenda(this, "lblMotor", QStringLiteral("Motor:"), 360, 1560);
    lblAlarma = leyenda(this, "lblAlarma", QStringLiteral("Alarma:"), 2040, 1560);
    lblTemperatura = leyenda(this, "lblTemperatura", QStringLiteral("Temperatura:"), 3480, 1560);
    lblFecha = leyenda(this, "lblFecha", QStringLiteral("Fecha:"), 5160, 1560);
    lblHora = leyenda(this, "lblHora", QStringLiteral("Hora:"), 6720, 1560);

    txtMot = cajaEnlazada(this, "txtMot", 360, 1920, 1335);
    txtTemp = cajaEnlazada(this, "txtTemp", 2040, 1920, 1215);
    // The alarm state in the colour of an active window's title bar.
    shell::colorTexto(txtTemp, txtTemp->palette().color(QPalette::Active, QPalette::Highlight));
    txtTemperatura = cajaEnlazada(this, "txtTemperatura", 3480, 1920, 1215);
    txtFecha2 = cajaEnlazada(this, "txtFecha2", 5160, 1920, 1215);
    txtHora2 = cajaEnlazada(this, "txtHora2", 6720, 1920, 1215);

    lblMotor->setBuddy(txtMot);
    lblAlarma->setBuddy(txtTemp);
    lblTemperatura->setBuddy(txtTemperatura);
    lblFecha->setBuddy(txtFecha2);
    lblHora->setBuddy(txtHora2);

    lblRegistros = leyenda(this, "lblRegistros", QString(), 3960, 2520);

    cmdEliminar = boton(this, "cmdEliminar", QStringLiteral("Eliminar"), 6840, 2520, 1215);
    cmdPrimero = boton(this, "cmdPrimero", QStringLiteral("I<"), 2400, 3000, 735);
    cmdAnterior = boton(this, "cmdAnterior", QStringLiteral("<"), 3360, 3000, 735);
    cmdSiguiente = boton(this, "cmdSiguiente", QStringLiteral(">"), 4320, 3000, 735);
    cmdUltimo = boton(this, "cmdUltimo", QStringLiteral(">I"), 5280, 3000, 735);
    cmdConfigura = boton(this, "cmdConfigura", QStringLiteral("&Configurar"), 6840, 3000, 1215);
    cmdImprime = boton(this, "cmdImprime", QStringLiteral("&Imprimir"), 6840, 3480, 1215);
    // What the arrows mean, for a screen reader.
    cmdPrimero->setAccessibleName(QStringLiteral("Primer registro"));
    cmdAnterior->setAccessibleName(QStringLiteral("Registro anterior"));
    cmdSiguiente->setAccessibleName(QStringLiteral("Registro siguiente"));
    cmdUltimo->setAccessibleName(QStringLiteral("Último registro"));

    datControl = shell::nombrado(new BarraEnlace(QString(), ruta, this), "datControl");
    shell::colocar(datControl, 240, 6720, 2580, 465);

    EnlaceRegistros& rs = Recordset();
    rs.enlazar(Campo::Motor, txtMot);
    rs.enlazar(Campo::Alarma, txtTemp);
    rs.enlazar(Campo::Temperatura, txtTemperatura);
    rs.enlazar(Campo::Fecha, txtFecha2);
    rs.enlazar(Campo::Hora, txtHora2);

    // Below the window's own controls, with a server store only.
    if (esServidor(rs.ruta())) {
        lblEstacion = leyenda(this, "lblEstacion", QString(), 360, 4080);
        lblEstacion->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
}

void frmRegistros::mostrarEstacion()
{
    if (!lblEstacion)
        return;
    const QString estacion = Recordset().estacionActual();
    lblEstacion->setText(estacion.isEmpty() ? QString() : QStringLiteral("Estación: ") + estacion);
    lblEstacion->adjustSize();
}

void frmRegistros::conectarEventos()
{
    connect(cmdPrimero, &QPushButton::clicked, this, &frmRegistros::cmdPrimero_clicked);
    connect(cmdAnterior, &QPushButton::clicked, this, &frmRegistros::cmdAnterior_clicked);
    connect(cmdSiguiente, &QPushButton::clicked, this, &frmRegistros::cmdSiguiente_clicked);
    connect(cmdUltimo, &QPushButton::clicked, this, &frmRegistros::cmdUltimo_clicked);
    connect(cmdEliminar, &QPushButton::clicked, this, &frmRegistros::cmdEliminar_clicked);
    connect(cmdConfigura, &QPushButton::clicked, this, &frmRegistros::cmdConfigura_clicked);
    connect(cmdImprime, &QPushButton::clicked, this, &frmRegistros::cmdImprime_clicked);
    connect(&Recordset(), &EnlaceRegistros::Reposition, this, &frmRegistros::datControl_Reposition);
    if (lblEstacion) {
        connect(&Recordset(), &CursorRegistros::Reposition, this, &frmRegistros::mostrarEstacion);
        connect(&Recordset(), &CursorRegistros::actualCambiada, this,
                &frmRegistros::mostrarEstacion);
    }
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &frmRegistros::ventanaActivaCambiada);
}

void frmRegistros::Form_Load()
{
    shell::situar(this, 2685, 2805);
    cmdPrimero->setEnabled(false);
    cmdSiguiente->setEnabled(false);
    cmdAnterior->setEnabled(false);
    cmdEliminar->setEnabled(false);
    lblRegistros->hide();
}

bool frmRegistros::esPropia(const QWindow* ventana) const
{
    const QWindow* propia = windowHandle();
    for (const QWindow* v = ventana; v && propia; v = v->transientParent()) {
        if (v == propia)
            return true;
    }
    return false;
}

void frmRegistros::ventanaActivaCambiada(QWindow* activa)
{
    // Leaving for another program (no focus window) keeps what came before.
    if (activa)
        anteriorActiva_ = activa;
}

bool frmRegistros::event(QEvent* evento)
{
    // An activation is coming to this window from another window of the program,
    // or its showing; not the return from its own dialogs and boxes, nor from
    // another program. Run after the activation is done: it may show a box.
    if (evento->type() == QEvent::WindowActivate && isVisible() && !esPropia(anteriorActiva_))
        QMetaObject::invokeMethod(this, &frmRegistros::Form_Activate, Qt::QueuedConnection);
    return QWidget::event(evento);
}

void frmRegistros::hideEvent(QHideEvent* evento)
{
    // Shown again, it is activated again even if no other window was active meanwhile.
    anteriorActiva_ = nullptr;
    QWidget::hideEvent(evento);
}

void frmRegistros::Form_Activate()
{
    EnlaceRegistros& rs = Recordset();
    if (rs.RecordCount() == 0) {
        shell::mensaje(this, QStringLiteral("Nada que ver"));
        hide();
    }
    // The first activation finds the binding on the first row. Later ones keep
    // the operator's place, so that the counter and the shown row agree; only a
    // binding on no row (the table was empty, or the first row was deleted)
    // starts again from the first row.
    const bool sinFila = !rs.hayActual();
    if (sinFila)
        rs.MoveFirst();
    if (!activada_ || sinFila)
        Contador = rs.hayActual() ? 1 : 0;
    activada_ = true;
    MostrarContador();
}

void frmRegistros::MostrarContador()
{
    lblRegistros->setText(shell::textoNumero(Contador) + QStringLiteral(" De ")
                          + shell::textoNumero(Recordset().RecordCount()));
    lblRegistros->adjustSize();
}

void frmRegistros::cmdUltimo_clicked()
{
    EnlaceRegistros& rs = Recordset();
    // A file that cannot be read now: nothing moved, nothing is counted.
    if (!rs.MoveLast()) {
        shell::beep();
        return;
    }
    Contador = rs.RecordCount();
    MostrarContador();
    cmdPrimero->setEnabled(true);
    cmdSiguiente->setEnabled(true);
    cmdAnterior->setEnabled(true);
    cmdEliminar->setEnabled(true);
    lblRegistros->show();
}

void frmRegistros::cmdPrimero_clicked()
{
    EnlaceRegistros& rs = Recordset();
    if (!rs.MoveFirst()) {
        shell::beep();
        return;
    }
    // An emptied table has no first row to count.
    Contador = rs.hayActual() ? 1 : 0;
    MostrarContador();
}

void frmRegistros::cmdAnterior_clicked()
{
    EnlaceRegistros& rs = Recordset();
    // On no row (after deleting the first one) there is nothing before either.
    if (Contador <= 1 || !rs.hayActual()) {
        shell::beep();
        return;
    }
    if (!rs.MovePrevious()) {
        shell::beep();
        return;
    }
    --Contador;
    MostrarContador();
}

void frmRegistros::cmdSiguiente_clicked()
{
    EnlaceRegistros& rs = Recordset();
    if (Contador >= rs.RecordCount()) {
        shell::beep();
        return;
    }
    if (!rs.MoveNext()) {
        shell::beep();
        return;
    }
    ++Contador;
    MostrarContador();
}

void frmRegistros::cmdEliminar_clicked()
{
    EnlaceRegistros& rs = Recordset();
    // Only the row the operator sees is deleted; with none shown there is none.
    if (!rs.hayActual()) {
        shell::beep();
        return;
    }
    rs.Delete();
    // Refused (the binding has said why): the row and the window stay as they were.
    if (rs.hayActual())
        return;
    rs.MovePrevious();
    cmdEliminar->setEnabled(rs.RecordCount() != 1);
    Contador = rs.AbsolutePosition() + 1;
    MostrarContador();
}

void frmRegistros::Posicion() { }

void frmRegistros::datControl_Reposition() { Posicion(); }

void frmRegistros::cmdConfigura_clicked() { configurarImpresoraRegistros(this, dlgBase); }

void frmRegistros::cmdImprime_clicked() { imprimirVentanaRegistros(this, dlgBase); }

} // namespace basestation
