/*
 * Builds the About window: product and build lines, rights, a framed summary of the licence's
 * permissions and a legal notice, over an optional picture. The constructor first creates and
 * places the labels, then fills the two long ones. The picture is painted on the window itself, so
 * the labels, being child widgets, come out on top of it.
 */
#include "frmacercade.h"

#include "comun.h"

#include "shell/aplicacion.h"
#include "shell/controles.h"
#include "shell/sistema/plataforma.h"
#include "shell/twips.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QSysInfo>

namespace shell {

namespace {

QString tituloDelPrograma()
{
    // QStringLiteral needs ESTACIONES_VERSION to be a quoted string literal. Both values go in
    // with one arg call, so a %2 inside the program's name would not be taken for a marker.
    return QStringLiteral("Calimbra %1 %2")
        .arg(QCoreApplication::applicationName(), QStringLiteral(ESTACIONES_VERSION));
}

// The system this build is for, as the compiler knew it.
QString sistemaDeCompilacion()
{
    // Each arg call fills the lowest markers left: the first takes %1 and %2, the next %3, the
    // last %4. A 64-bit Intel build on Linux could read "Para Linux x86_64 (64 bits)". The Qt
    // version is the one compiled against, not the library loaded at run time.
    return QStringLiteral("Para %1 %2 (%3 bits), con Qt %4")
        .arg(shell::sistema::nombreDelSistema(), QSysInfo::buildCpuArchitecture())
        .arg(QSysInfo::WordSize)
        .arg(QStringLiteral(QT_VERSION_STR));
}

} // namespace

// The order matters: Form_Load writes through label pointers that are null until crearControles
// has run.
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
    lblMicro = etiquetaDeLineas(this, "lblMicro", tituloDelPrograma());
    lbl32 = etiquetaDeLineas(this, "lbl32", sistemaDeCompilacion());
    lblCopyright = etiquetaDeLineas(this, "lblCopyright",
                                    QStringLiteral("© 2026 Los desarrolladores de Calimbra"));
    lblAutoriza = etiquetaDeLineas(this, "lblAutoriza",
                                   QStringLiteral("Software libre, con licencia MIT:"));
    lblUsuario = etiquetaDeLineas(this, "lblUsuario");
    lblUsuario->setFrameShape(QFrame::Box);
    lblLeyes = etiquetaDeLineas(this, "lblLeyes");
    // Left, top, width and height. At 15 twips a pixel the labels beside the picture start at 2040
    // / 15 = 136, clear of its 128 pixels, and lblLeyes starts at 3120 / 15 = 208 down, below its
    // 122.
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
    // What the licence (LICENSE, MIT) allows, and asks.
    lblUsuario->setText(ayuda::unirLineas({
        QStringLiteral("Usuario: cualquier persona, en cuantos equipos quiera."),
        QStringLiteral("Puede usarlo, copiarlo, modificarlo, publicarlo,"),
        QStringLiteral("distribuirlo, sublicenciarlo y venderlo, si cada copia"),
        QStringLiteral("lleva el aviso de derechos y el texto de la licencia."),
    }));
    lblLeyes->setText(ayuda::unirLineas({
        QStringLiteral("Se entrega tal cual, sin garantía de ningún tipo: los"),
        QStringLiteral("autores no responden de los daños que cause su uso."),
        QStringLiteral("Proyecto: %1").arg(QStringLiteral(ESTACIONES_URL)),
        QStringLiteral("Código fuente: %1").arg(QStringLiteral(ESTACIONES_URL_CODIGO)),
        QStringLiteral("La licencia completa: el archivo LICENSE del código."),
    }));
}

void frmAcercade::paintEvent(QPaintEvent* evento)
{
    QWidget::paintEvent(evento);
    if (!fondo_.isNull()) {
        QPainter pintor(this);
        // Drawn at its own size from the corner, never stretched to the window.
        pintor.drawPixmap(0, 0, fondo_);
    }
}

} // namespace shell
