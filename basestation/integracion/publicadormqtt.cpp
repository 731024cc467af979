#include "basestation/integracion/publicadormqtt.h"
#include "shell/hilos/obrero.h"
#include "shell/sistema/plataforma.h"

#include <QDateTime>
#include <QSocketNotifier>
#include <QTimer>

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
#include <variant>

Q_LOGGING_CATEGORY(lcMqtt, "basestation.mqtt")

namespace basestation::integracion {

namespace {

using Reloj = std::chrono::steady_clock;

constexpr int kVueltaMs = 20;        // the library's timing, and the goodbye's waits for the socket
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

// error: errno as the library's call left it.
QString motivoConexion(int rc, int error, const QString& detalleLibreria)
{
    switch (rc) {
    case MOSQ_ERR_ERRNO:
        return motivoSistema(error);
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

// The client, its queue and its worker. The queue is shared with the callers;
// everything else is touched on the worker only.
struct PublicadorMqtt::Cliente {
    Cliente(const AjustesMqtt& a, const QString& estacion);
    // Sends what it can within kCierreMs, then the worker ends and is joined.
    void terminar();

    // These run on the worker.
    void empezar();
    bool preparar();
    void conectar(bool primera);
    // The library's work on the socket, without waiting, after handing over what waits.
    void pasar();
    void perdida(int rc, int error);
    void vigilar();
    void dejarDeVigilar();
    void entregar();
    void cerrar();
    void despedirse();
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
    // From any thread.
    void encolar(Mensaje mensaje);
    // The worker hands over what waits now, not at the next tick.
    void pedirPase();

    mutable std::mutex m;
    // Reports and states in the order they came, each state in its place.
    std::deque<Mensaje> cola;
    std::optional<EstadoEstacion> ultimoEstado;
    // After a reconnect: the state once more when the queue is empty.
    bool repetirEstado = false;
    quint64 descartadosSinDecir = 0;
    std::atomic<quint64> descartadosTotal{0};
    // A pass is asked of the worker and has not run yet: one is enough for all.
    std::atomic<bool> pasePedido{false};

    // Only on the worker.
    mosquitto* mosq = nullptr;
    bool enRed = false;     // the socket is open
    bool rechazado = false; // the broker refused this attempt's session
    bool sesionEnEsteIntento = false;
    int enVuelo = 0;
    int reintentoMs = kReintentoMinMs;
    QString ultimoFallo;
    QString detalleLibreria;
    QTimer* vuelta = nullptr;    // the library's timing (acknowledgements, keepalive)
    QTimer* reintento = nullptr; // the next connect
    QSocketNotifier* lectura = nullptr;
    std::atomic<bool> sesion{false};

    // Last: it ends, and is joined, before what its work uses goes.
    shell::Obrero obrero;
};

PublicadorMqtt::Cliente::Cliente(const AjustesMqtt& a, const QString& e)
    : ajustes(a), estacion(e), base(a.prefijo + u'/' + e + u'/'),
      obrero(QStringLiteral("publicador MQTT"))
{
    std::call_once(iniciada, [] { mosquitto_lib_init(); });
    obrero.encargar([this] { empezar(); });
    obrero.arrancar();
}

void PublicadorMqtt::Cliente::terminar()
{
    obrero.encargar([this] { cerrar(); });
    // Every call on the worker returns at once but the goodbye, which has its own bound.
    obrero.detener(std::chrono::milliseconds(kCierreMs + 1000));
}

void PublicadorMqtt::Cliente::empezar()
{
    vuelta = new QTimer(obrero.contexto());
    vuelta->setInterval(kVueltaMs);
    QObject::connect(vuelta, &QTimer::timeout, [this] { pasar(); });
    reintento = new QTimer(obrero.contexto());
    reintento->setSingleShot(true);
    QObject::connect(reintento, &QTimer::timeout, [this] { conectar(false); });
    // Nothing can be sent otherwise: the queue still drops its oldest as it fills.
    if (preparar())
        conectar(true);
}

bool PublicadorMqtt::Cliente::preparar()
{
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
    mosquitto_max_inflight_messages_set(mosq, kVentana);
    if (!ajustes.usuario.isEmpty()) {
        const QByteArray usuario = ajustes.usuario.toUtf8();
        const QByteArray clave = ajustes.contrasena.toUtf8();
        mosquitto_username_pw_set(mosq, usuario.constData(),
                                  ajustes.contrasena.isEmpty() ? nullptr : clave.constData());
    }
    const QByteArray temaVoluntad = (base + QStringLiteral("conexion")).toUtf8();
    const QByteArray voluntad = cargaConexion(false);
    mosquitto_will_set(mosq, temaVoluntad.constData(), int(voluntad.size()), voluntad.constData(),
                       1, true);
    if (ajustes.tls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (ajustes.archivoCA.isEmpty()) {
            // The system's store. The folder as well: without a CA file or folder
            // libmosquitto 2.0.11 refuses every reconnect.
            const QByteArray carpeta = shell::sistema::carpetaDeCertificados().toLocal8Bit();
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

void PublicadorMqtt::Cliente::conectar(bool primera)
{
    detalleLibreria.clear();
    rechazado = false;
    const QByteArray host = ajustes.servidor.toUtf8();
    // Without waiting for the broker: the connect goes on in pasar(), so that
    // the worker is free for its end however long the broker takes to answer.
    const int rc = primera ? mosquitto_connect_async(mosq, host.constData(), ajustes.puerto,
                                                     ajustes.keepaliveS)
                           : mosquitto_reconnect_async(mosq);
    const int error = errno;
    if (rc == MOSQ_ERR_SUCCESS) {
        // The socket is open; the session starts with the broker's answer (alConectar).
        enRed = true;
        vigilar();
        vuelta->start();
        pasar();
        return;
    }
    anotarFallo(motivoConexion(rc, error, detalleLibreria));
    reintento->start(reintentoMs);
    reintentoMs = std::min(reintentoMs * 2, kReintentoMaxMs);
}

void PublicadorMqtt::Cliente::pasar()
{
    if (!enRed)
        return;
    if (sesion)
        entregar();
    const int rc = mosquitto_loop(mosq, 0, 1);
    const int error = errno;
    if (rc != MOSQ_ERR_SUCCESS)
        perdida(rc, error);
    else if (sesion)
        entregar();
}

void PublicadorMqtt::Cliente::perdida(int rc, int error)
{
    enRed = false;
    dejarDeVigilar();
    vuelta->stop();
    const bool teniaSesion = std::exchange(sesionEnEsteIntento, false);
    sesion = false;
    // After a refusal the broker's close says nothing new.
    if (!rechazado)
        anotarFallo((teniaSesion ? QStringLiteral("se perdió la conexión: ") : QString())
                    + motivoConexion(rc, error, detalleLibreria));
    detalleLibreria.clear();
    reintento->start(reintentoMs);
    // A broker that refuses the session is asked again less and less often.
    if (!teniaSesion)
        reintentoMs = std::min(reintentoMs * 2, kReintentoMaxMs);
}

void PublicadorMqtt::Cliente::vigilar()
{
    dejarDeVigilar();
    const int socket = mosquitto_socket(mosq);
    if (socket < 0)
        return;
    // The acknowledgements are read as they come; the timer does the rest.
    lectura = new QSocketNotifier(socket, QSocketNotifier::Read, obrero.contexto());
    QObject::connect(lectura, &QSocketNotifier::activated, [this] { pasar(); });
}

void PublicadorMqtt::Cliente::dejarDeVigilar()
{
    if (!lectura)
        return;
    // The library has closed the socket, maybe from inside this notifier's own call.
    lectura->setEnabled(false);
    lectura->deleteLater();
    lectura = nullptr;
}

void PublicadorMqtt::Cliente::fallaSinRemedio(const QString& texto)
{
    qCWarning(lcMqtt).noquote() << QStringLiteral("Broker MQTT %1: %2. No se publicará nada.")
                                       .arg(ajustes.descripcion(), texto);
}

void PublicadorMqtt::Cliente::anotarFallo(const QString& texto)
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

bool PublicadorMqtt::Cliente::publicar(const QString& final, const QByteArray& carga, bool retenido)
{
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

void PublicadorMqtt::Cliente::entregar()
{
    while (sesion && enVuelo < kVentana) {
        std::optional<Mensaje> mensaje;
        {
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
        if (const auto* estado = std::get_if<EstadoEstacion>(&*mensaje))
            publicar(QStringLiteral("estado"), cargaEstado(*estado), true);
        else
            publicar(QStringLiteral("registro"),
                     compacto(jsonRegistro(std::get<RegistroPublicado>(*mensaje), estacion)),
                     false);
    }
}

void PublicadorMqtt::Cliente::encolar(Mensaje mensaje)
{
    std::lock_guard<std::mutex> l(m);
    if (int(cola.size()) >= ajustes.capacidadCola) {
        cola.pop_front();
        ++descartadosSinDecir;
        ++descartadosTotal;
    }
    cola.push_back(std::move(mensaje));
}

void PublicadorMqtt::Cliente::pedirPase()
{
    if (!pasePedido.exchange(true))
        obrero.encargar([this] {
            pasePedido = false;
            pasar();
        });
}

QByteArray PublicadorMqtt::Cliente::cargaEstado(const EstadoEstacion& estado) const
{
    QJsonObject objeto = jsonEstado(estado, estacion);
    objeto.insert(QStringLiteral("descartados"), qint64(descartadosTotal.load()));
    return compacto(objeto);
}

QByteArray PublicadorMqtt::Cliente::cargaConexion(bool enLinea) const
{
    return compacto(
        {{QStringLiteral("estacion"), estacion}, {QStringLiteral("en_linea"), enLinea}});
}

void PublicadorMqtt::Cliente::cerrar()
{
    dejarDeVigilar();
    if (vuelta)
        vuelta->stop();
    if (reintento)
        reintento->stop();
    if (mosq) {
        despedirse();
        mosquitto_destroy(mosq);
        mosq = nullptr;
    }
}

void PublicadorMqtt::Cliente::despedirse()
{
    if (!sesion)
        return;
    // What is still waiting, the off-line mark, then an orderly goodbye (the
    // broker sends no will after it), all within a bounded time.
    const auto fin = Reloj::now() + std::chrono::milliseconds(kCierreMs);
    const auto vacia = [this] {
        std::lock_guard<std::mutex> l(m);
        return cola.empty() && !repetirEstado;
    };
    while (sesion && Reloj::now() < fin && (!vacia() || enVuelo > 0)) {
        entregar();
        if (mosquitto_loop(mosq, kVueltaMs, 1) != MOSQ_ERR_SUCCESS)
            return;
    }
    if (!sesion || !publicar(QStringLiteral("conexion"), cargaConexion(false), true))
        return;
    while (sesion && enVuelo > 0 && Reloj::now() < fin)
        if (mosquitto_loop(mosq, kVueltaMs, 1) != MOSQ_ERR_SUCCESS)
            return;
    mosquitto_disconnect(mosq);
    mosquitto_loop(mosq, kVueltaMs, 1);
}

void PublicadorMqtt::Cliente::alConectar(mosquitto*, void* yo, int rc)
{
    auto* h = static_cast<Cliente*>(yo);
    if (rc != 0) {
        h->rechazado = true;
        h->anotarFallo(QStringLiteral("el broker %1").arg(motivoRechazo(rc)));
        return;
    }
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
    h->publicar(QStringLiteral("conexion"), h->cargaConexion(true), true);
}

void PublicadorMqtt::Cliente::alDesconectar(mosquitto*, void* yo, int)
{
    static_cast<Cliente*>(yo)->sesion = false;
}

void PublicadorMqtt::Cliente::alPublicar(mosquitto*, void* yo, int)
{
    auto* h = static_cast<Cliente*>(yo);
    if (h->enVuelo > 0)
        --h->enVuelo;
}

void PublicadorMqtt::Cliente::alRegistrar(mosquitto*, void* yo, int nivel, const char* texto)
{
    // The library's own words for a TLS or socket fault; it never logs the password.
    if (nivel & (MOSQ_LOG_ERR | MOSQ_LOG_WARNING))
        static_cast<Cliente*>(yo)->detalleLibreria = QString::fromUtf8(texto);
}

PublicadorMqtt::PublicadorMqtt(const AjustesMqtt& ajustes, const QString& estacion)
    : d_(std::make_unique<Cliente>(ajustes, estacion))
{ }

PublicadorMqtt::~PublicadorMqtt() { d_->terminar(); }

void PublicadorMqtt::publicarRegistro(const RegistroPublicado& registro)
{
    d_->encolar(registro);
    d_->pedirPase();
}

void PublicadorMqtt::publicarEstado(const EstadoEstacion& estado)
{
    d_->encolar(estado);
    {
        std::lock_guard<std::mutex> l(d_->m);
        d_->ultimoEstado = estado;
    }
    d_->pedirPase();
}

QString PublicadorMqtt::tema(const QString& final) const { return d_->base + final; }

// Records and states alike, since the publisher was made.
quint64 PublicadorMqtt::descartados() const { return d_->descartadosTotal.load(); }

// True only once the broker has accepted the session; an open socket is not enough.
bool PublicadorMqtt::conectado() const { return d_->sesion.load(); }

} // namespace basestation::integracion
