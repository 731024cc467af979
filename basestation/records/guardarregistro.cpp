/*
 * Turns the texts a station window shows into one row and appends it through the window's binding;
 * only the date may be rewritten on the way, the other four texts go in as given.
 */
#include "basestation/records/guardarregistro.h"
#include "basestation/records/enlace.h"

#include "shell/reloj.h"

#include <QLocale>

namespace basestation {

QString fechaDeRegistro(const QString& fecha1)
{
    const QDate fecha = shell::leerFecha(fecha1);
    return fecha.isValid() ? shell::textoFecha(fecha) : fecha1;
}

Registro registroMostrado(const QString& lista, const QString& fecha1, const QString& temperatura,
                          const QString& alarma, const QString& hora)
{
    return {lista, fechaDeRegistro(fecha1), temperatura, alarma, hora};
}

void GuardarRegistro(EnlaceRegistros& datControl, const Registro& registro)
{
    datControl.agregar(registro);
}

} // namespace basestation
