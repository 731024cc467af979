/*
 * Gathers what the station windows show and what the record store commits, and passes it to the
 * MQTT publisher and the web view, whichever the settings ask for. Window signals update estado_,
 * and difundir() sends it on when its content differs from the last one sent, difundido_.
 * Committed rows take a separate path and are forwarded one by one without comparison. The store
 * is taken when the first window is observed and released in the destructor.
 */
#include "basestation/integracion/integracion.h"
#include "basestation/integracion/publicadormqtt.h"
#include "basestation/integracion/vistaweb.h"

#include "basestation/estacion/ventanaestacion.h"
#include "basestation/records/core/almacen.h"
#include "basestation/records/enlace.h"
#include "shell/avisos.h"

#include <QDateTime>
#include <QFile>

Q_LOGGING_CATEGORY(lcIntegracion, "basestation.integracion")

namespace basestation::integracion {

namespace {

const QString kTitulo = QStringLiteral("Integración");

void decir(const QString& texto) { shell::avisar(nullptr, texto, kTitulo, lcIntegracion()); }

QList<QByteArray> imagenesDelMotor()
{
    QList<QByteArray> imagenes;
    for (int n = 1; n <= 6; ++n) {
        QFile archivo(QStringLiteral(":/imagenes/imagen%1.png").arg(n));
        // An image that cannot be opened leaves an empty entry, so image n stays at index n - 1
        // and the list keeps its six places.
        imagenes << (archivo.open(QIODevice::ReadOnly) ? archivo.readAll() : QByteArray());
    }
    return imagenes;
}

Enlace::Estado estadoDe(EstadoEnlace estado)
{
    switch (estado) {
    case EstadoEnlace::Cerrado:
        return Enlace::Estado::Cerrado;
    case EstadoEnlace::Abierto:
        return Enlace::Estado::Abierto;
    case EstadoEnlace::Esperando:
        return Enlace::Estado::Esperando;
    case EstadoEnlace::Conectado:
        return Enlace::Estado::Conectado;
    case EstadoEnlace::Fallo:
        return Enlace::Estado::Fallo;
    }
    // Reached by a value outside the enum. The switch has no default, so a compiler can warn when
    // a new state lacks its case.
    return Enlace::Estado::Cerrado;
}

} // namespace

Integracion::Integracion(const AjustesIntegracion& ajustes, QObject* parent)
    : QObject(parent), ajustes_(ajustes)
{
    if (ajustes_.mqtt) {
        mqtt_ = std::make_unique<PublicadorMqtt>(*ajustes_.mqtt, ajustes_.estacion);
        qCInfo(lcMqtt).noquote() << QStringLiteral("Se publica en %1 como «%2».")
                                        .arg(ajustes_.mqtt->descripcion(), ajustes_.estacion);
    }
    if (ajustes_.web) {
        web_ = new VistaWeb({*ajustes_.web, ajustes_.estacion, imagenesDelMotor()}, this);
        // Both signals are connected before arrancar(), so that a result reported during the start
        // is not lost. The view is a child of this object and is deleted with it.
        connect(web_, &VistaWeb::escuchando, this, &Integracion::vista_escuchando);
        connect(web_, &VistaWeb::fallo, this, &Integracion::vista_fallo);
        web_->arrancar();
    }
    // primero_ is still true, so this first state goes out although it equals the empty
    // difundido_: receivers learn of the station before any window is observed.
    difundir();
}

Integracion::~Integracion()
{
    // Pairs with tomar() in seguirAlmacen(); almacen_ stays null when no window was ever observed.
    if (almacen_)
        almacen_->soltar();
}

std::unique_ptr<Integracion> Integracion::desdeEntorno()
{
    const AjustesIntegracion ajustes = leerAjustes();
    // Told before the activa() test, so a fault in the settings is reported even when it leaves
    // nothing to run and no object is made.
    if (!ajustes.errores.isEmpty())
        decir(ajustes.errores.join(u'\n'));
    if (!ajustes.activa())
        return nullptr;
    return std::make_unique<Integracion>(ajustes);
}

void Integracion::observar(VentanaEstacion* ventana, Via via)
{
    (via == Via::Serie ? serie_ : internet_) = ventana;
    connect(ventana, &VentanaEstacion::lecturaMostrada, this,
            &Integracion::ventana_lecturaMostrada);
    connect(ventana, &VentanaEstacion::enlaceCambiado, this, &Integracion::ventana_enlaceCambiado);
    // A window that goes takes its link with it.
    connect(ventana, &QObject::destroyed, this, &Integracion::ventana_destroyed);
    seguirAlmacen(ventana);
    // enlaceCambiado tells of later changes; this call picks up the state the link already has.
    ventana_enlaceCambiado();
}

void Integracion::seguirAlmacen(VentanaEstacion* ventana)
{
    // The first window decides which store is followed. A second window must not connect again, or
    // every row would be sent twice.
    if (almacen_)
        return;
    almacen_ = AlmacenRegistros::tomar(ventana->enlace().ruta());
    connect(almacen_, &AlmacenRegistros::registroAgregado, this,
            &Integracion::almacen_registroAgregado);
}

void Integracion::almacen_registroAgregado(qint64 id, const Registro& registro)
{
    // Filled by position, so the order must match the fields of RegistroPublicado. The time is
    // taken here, when the store's signal arrives, and is not the report's own Fecha and Hora.
    const RegistroPublicado r{id,
                              registro.Motor,
                              registro.Fecha,
                              registro.Temperatura,
                              registro.Alarma,
                              registro.Hora,
                              QDateTime::currentMSecsSinceEpoch()};
    if (mqtt_)
        mqtt_->publicarRegistro(r);
    if (web_)
        web_->agregarRegistro(r);
}

void Integracion::ventana_lecturaMostrada(const QString& motor, const QString& alarma,
                                          const QString& temperatura, int imagen)
{
    // Both windows write the same four fields, so the state carries the latest reading from either
    // of them.
    estado_.Motor = motor;
    estado_.Alarma = alarma;
    estado_.Temperatura = temperatura;
    estado_.imagen = imagen;
    difundir();
}

Enlace Integracion::enlaceDe(const VentanaEstacion* ventana) const
{
    // A link without a window is reported as Cerrado with no detail, so the state always describes
    // both links.
    if (!ventana)
        return {};
    return {estadoDe(ventana->estadoEnlace()), ventana->detalleEnlace()};
}

void Integracion::ventana_enlaceCambiado()
{
    estado_.serie = enlaceDe(serie_);
    estado_.escucha = enlaceDe(internet_);
    difundir();
}

void Integracion::ventana_destroyed(QObject* ventana)
{
    // A widget says destroyed() while it is half gone: only its address is used.
    if (ventana == serie_)
        serie_ = nullptr;
    if (ventana == internet_)
        internet_ = nullptr;
    ventana_enlaceCambiado();
}

void Integracion::difundir()
{
    // mismoContenido() leaves out cambiadoMs, so a telegram that repeats the same motor, alarm,
    // temperature and image sends nothing, and the time sent remains that of the last real change.
    if (!primero_ && estado_.mismoContenido(difundido_))
        return;
    primero_ = false;
    estado_.cambiadoMs = QDateTime::currentMSecsSinceEpoch();
    difundido_ = estado_;
    if (mqtt_)
        mqtt_->publicarEstado(estado_);
    if (web_)
        web_->cambiarEstado(estado_);
}

void Integracion::vista_escuchando(quint16 puerto)
{
    // Works on a copy, so the message names the port really in use, for instance the one the
    // system chose when 0 was asked for, while ajustes_ keeps the request.
    AjustesWeb donde = *ajustes_.web;
    donde.puerto = puerto;
    qCInfo(lcWeb).noquote() << QStringLiteral("Vista web en http://%1/%2")
                                   .arg(donde.descripcion(),
                                        donde.token.isEmpty()
                                            ? QString()
                                            : QStringLiteral(" (con token de acceso)"));
    emit vistaEscuchando(puerto);
}

void Integracion::vista_fallo(const QString& motivo) { decir(motivo); }

} // namespace basestation::integracion
