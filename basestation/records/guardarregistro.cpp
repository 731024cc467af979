#include "basestation/records/guardarregistro.h"
#include "basestation/records/cajas.h"
#include "basestation/records/enlace.h"

#include "shell/reloj.h"

#include <QLineEdit>
#include <QLocale>

namespace basestation {

namespace {

// The window's date text read back as a date and written in the short form; a text
// that reads as no date is kept as it stands rather than lost.
QString fechaDeRegistro(const QString& texto)
{
    // A window shows one date from its load on, and reading a date costs more than
    // the rest of a save: remember the last one (for the locale it was read under).
    struct Ultima {
        QString texto, locale, fecha;
    };
    static Ultima ultima;
    const QString locale = QLocale::system().name();
    if (texto != ultima.texto || locale != ultima.locale || ultima.texto.isNull()) {
        const QDate fecha = shell::leerFecha(texto);
        ultima = {texto, locale, fecha.isValid() ? shell::textoFecha(fecha) : texto};
    }
    return ultima.fecha;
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

    // AddNew, without emptying the boxes: each of them takes its text next.
    enlace.empezarFila(false);
    ponerTexto(ventana.txtMot(), ventana.textoLista());
    ponerTexto(ventana.txtFecha2(), fechaDeRegistro(ventana.textoFecha1()));
    ponerTexto(ventana.txtTemperatura(), ventana.textoTemperatura());
    ponerTexto(ventana.txtTemp(), ventana.textoAlarma());
    ponerTexto(ventana.txtHora2(), ventana.textoHora());
    enlace.Update();
}

} // namespace basestation
