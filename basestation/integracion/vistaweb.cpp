#include "basestation/integracion/vistaweb.h"

#include <QTimer>

namespace basestation::integracion {

VistaWeb::VistaWeb(const ServidorWeb::Opciones& opciones, QObject* parent)
    : QObject(parent), obrero_(QStringLiteral("vista web"))
{
    // Made on its thread: the HTTP server's inner sockets belong to the thread
    // that makes them. The work given after this runs after it.
    obrero_.encargar([this, opciones] {
        servidor_ = new ServidorWeb(opciones, obrero_.contexto());
        QString motivo;
        if (servidor_->escuchar(&motivo))
            emit escuchando(servidor_->puerto());
        else
            emit fallo(motivo);
    });
}

VistaWeb::~VistaWeb() { obrero_.detener(); }

void VistaWeb::arrancar() { obrero_.arrancar(); }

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
        if (std::exchange(pedido_, true))
            return;
    }
    obrero_.encargar(
        [this] { QTimer::singleShot(kJuntarMs, obrero_.contexto(), [this] { entregar(); }); });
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
