/*
 * Starts the field station: the command line is read first, then the application object is
 * prepared, the windows are registered by name and the entry window is shown before the event loop
 * runs. Each window is registered with a function that builds it, which ties its name to its
 * class.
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

void registrarVentanas()
{
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmEntrada"), [] {
        shell::ConfigEntrada config;
        config.segundos = 15;
        config.alineacion = Qt::AlignLeft;
        return new shell::frmEntrada(config);
    });
    // This name and the next are the texts that frmInternet and frmControl pass to
    // ocultarYMostrar() to switch between them; both sides must be spelled alike.
    v.registrar(QStringLiteral("frmControl"), [] { return new fieldstation::frmControl; });
    v.registrar(QStringLiteral("frmInternet"), [] { return new fieldstation::frmInternet; });
    shell::ConfigAyuda ayuda;
    ayuda.anchoVreg = 6825;
    shell::registrarAyuda(ayuda);
}

} // namespace

const shell::LineaDeOrdenes kOrdenes{
    QStringLiteral("Estación de campo de Calimbra: envía a la estación base la temperatura, el "
                   "motor y el estado de la alarma por la línea serie o por TCP."),
    {{QStringLiteral("serie"), QStringLiteral("DISPOSITIVO"),
      QStringLiteral("Dispositivo que hace de COM1, /dev/ttyS0 si no se da (igual que "
                     "FIELDSTATION_COM1)."),
      "FIELDSTATION_COM1"},
     {QStringLiteral("servidor"), QStringLiteral("DIRECCION"),
      QStringLiteral("Dirección de la estación base que propone la ventana Internet (igual "
                     "que FIELDSTATION_SERVER)."),
      "FIELDSTATION_SERVER"}}};

int main(int argc, char* argv[])
{
    // A value here ends the program with that exit status before any QApplication is created.
    if (const auto salida = shell::leerOrdenes(argc, argv, "fieldstation", kOrdenes))
        return *salida;
    QApplication app(argc, argv);
    shell::prepararAplicacion(app, "fieldstation");
    registrarVentanas();
    shell::mostrar(QStringLiteral("frmEntrada"));
    return app.exec();
}
