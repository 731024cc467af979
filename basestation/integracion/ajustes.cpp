/*
 * Turns environment variables into the settings of three independent services: MQTT, web view and
 * plant overview. leerAjustes() runs one reader per service, and each fills a local struct that it
 * moves into the result only at its end, so an early return leaves that service unset. Faults are
 * collected as texts in errores instead of stopping the whole reading. A bad address or secret
 * turns its service off, while a bad number only falls back on its default. The station's name
 * comes last and is filled in whatever happened before.
 */
#include "basestation/integracion/ajustes.h"

#include "basestation/records/core/servidor.h"

#include <QFile>
#include <QSysInfo>
#include <QUrl>

#include <algorithm>

namespace basestation::integracion {

namespace {

// Counted in QString's UTF-16 units, not in bytes of UTF-8; it both limits a given name and cuts
// the default one.
constexpr int kLargoNombre = 100;

// MQTT divides topic levels with '/' and keeps '+' and '#' as wildcards for subscriptions, so none
// of them may stand inside a level that is published to. Control characters below 0x20 and 0x7f
// are refused too.
bool caracterDeTema(QChar c)
{
    return c != u'/' && c != u'+' && c != u'#' && c.unicode() >= 0x20 && c.unicode() != 0x7f;
}

// The first line of a file that holds a secret; the file's name only in the message.
std::optional<QString> leerArchivoSecreto(const QString& ruta, const char* variable, QString* error)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: no se puede leer el archivo %2 (%3).")
                     .arg(QLatin1String(variable), ruta, archivo.errorString());
        return std::nullopt;
    }
    // Reads at most 4096 bytes, so a longer line is cut there. Only line ends are removed, since a
    // space may be part of the secret. An empty file gives an empty text, not nullopt, and the
    // caller has to tell the two apart.
    QString linea = QString::fromUtf8(archivo.readLine(4096));
    while (linea.endsWith(u'\n') || linea.endsWith(u'\r'))
        linea.chop(1);
    return linea;
}

// Takes the topic prefix from the URL's path, without the slashes around it: "/planta/norte/"
// gives "planta/norte", and no path at all gives "basestation". A doubled slash inside, as in
// "/planta//norte", leaves an empty level and is refused.
std::optional<QString> prefijoDe(const QUrl& url, QString* error)
{
    // Decoded before the check, so that an escaped "%2B" is seen as the '+' it stands for and
    // refused.
    QString camino = url.path(QUrl::FullyDecoded);
    while (camino.startsWith(u'/'))
        camino.remove(0, 1);
    while (camino.endsWith(u'/'))
        camino.chop(1);
    if (camino.isEmpty())
        return QStringLiteral("basestation");
    for (const QString& nivel : camino.split(u'/')) {
        if (nivel.isEmpty() || !std::all_of(nivel.begin(), nivel.end(), caracterDeTema)) {
            *error = QStringLiteral("BASESTATION_MQTT: el prefijo «%1» no sirve como tema: "
                                    "sin niveles vacíos, sin «+», «#» ni caracteres de control.")
                         .arg(camino);
            return std::nullopt;
        }
    }
    return camino;
}

// Accepts a switch word or a prefix. On a fault only discovery stays off: mqtt.descubrimiento
// remains empty and the broker connection is still set up.
void leerDescubrimiento(const QProcessEnvironment& entorno, AjustesMqtt& mqtt,
                        AjustesIntegracion& a)
{
    const QString valor = entorno.value(QStringLiteral("BASESTATION_MQTT_DISCOVERY")).trimmed();
    // Lower case serves only to compare with the words; a prefix is stored from valor as written,
    // because MQTT topics are case-sensitive.
    const QString minusculas = valor.toLower();
    // The empty text is in the list because an unset variable reads as empty, which makes off the
    // default.
    static const QStringList apagado{QString(), QStringLiteral("0"), QStringLiteral("no"),
                                     QStringLiteral("off"), QStringLiteral("false")};
    static const QStringList encendido{QStringLiteral("1"),  QStringLiteral("si"),
                                       QStringLiteral("sí"), QStringLiteral("yes"),
                                       QStringLiteral("on"), QStringLiteral("true")};
    if (apagado.contains(minusculas))
        return;
    if (encendido.contains(minusculas)) {
        mqtt.descubrimiento = QLatin1String(kDescubrimientoPredeterminado);
        return;
    }
    // Unlike in prefijoDe(), outer slashes are not trimmed: "homeassistant/" splits into
    // "homeassistant" and an empty level, and is refused.
    const QStringList niveles = valor.split(u'/');
    const bool valido = std::all_of(niveles.begin(), niveles.end(), [](const QString& nivel) {
        return !nivel.isEmpty() && std::all_of(nivel.begin(), nivel.end(), caracterDeTema);
    });
    if (!valido) {
        a.errores << QStringLiteral("BASESTATION_MQTT_DISCOVERY: «%1» no es «on», «off» ni un "
                                    "prefijo de temas (sin niveles vacíos, «+», «#» ni caracteres "
                                    "de control); Home Assistant no descubre la estación.")
                         .arg(valor);
        return;
    }
    mqtt.descubrimiento = valor;
}

