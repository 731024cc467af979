#include "basestation/analisis/grafico/frmgrafico.h"
#include "basestation/integracion/integracion.h"
#include "basestation/internet/frminternet.h"
#include "basestation/records/frmregistros.h"
#include "basestation/serial/frmcontrol.h"
#include "basestation/tabla/frmtabla.h"
#include "shell/aplicacion.h"
#include "shell/ayuda/ayuda.h"
#include "shell/frmentrada.h"
#include "shell/ordenes.h"
#include "shell/terminar.h"
#include "shell/ventanas.h"

#include <QApplication>

namespace {

using basestation::integracion::Integracion;

// A station window, followed by the plant integration when there is one.
template <typename Ventana> QWidget* estacion(Integracion* integracion, Integracion::Via via)
{
    auto* ventana = new Ventana;
    if (integracion)
        integracion->observar(ventana, via);
    return ventana;
}

void registrarVentanas(Integracion* integracion)
{
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmEntrada"), [] {
        shell::ConfigEntrada config;
        config.segundos = 10;
        config.colorRegresivo = QColor(255, 0, 0);
        config.alineacion = Qt::AlignHCenter;
        return new shell::frmEntrada(config);
    });
    v.registrar(QStringLiteral("frmControl"), [integracion] {
        return estacion<basestation::frmControl>(integracion, Integracion::Via::Serie);
    });
    v.registrar(QStringLiteral("frmInternet"), [integracion] {
        return estacion<basestation::frmInternet>(integracion, Integracion::Via::Internet);
    });
    v.registrar(QStringLiteral("frmRegistros"), [] { return new basestation::frmRegistros; });
    v.registrar(QStringLiteral("frmTabla"), [] { return new basestation::frmTabla; });
    v.registrar(QStringLiteral("frmGrafico"), [] { return new basestation::frmGrafico; });
    shell::ConfigAyuda ayuda;
    ayuda.imagenTierra = true;
    ayuda.iconoInformacion = true;
    ayuda.anchoVreg = 6810;
    shell::registrarAyuda(ayuda);
}

} // namespace

const shell::LineaDeOrdenes kOrdenes{
    QStringLiteral("Estación base de Calimbra: recibe los telegramas de la estación de campo por "
                   "la línea serie y por TCP, los muestra y los guarda en el archivo de "
                   "registros."),
    {{QStringLiteral("registros"), QStringLiteral("ARCHIVO"),
      QStringLiteral("Archivo de registros, o servidor PostgreSQL como "
                     "postgresql://usuario@servidor:puerto/base (igual que BASESTATION_DB)."),
      "BASESTATION_DB"},
     {QStringLiteral("serie"), QStringLiteral("DISPOSITIVO"),
      QStringLiteral("Dispositivo que hace de COM1, /dev/ttyS0 si no se da (igual que "
                     "BASESTATION_COM1)."),
      "BASESTATION_COM1"},
     {QStringLiteral("puerto"), QStringLiteral("PUERTO"),
      QStringLiteral("Puerto TCP en que escucha la ventana Internet, 1007 si no se da (igual "
                     "que BASESTATION_PORT)."),
      "BASESTATION_PORT"},
     // The broker's password and the web view's token are not options: a command
     // line is visible to every user of the machine.
     {QStringLiteral("mqtt"), QStringLiteral("URL"),
      QStringLiteral("Broker MQTT en que publicar, mqtt://[usuario@]servidor[:puerto]/prefijo o "
                     "mqtts://... (igual que BASESTATION_MQTT; la contraseña, en "
                     "BASESTATION_MQTT_PASSWORD_FILE)."),
      "BASESTATION_MQTT"},
     {QStringLiteral("nombre"), QStringLiteral("NOMBRE"),
      QStringLiteral("Nombre de la estación en MQTT, en la vista web y en las filas que escribe "
                     "en un servidor, el del equipo si no se da (igual que BASESTATION_NAME)."),
      "BASESTATION_NAME"},
     {QStringLiteral("web"), QStringLiteral("DIRECCION:PUERTO"),
      QStringLiteral("Sirve la vista web de solo lectura, por ejemplo 0.0.0.0:8080 (igual que "
                     "BASESTATION_WEB; el token, en BASESTATION_WEB_TOKEN_FILE)."),
      "BASESTATION_WEB"}}};

int main(int argc, char* argv[])
{
    if (const auto salida = shell::leerOrdenes(argc, argv, "basestation", kOrdenes))
        return *salida;
    QApplication app(argc, argv);
    shell::prepararAplicacion(app, "basestation");
    const std::unique_ptr<Integracion> integracion = Integracion::desdeEntorno();
    registrarVentanas(integracion.get());
    // The store's last write (or its journal) comes as the event loop ends.
    shell::prepararTerminar(app);
    shell::mostrar(QStringLiteral("frmEntrada"));
    return app.exec();
}
