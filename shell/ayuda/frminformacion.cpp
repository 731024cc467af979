/*
 * Shows a fixed description of the system in a box that can be read but not edited, with an
 * Aceptar button below. The constructor creates the controls, then Form_Load writes the text into
 * the finished box.
 */
#include "frminformacion.h"

#include "comun.h"
#include "cuadrotexto.h"

#include "shell/aplicacion.h"
#include "shell/controles.h"
#include "shell/twips.h"

#include <QIcon>
#include <QLabel>

namespace shell {

// The icon is used only while the controls are made; no reference to it is kept.
frmInformacion::frmInformacion(const QIcon& icono, QWidget* parent) : VentanaInformativa(parent)
{
    crearControles(icono);
    Form_Load();
}

void frmInformacion::crearControles(const QIcon& icono)
{
    ayuda::prepararVentana(this, QStringLiteral("frmInformacion"), QStringLiteral("Información "),
                           9225, 4515, 1950, 3420);
    // With no icon set, Qt shows the application's icon on the window.
    if (!icono.isNull())
        setWindowIcon(icono);

    lblSistema = crear<QLabel>(this, "lblSistema", QStringLiteral("Información del Sistema"));
    colocarAjustado(lblSistema, 240, 240);

    txtInformacion = crear<CuadroTexto>(this, "txtInformacion");
    txtInformacion->setFont(fuente(QStringLiteral("MS Sans Serif"), 9.75));
    // The limit binds typing and pasting, which a read-only box refuses anyway; the text from
    // Form_Load goes in whole, whatever its length.
    txtInformacion->setMaxLength(400);
    txtInformacion->setReadOnly(true);
    // Disabled as well, the box takes no focus, so the keyboard stays with the button.
    txtInformacion->setEnabled(false);
    colocar(txtInformacion, 240, 600, 8655, 2535);
    lblSistema->setBuddy(txtInformacion);

    crearAceptar({3960, 3480, 1215, 495});
    cerrarConEscape(this);
}

void frmInformacion::Form_Load()
{
    txtInformacion->setText(ayuda::unirLineas({
        QStringLiteral("El sistema sirve para "),
        QStringLiteral(
            "tener el control de las temperaturas, asi como de la alarma de seguridad, "),
        QStringLiteral("también se puede modificar la configuracion del sistema"),
        QStringLiteral("y mantener el acceso restringido a  esta."),
        QStringLiteral("Cuando se tiene temperaturas demasiado bajas o altas,"),
        QStringLiteral("se puede seleccionar"),
        QStringLiteral("el tipo de motor que se necesita par mantener una temperatura acorde a las "
                       "necesidades del usuario"),
    }));
}

} // namespace shell
