/*
 * Serves a live, read-only view of the station over HTTP and WebSocket. Pages, their files, the
 * pictures and a JSON snapshot go through atender(), while a WebSocket client is vetted in
 * aceptar(), gets the whole picture once and from then on only changes. The agregarRegistro() and
 * cambiarEstado() calls update the kept history and state, and programarEnvio() gathers what
 * changed into one message per interval for envio_timeout() to send; the plant's view goes out
 * directly from cambiarPlanta(). Nothing here takes a lock and the sending timer belongs to the
 * object, so these calls must come from the object's own thread.
 */
#include "basestation/integracion/servidorweb.h"

#include "protocol/telegrama.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonObject>
#include <QTcpServer>
#include <QUrlQuery>
#include <QWebSocket>

#include <algorithm>

Q_LOGGING_CATEGORY(lcWeb, "basestation.web")

namespace basestation::integracion {

namespace {

using Estado = QHttpServerResponder::StatusCode;

const QByteArray kCookie = QByteArrayLiteral("basestation_token");
// Used twice: crearRutas() lets upgrades through on this path, and aceptar() checks the path again
// on the accepted socket.
const QString kWs = QStringLiteral("/ws");

// The page may load its own files and talk to its own server, and nothing else.
const QByteArray kPolitica = QByteArrayLiteral(
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
    "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'");

// Reads a file compiled into the program. A missing one is logged and gives an empty body, so the
// server still starts and answers that path with nothing in it.
QByteArray recurso(const char* nombre)
{
    QFile archivo(QStringLiteral(":/web/") + QLatin1String(nombre));
    if (!archivo.open(QIODevice::ReadOnly))
        qCWarning(lcWeb) << "falta el recurso" << nombre;
    return archivo.readAll();
}

// Has to be called by hand wherever a handler writes its own answer (the missing handler and the
// plain request to /ws); answers returned from a route get it through afterRequest.
void cabecerasDeSeguridad(QHttpServerResponse& r)
{
    r.setHeader(QByteArrayLiteral("Content-Security-Policy"), kPolitica);
    r.setHeader(QByteArrayLiteral("X-Content-Type-Options"), QByteArrayLiteral("nosniff"));
    r.setHeader(QByteArrayLiteral("X-Frame-Options"), QByteArrayLiteral("DENY"));
    r.setHeader(QByteArrayLiteral("Referrer-Policy"), QByteArrayLiteral("no-referrer"));
    r.setHeader(QByteArrayLiteral("Cross-Origin-Resource-Policy"),
                QByteArrayLiteral("same-origin"));
    // Set only when absent, so that the day-long caching atender() gives the pictures survives.
    if (!r.hasHeader(QByteArrayLiteral("Cache-Control")))
        r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("no-store"));
}

QHttpServerResponse texto(const QByteArray& tipo, const QByteArray& cuerpo, Estado estado)
{
    return QHttpServerResponse(tipo, cuerpo, estado);
}

QHttpServerResponse json(const QJsonObject& objeto, Estado estado = Estado::Ok)
{
    return QHttpServerResponse(QByteArrayLiteral("application/json"), compacto(objeto), estado);
}

QHttpServerResponse error(Estado estado, const QString& motivo)
{
    return json({{QStringLiteral("error"), motivo}}, estado);
}

// The same refusal in two forms: HTML for someone opening a page in a browser, JSON for scripts
// and for the page's own requests.
QHttpServerResponse noAutorizado(bool comoPagina)
{
    QHttpServerResponse r
        = comoPagina
              ? texto(
                  QByteArrayLiteral("text/html; charset=utf-8"),
                  QStringLiteral("<!DOCTYPE html><html lang=\"es\"><head><meta charset=\"utf-8\">"
                                 "<title>Acceso restringido</title></head><body><h1>Acceso "
                                 "restringido</h1><p>Esta vista de la estación base pide una "
                                 "clave de acceso. Ábrala con la dirección completa que le dio "
                                 "quien administra la estación.</p></body></html>")
                      .toUtf8(),
                  Estado::Unauthorized)
              : error(Estado::Unauthorized, QStringLiteral("se necesita el token de acceso"));
    // HTTP asks a 401 to name the scheme it expects; tokenDe() reads this one from the
    // Authorization header.
    r.setHeader(QByteArrayLiteral("WWW-Authenticate"),
                QByteArrayLiteral("Bearer realm=\"basestation\""));
    return r;
}

// The token in a request: the Authorization header, the cookie, or ?token=.
QByteArray tokenDe(const QByteArray& autorizacion, const QByteArray& cookies, const QUrl& url)
{
    // The first source present wins, with no fallback: a request with a wrong Bearer token is
    // refused even if its cookie holds the right one.
    const QByteArray portador = QByteArrayLiteral("Bearer ");
    if (autorizacion.startsWith(portador))
        return autorizacion.mid(portador.size()).trimmed();
    // One Cookie header carries all of the site's cookies, as in "a=1; basestation_token=xyz",
    // hence the split and the trim. The value is decoded because pagina() stored it
    // percent-encoded.
    for (const QByteArray& galleta : cookies.split(';')) {
        const QByteArray limpia = galleta.trimmed();
        if (limpia.startsWith(kCookie + '='))
            return QByteArray::fromPercentEncoding(limpia.mid(kCookie.size() + 1));
    }
    // A request without the parameter yields an empty token, which the callers compare like any
    // other.
    return QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
}

// host[:port] of an Origin or Host value, with the scheme's port filled in.
QString autoridad(const QString& esquema, const QString& hostYPuerto)
{
    // Browsers leave out the default port, so both sides must be brought to one form before
    // comparing: "http" with "Estacion" gives "estacion:80", the same as "http" with
    // "estacion:80", while "https" with "Estacion" gives "estacion:443".
    const QUrl url(esquema + QStringLiteral("://") + hostYPuerto);
    const int predeterminado = esquema == QLatin1String("https") ? 443 : 80;
    return url.host().toLower() + u':' + QString::number(url.port(predeterminado));
}

// Call it after a failed listen() and before the server is deleted: the error is read from the
// server itself.
QString motivoEscucha(const QTcpServer& servidor)
{
    switch (servidor.serverError()) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("el puerto ya está en uso");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("no hay permiso para usar ese puerto");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("la dirección no es de esta máquina");
    default:
        return servidor.errorString();
    }
}

} // namespace

