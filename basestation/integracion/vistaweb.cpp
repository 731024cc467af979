/*
 * Runs a ServidorWeb on its own thread and feeds it from whichever thread calls in. Reports and
 * states are parked under m_, the first one parked posts a single hand-over, and entregar takes
 * the whole lot on the server's thread. The parked data is shared between threads and touched only
 * with m_ held, while servidor_ is used only on hilo_.
 */
#include "basestation/integracion/vistaweb.h"

#include <QTimer>

namespace basestation::integracion {

VistaWeb::VistaWeb(const ServidorWeb::Opciones& opciones, QObject* parent)
    : QObject(parent), contexto_(new QObject)
{
    hilo_.setObjectName(QStringLiteral("vista web"));
    contexto_->moveToThread(&hilo_);
    connect(&hilo_, &QThread::finished, contexto_, &QObject::deleteLater);
    hilo_.start();
    // Made on its thread: the HTTP server's inner sockets belong to the thread
    // that makes them. Calls posted after this one run after it.
    QMetaObject::invokeMethod(
        contexto_,
        [this, opciones] {
            servidor_ = new ServidorWeb(opciones, contexto_);
            QString motivo;
            if (servidor_->escuchar(&motivo))
                emit escuchando(servidor_->puerto());
            else
                emit fallo(motivo);
        },
        Qt::QueuedConnection);
}

VistaWeb::~VistaWeb()
{
    // The server is a child of contexto_, so it goes on its own thread when the loop ends, and
    // wait keeps this object alive until then.
    hilo_.quit();
    hilo_.wait();
}

void VistaWeb::agregarRegistro(const RegistroPublicado& registro) { guardar(registro, {}); }

void VistaWeb::cambiarEstado(const EstadoEstacion& estado) { guardar({}, estado); }

void VistaWeb::guardar(const std::optional<RegistroPublicado>& registro,
                       const std::optional<EstadoEstacion>& estado)
{
    {
        std::lock_guard<std::mutex> l(m_);
        if (registro)
            registros_.push_back(*registro);
        if (estado)
            estado_ = estado;
        // Three reports within 20 ms post one call: the first sets pedido_, the others only add to
        // the queue. Reports are all kept, but a newer state replaces the waiting one.
        if (std::exchange(pedido_, true))
            return;
    }
    QMetaObject::invokeMethod(
        contexto_, [this] { QTimer::singleShot(kJuntarMs, contexto_, [this] { entregar(); }); },
        Qt::QueuedConnection);
}

void VistaWeb::entregar()
{
    std::vector<RegistroPublicado> registros;
    std::optional<EstadoEstacion> estado;
    {
        std::lock_guard<std::mutex> l(m_);
        registros.swap(registros_);
        estado.swap(estado_);
        pedido_ = false;
    }
    // The state first: a report's state changed before the report was committed.
    if (estado)
        servidor_->cambiarEstado(*estado);
    for (const RegistroPublicado& r : registros)
        servidor_->agregarRegistro(r);
}

} // namespace basestation::integracion
