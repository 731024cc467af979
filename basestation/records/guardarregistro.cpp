#include "basestation/records/guardarregistro.h"
#include "basestation/records/enlace.h"

#include "shell/reloj.h"

#include <QLineEdit>

namespace basestation {

namespace {

// The window's date text read back as a date and written in the short form; a text
// that reads as no date is kept as it stands rather than lost.
QString fechaDeRegistro(const QString& texto)
{
    const QDate fecha = shell::leerFecha(texto);
    return fecha.isValid() ? shell::textoFecha(fecha) : texto;
}

} // namespace

void GuardarRegistro(VentanaRegistro& ventana)
{
    EnlaceRegistros& enlace = ventana.enlace();
    // Update takes the row from the bound boxes: make sure they are the bound ones.
    enlace.enlazar(Campo::Motor, ventana.txtMot());
    enlace.enlazar(Campo::Fecha, ventana.txtFecha2());
    enlace.enlazar(Campo::Temperatura, ventana.txtTemperatura());
    enlace.enlazar(Campo::Alarma, ventana.txtTemp());
    enlace.enlazar(Campo::Hora, ventana.txtHora2());

    enlace.AddNew();
    ventana.txtMot()->setText(ventana.textoLista());
    ventana.txtFecha2()->setText(fechaDeRegistro(ventana.textoFecha1()));
    ventana.txtTemperatura()->setText(ventana.textoTemperatura());
    ventana.txtTemp()->setText(ventana.textoAlarma());
    ventana.txtHora2()->setText(ventana.textoHora());
    enlace.Update();
}

} // namespace basestation
