/*
 * Recognises a server's URL, has libpq take it apart, and builds the texts an operator sees from
 * it or from a file's path. Settings are read through ajustesServidor, so a URL is split as libpq
 * itself would split it. Nothing here opens a connection: the table is prepared through a function
 * the caller passes in, and errors are worded from the SQLSTATE and text the caller hands over. No
 * state is kept between calls.
 */
#include "basestation/records/core/servidor.h"
#include "basestation/records/core/sentencias.h"

#include <QDir>
#include <QSysInfo>
#include <QUrl>

#include <libpq-fe.h>

namespace basestation {

namespace {

// Whichever of the URL's settings the operator may see, in this order.
const char* const kVisibles[] = {"user", "host", "hostaddr", "port", "dbname"};

// Host and port for the error messages: host db with port 5433 gives "db:5433", without a port
// just "db". A URL that names no host, or that libpq could not parse, reads "localhost".
QString lugarServidor(const QMap<QString, QString>& a)
{
    const QString host = a.value(QStringLiteral("host"), QStringLiteral("localhost"));
    const QString puerto = a.value(QStringLiteral("port"));
    return puerto.isEmpty() ? host : host + QLatin1Char(':') + puerto;
}

} // namespace

// Only the scheme is looked at, so a malformed URL still counts as a server; ajustesServidor is
// what rejects it.
bool esServidor(const QString& ruta)
{
    return ruta.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive)
           || ruta.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// The settings the URL itself gives, by libpq keyword. PQconninfoParse fills in no defaults, so a
// missing key means that the URL did not say it.
std::optional<QMap<QString, QString>> ajustesServidor(const QString& url)
{
    char* error = nullptr;
    PQconninfoOption* opciones = PQconninfoParse(url.toUtf8().constData(), &error);
    // libpq's complaint may quote the URL, password and all: it is not kept.
    PQfreemem(error);
    if (!opciones)
        return std::nullopt;
    QMap<QString, QString> ajustes;
    // libpq ends the array with an entry whose keyword is null. Settings not given have a null
    // val; empty ones are left out too, so that the callers' defaults apply.
    for (PQconninfoOption* o = opciones; o->keyword; ++o) {
        if (o->val && *o->val)
            ajustes.insert(QString::fromUtf8(o->keyword), QString::fromUtf8(o->val));
    }
    PQconninfoFree(opciones);
    return ajustes;
}

// User ana, host db, port 5433, dbname reg and sslmode require come out, after the scheme, as
// ana@db:5433/reg?sslmode=require.
QString rutaVisible(const QString& ruta)
{
    if (!esServidor(ruta))
        return QDir::toNativeSeparators(ruta);
    const auto ajustes = ajustesServidor(ruta);
    if (!ajustes)
        return QStringLiteral("postgresql:// (dirección no válida)");
    // Made again from what libpq read, so that no spelling of the password
    // (in the user part, percent-encoded, or as a parameter) can come through.
    QMap<QString, QString> resto = *ajustes;
    resto.remove(QStringLiteral("password"));
    for (const char* clave : kVisibles)
        resto.remove(QLatin1String(clave));
    const auto valor = [&](const char* clave) { return ajustes->value(QLatin1String(clave)); };
    QString texto = QStringLiteral("postgresql://");
    // Encoded again because libpq decoded it: a bare @ or / in the name would read as the end of
    // the user part.
    if (!valor("user").isEmpty())
        texto += QString::fromUtf8(QUrl::toPercentEncoding(valor("user"))) + QLatin1Char('@');
    const QString host = valor("host");
    // A socket folder is no host name: it goes as a parameter.
    if (host.startsWith(QLatin1Char('/')))
        resto.insert(QStringLiteral("host"), host);
    else
        texto += host;
    if (!valor("port").isEmpty())
        texto += QLatin1Char(':') + valor("port");
    texto += QLatin1Char('/') + valor("dbname");
    QStringList parametros;
    // QMap iterates by key, so the parameters come out in the same order however the URL listed
    // them.
    for (auto it = resto.cbegin(); it != resto.cend(); ++it)
        parametros << it.key() + QLatin1Char('=') + it.value();
    if (!parametros.isEmpty())
        texto += QLatin1Char('?') + parametros.join(QLatin1Char('&'));
    return texto;
}

QString almacenVisible(const QString& ruta)
{
    return (esServidor(ruta) ? QStringLiteral("la base de datos ") : QStringLiteral("el archivo "))
           + rutaVisible(ruta);
}

QString registrosVisibles(const QString& ruta)
{
    return (esServidor(ruta) ? QStringLiteral("la base de datos de registros ")
                             : QStringLiteral("el archivo de registros "))
           + rutaVisible(ruta);
}

// A BASESTATION_NAME that is set but empty counts as unset.
QString nombreEstacion()
{
    const QString propio = qEnvironmentVariable("BASESTATION_NAME");
    return propio.isEmpty() ? QSysInfo::machineHostName() : propio;
}

// Every statement must run on the same connection, since the lock lasts as long as the
// transaction. A false return sends no ROLLBACK: a transaction already begun stays open until the
// caller ends it.
bool prepararTablaServidor(const std::function<ResultadoSql(const char* sql)>& ejecutar)
{
    // Under the writers' lock: two stations starting at once would both make it.
    if (!ejecutar("BEGIN").bien || !ejecutar(kCerrojoRegistros).bien)
        return false;
    // Asked first: a user who may only write rows may not run CREATE at all.
    const ResultadoSql hay = ejecutar(kHayTablaServidor);
    // A failed question is told apart from the answer "no table", so CREATE runs only when the
    // server said the table is missing. A table already there gets the Registrado step instead.
    if (!hay.bien || (!hay.verdadero && !ejecutar(kCrearTablaServidor).bien)
        || (hay.verdadero && !ejecutar(kAgregarRegistradoServidor).bien))
        return false;
    // Committing also releases the lock; a station waiting on it then finds the table made.
    return ejecutar("COMMIT").bien;
}

// Known SQLSTATEs and phrases are tried in turn and the first match decides. The phrases are
// needed because a connection that never opened brings no SQLSTATE.
QString motivoServidor(const QString& sqlstate, const QString& texto, const QString& url)
{
    const auto ajustes = ajustesServidor(url).value_or(QMap<QString, QString>());
    QString mensaje = texto.trimmed().section(QLatin1Char('\n'), 0, 0).trimmed();
    const QString clave = ajustes.value(QStringLiteral("password"));
    // Replacing an empty string would put *** between all the characters.
    if (!clave.isEmpty())
        mensaje.replace(clave, QStringLiteral("***"));
    const QString base = ajustes.value(QStringLiteral("dbname"));
    // Searches the whole text, not just the first line kept in mensaje.
    const auto dice = [&](const char* frase) {
        return texto.contains(QLatin1String(frase), Qt::CaseInsensitive);
    };

    if (sqlstate == QLatin1String("28P01") || sqlstate == QLatin1String("28000")
        || dice("password authentication failed") || dice("authentication failed"))
        return QStringLiteral("el servidor rechazó el usuario o la contraseña");
    if (dice("no password supplied"))
        return QStringLiteral("el servidor pide una contraseña y no se dio ninguna (en la "
                              "dirección, en ~/.pgpass o en PGPASSWORD)");
    // The phrases need not be adjacent, as the name stands between them; a text that mentions a
    // relation is about a missing table instead.
    if (sqlstate == QLatin1String("3D000")
        || (dice("database") && dice("does not exist") && !dice("relation")))
        return QStringLiteral("el servidor no tiene la base de datos «%1»").arg(base);
    if (sqlstate == QLatin1String("42501"))
        return QStringLiteral("el usuario no tiene permiso para usar la tabla Registros del "
                              "servidor");
    // 42703 is an unknown column; 42P10 comes when ON CONFLICT (Arranque, Secuencia) finds no
    // matching unique constraint.
    if (sqlstate == QLatin1String("42703") || sqlstate == QLatin1String("42P10"))
        return QStringLiteral("la tabla Registros del servidor no tiene las columnas Id, "
                              "Estacion, Arranque y Secuencia que usa la estación");
    if (sqlstate == QLatin1String("53100"))
        return QStringLiteral("el disco del servidor está lleno");
    if (sqlstate == QLatin1String("25006"))
        return QStringLiteral("el servidor solo admite lectura");
    if (sqlstate == QLatin1String("57014") || dice("timeout expired"))
        return QStringLiteral("el servidor %1 tarda demasiado en responder")
            .arg(lugarServidor(ajustes));
    // The prefix is 57P and not 57 because 57014, a cancelled statement, shares the class but has
    // its own message above.
    if (sqlstate.startsWith(QLatin1String("57P")) || sqlstate.startsWith(QLatin1String("08"))
        || dice("server closed the connection") || dice("no connection to the server")
        || dice("terminating connection") || dice("connection to server was lost"))
        return QStringLiteral("se perdió la conexión con el servidor %1")
            .arg(lugarServidor(ajustes));
    if (dice("could not translate host name"))
        return QStringLiteral("no se encuentra el servidor «%1»")
            .arg(ajustes.value(QStringLiteral("host")));
    // "No such file" is what a missing Unix socket gives.
    if (dice("connection refused") || dice("could not connect") || dice("No such file"))
        return QStringLiteral("no se puede conectar con el servidor %1")
            .arg(lugarServidor(ajustes));
    return mensaje.isEmpty() ? QStringLiteral("el servidor no responde")
                             : QStringLiteral("el servidor respondió «%1»").arg(mensaje);
}

} // namespace basestation