// The resources are read once into memory, so requests touch no file. The routes are in place
// before escuchar() opens the port.
ServidorWeb::ServidorWeb(const Opciones& opciones, QObject* parent)
    : QObject(parent), opciones_(opciones), servidor_(new QHttpServer(this)),
      html_(recurso("index.html")), css_(recurso("estilo.css")), js_(recurso("app.js")),
      htmlPlanta_(recurso("planta.html")), cssPlanta_(recurso("planta.css")),
      jsPlanta_(recurso("planta.js")), jsCanal_(recurso("canal.js")),
      jsGrafico_(recurso("grafico.js"))
{
    // Single shot: each sending is started by a change in programarEnvio(), so a quiet station
    // sends nothing.
    envio_.setSingleShot(true);
    connect(&envio_, &QTimer::timeout, this, &ServidorWeb::envio_timeout);
    connect(servidor_, &QHttpServer::newWebSocketConnection, this,
            &ServidorWeb::servidor_newWebSocketConnection);
    crearRutas();
}

// The sockets are children of this object and are destroyed by the QObject base, after clientes_
// is gone. Without this disconnect, a "disconnected" signal at that moment would run the lambda of
// aceptar() on a destroyed list.
ServidorWeb::~ServidorWeb()
{
    for (QWebSocket* c : std::as_const(clientes_))
        c->disconnect(this);
}

