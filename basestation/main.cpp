/*
 * Starts the base station. The command line is read first and its options reach the rest of the
 * program as environment variables; then the program either imports an Access file and ends, or
 * opens its windows. Windows are registered by name as functions that build them on request, and
 * the entry window is shown by its name. The station windows share one optional Integracion, owned
 * by main and passed around as a plain pointer, so it has to exist before the registration and
 * outlive any use of the registered functions.
 */
#include "basestation/analisis/grafico/frmgrafico.h"
#include "basestation/importacion/importacion.h"
#include "basestation/integracion/frmplanta.h"
#include "basestation/integracion/integracion.h"
#include "basestation/internet/frminternet.h"
#include "basestation/records/core/basededatos.h"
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
    // Made without a parent: whoever asked for the window receives it and decides its lifetime.
    auto* ventana = new Ventana;
    // Without an integration the window works alone. With one, it is observed before it is
    // returned, so the integration is in place before the caller can show the window or feed it
    // data.
    if (integracion)
        integracion->observar(ventana, via);
    return ventana;
}

// Nothing is built here apart from the settings: each lambda makes its window when it is called.
// The lambdas hold integracion as a plain pointer, possibly null, so they must not be called after
// main has let go of it. The names are the keys by which windows are asked for; changing one means
// changing its callers too, as with frmEntrada in main.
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
    // The two station windows go through the same helper and differ in the Via they give, which is
    // how the integration can tell serial reads from those that came over TCP.
    v.registrar(QStringLiteral("frmControl"), [integracion] {
        return estacion<basestation::frmControl>(integracion, Integracion::Via::Serie);
    });
    v.registrar(QStringLiteral("frmInternet"), [integracion] {
        return estacion<basestation::frmInternet>(integracion, Integracion::Via::Internet);
    });
    v.registrar(QStringLiteral("frmRegistros"), [] { return new basestation::frmRegistros; });
    v.registrar(QStringLiteral("frmTabla"), [] { return new basestation::frmTabla; });
    v.registrar(QStringLiteral("frmGrafico"), [] { return new basestation::frmGrafico; });
    // The plant window is registered only when there is an integration and it has a plant. This is
    // decided once, at start: the pointer is taken now and kept in the lambda, so a plant made
    // later would neither add the window nor be seen by it.
    if (integracion && integracion->planta())
        v.registrar(QStringLiteral("frmPlanta"), [planta = integracion->planta()] {
            return new basestation::integracion::frmPlanta(planta);
        });
    shell::ConfigAyuda ayuda;
    ayuda.imagenTierra = true;
    ayuda.iconoInformacion = true;
    ayuda.anchoVreg = 6810;
    shell::registrarAyuda(ayuda);
}

// An empty answer accepts the value; any other text is the reason for refusing it. The condition
// tests whether leerPuerto gave a port at all, not the number: "8080" and " 8080 " are accepted,
// "0", "65536" and "abc" are refused.
QString comprobarPuerto(const QString& valor)
{
    return basestation::leerPuerto(valor) ? QString()
                                          : QStringLiteral("debe ser un puerto TCP de 1 a 65535");
}

