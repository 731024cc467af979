/*
 * Offers the help topics in an editable combo box and opens the window of the one chosen. One
 * table drives both ends: Form_Load fills the list from it, and cmdAceptar_clicked searches it for
 * the box's text to find the window name for mostrar. A new topic therefore needs a row here and a
 * window registered under the same name.
 */
#include "frmayudasis.h"

#include "comun.h"

#include "shell/aplicacion.h"
#include "shell/avisos.h"
#include "shell/controles.h"
#include "shell/twips.h"
#include "shell/ventanas.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace shell {

namespace {

struct Tema {
    // Read as Latin-1 both when listed and when compared, so these texts should stay plain ASCII:
    // an accent saved as UTF-8 would show as two characters.
    const char* texto; // compared exactly with the chooser's text
    const char* ventana;
};

// In the order of the chooser's list.
constexpr Tema kTemas[] = {
    {"Comunicarse Via Internet", "frmAviaInt"},
    {"Comunicarse Via Serial", "frmAvisserial"},
    {"Eliminar Registros", "frmEliminar"},
    {"Guardar Registros", "frmGreg"},
    {"Salir del Sistema", "frmSS"},
    {"Ver Registros", "frmVreg"},
};

void noExiste(QWidget* padre, const QString& texto)
{
    mensaje(padre, texto, Icono::Advertencia, QStringLiteral("No Existe"));
}

} // namespace

// The list is filled last because Form_Load needs the box that crearControles makes.
frmAyudasis::frmAyudasis(QWidget* parent) : QWidget(parent)
{
    crearControles();
    conectarEventos();
    Form_Load();
}

void frmAyudasis::crearControles()
{
    ayuda::prepararVentana(this, QStringLiteral("frmAyudasis"), QStringLiteral("Ayuda??"), 7200,
                           3900, 3090, 2880);

    lblSeleccione
        = crear<QLabel>(this, "lblSeleccione", QStringLiteral("Sleccione tema de Ayuda:"));
    lblSeleccione->setFont(fuente(QStringLiteral("MS Sans Serif"), 12));
    colocarAjustado(lblSeleccione, 360, 840);

    // A typed text is looked up as typed: never completed, never added to the list.
    cboAyuda = comboEditable(this, "cboAyuda");
    colocar(cboAyuda, 480, 1440, 6255, 315);
    // With no shortcut letter in the label, the buddy serves to name the box for assistive tools.
    lblSeleccione->setBuddy(cboAyuda);

    cmdAceptar = crear<QPushButton>(this, "cmdAceptar", QStringLiteral("&Aceptar"));
    colocar(cmdAceptar, 2880, 2520, 1215, 495);
    botonPredeterminado(this, cmdAceptar);
    cerrarConEscape(this);
}

void frmAyudasis::conectarEventos()
{
    connect(cmdAceptar, &QPushButton::clicked, this, &frmAyudasis::cmdAceptar_clicked);
}

void frmAyudasis::Form_Load()
{
    for (const Tema& tema : kTemas)
        cboAyuda->addItem(QString::fromLatin1(tema.texto));
    // Adding to an empty editable box selects the first entry; the prompt replaces it.
    cboAyuda->setCurrentIndex(-1);
    // Must follow the reset to -1, which empties the edit field. The prompt is plain text and no
    // list entry, so accepting it untouched opens nothing.
    cboAyuda->setEditText(QStringLiteral("[Seleccione un Tema]"));
}

void frmAyudasis::cmdAceptar_clicked()
{
    const QString texto = cboAyuda->currentText();
    // After this warning the search still runs, but no topic is empty, so nothing opens.
    if (texto.isEmpty())
        noExiste(this, QStringLiteral("El tema de ayuda no existe"));
    for (const Tema& tema : kTemas) {
        // Case and spaces count: "Ver Registros" opens frmVreg, "ver registros" does not.
        if (texto == QLatin1String(tema.texto)) {
            mostrar(QString::fromLatin1(tema.ventana));
            return;
        }
    }
    if (texto == QLatin1String("0"))
        noExiste(this, QStringLiteral(" No existe Tema de Ayuda"));
}

} // namespace shell