void leerMqtt(const QProcessEnvironment& entorno, AjustesIntegracion& a)
{
    const QString url = entorno.value(QStringLiteral("BASESTATION_MQTT"));
    if (url.isEmpty())
        return;
    QString error;
    std::optional<AjustesMqtt> mqtt = leerUrlMqtt(url, &error);
    if (!mqtt) {
        a.errores << error;
        return;
    }
    mqtt->archivoCA = entorno.value(QStringLiteral("BASESTATION_MQTT_CA"));
    // Only reported: reading goes on with the unencrypted connection that the URL asks for. A CA
    // file that does not exist, in contrast, ends the reading and leaves MQTT off.
    if (!mqtt->archivoCA.isEmpty() && !mqtt->tls)
        a.errores << QStringLiteral(
            "BASESTATION_MQTT_CA solo sirve con mqtts://; la conexión con el broker no se "
            "cifra.");
    if (!mqtt->archivoCA.isEmpty() && !QFile::exists(mqtt->archivoCA)) {
        a.errores
            << QStringLiteral("BASESTATION_MQTT_CA: no existe el archivo %1.").arg(mqtt->archivoCA);
        return;
    }
    const QString archivoClave = entorno.value(QStringLiteral("BASESTATION_MQTT_PASSWORD_FILE"));
    if (!archivoClave.isEmpty()) {
        const std::optional<QString> clave
            = leerArchivoSecreto(archivoClave, "BASESTATION_MQTT_PASSWORD_FILE", &error);
        if (!clave) {
            a.errores << error;
            return;
        }
        // The file's password replaces one given in the URL.
        mqtt->contrasena = *clave;
    }
    // leerUrlMqtt() has already checked this for the URL's own password; it is repeated because
    // the password may since have come from the file.
    if (!mqtt->contrasena.isEmpty() && mqtt->usuario.isEmpty()) {
        a.errores << QStringLiteral("BASESTATION_MQTT: hay contraseña pero falta el usuario.");
        return;
    }
    const QString cola = entorno.value(QStringLiteral("BASESTATION_MQTT_QUEUE"));
    if (!cola.isEmpty()) {
        bool ok = false;
        const int n = cola.toInt(&ok);
        // A value outside the range, such as 0, or one that is no number leaves capacidadCola at
        // the struct's default, and MQTT is still set up.
        if (ok && n >= 1 && n <= kColaMaxima)
            mqtt->capacidadCola = n;
        else
            a.errores << QStringLiteral("BASESTATION_MQTT_QUEUE: «%1» no es un número de 1 a %2; "
                                        "se guardan hasta %3 registros.")
                             .arg(cola)
                             .arg(kColaMaxima)
                             .arg(kColaPredeterminada);
    }
    leerDescubrimiento(entorno, *mqtt, a);
    a.mqtt = std::move(mqtt);
}

