#pragma once
// "&Configurar" and "&Imprimir" of the record browser and the grid window:
// the shared printing procedures with the same two failure messages.

#include "shell/impresion.h"

namespace basestation {

inline void configurarImpresoraRegistros(QWidget* ventana, shell::dlgBase& dialogo)
{
    shell::ConfigurarImpresora(ventana, dialogo,
                               QStringLiteral("No se imprimio o definio nada en la impresora"));
}

inline void imprimirVentanaRegistros(QWidget* ventana, shell::dlgBase& dialogo)
{
    shell::ImprimirVentana(ventana, dialogo, QStringLiteral("No se definio nada en la impresora"));
}

} // namespace basestation
