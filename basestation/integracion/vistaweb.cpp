#include "basestation/integracion/vistaweb.h"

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
    hilo_.quit();
    hilo_.wait();
}

void VistaWeb::agregarRegistro(const RegistroPublicado& registro)
{
    QMetaObject::invokeMethod(
        contexto_, [this, registro] { servidor_->agregarRegistro(registro); },
        Qt::QueuedConnection);
}

void VistaWeb::cambiarEstado(const EstadoEstacion& estado)
{
    QMetaObject::invokeMethod(
        contexto_, [this, estado] { servidor_->cambiarEstado(estado); }, Qt::QueuedConnection);
}

} // namespace basestation::integracion