void leerWeb(const QProcessEnvironment& entorno, AjustesIntegracion& a)
{
    const QString direccion = entorno.value(QStringLiteral("BASESTATION_WEB"));
    if (direccion.isEmpty())
        return;
    QString error;
    std::optional<AjustesWeb> web = leerDireccionWeb(direccion, &error);
    if (!web) {
        a.errores << error;
        return;
    }
    // The variable is read first and the file, if one is named, replaces it. With neither, the
    // token stays empty and none is asked for.
    web->token = entorno.value(QStringLiteral("BASESTATION_WEB_TOKEN"));
    const QString archivo = entorno.value(QStringLiteral("BASESTATION_WEB_TOKEN_FILE"));
    if (!archivo.isEmpty()) {
        const std::optional<QString> token
            = leerArchivoSecreto(archivo, "BASESTATION_WEB_TOKEN_FILE", &error);
        if (!token || token->isEmpty()) {
            // Serving without the token that was meant to guard the view would open it.
            a.errores << (token ? QStringLiteral("BASESTATION_WEB_TOKEN_FILE: el archivo %1 "
                                                 "está vacío; la vista web no se sirve.")
                                      .arg(archivo)
                                : error + QStringLiteral(" La vista web no se sirve."));
            return;
        }
        web->token = *token;
    }
    a.web = std::move(web);
}

// A BASESTATION_DB that esServidor() does not accept is no fault here: the overview just stays
// unset, without a message.
void leerPlanta(const QProcessEnvironment& entorno, AjustesIntegracion& a)
{
    const QString url = entorno.value(QStringLiteral("BASESTATION_DB"));
    if (!esServidor(url))
        return;
    AjustesPlanta planta;
    planta.url = url;
    planta.silencioMaximoS = kSilencioPredeterminadoS;
    const QString silencio = entorno.value(QStringLiteral("BASESTATION_PLANT_SILENCE"));
    if (!silencio.isEmpty()) {
        bool ok = false;
        const int s = silencio.toInt(&ok);
        // Both ends count: 1 and 86400 are taken, 0 and 86401 are reported and the default set
        // above stays.
        if (ok && s >= 1 && s <= kSilencioMaximoS)
            planta.silencioMaximoS = s;
        else
            a.errores << QStringLiteral("BASESTATION_PLANT_SILENCE: «%1» no es un número de "
                                        "segundos de 1 a %2; una estación callada se marca "
                                        "a los %3 s.")
                             .arg(silencio)
                             .arg(kSilencioMaximoS)
                             .arg(kSilencioPredeterminadoS);
    }
    a.planta = planta;
}

} // namespace

QString AjustesMqtt::descripcion() const
{
    QString texto = tls ? QStringLiteral("mqtts://") : QStringLiteral("mqtt://");
    if (!usuario.isEmpty())
        texto += usuario + u'@';
    const bool ipv6 = servidor.contains(u':');
    texto += (ipv6 ? u'[' + servidor + u']' : servidor) + u':' + QString::number(puerto) + u'/'
             + prefijo;
    return texto;
}

QString AjustesWeb::descripcion() const
{
    const bool ipv6 = direccion.protocol() == QAbstractSocket::IPv6Protocol;
    const QString host = direccion.toString();
    return (ipv6 ? u'[' + host + u']' : host) + u':' + QString::number(puerto);
}