void ServidorWeb::crearRutas()
{
    QStringList caminos{QStringLiteral("/"),          QStringLiteral("/estilo.css"),
                        QStringLiteral("/app.js"),    QStringLiteral("/api/estado"),
                        QStringLiteral("/planta"),    QStringLiteral("/planta.css"),
                        QStringLiteral("/planta.js"), QStringLiteral("/canal.js"),
                        QStringLiteral("/grafico.js")};
    for (int n = 1; n <= 6; ++n)
        caminos << QStringLiteral("/imagen/%1.png").arg(n);
    // The path is captured as text, so atender() compares against the fixed list above and not
    // against what the client wrote.
    for (const QString& camino : std::as_const(caminos))
        servidor_->route(camino, [this, camino](const QHttpServerRequest& pedido) {
            return atender(pedido, camino);
        });
    // Qt hands a request to its WebSocket server only when a route took it and
    // wrote nothing back: the answer to an upgrade is the handshake.
    servidor_->route(kWs, [](const QHttpServerRequest& pedido, QHttpServerResponder&& r) {
        // No token is asked for here: aceptar() checks it once the handshake is done, and can then
        // give a close code with its reason.
        if (pedido.value(QByteArrayLiteral("upgrade")).toLower() == "websocket")
            return;
        QHttpServerResponse respuesta
            = error(Estado::UpgradeRequired, QStringLiteral("aquí se habla WebSocket"));
        cabecerasDeSeguridad(respuesta);
        respuesta.write(std::move(r));
    });
    servidor_->afterRequest([](QHttpServerResponse&& r) {
        cabecerasDeSeguridad(r);
        return std::move(r);
    });
    // This handler writes through the responder itself, so the headers are added here before
    // writing.
    servidor_->setMissingHandler([](const QHttpServerRequest&, QHttpServerResponder&& r) {
        QHttpServerResponse respuesta = error(Estado::NotFound, QStringLiteral("no existe"));
        cabecerasDeSeguridad(respuesta);
        respuesta.write(std::move(r));
    });
}

// On failure writes the reason to *motivo, which must not be null, and returns false; on success
// leaves it untouched.
bool ServidorWeb::escuchar(QString* motivo)
{
    auto* tcp = new QTcpServer(this);
    if (!tcp->listen(opciones_.ajustes.direccion, opciones_.ajustes.puerto)) {
        *motivo = QStringLiteral("No se puede servir la vista web en %1: %2.")
                      .arg(opciones_.ajustes.descripcion(), motivoEscucha(*tcp));
        delete tcp;
        return false;
    }
    // Asked of the socket and not taken from the settings: with port 0 the system picks a free
    // one, and this is the one it picked.
    puerto_ = tcp->serverPort();
    // QHttpServer takes a server that is already listening, so bind() comes after listen().
    servidor_->bind(tcp);
    return true;
}

