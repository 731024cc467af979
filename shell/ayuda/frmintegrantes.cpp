/*
 * Shows the credits as one block of lines in a single label above an Aceptar button. The label is
 * created empty and filled by Form_Load, so crearControles must run first.
 */
#include "frmintegrantes.h"

#include "comun.h"

#include "shell/aplicacion.h"
#include "shell/controles.h"
#include "shell/twips.h"

#include <QLabel>

namespace shell {

frmIntegrantes::frmIntegrantes(QWidget* parent) : VentanaInformativa(parent)
{
    crearControles();
    Form_Load();
}

void frmIntegrantes::crearControles()
{
    ayuda::prepararVentana(this, QStringLiteral("frmIntegrantes"), QStringLiteral("Integrantes"),
                           3615, 4560, 4140, 3270);
    lblIntegrantes = etiquetaDeLineas(this, "lblIntegrantes");
    // Seven lines share 2295 twips, about 327 each. The label ends at 240 + 2295 = 2535 and the
    // button starts at 3240, which leaves 705 to grow into.
    colocar(lblIntegrantes, {360, 240, 2895, 2295});
    crearAceptar({1200, 3240, 1215, 495});
    cerrarConEscape(this);
}

void frmIntegrantes::Form_Load()
{
    lblIntegrantes->setText(ayuda::unirLineas({
        QStringLiteral("Instituto Tecnológico del Valle"),
        QStringLiteral("Taller de Sistemas de Control"),
        QStringLiteral("Ana Lucía Herrera Campos"),
        QStringLiteral("Carlos Méndez Ruiz"),
        QStringLiteral("Diana Sofía Ortega Lima"),
        QStringLiteral("Jorge Luis Paredes Soto"),
        QStringLiteral("Mariana Torres Vega"),
    }));
}

} // namespace shell
