#include "barralinea.h"

#include "shell/controles.h"
#include "shell/reloj.h"
#include "shell/twips.h"

#include <QColor>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace shell {

namespace {

const QColor kRojoOscuro(176, 0, 0);
const QColor kVerdeOscuro(0, 110, 0);

} // namespace

BarraLinea::BarraLinea(LineaSerie* linea, QWidget* parent) : QStatusBar(parent), linea_(linea)
{
    setObjectName(QStringLiteral("barLinea"));
    crearControles();
    conectarEventos();
    linea_estadoCambiado();
    tmrRefresco->start();
}

void BarraLinea::crearControles()
{
    setSizeGripEnabled(false);
    setFixedHeight(twips(altoTwips));
    lblLinea = etiqueta(this, "lblLinea");
    // The device may be long (/dev/serial/by-id/...): it is elided, never the state.
    lblLinea->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblLinea->setMinimumWidth(1);
    lblLinea->installEventFilter(this);
    lblEstadoLinea = etiqueta(this, "lblEstadoLinea");
    QFont negrita = lblEstadoLinea->font();
    negrita.setBold(true);
    lblEstadoLinea->setFont(negrita);
    lblUltimoByte = etiqueta(this, "lblUltimoByte");
    // Permanent: a status tip of the menus never hides them.
    addPermanentWidget(lblLinea, 1);
    addPermanentWidget(lblEstadoLinea);
    addPermanentWidget(lblUltimoByte);
    tmrRefresco = crear<QTimer>(this, "tmrRefresco");
    tmrRefresco->setInterval(1000);
}

void BarraLinea::conectarEventos()
{
    if (linea_)
        connect(linea_, &LineaSerie::estadoCambiado, this, &BarraLinea::linea_estadoCambiado);
    connect(tmrRefresco, &QTimer::timeout, this, &BarraLinea::tmrRefresco_timeout);
}

QString BarraLinea::textoLinea() const { return lineaCompleta_; }
QString BarraLinea::textoEstadoLinea() const { return lblEstadoLinea->text(); }

QString BarraLinea::textoUltimoByte() const
{
    const QDateTime ultimo = linea_ ? linea_->ultimoByte() : QDateTime();
    if (!ultimo.isValid())
        return QStringLiteral("ningún byte recibido");
    if (ultimo.date() == ahora().date())
        return QStringLiteral("último byte: %1").arg(textoHora(ultimo.time()));
    return QStringLiteral("último byte: %1 %2")
        .arg(textoFecha(ultimo.date()), textoHora(ultimo.time()));
}

void BarraLinea::mostrarLinea()
{
    const QFontMetrics medidas(lblLinea->font());
    lblLinea->setText(medidas.elidedText(lineaCompleta_, Qt::ElideMiddle, lblLinea->width()));
    lblLinea->setToolTip(lineaCompleta_);
}

void BarraLinea::linea_estadoCambiado()
{
    if (!linea_)
        return;
    const AjustesPuerto a = linea_->ajustes();
    lineaCompleta_ = QStringLiteral("Puerto serie %1  %2")
                         .arg(a.dispositivo.isEmpty() ? QStringLiteral("-") : a.dispositivo,
                              linea_->textoAjustes());
    mostrarLinea();
    const EstadoLinea estado = linea_->estado();
    lblEstadoLinea->setText(textoEstado(estado));
    colorTexto(lblEstadoLinea, estado == EstadoLinea::Abierto ? kVerdeOscuro : kRojoOscuro);
    lblEstadoLinea->setToolTip(linea_->error());
    tmrRefresco_timeout();
}

void BarraLinea::tmrRefresco_timeout()
{
    const QString texto = textoUltimoByte();
    if (lblUltimoByte->text() != texto)
        lblUltimoByte->setText(texto);
}

bool BarraLinea::eventFilter(QObject* objeto, QEvent* evento)
{
    // The device's room changes with the width of the state beside it.
    if (objeto == lblLinea && evento->type() == QEvent::Resize)
        mostrarLinea();
    return QStatusBar::eventFilter(objeto, evento);
}

BarraLinea* BarraLinea::agregarA(QMainWindow* ventana, LineaSerie* linea)
{
    auto* barra = new BarraLinea(linea, ventana);
    ventana->setStatusBar(barra);
    // The client area keeps its size; the window grows at its bottom.
    ventana->setMinimumSize(0, 0);
    ventana->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    ventana->adjustSize();
    ventana->setFixedSize(ventana->sizeHint());
    // Grown at its bottom, a window placed low on a small screen would lose the line.
    mantenerEnPantalla(ventana);
    return barra;
}

} // namespace shell
