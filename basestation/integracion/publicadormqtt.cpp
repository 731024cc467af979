/*
 * Publishes records and station states to an MQTT broker from a thread of its own, so the caller
 * never waits for the network except in the destructor. The public methods only put messages in a
 * bounded queue; the thread connects, takes them out in order and hands them to libmosquitto. The
 * library's callbacks run on that same thread, inside its calls, and tell the loop about the
 * session and each confirmed message. A mutex guards what both sides touch, and atomics carry the
 * values read without it. On destruction the thread gets a limited time to send what is left and
 * say goodbye.
 */
#include "basestation/integracion/publicadormqtt.h"

#include <QDateTime>

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

Q_LOGGING_CATEGORY(lcMqtt, "basestation.mqtt")

namespace basestation::integracion {

namespace {

using Reloj = std::chrono::steady_clock;

constexpr int kVueltaMs = 20;        // longest wait of the library's loop for the socket
constexpr int kReintentoMinMs = 500; // first wait after a failed connect, doubled to
constexpr int kReintentoMaxMs = 5000;

// mosquitto_lib_init must run once per process and before any other library call, however many
// publishers are made.
std::once_flag iniciada;

// The texts are fragments that follow "Broker MQTT ...: " in the log, so they start in lower case
// and have no full stop.
QString motivoSistema(int error)
{
    switch (error) {
    case ECONNREFUSED:
        return QStringLiteral("no acepta conexiones en ese puerto");
    case ETIMEDOUT:
        return QStringLiteral("no responde");
    case EHOSTUNREACH:
    case ENETUNREACH:
        return QStringLiteral("no se llega a su red");
    case ECONNRESET:
        return QStringLiteral("cortó la conexión");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

// MOSQ_ERR_ERRNO leaves the cause in errno, which is read here: nothing that may change errno can
// come between the library call and this one.
QString motivoConexion(int rc, const QString& detalleLibreria)
{
    switch (rc) {
    case MOSQ_ERR_ERRNO:
        return motivoSistema(errno);
    case MOSQ_ERR_EAI:
        return QStringLiteral("no se encuentra el servidor");
    case MOSQ_ERR_TLS:
        return detalleLibreria.isEmpty()
                   ? QStringLiteral("falló la conexión cifrada (TLS)")
                   : QStringLiteral("falló la conexión cifrada (TLS): %1").arg(detalleLibreria);
    case MOSQ_ERR_CONN_LOST:
        return QStringLiteral("el broker cerró la conexión");
    case MOSQ_ERR_KEEPALIVE:
        return QStringLiteral("el broker dejó de responder");
    default:
        return QString::fromUtf8(mosquitto_strerror(rc));
    }
}

// The refusal codes 1 to 5 of the MQTT 3.1.1 connect answer, worded to follow "el broker ".
QString motivoRechazo(int rc)
{
    switch (rc) {
    case 1:
        return QStringLiteral("no admite la versión del protocolo");
    case 2:
        return QStringLiteral("rechazó el identificador de cliente");
    case 3:
        return QStringLiteral("no está disponible");
    case 4:
        return QStringLiteral("no aceptó el usuario o la contraseña");
    case 5:
        return QStringLiteral("no autoriza a este cliente (revise el usuario y la contraseña)");
    default:
        return QString::fromUtf8(mosquitto_connack_string(rc));
    }
}

} // namespace

// The thread with all it uses. It is a separate object so that the publisher can leave it behind
// if the thread does not end in time. The mutex m guards cola, ultimoEstado, repetirEstado, parar,
// terminado and descartadosSinDecir; the settings and base are const and need no lock.
struct PublicadorMqtt::Hilo {
    Hilo(const AjustesMqtt& a, const QString& estacion);
    // Asks the thread to end and waits for it at most ms; false when it did not end.
    bool detener(int ms);

    void bucle();
    bool preparar();
    void conectar(bool primera);
    void entregar();
    void cerrar();
    void esperar(int ms);
    bool publicar(const QString& final, const QByteArray& carga, bool retenido);
    QByteArray cargaEstado(const EstadoEstacion& estado) const;
    QByteArray cargaConexion(bool enLinea) const;
    void anotarFallo(const QString& texto);
    void fallaSinRemedio(const QString& texto);

    static void alConectar(mosquitto*, void* yo, int rc);
    static void alDesconectar(mosquitto*, void* yo, int rc);
    static void alPublicar(mosquitto*, void* yo, int mid);
    static void alRegistrar(mosquitto*, void* yo, int nivel, const char* texto);

    const AjustesMqtt ajustes;
    const QString estacion;
    const QString base; // prefix/station/

    using Mensaje = std::variant<RegistroPublicado, EstadoEstacion>;
    void encolar(Mensaje mensaje);

    mutable std::mutex m;
    std::condition_variable despertar;
    // Reports and states in the order they came, each state in its place.
    std::deque<Mensaje> cola;
    // Kept apart from the queue, so that it can be repeated even after its queued copy was sent or
    // dropped.
    std::optional<EstadoEstacion> ultimoEstado;
    // After a reconnect: the state once more when the queue is empty.
    bool repetirEstado = false;
    bool parar = false;
    bool terminado = false;
    // Drops since the last connection, told and set to zero at the next one; descartadosTotal
    // never goes back.
    quint64 descartadosSinDecir = 0;
    std::atomic<quint64> descartadosTotal{0};

    // Only on the thread below.
    mosquitto* mosq = nullptr;
    bool enRed = false;     // the socket is open
    bool rechazado = false; // the broker refused this attempt's session
    // alDesconectar may clear sesion before mosquitto_loop returns. This flag outlasts it, so
    // bucle can still tell a lost session from one that never began.
    bool sesionEnEsteIntento = false;
    // Messages handed to the library and not yet confirmed. Not reset on a lost connection,
    // because the library keeps them and confirms them after the reconnect.
    int enVuelo = 0;
    int reintentoMs = kReintentoMinMs;
    QString ultimoFallo;
    QString detalleLibreria;
    // Atomic because conectado() reads it from other threads; only the thread below writes it.
    std::atomic<bool> sesion{false};

    // Started in the constructor's body, when all the other members exist.
    std::thread hilo;
};

PublicadorMqtt::Hilo::Hilo(const AjustesMqtt& a, const QString& e)
    : ajustes(a), estacion(e), base(a.prefijo + u'/' + e + u'/')
{
    std::call_once(iniciada, [] { mosquitto_lib_init(); });
    hilo = std::thread([this] {
        bucle();
        // terminado is set under the lock, so detener cannot miss it between its test and its
        // wait.
        std::lock_guard<std::mutex> l(m);
        terminado = true;
        despertar.notify_all();
    });
}

// After false the thread is detached and still uses this object, so the caller must not delete it.
bool PublicadorMqtt::Hilo::detener(int ms)
{
    std::unique_lock<std::mutex> l(m);
    parar = true;
    despertar.notify_all();
    if (!despertar.wait_for(l, std::chrono::milliseconds(ms), [this] { return terminado; })) {
        hilo.detach();
        return false;
    }
    l.unlock();
    // terminado comes just before the thread's end; the join makes sure it no longer touches m
    // when the object is deleted.
    hilo.join();
    return true;
}

// Everything here must be set before the first connect. On false mosq may already exist, and bucle
// destroys it.
bool PublicadorMqtt::Hilo::preparar()
{
    // The broker finds the kept session by this name, so it must be the same on each run. Two
    // stations with the same name on one broker would throw each other off.
    const QByteArray id = QStringLiteral("basestation-%1").arg(estacion).toUtf8();
    // Not a clean session: the broker keeps it across reconnects, and so do we.
    mosq = mosquitto_new(id.constData(), false, this);
    if (!mosq) {
        fallaSinRemedio(QStringLiteral("la biblioteca MQTT no pudo crear el cliente"));
        return false;
    }
    mosquitto_connect_callback_set(mosq, alConectar);
    mosquitto_disconnect_callback_set(mosq, alDesconectar);
    mosquitto_publish_callback_set(mosq, alPublicar);
    mosquitto_log_callback_set(mosq, alRegistrar);
    mosquitto_int_option(mosq, MOSQ_OPT_TCP_NODELAY, 1);
    // The library's limit equals the one entregar keeps, so messages beyond it wait in cola, where
    // the size limit applies.
    mosquitto_max_inflight_messages_set(mosq, kVentana);
    if (!ajustes.usuario.isEmpty()) {
        const QByteArray usuario = ajustes.usuario.toUtf8();
        const QByteArray clave = ajustes.contrasena.toUtf8();
        // A null password sends a user name alone, which is not the same as an empty password.
        mosquitto_username_pw_set(mosq, usuario.constData(),
                                  ajustes.contrasena.isEmpty() ? nullptr : clave.constData());
    }
    // The will: the broker publishes it if the connection ends without a goodbye. It is retained,
    // so a client that subscribes later also learns that the station is off line.
    const QByteArray temaVoluntad = (base + QStringLiteral("conexion")).toUtf8();
    const QByteArray voluntad = cargaConexion(false);
    mosquitto_will_set(mosq, temaVoluntad.constData(), int(voluntad.size()), voluntad.constData(),
                       1, true);
    if (ajustes.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (ajustes.archivoCA.isEmpty()) {
            // The system's store. The folder as well: without a CA file or folder
            // libmosquitto 2.0.11 refuses every reconnect.
            const QByteArray carpeta
                = qEnvironmentVariable("SSL_CERT_DIR", QStringLiteral("/etc/ssl/certs"))
                      .toLocal8Bit();
            rc = mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            if (rc == MOSQ_ERR_SUCCESS)
                rc = mosquitto_tls_set(mosq, nullptr, carpeta.constData(), nullptr, nullptr,
                                       nullptr);
        } else {
            const QByteArray ca = ajustes.archivoCA.toLocal8Bit();
            rc = mosquitto_tls_set(mosq, ca.constData(), nullptr, nullptr, nullptr, nullptr);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            fallaSinRemedio(QStringLiteral("no se pudo preparar TLS con %1 (%2)")
                                .arg(ajustes.archivoCA.isEmpty()
                                         ? QStringLiteral("los certificados del sistema")
                                         : ajustes.archivoCA,
                                     QString::fromUtf8(mosquitto_strerror(rc))));
            return false;
        }
    }
    return true;
}

void PublicadorMqtt::Hilo::bucle()
{
    if (!preparar()) {
        // Nothing can be sent: the queue still drops its oldest as it fills.
        std::unique_lock<std::mutex> l(m);
        // Stays until detener asks for the end, so the destructor works the same as for a thread
        // that could connect.
        despertar.wait(l, [this] { return parar; });
        if (mosq)
            mosquitto_destroy(mosq);
        return;
    }
    bool primera = true;
    for (;;) {
        {
            std::lock_guard<std::mutex> l(m);
            if (parar)
                break;
        }
        // conectar does its own waiting after a failure, so going round again only tests parar
        // first.
        if (!enRed) {
            conectar(primera);
            primera = false;
            continue;
        }
        if (sesion)
            entregar();
        // Reads, writes, keeps the connection alive and runs the callbacks. It is also what paces
        // this loop, as new messages do not wake the thread: they are seen in a later round.
        const int rc = mosquitto_loop(mosq, kVueltaMs, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            enRed = false;
            // Taken and cleared in one step, ready for the next attempt.
            const bool teniaSesion = std::exchange(sesionEnEsteIntento, false);
            sesion = false;
            // After a refusal the broker's close says nothing new.
            if (!rechazado)
                anotarFallo((teniaSesion ? QStringLiteral("se perdió la conexión: ") : QString())
                            + motivoConexion(rc, detalleLibreria));
            detalleLibreria.clear();
            // A wait that detener can cut short. After a lost session it is the shortest one,
            // since alConectar reset it; without a session the waits grow 500, 1000, 2000, 4000,
            // 5000 ms.
            esperar(reintentoMs);
            // A broker that refuses the session is asked again less and less often.
            if (!teniaSesion)
                reintentoMs = std::min(reintentoMs * 2, kReintentoMaxMs);
        }
    }
    cerrar();
    mosquitto_destroy(mosq);
}

// The first call gives the library host, port and keepalive; later ones reuse them, even if the
// first attempt failed. Both calls may block, which is the case detener's time limit is for.
void PublicadorMqtt::Hilo::conectar(bool primera)
{
    detalleLibreria.clear();
    rechazado = false;
    const QByteArray host = ajustes.servidor.toUtf8();
    const int rc
        = primera ? mosquitto_connect(mosq, host.constData(), ajustes.puerto, ajustes.keepaliveS)
                  : mosquitto_reconnect(mosq);
    if (rc == MOSQ_ERR_SUCCESS) {
        // The socket is open; the session starts with the broker's answer (alConectar).
        enRed = true;
        return;
    }
    anotarFallo(motivoConexion(rc, detalleLibreria));
    esperar(reintentoMs);
    reintentoMs = std::min(reintentoMs * 2, kReintentoMaxMs);
}

// Returns early when parar is set, and at once if it already was.
void PublicadorMqtt::Hilo::esperar(int ms)
{
    std::unique_lock<std::mutex> l(m);
    despertar.wait_for(l, std::chrono::milliseconds(ms), [this] { return parar; });
}

void PublicadorMqtt::Hilo::fallaSinRemedio(const QString& texto)
{
    qCWarning(lcMqtt).noquote() << QStringLiteral("Broker MQTT %1: %2. No se publicará nada.")
                                       .arg(ajustes.descripcion(), texto);
}

// alConectar clears ultimoFallo, so the same reason is told again after a session that worked.
void PublicadorMqtt::Hilo::anotarFallo(const QString& texto)
{
    // One line per reason, not one per retry.
    if (texto == ultimoFallo)
        return;
    ultimoFallo = texto;
    qCWarning(lcMqtt).noquote() << QStringLiteral("Broker MQTT %1: %2. Se reintenta; los "
                                                  "mensajes esperan en memoria (hasta %3).")
                                       .arg(ajustes.descripcion(), texto)
                                       .arg(ajustes.capacidadCola);
}

bool PublicadorMqtt::Hilo::publicar(const QString& final, const QByteArray& carga, bool retenido)
{
    // base ends in a slash: prefix "planta", station "pc1" and final "estado" give
    // "planta/pc1/estado".
    const QByteArray tema = (base + final).toUtf8();
    const int rc = mosquitto_publish(mosq, nullptr, tema.constData(), int(carga.size()),
                                     carga.constData(), 1, retenido);
    // Without a connection the library keeps a QoS 1 message and sends it after
    // the reconnect: it is on its way like any other.
    if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN) {
        ++enVuelo;
        return true;
    }
    qCWarning(lcMqtt).noquote() << QStringLiteral("No se pudo publicar en %1: %2.")
                                       .arg(QString::fromUtf8(tema),
                                            QString::fromUtf8(mosquitto_strerror(rc)));
    return false;
}

// Hands over messages until kVentana are unconfirmed or nothing waits. A full window leaves the
// rest in the queue for a later round, after alPublicar has made room.
void PublicadorMqtt::Hilo::entregar()
{
    while (sesion && enVuelo < kVentana) {
        std::optional<Mensaje> mensaje;
        {
            // Held only to take one message out, so the callers of encolar do not wait for the
            // JSON or the library.
            std::lock_guard<std::mutex> l(m);
            if (!cola.empty()) {
                mensaje = std::move(cola.front());
                cola.pop_front();
            } else if (repetirEstado && ultimoEstado) {
                mensaje = *ultimoEstado;
                repetirEstado = false;
            } else {
                return;
            }
        }
        // States are retained, so a new subscriber gets the current one at once. Records are not:
        // a retained one would look like a new row to each subscriber.
        if (const auto* estado = std::get_if<EstadoEstacion>(&*mensaje))
            publicar(QStringLiteral("estado"), cargaEstado(*estado), true);
        else
            publicar(QStringLiteral("registro"),
                     compacto(jsonRegistro(std::get<RegistroPublicado>(*mensaje), estacion)),
                     false);
    }
}

void PublicadorMqtt::Hilo::encolar(Mensaje mensaje)
{
    std::lock_guard<std::mutex> l(m);
    // Full: the oldest goes, be it a record or a state. With room for 3, "a b c" and a new "d"
    // leave "b c d" and both counts rise by one. The capacity must be at least 1, or this would
    // pop from an empty queue.
    if (int(cola.size()) >= ajustes.capacidadCola) {
        cola.pop_front();
        ++descartadosSinDecir;
        ++descartadosTotal;
    }
    cola.push_back(std::move(mensaje));
}

QByteArray PublicadorMqtt::Hilo::cargaEstado(const EstadoEstacion& estado) const
{
    QJsonObject objeto = jsonEstado(estado, estacion);
    // The total at the moment of sending, not when the state was queued, so drops during an outage
    // show up in the repeated state.
    objeto.insert(QStringLiteral("descartados"), qint64(descartadosTotal.load()));
    return compacto(objeto);
}

QByteArray PublicadorMqtt::Hilo::cargaConexion(bool enLinea) const
{
    return compacto(
        {{QStringLiteral("estacion"), estacion}, {QStringLiteral("en_linea"), enLinea}});
}

void PublicadorMqtt::Hilo::cerrar()
{
    // Without a session nothing can be delivered, and waiting for one would hold up the end of the
    // program.
    if (!sesion)
        return;
    // What is still waiting, the off-line mark, then an orderly goodbye (the
    // broker sends no will after it), all within a bounded time.
    const auto fin = Reloj::now() + std::chrono::milliseconds(kCierreMs);
    // A state still to be repeated counts as work, not just the queue.
    const auto vacia = [this] {
        std::lock_guard<std::mutex> l(m);
        return cola.empty() && !repetirEstado;
    };
    while (sesion && Reloj::now() < fin && (!vacia() || enVuelo > 0)) {
        entregar();
        if (mosquitto_loop(mosq, kVueltaMs, 1) != MOSQ_ERR_SUCCESS)
            return;
    }
    // Queued last, after all data. A clean goodbye suppresses the will, so the off-line mark has
    // to be sent by hand.
    if (!sesion || !publicar(QStringLiteral("conexion"), cargaConexion(false), true))
        return;
    // The goodbye must wait for the confirmations, or the mark could be lost with no will to
    // replace it.
    while (sesion && enVuelo > 0 && Reloj::now() < fin)
        if (mosquitto_loop(mosq, kVueltaMs, 1) != MOSQ_ERR_SUCCESS)
            return;
    mosquitto_disconnect(mosq);
    // One more round, to let the library finish the disconnect.
    mosquitto_loop(mosq, kVueltaMs, 1);
}

// Runs inside mosquitto_loop when the broker answers. On a refusal it only notes the reason; the
// failed loop call that follows brings bucle to the wait.
void PublicadorMqtt::Hilo::alConectar(mosquitto*, void* yo, int rc)
{
    auto* h = static_cast<Hilo*>(yo);
    if (rc != 0) {
        h->rechazado = true;
        h->anotarFallo(QStringLiteral("el broker %1").arg(motivoRechazo(rc)));
        return;
    }
    // An accepted session ends the growing waits and lets an old reason be logged again.
    h->reintentoMs = kReintentoMinMs;
    h->sesionEnEsteIntento = true;
    h->ultimoFallo.clear();
    quint64 descartados = 0;
    {
        std::lock_guard<std::mutex> l(h->m);
        descartados = std::exchange(h->descartadosSinDecir, 0);
        // The retained state again, after what waits: a broker that lost it gets
        // it back, and it carries the count of dropped messages.
        h->repetirEstado = true;
    }
    h->sesion = true;
    qCInfo(lcMqtt).noquote() << QStringLiteral("Conectado con el broker MQTT %1; se publica en %2.")
                                    .arg(h->ajustes.descripcion(), h->base + u'#');
    if (descartados > 0)
        qCWarning(lcMqtt).noquote()
            << QStringLiteral("El broker volvió: mientras no estaba se descartaron %1 mensajes, "
                              "los más antiguos (la cola guarda %2). Total descartado: %3.")
                   .arg(descartados)
                   .arg(h->ajustes.capacidadCola)
                   .arg(h->descartadosTotal.load());
    // Replaces the retained off-line will of an earlier break. It skips the window test, so
    // enVuelo can pass kVentana by this message.
    h->publicar(QStringLiteral("conexion"), h->cargaConexion(true), true);
}

void PublicadorMqtt::Hilo::alDesconectar(mosquitto*, void* yo, int)
{
    static_cast<Hilo*>(yo)->sesion = false;
}

// With QoS 1 this comes when the broker has confirmed the message. The test keeps the count from
// going below zero.
void PublicadorMqtt::Hilo::alPublicar(mosquitto*, void* yo, int)
{
    auto* h = static_cast<Hilo*>(yo);
    if (h->enVuelo > 0)
        --h->enVuelo;
}

// nivel is a bit mask. Only the last text is kept, to be added to a TLS failure, and conectar
// clears it so that it cannot explain a later one.
void PublicadorMqtt::Hilo::alRegistrar(mosquitto*, void* yo, int nivel, const char* texto)
{
    // The library's own words for a TLS or socket fault; it never logs the password.
    if (nivel & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING))
        static_cast<Hilo*>(yo)->detalleLibreria = QString::fromUtf8(texto);
}

PublicadorMqtt::PublicadorMqtt(const AjustesMqtt& ajustes, const QString& estacion)
    : d_(std::make_unique<Hilo>(ajustes, estacion))
{ }

PublicadorMqtt::~PublicadorMqtt()
{
    // Taken out of the unique_ptr, which would otherwise delete the object even while the thread
    // still uses it. The extra second lets cerrar use its full kCierreMs first.
    Hilo* h = d_.release();
    if (h->detener(kCierreMs + 1000))
        delete h;
    // Otherwise the thread is still inside a connect that the system has not given
    // up yet: it is left, with what it uses, to the end of the process.
}

void PublicadorMqtt::publicarRegistro(const RegistroPublicado& registro) { d_->encolar(registro); }

// Queued among the records to keep its place in time, and also kept as the one to repeat after a
// reconnect.
void PublicadorMqtt::publicarEstado(const EstadoEstacion& estado)
{
    d_->encolar(estado);
    std::lock_guard<std::mutex> l(d_->m);
    d_->ultimoEstado = estado;
}

QString PublicadorMqtt::tema(const QString& final) const { return d_->base + final; }

// Records and states alike, since the publisher was made.
quint64 PublicadorMqtt::descartados() const { return d_->descartadosTotal.load(); }

// True only once the broker has accepted the session; an open socket is not enough.
bool PublicadorMqtt::conectado() const { return d_->sesion.load(); }

} // namespace basestation::integracion