// Describes the command line as data: a summary, the options, and the help's further sections. An
// option has its name, the placeholder for its value, its help text and the environment variable
// it stands for, and puerto adds a check of the value. A setting listed only in the sections, such
// as BASESTATION_KEEPALIVE, can be given as a variable but not as an option.
shell::LineaDeOrdenes ordenes()
{
    using E = shell::EntradaAyuda;
    // The defaults quoted in these texts are copies, not read from the code that applies them:
    // 30,5,3 repeats the initial values of Keepalive and 1007 the port of puertoEscucha. Change
    // both places together. The record file's default path is the exception, asked for when this
    // function runs.
    return {
        QStringLiteral("Estación base de Calimbra: recibe los telegramas de la estación de campo "
                       "por la línea serie y por TCP, los muestra y los guarda en el archivo de "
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
          QStringLiteral("Puerto TCP en que escucha la ventana Internet, de 1 a 65535; 1007 si "
                         "no se da (igual que BASESTATION_PORT)."),
          "BASESTATION_PORT", comprobarPuerto},
         // The broker's password and the web view's token are not options: a command
         // line is visible to every user of the machine.
         {QStringLiteral("mqtt"), QStringLiteral("URL"),
          QStringLiteral("Broker MQTT en que publicar, mqtt://[usuario@]servidor[:puerto]/prefijo "
                         "o mqtts://... (igual que BASESTATION_MQTT; la contraseña, en "
                         "BASESTATION_MQTT_PASSWORD_FILE)."),
          "BASESTATION_MQTT"},
         {QStringLiteral("nombre"), QStringLiteral("NOMBRE"),
          QStringLiteral("Nombre de la estación en MQTT, en la vista web y en las filas que "
                         "escribe en un servidor, el del equipo si no se da (igual que "
                         "BASESTATION_NAME)."),
          "BASESTATION_NAME"},
         {QStringLiteral("web"), QStringLiteral("DIRECCION:PUERTO"),
          QStringLiteral("Sirve la vista web de solo lectura, por ejemplo 0.0.0.0:8080 (igual "
                         "que BASESTATION_WEB; el token, en BASESTATION_WEB_TOKEN_FILE)."),
          "BASESTATION_WEB"},
         {QStringLiteral("importar"), QStringLiteral("ARCHIVO.mdb"),
          QStringLiteral("Importa las filas de la tabla Registros de un archivo de Access del "
                         "programa anterior en el archivo de registros (o el servidor) y "
                         "termina, sin ventanas; sale con 0 solo si todas quedaron en él (igual "
                         "que BASESTATION_IMPORTAR)."),
          "BASESTATION_IMPORTAR"}},
        {{QStringLiteral("Variables de entorno (una opción dada gana a su variable)"),
          {E{QStringLiteral("BASESTATION_DB"),
             QStringLiteral("Archivo de registros (SQLite) o servidor postgresql://...")},
           E{QStringLiteral("BASESTATION_COM1"),
             QStringLiteral("Dispositivo que hace de COM1; /dev/ttyS0.")},
           E{QStringLiteral("BASESTATION_PORT"), QStringLiteral("Puerto TCP de escucha; 1007.")},
           E{QStringLiteral("BASESTATION_KEEPALIVE"),
             QStringLiteral("Keepalive TCP del cliente conectado: segundos de silencio antes de "
                            "la primera sonda, segundos entre sondas y sondas sin respuesta que "
                            "lo desconectan; 30,5,3.")},
           E{QStringLiteral("BASESTATION_NAME"),
             QStringLiteral("Nombre de la estación; el del equipo.")},
           E{QStringLiteral("BASESTATION_MQTT"),
             QStringLiteral("Broker MQTT, mqtt://... o mqtts://...; sin ella no se publica.")},
           E{QStringLiteral("BASESTATION_MQTT_CA"),
             QStringLiteral("Archivo PEM de la autoridad que firma el certificado del broker "
                            "mqtts://; el almacén del sistema.")},
           E{QStringLiteral("BASESTATION_MQTT_PASSWORD_FILE"),
             QStringLiteral("Archivo cuya primera línea es la contraseña del broker.")},
           E{QStringLiteral("BASESTATION_MQTT_QUEUE"),
             QStringLiteral("Mensajes que se guardan mientras el broker no está; 10000.")},
           E{QStringLiteral("BASESTATION_MQTT_DISCOVERY"),
             QStringLiteral("Descubrimiento MQTT de Home Assistant: on (prefijo homeassistant), "
                            "off o el prefijo; off.")},
           E{QStringLiteral("BASESTATION_PLANT_SILENCE"),
             QStringLiteral("Con un servidor PostgreSQL: segundos sin noticias tras los que "
                            "una estación se marca «Callada» en la planta; 30.")},
           E{QStringLiteral("BASESTATION_WEB"),
             QStringLiteral("Dirección:puerto de la vista web; sin ella no hay vista web.")},
           E{QStringLiteral("BASESTATION_WEB_TOKEN"),
             QStringLiteral("Token de acceso a la vista web; sin él no se pide.")},
           E{QStringLiteral("BASESTATION_WEB_TOKEN_FILE"),
             QStringLiteral("Archivo cuya primera línea es el token de la vista web.")},
           E{QStringLiteral("BASESTATION_ESPERA_ACTIVA_US"),
             QStringLiteral("Microsegundos que el hilo que escribe los registros sigue "
                            "despierto, esperando más filas, tras cada escritura; 0 (duerme "
                            "enseguida), como mucho 1000.")},
           E{QStringLiteral("BASESTATION_IMPORTAR"),
             QStringLiteral("Archivo de Access del programa anterior cuyos registros se "
                            "importan, sin ventanas.")},
           E{QStringLiteral("QT_LOGGING_RULES"),
             QStringLiteral("Qué categorías del registro se escriben, por ejemplo "
                            "\"basestation.net.debug=true\".")}}},
         {QStringLiteral("Categorías del registro (en la salida de errores)"),
          {E{QStringLiteral("basestation.store"), QStringLiteral("El archivo de registros.")},
           E{QStringLiteral("basestation.serial"), QStringLiteral("La línea serie.")},
           E{QStringLiteral("basestation.net"), QStringLiteral("La escucha TCP.")},
           E{QStringLiteral("basestation.mqtt"), QStringLiteral("La publicación en MQTT.")},
           E{QStringLiteral("basestation.web"), QStringLiteral("La vista web.")},
           E{QStringLiteral("basestation.planta"),
             QStringLiteral("La planta en el servidor compartido.")},
           E{QStringLiteral("basestation.integracion"),
             QStringLiteral("Los ajustes de MQTT y de la vista web.")},
           E{QStringLiteral("estaciones.hilos"),
             QStringLiteral("Un hilo de trabajo que tarda en terminar al cerrar.")},
           E{QStringLiteral("estaciones.ui"),
             QStringLiteral("Los demás avisos de las ventanas.")}}},
         {QStringLiteral("Archivos"),
          {E{basestation::rutaRegistrosPredeterminada(),
             QStringLiteral("Archivo de registros si no se da otro.")},
           E{QStringLiteral("~/.config/Calimbra/basestation.conf"),
             QStringLiteral("El puerto serie elegido y el identificador de esta instalación "
                            "(MQTT, planta).")}}}}};
}

} // namespace