QHttpServerResponse ServidorWeb::atender(const QHttpServerRequest& pedido, const QString& camino)
{
    // Read only: GET, and nothing else.
    if (pedido.method() != QHttpServerRequest::Method::Get) {
        QHttpServerResponse r
            = error(Estado::MethodNotAllowed, QStringLiteral("esta vista es de solo lectura"));
        r.setHeader(QByteArrayLiteral("Allow"), QByteArrayLiteral("GET"));
        return r;
    }
    // The two pages come before the token check below because pagina() makes its own: it must also
    // accept ?token= and refuse with HTML instead of JSON.
    if (camino == QLatin1String("/"))
        return pagina(pedido, html_, QByteArrayLiteral("/"));
    if (camino == QLatin1String("/planta"))
        return pagina(pedido, htmlPlanta_, QByteArrayLiteral("/planta"));
    if (!autorizado(pedido))
        return noAutorizado(false);
    if (camino == QLatin1String("/planta.css"))
        return texto(QByteArrayLiteral("text/css; charset=utf-8"), cssPlanta_, Estado::Ok);
    if (camino == QLatin1String("/grafico.js"))
        return texto(QByteArrayLiteral("text/javascript; charset=utf-8"), jsGrafico_, Estado::Ok);
    if (camino == QLatin1String("/canal.js"))
        return texto(QByteArrayLiteral("text/javascript; charset=utf-8"), jsCanal_, Estado::Ok);
    if (camino == QLatin1String("/planta.js"))
        return texto(QByteArrayLiteral("text/javascript; charset=utf-8"), jsPlanta_, Estado::Ok);
    if (camino == QLatin1String("/api/estado"))
        return api(pedido);
    if (camino == QLatin1String("/estilo.css"))
        return texto(QByteArrayLiteral("text/css; charset=utf-8"), css_, Estado::Ok);
    if (camino == QLatin1String("/app.js"))
        return texto(QByteArrayLiteral("text/javascript; charset=utf-8"), js_, Estado::Ok);
    // Takes the single character after "/imagen/": "/imagen/3.png" gives 3, which is
    // imagenes.at(2). One digit is enough while crearRutas() registers pictures 1 to 6; a tenth
    // would be read as 1.
    const int n = camino.mid(int(qstrlen("/imagen/")), 1).toInt();
    // The six routes exist however many pictures were given, so a short list or an empty entry
    // answers 404 here.
    if (n < 1 || n > opciones_.imagenes.size() || opciones_.imagenes.at(n - 1).isEmpty())
        return error(Estado::NotFound, QStringLiteral("no existe"));
    QHttpServerResponse r
        = texto(QByteArrayLiteral("image/png"), opciones_.imagenes.at(n - 1), Estado::Ok);
    // The pictures never change while the program runs; the state is never cached.
    r.setHeader(QByteArrayLiteral("Cache-Control"), QByteArrayLiteral("private, max-age=86400"));
    return r;
}

// Serves a page, or first trades a token in the address for a cookie. With ?token= the answer is a
// redirect to the same page, and the browser's second request comes with the cookie and gets the
// HTML. When the station has no token, the parameter is ignored.
QHttpServerResponse ServidorWeb::pagina(const QHttpServerRequest& pedido, const QByteArray& html,
                                        const QByteArray& camino)
{
    const QUrlQuery consulta(pedido.url());
    if (!opciones_.ajustes.token.isEmpty() && consulta.hasQueryItem(QStringLiteral("token"))) {
        const QByteArray dado
            = consulta.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded).toUtf8();
        // A wrong token in the address is refused even if the browser already holds a good cookie.
        if (!tokenValido(dado))
            return noAutorizado(true);
        // The token goes into a cookie for the page, its files and its WebSocket,
        // and out of the address bar.
        QHttpServerResponse r(Estado::SeeOther);
        // The fixed path without the query: this is what removes the token from the address, and
        // it also avoids redirecting in a circle.
        r.setHeader(QByteArrayLiteral("Location"), camino);
        // Percent-encoded because a ';' would end the cookie's value: the token "a;b" travels as
        // "a%3Bb" and tokenDe() turns it back.
        r.setHeader(QByteArrayLiteral("Set-Cookie"),
                    kCookie + '=' + dado.toPercentEncoding()
                        + QByteArrayLiteral("; Path=/; HttpOnly; SameSite=Strict"));
        return r;
    }
    if (!autorizado(pedido))
        return noAutorizado(true);
    return texto(QByteArrayLiteral("text/html; charset=utf-8"), html, Estado::Ok);
}

QHttpServerResponse ServidorWeb::api(const QHttpServerRequest& pedido)
{
    const QUrlQuery consulta(pedido.url());
    // Without ?registros= the answer has as many reports as a page gets on connecting. 0 is valid
    // and gives an empty list; text, a negative number or more than kRegistrosGuardados is a 400.
    int n = kRegistrosEnPagina;
    if (consulta.hasQueryItem(QStringLiteral("registros"))) {
        bool ok = false;
        n = consulta.queryItemValue(QStringLiteral("registros")).toInt(&ok);
        if (!ok || n < 0 || n > kRegistrosGuardados)
            return error(Estado::BadRequest,
                         QStringLiteral("registros: un número de 0 a %1").arg(kRegistrosGuardados));
    }
    return json({{QStringLiteral("estacion"), opciones_.estacion},
                 {QStringLiteral("estado"), jsonEstado(estado_, opciones_.estacion)},
                 {QStringLiteral("registros"), ultimos(n)}});
}

