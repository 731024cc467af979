/*
 * Builds a window of labels and one button, with a picture painted behind them. The constructor
 * creates and places the controls first and fills the two multi-line labels afterwards, because
 * the filling step writes through pointers set by the first. The picture is kept as a member,
 * since every repaint draws it anew.
 */
#include "frmacercade.h"

#include "comun.h"

#include "shell/aplicacion.h"
#include "shell/controles.h"
#include "shell/twips.h"

#include <QLabel>
#include <QPainter>

namespace shell {

frmAcercade::frmAcercade(const QPixmap& fondo, QWidget* parent)
    : VentanaInformativa(parent), fondo_(fondo)
{
    crearControles();
    Form_Load();
}

void frmAcercade::crearControles()
{
    ayuda::prepararVentana(this, QStringLiteral("frmAcercade"), QStringLiteral("Acerca de..."),
                           7980, 4500, 3660, 4800);
    lblMicro = etiquetaDeLineas(this, "lblMicro", QStringLiteral("Calimbra versión 1.0"));
    lbl32
        = etiquetaDeLineas(this, "lbl32", QStringLiteral("Para desarrollo de 32 bits en Windows"));
    lblCopyright = etiquetaDeLineas(this, "lblCopyright",
                                    QStringLiteral("© 2024 Calimbra. Derechos reservados."));
    lblAutoriza = etiquetaDeLineas(this, "lblAutoriza",
                                   QStringLiteral("Este producto está autorizado para:"));
    lblUsuario = etiquetaDeLineas(this, "lblUsuario");
    lblUsuario->setFrameShape(QFrame::Box);
    lblLeyes = etiquetaDeLineas(this, "lblLeyes");
    // The pointers are copied when the table is built, so the labels must exist by then. A place
    // reads left, top, width, height in twips: lblUsuario starts at 2040 and is 855 high, so it
    // ends at 2895, above lblLeyes at 3120.
    const std::pair<QLabel*, Lugar> lugares[] = {
        {lblMicro, {2160, 120, 3615, 255}},     {lbl32, {2160, 360, 3615, 255}},
        {lblCopyright, {2040, 840, 3615, 255}}, {lblAutoriza, {2040, 1800, 3615, 255}},
        {lblUsuario, {2040, 2040, 5415, 855}},  {lblLeyes, {120, 3120, 4575, 975}},
    };
    for (const auto& [etiqueta, lugar] : lugares)
        colocar(etiqueta, lugar);
    crearAceptar({5640, 3240, 1695, 375});
    cerrarConEscape(this);
}

void frmAcercade::Form_Load()
{
    lblUsuario->setText(ayuda::unirLineas({
        QStringLiteral("Usuario: Operador de la estación"),
        QStringLiteral("Organización: Centro de Control Ambiental"),
        QStringLiteral("Licencia: uso en un solo equipo"),
        QStringLiteral("Número de serie: CAL-100-24017"),
    }));
    lblLeyes->setText(ayuda::unirLineas({
        QStringLiteral("Advertencia: este programa está protegido por las leyes"),
        QStringLiteral("de derechos de autor y por los tratados internacionales."),
        QStringLiteral("Su reproducción o distribución sin autorización, total"),
        QStringLiteral("o parcial, puede dar lugar a sanciones civiles y penales,"),
        QStringLiteral("y será perseguida en la medida que permita la ley."),
    }));
}

// Qt paints child widgets after their parent, so the labels come out on top of the picture. The
// picture keeps its own size and is not stretched to the window.
void frmAcercade::paintEvent(QPaintEvent* evento)
{
    QWidget::paintEvent(evento);
    if (!fondo_.isNull()) {
        QPainter pintor(this);
        pintor.drawPixmap(0, 0, fondo_);
    }
}

} // namespace shell