// The order matters: application name, options, import, QApplication, integration, windows, event
// loop. Each step relies on those before it, and whatever can end the program without a window
// comes before QApplication.
int main(int argc, char* argv[])
{
    // The help names the default record file, in the data folder of this name.
    QCoreApplication::setApplicationName(QStringLiteral("basestation"));
    // A value here is the exit status of a run that ends at once; none means carry on. This has to
    // come before any setting is read, since an option takes effect through its variable:
    // --importar is seen just below as BASESTATION_IMPORTAR.
    if (const auto salida = shell::leerOrdenes(argc, argv, "basestation", ordenes()))
        return *salida;
    // The import opens no window: it needs no display.
    const QString importar = qEnvironmentVariable("BASESTATION_IMPORTAR");
    if (!importar.isEmpty()) {
        // The value is already held in importar. With the variable gone, neither the code that
        // runs from here on nor a child process finds the request again.
        qunsetenv("BASESTATION_IMPORTAR");
        // The result becomes the exit status, which the help promises to be 0 only when all the
        // rows were stored, so scripts can rely on it.
        return basestation::importarDesdeOrdenes(argc, argv, importar);
    }
    // Spans just the QApplication constructor, inside which Qt ends the process by itself when it
    // can open no display. It must therefore be made before app and released right after it.
    shell::VigiaPantalla vigia("basestation");
    QApplication app(argc, argv);
    vigia.soltar();
    shell::prepararAplicacion(app, "basestation");
    // May be null, which the registration allows for. Being declared after app, it is destroyed
    // before it, while the application object still exists.
    const std::unique_ptr<Integracion> integracion = Integracion::desdeEntorno();
    registrarVentanas(integracion.get());
    // The store's last write (or its journal) comes as the event loop ends.
    shell::prepararTerminar(app);
    // Finds the window by the name given in registrarVentanas, so it has to come after that call.
    shell::mostrar(QStringLiteral("frmEntrada"));
    return app.exec();
}