bool ServidorWeb::tokenValido(const QByteArray& dado) const
{
    // Compared as digests, every byte: the time taken says nothing of the token.
    const QByteArray a = QCryptographicHash::hash(dado, QCryptographicHash::Sha256);
    // Both digests are 32 bytes whatever the length of the tokens, so the loop over a never runs
    // past the end of b.
    const QByteArray b
        = QCryptographicHash::hash(opciones_.ajustes.token.toUtf8(), QCryptographicHash::Sha256);
    char diferencia = 0;
    // Differences are accumulated with OR and the loop has no early exit; one differing bit
    // anywhere leaves the result non-zero.
    for (qsizetype i = 0; i < a.size(); ++i)
        diferencia = char(diferencia | (a.at(i) ^ b.at(i)));
    return diferencia == 0;
}

// A station configured without a token lets each request through; aceptar() applies the same rule
// to sockets.
bool ServidorWeb::autorizado(const QHttpServerRequest& pedido) const
{
    if (opciones_.ajustes.token.isEmpty())
        return true;
    return tokenValido(tokenDe(pedido.value(QByteArrayLiteral("authorization")),
                               pedido.value(QByteArrayLiteral("cookie")), pedido.url()));
}

void ServidorWeb::servidor_newWebSocketConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (servidor_->hasPendingWebSocketConnections())
        if (std::unique_ptr<QWebSocket> cliente = servidor_->nextPendingWebSocketConnection())
            aceptar(cliente.release());
}

// Takes ownership of the socket. A refused client is closed with a reason and never enters
// clientes_, so no broadcast reaches it.
void ServidorWeb::aceptar(QWebSocket* cliente)
{
    cliente->setParent(this);
    // Connected before the checks, so that a refused socket is also freed once its close
    // completes; removeOne() then simply finds nothing.
    connect(cliente, &QWebSocket::disconnected, this, [this, cliente] {
        clientes_.removeOne(cliente);
        cliente->deleteLater();
    });
    // Nothing a client says is read: the view cannot change the station.
    cliente->setMaxAllowedIncomingFrameSize(1024);
    cliente->setMaxAllowedIncomingMessageSize(1024);
    const QNetworkRequest pedido = cliente->request();
    const QString origen = cliente->origin();
    const QString host = QString::fromLatin1(pedido.rawHeader(QByteArrayLiteral("Host")));
    QString rechazo;
    auto codigo = QWebSocketProtocol::CloseCodePolicyViolated;
    if (cliente->requestUrl().path() != kWs) {
        rechazo = QStringLiteral("no existe");
    } else if (!opciones_.ajustes.token.isEmpty()
               && !tokenValido(tokenDe(pedido.rawHeader(QByteArrayLiteral("Authorization")),
                                       pedido.rawHeader(QByteArrayLiteral("Cookie")),
                                       cliente->requestUrl()))) {
        rechazo = QStringLiteral("se necesita el token de acceso");
    } else if (!origen.isEmpty()
               && autoridad(QUrl(origen).scheme(), QUrl(origen).authority())
                      != autoridad(QUrl(origen).scheme(), host)) {
        // A page of another site must not read the station through the visitor's cookie.
        rechazo = QStringLiteral("origen ajeno");
    } else if (clientes_.size() >= kMaxClientes) {
        rechazo = QStringLiteral("demasiados clientes");
        // A code of its own lets the client tell a full server, where trying later may help, from
        // a refusal by the rules.
        codigo = QWebSocketProtocol::CloseCode(kCierreLleno);
    }
    if (!rechazo.isEmpty()) {
        cliente->close(codigo, rechazo);
        return;
    }
    // Added before the first message because enviar() may have to take the client out of the list
    // again. Nothing else runs in between, so no change falls between this snapshot and the
    // broadcasts that follow.
    clientes_.append(cliente);
    QJsonObject inicio{
        {QStringLiteral("tipo"), QStringLiteral("inicio")},
        {QStringLiteral("estacion"), opciones_.estacion},
        {QStringLiteral("estado"), jsonEstado(estado_, opciones_.estacion)},
        {QStringLiteral("registros"), ultimos(kRegistrosEnPagina)},
        {QStringLiteral("serie"), serie(QDateTime::currentMSecsSinceEpoch() - kHoraMs)},
        {QStringLiteral("bandas"), bandas()}};
    // Before the first cambiarPlanta() the key is left out; the view then arrives in its own
    // "planta" message.
    if (!planta_.isEmpty())
        inicio.insert(QStringLiteral("planta"), planta_);
    enviar(cliente, QString::fromUtf8(compacto(inicio)));
}

