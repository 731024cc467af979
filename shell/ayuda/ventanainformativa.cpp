#include "ventanainformativa.h"

#include <QPushButton>

namespace shell {

void VentanaInformativa::crearAceptar(const ayuda::Lugar& lugar)
{
    cmdAceptar
        = ayuda::crearBoton(this, QStringLiteral("cmdAceptar"), QStringLiteral("&Aceptar"), lugar);
    connect(cmdAceptar, &QPushButton::clicked, this, &VentanaInformativa::cmdAceptar_clicked);
}

void VentanaInformativa::cmdAceptar_clicked()
{
    ayuda::ocultarYMostrar(this, QStringLiteral("frmControl"));
}

} // namespace shell
