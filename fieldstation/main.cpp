/*
 * Starts the field station: reads the command line, opens the display under a guard, prepares the
 * application, registers the windows by name and shows the first one. A window is asked for by its
 * registered name, as main() does with frmEntrada and frmControl with frmInternet. The order in
 * main() matters, because what can end the program early runs before any window exists.
 */
#include "fieldstation/internet/frminternet.h"
#include "fieldstation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/ayuda/ayuda.h"
#include "shell/frmentrada.h"
#include "shell/ordenes.h"
#include "shell/ventanas.h"

#include <QApplication>

namespace {

// Hands over factories, not windows: the constructor of frmControl opens COM1, so registering it
// must not create one.
void registrarVentanas()
{
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmEntrada"), [] {
        shell::ConfigEntrada config;
        config.segundos = 15;
        config.alineacion = Qt::AlignLeft;
        return new shell::frmEntrada(config);
    });
    v.registrar(QStringLiteral("frmControl"), [] { return new fieldstation::frmControl; });
    v.registrar(QStringLiteral("frmInternet"), [] { return new fieldstation::frmInternet; });
    shell::ConfigAyuda ayuda;
    ayuda.anchoVreg = 6825;
    shell::registrarAyuda(ayuda);
}

// The defaults quoted in these texts are plain words, not taken from the code that applies them,
// so a changed default has to be changed here too.
shell::LineaDeOrdenes ordenes()
{
    using E = shell::EntradaAyuda;
    return {
        QStringLiteral("Estación de campo de Calimbra: envía a la estación base la temperatura, "
                       "el motor y el estado de la alarma por la línea serie o por TCP."),
        {{QStringLiteral("serie"), QStringLiteral("DISPOSITIVO"),
          QStringLiteral("Dispositivo que hace de COM1, /dev/ttyS0 si no se da (igual que "
                         "FIELDSTATION_COM1)."),
          "FIELDSTATION_COM1"},
         {QStringLiteral("servidor"), QStringLiteral("DIRECCION"),
          QStringLiteral("Dirección de la estación base que propone la ventana Internet (igual "
                         "que FIELDSTATION_SERVER)."),
          "FIELDSTATION_SERVER"}},
        {{QStringLiteral("Variables de entorno (una opción dada gana a su variable)"),
          {E{QStringLiteral("FIELDSTATION_COM1"),
             QStringLiteral("Dispositivo que hace de COM1; /dev/ttyS0.")},
           E{QStringLiteral("FIELDSTATION_SERVER"),
             QStringLiteral("Dirección de la estación base que se propone; 192.168.1.10.")},
           E{QStringLiteral("QT_LOGGING_RULES"),
             QStringLiteral("Qué categorías del registro se escriben, por ejemplo "
                            "\"fieldstation.net.debug=true\".")}}},
         {QStringLiteral("Categorías del registro (en la salida de errores)"),
          {E{QStringLiteral("fieldstation.serial"), QStringLiteral("La línea serie.")},
           E{QStringLiteral("fieldstation.net"), QStringLiteral("La conexión TCP.")},
           E{QStringLiteral("estaciones.hilos"),
             QStringLiteral("Un hilo de trabajo que tarda en terminar al cerrar.")},
           E{QStringLiteral("estaciones.ui"),
             QStringLiteral("Los demás avisos de las ventanas.")}}},
         {QStringLiteral("Archivos"),
          {E{QStringLiteral("~/.config/Calimbra/fieldstation.conf"),
             QStringLiteral("El puerto serie elegido.")}}}}};
}

} // namespace

int main(int argc, char* argv[])
{
    // Tests for the presence of a value, so an exit code of 0 ends the program as well.
    if (const auto salida = shell::leerOrdenes(argc, argv, "fieldstation", ordenes()))
        return *salida;
    // Has to exist before app, whose constructor is where Qt aborts when the display is not
    // usable.
    shell::VigiaPantalla vigia("fieldstation");
    QApplication app(argc, argv);
    // The display is open: the previous message handler returns and the messages held meanwhile
    // are written.
    vigia.soltar();
    shell::prepararAplicacion(app, "fieldstation");
    registrarVentanas();
    shell::mostrar(QStringLiteral("frmEntrada"));
    return app.exec();
}