void ServidorWeb::enviar(QWebSocket* cliente, const QString& texto)
{
    // A client that reads too slowly is dropped, or its unsent messages would pile up in memory.
    // This changes clientes_, which is why the callers that loop over the clients go through a
    // copy of the list.
    if (cliente->bytesToWrite() > kMaxPendiente) {
        clientes_.removeOne(cliente);
        // abort() may emit "disconnected" on the spot and run the lambda of aceptar() too;
        // repeating removeOne() and deleteLater() does no harm.
        cliente->abort();
        cliente->deleteLater();
        return;
    }
    cliente->sendTextMessage(texto);
}

// The last n reports, oldest first. With 130 kept and n = 50 it starts at index 80; with fewer
// than n it returns them all.
QJsonArray ServidorWeb::ultimos(int n) const
{
    QJsonArray lista;
    const size_t desde = registros_.size() > size_t(n) ? registros_.size() - size_t(n) : 0;
    for (size_t i = desde; i < registros_.size(); ++i)
        lista.append(jsonRegistro(registros_[i], opciones_.estacion));
    return lista;
}

QJsonArray ServidorWeb::bandas()
{
    // The receiver's bands, where its automatic activation picks a motor.
    QJsonArray lista;
    for (const protocolo::Banda& b : protocolo::BandasReceptor.banda) {
        // A string_view need not end in a null character, so its length is passed along.
        const auto texto
            = [](std::string_view t) { return QString::fromLatin1(t.data(), qsizetype(t.size())); };
        lista.append(QJsonObject{{QStringLiteral("motor"), texto(b.motor)},
                                 {QStringLiteral("inferior"), grados(texto(b.inferior))},
                                 {QStringLiteral("superior"), grados(texto(b.superior))}});
    }
    return lista;
}

// Each point goes as an array, [second, temperature as text, motor, temperature from grados()],
// which keeps a long series smaller than objects with repeated keys.
QJsonArray ServidorWeb::serie(qint64 desdeMs) const
{
    QJsonArray lista;
    for (const Punto& p : puntos_)
        if (p.segundoMs >= desdeMs)
            lista.append(QJsonArray{p.segundoMs, p.temperatura, p.motor, grados(p.temperatura)});
    return lista;
}

