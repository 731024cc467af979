#include "basestation/records/core/escritor.h"

#include <QThread>

namespace basestation {

Escritor::Escritor(std::unique_ptr<Escritura> escritura, QObject* parent)
    : QObject(parent), escritura_(std::move(escritura))
{
    hilo_.reset(QThread::create([this] { trabajar(); }));
    hilo_->setObjectName(QStringLiteral("escritor de registros"));
    hilo_->start();
}

Escritor::~Escritor()
{
    oyente_ = nullptr;
    detener();
}

quint64 Escritor::encargar(Trabajo trabajo)
{
    quint64 numero = 0;
    {
        std::lock_guard<std::mutex> cerrado(candado_);
        if (parar_)
            return ultimoEncargado_;
        numero = ++ultimoEncargado_;
        encargos_.push_back({numero, std::move(trabajo)});
    }
    // Outside the lock: the thread woken does not wait for it.
    hayTrabajo_.notify_one();
    return numero;
}

void Escritor::esperar(quint64 numero)
{
    {
        std::unique_lock<std::mutex> cerrado(candado_);
        hecho_.wait(cerrado, [&] { return ultimoHecho_ >= numero; });
    }
    recoger();
}

void Escritor::detener()
{
    {
        std::lock_guard<std::mutex> cerrado(candado_);
        parar_ = true;
    }
    hayTrabajo_.notify_one();
    if (hilo_->isRunning())
        hilo_->wait();
    {
        std::lock_guard<std::mutex> cerrado(candado_);
    }
    recoger();
}

void Escritor::trabajar()
{
    for (;;) {
        Encargo encargo;
        {
            std::unique_lock<std::mutex> cerrado(candado_);
            hayTrabajo_.wait(cerrado, [&] { return parar_ || !encargos_.empty(); });
            if (encargos_.empty())
                break;
            encargo = std::move(encargos_.front());
            encargos_.pop_front();
        }
        Respuesta respuesta = encargo.trabajo(*escritura_);
        {
            std::lock_guard<std::mutex> cerrado(candado_);
            buzon_.push_back({encargo.numero, std::move(respuesta)});
            ultimoHecho_ = encargo.numero;
        }
        hecho_.notify_all();
        if (!avisado_.exchange(true))
            QMetaObject::invokeMethod(this, &Escritor::recoger, Qt::QueuedConnection);
    }
    // The connection was made on this thread and is closed on it.
    escritura_->cerrar();
    // What the thread did is seen by whoever locks after it (detener).
    std::lock_guard<std::mutex> cerrado(candado_);
}

void Escritor::recoger()
{
    // Before looking: an answer that comes after the look brings its own event.
    avisado_ = false;
    // One at a time: a listener may wait for more work (esperar) while it hears one.
    for (;;) {
        Entrega entrega;
        {
            std::lock_guard<std::mutex> cerrado(candado_);
            if (buzon_.empty())
                return;
            entrega = std::move(buzon_.front());
            buzon_.pop_front();
        }
        if (oyente_)
            oyente_(entrega.numero, entrega.respuesta);
    }
}

} // namespace basestation