// Checks in order and stops at the first fault, so *error holds one message. The result carries
// only what the URL says; leerMqtt() adds the CA file, the password file, the queue and discovery.
std::optional<AjustesMqtt> leerUrlMqtt(const QString& texto, QString* error)
{
    const QUrl url(texto, QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    // The URL itself stays out of every message: it may hold the password.
    if (!url.isValid() || (esquema != QLatin1String("mqtt") && esquema != QLatin1String("mqtts"))) {
        *error
            = QStringLiteral("BASESTATION_MQTT no es una dirección mqtt://[usuario[:contraseña]@]"
                             "servidor[:puerto]/prefijo ni mqtts://...; no se publica nada.");
        return std::nullopt;
    }
    if (url.host().isEmpty()) {
        *error = QStringLiteral("BASESTATION_MQTT: falta el servidor; no se publica nada.");
        return std::nullopt;
    }
    if (url.hasQuery() || url.hasFragment()) {
        *error = QStringLiteral("BASESTATION_MQTT: la dirección no lleva «?» ni «#»; "
                                "no se publica nada.");
        return std::nullopt;
    }
    AjustesMqtt a;
    a.tls = esquema == QLatin1String("mqtts");
    a.servidor = url.host(QUrl::FullyDecoded);
    // Without a port in the URL the usual ones apply, 8883 with TLS and 1883 without. An explicit
    // 0 gets through QUrl and is refused below.
    const int puerto = url.port(a.tls ? 8883 : 1883);
    if (puerto < 1 || puerto > 65535) {
        *error = QStringLiteral("BASESTATION_MQTT: el puerto no es válido; no se publica nada.");
        return std::nullopt;
    }
    a.puerto = quint16(puerto);
    a.usuario = url.userName(QUrl::FullyDecoded);
    a.contrasena = url.password(QUrl::FullyDecoded);
    if (!a.contrasena.isEmpty() && a.usuario.isEmpty()) {
        *error = QStringLiteral("BASESTATION_MQTT: hay contraseña pero falta el usuario; "
                                "no se publica nada.");
        return std::nullopt;
    }
    // prefijoDe() has already written *error when it gives nothing.
    const std::optional<QString> prefijo = prefijoDe(url, error);
    if (!prefijo)
        return std::nullopt;
    a.prefijo = *prefijo;
    return a;
}

std::optional<AjustesWeb> leerDireccionWeb(const QString& texto, QString* error)
{
    const auto fallo = [&](const QString& que) {
        *error
            = QStringLiteral("BASESTATION_WEB: «%1» %2; la vista web no se sirve.").arg(texto, que);
        return std::nullopt;
    };
    // The last colon divides host and port, as an IPv6 address has colons of its own: "[::1]:8080"
    // gives "[::1]" and 8080. A lone "8080" has no colon and is refused, while ":8080" leaves an
    // empty host, which means every address.
    const qsizetype dosPuntos = texto.lastIndexOf(u':');
    if (dosPuntos < 0)
        return fallo(QStringLiteral("no es dirección:puerto"));
    bool ok = false;
    // Port 0 is allowed here, unlike for the broker, since a listener may let the system pick a
    // free one. Empty, negative or non-numeric text fails the conversion.
    const uint puerto = texto.mid(dosPuntos + 1).toUInt(&ok);
    if (!ok || puerto > 65535)
        return fallo(QStringLiteral("no tiene un puerto de 0 a 65535"));
    QString host = texto.left(dosPuntos);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    AjustesWeb a;
    a.puerto = quint16(puerto);
    // Apart from these special forms only literal addresses work: setAddress() parses and does not
    // resolve host names.
    if (host.isEmpty() || host == QLatin1String("*"))
        a.direccion = QHostAddress(QHostAddress::Any);
    else if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        a.direccion = QHostAddress(QHostAddress::LocalHost);
    else if (!a.direccion.setAddress(host))
        return fallo(QStringLiteral("no tiene una dirección IP de esta máquina"));
    return a;
}

bool nombreValido(const QString& nombre)
{
    return !nombre.isEmpty() && nombre.size() <= kLargoNombre
           && std::all_of(nombre.begin(), nombre.end(), caracterDeTema);
}

// Always gives a name that nombreValido() accepts, so leerAjustes() uses it unchecked: it is cut
// to 100 first, then each unfit character becomes '_', as "pc/1" becomes "pc_1", and an empty host
// name is replaced.
QString nombrePredeterminado()
{
    QString nombre = QSysInfo::machineHostName().left(kLargoNombre);
    for (QChar& c : nombre)
        if (!caracterDeTema(c))
            c = u'_';
    return nombre.isEmpty() ? QStringLiteral("basestation") : nombre;
}

// The three readers share nothing but the list of errors, so their order only decides the order of
// the messages. instalacion is not set here; the caller gets it empty.
AjustesIntegracion leerAjustes(const QProcessEnvironment& entorno)
{
    AjustesIntegracion a;
    leerMqtt(entorno, a);
    leerWeb(entorno, a);
    leerPlanta(entorno, a);
    a.estacion = entorno.value(QStringLiteral("BASESTATION_NAME"));
    if (a.estacion.isEmpty()) {
        a.estacion = nombrePredeterminado();
    } else if (!nombreValido(a.estacion)) {
        a.errores << QStringLiteral("BASESTATION_NAME: «%1» no sirve como nombre de la estación "
                                    "(de 1 a %2 caracteres, sin «/», «+», «#» ni caracteres de "
                                    "control); se usa «%3».")
                         .arg(a.estacion)
                         .arg(kLargoNombre)
                         .arg(nombrePredeterminado());
        a.estacion = nombrePredeterminado();
    }
    return a;
}

} // namespace basestation::integracion
