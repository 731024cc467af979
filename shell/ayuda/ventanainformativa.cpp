/*
 * Supplies derived windows with a shared button and its handler; the inherited constructors create
 * none, so a derived constructor must call crearAceptar once itself.
 */
#include "ventanainformativa.h"

#include "shell/controles.h"
#include "shell/ventanas.h"

#include <QPushButton>

namespace shell {

void VentanaInformativa::crearAceptar(const Lugar& lugar)
{
    cmdAceptar = crear<QPushButton>(this, "cmdAceptar", QStringLiteral("&Aceptar"));
    colocar(cmdAceptar, lugar);
    connect(cmdAceptar, &QPushButton::clicked, this, &VentanaInformativa::cmdAceptar_clicked);
}

void VentanaInformativa::cmdAceptar_clicked()
{
    ocultarYMostrar(this, QStringLiteral("frmControl"));
}

} // namespace shell