// Keeps the report and its chart point whether or not anyone is connected, since the next client's
// first message is built from them; only the queue for the next sending depends on having clients.
void ServidorWeb::agregarRegistro(const RegistroPublicado& registro)
{
    registros_.push_back(registro);
    if (registros_.size() > size_t(kRegistrosGuardados))
        registros_.pop_front();

    // Integer division drops the milliseconds: 12345 becomes 12000, so reports at 12345 and 12900
    // fall in the same second.
    const qint64 segundo = registro.guardadoMs / 1000 * 1000;
    // One line per motor: a second keeps the last temperature of each motor in it.
    auto mismo = std::find_if(puntos_.rbegin(), puntos_.rend(), [&](const Punto& p) {
        return p.segundoMs < segundo || p.motor == registro.Motor;
    });
    // The search also stops at an older second, or at the same motor in another second, so both
    // are checked again before overwriting. Two reports of one motor within a second leave one
    // point, and two motors leave two.
    if (mismo != puntos_.rend() && mismo->segundoMs == segundo && mismo->motor == registro.Motor)
        mismo->temperatura = registro.Temperatura;
    else
        puntos_.push_back({segundo, registro.Motor, registro.Temperatura});
    // Needs no check for empty: the point just written or updated is at "segundo" itself, so the
    // loop stops there at the latest.
    while (puntos_.front().segundoMs < segundo - kHoraMs)
        puntos_.pop_front();

    if (clientes_.isEmpty())
        return;
    nuevos_.push_back(registro);
    // Between two sendings only the newest kRegistrosEnPagina reports wait; the rest are counted
    // for "omitidos". Their chart points are not lost, as the series is taken from puntos_.
    if (nuevos_.size() > size_t(kRegistrosEnPagina)) {
        nuevos_.pop_front();
        ++omitidos_;
    }
    // The earliest second touched since the last sending, with -1 for none. The series is resent
    // from there, so a point whose temperature was overwritten goes out again with its new value.
    serieDesdeMs_ = serieDesdeMs_ < 0 ? segundo : qMin(serieDesdeMs_, segundo);
    programarEnvio();
}

// Several changes within one interval reach the clients as the last one only. The state is kept
// even with no clients, for api() and for the next connection.
void ServidorWeb::cambiarEstado(const EstadoEstacion& estado)
{
    estado_ = estado;
    if (clientes_.isEmpty())
        return;
    estadoNuevo_ = true;
    programarEnvio();
}

void ServidorWeb::cambiarPlanta(const QJsonObject& planta)
{
    planta_ = planta;
    // One read every few seconds: each goes out as it comes.
    const QString texto = QString::fromUtf8(compacto(
        {{QStringLiteral("tipo"), QStringLiteral("planta")}, {QStringLiteral("planta"), planta_}}));
    for (QWebSocket* cliente : QList<QWebSocket*>(clientes_))
        enviar(cliente, texto);
}

// Spaces the sendings at least kIntervaloMs apart without delaying the first change after a quiet
// spell. If 40 ms have passed since the last one, it waits kIntervaloMs - 40; if more than the
// interval, or nothing was sent yet, it waits 0 and sends on the next turn of the event loop.
void ServidorWeb::programarEnvio()
{
    // The running timer is left alone: restarting it on each change would let a steady flow of
    // reports put the sending off forever.
    if (envio_.isActive())
        return;
    const qint64 pasado = ultimoEnvio_.isValid() ? ultimoEnvio_.elapsed() : kIntervaloMs;
    envio_.start(int(qMax<qint64>(0, kIntervaloMs - pasado)));
}

// Sends one message with what changed since the last; a key that is absent means no change there.
void ServidorWeb::envio_timeout()
{
    QJsonObject cambios{{QStringLiteral("tipo"), QStringLiteral("cambios")}};
    if (estadoNuevo_)
        cambios.insert(QStringLiteral("estado"), jsonEstado(estado_, opciones_.estacion));
    if (!nuevos_.empty()) {
        QJsonArray lista;
        for (const RegistroPublicado& r : nuevos_)
            lista.append(jsonRegistro(r, opciones_.estacion));
        cambios.insert(QStringLiteral("registros"), lista);
        cambios.insert(QStringLiteral("omitidos"), omitidos_);
        cambios.insert(QStringLiteral("serie"), serie(serieDesdeMs_));
    }
    // Everything pending is reset together, even if the last client has left meanwhile: a later
    // one gets the full state from aceptar() and needs none of it.
    estadoNuevo_ = false;
    nuevos_.clear();
    omitidos_ = 0;
    serieDesdeMs_ = -1;
    ultimoEnvio_.restart();
    const QString texto = QString::fromUtf8(compacto(cambios));
    // The text is built once and shared by all; the copy of the list keeps the loop valid when
    // enviar() drops a client.
    for (QWebSocket* cliente : QList<QWebSocket*>(clientes_))
        enviar(cliente, texto);
}

} // namespace basestation::integracion
