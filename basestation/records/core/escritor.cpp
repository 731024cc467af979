#include "basestation/records/core/escritor.h"

namespace basestation {

Escritor::Escritor(std::unique_ptr<Escritura> escritura, QObject* parent)
    : QObject(parent), escritura_(std::move(escritura)),
      // Nothing lives on the thread: it sleeps on its queue, which wakes it soonest.
      obrero_(QStringLiteral("escritor de registros"), shell::Obrero::Espera::Cola)
{
    // The answers are heard on this object's thread, after the listener is set.
    obrero_.arrancar();
}

Escritor::~Escritor()
{
    oyente_ = nullptr;
    detener();
}

quint64 Escritor::encargar(Trabajo trabajo)
{
    // Under the lock: the numbers and the worker's order agree.
    std::lock_guard<std::mutex> cerrado(candado_);
    if (parar_)
        return ultimoEncargado_;
    const quint64 numero = ++ultimoEncargado_;
    obrero_.encargar([this, numero, trabajo = std::move(trabajo)] { hacer(numero, trabajo); });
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
        // The connection was made on the thread and is closed on it, last.
        if (!std::exchange(parar_, true))
            obrero_.encargar([this] { escritura_->cerrar(); });
    }
    // A commit is never cut short: a slow one is said, and waited for.
    obrero_.detener();
    recoger();
}

void Escritor::hacer(quint64 numero, const Trabajo& trabajo)
{
    Respuesta respuesta = trabajo(*escritura_);
    {
        std::lock_guard<std::mutex> cerrado(candado_);
        buzon_.push_back({numero, std::move(respuesta)});
        ultimoHecho_ = numero;
    }
    hecho_.notify_all();
    if (!avisado_.exchange(true))
        QMetaObject::invokeMethod(this, &Escritor::recoger, Qt::QueuedConnection);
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
