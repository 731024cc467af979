#include "obrero.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLoggingCategory>
#include <QObject>
#include <QThread>

#include <utility>

namespace shell {

namespace {

Q_LOGGING_CATEGORY(lcHilos, "estaciones.hilos", QtInfoMsg)

const QEvent::Type kHayTrabajo = QEvent::Type(QEvent::registerEventType());

} // namespace

// Lives on the thread; an event of its own asks it for the work that waits.
// A plain event, owned by Qt once posted, shares nothing with the poster.
class Obrero::Contexto final : public QObject {
public:
    explicit Contexto(Obrero& obrero) : obrero_(obrero) { }

protected:
    bool event(QEvent* evento) override
    {
        if (evento->type() != kHayTrabajo)
            return QObject::event(evento);
        obrero_.atender();
        return true;
    }

private:
    Obrero& obrero_;
};

// The event loop, then what lives on the thread goes, on the thread; or the
// queue alone.
class Obrero::Hilo final : public QThread {
public:
    explicit Hilo(Obrero& obrero) : obrero_(obrero) { }

protected:
    void run() override
    {
        if (obrero_.espera_ == Espera::Cola) {
            obrero_.vaciar();
        } else {
            exec();
            delete obrero_.contexto_;
        }
        // What the thread did is seen by whoever takes the lock after it
        // (detener), also by a checker that does not see into Qt's wait.
        std::lock_guard<std::mutex> cerrado(obrero_.candado_);
    }

private:
    Obrero& obrero_;
};

Obrero::Obrero(const QString& nombre, Espera espera)
    : espera_(espera), hilo_(std::make_unique<Hilo>(*this))
{
    hilo_->setObjectName(nombre);
    if (espera_ == Espera::Eventos) {
        contexto_ = new Contexto(*this);
        contexto_->moveToThread(hilo_.get());
    }
}

Obrero::~Obrero()
{
    detener();
    if (!arrancado_)
        delete contexto_;
}

void Obrero::arrancar()
{
    if (std::exchange(arrancado_, true))
        return;
    hilo_->start();
}

bool Obrero::encargar(Trabajo trabajo) { return poner(std::move(trabajo), false); }

bool Obrero::poner(Trabajo trabajo, bool ultimo)
{
    {
        std::lock_guard<std::mutex> cerrado(candado_);
        if (cerrado_)
            return false;
        cerrado_ = ultimo;
        trabajos_.push_back(std::move(trabajo));
        if (espera_ == Espera::Eventos && std::exchange(avisado_, true))
            return true;
    }
    if (espera_ == Espera::Cola) {
        // Outside the lock: the thread woken does not wait for it.
        hayTrabajo_.notify_one();
        return true;
    }
    // One event for all that comes before it is taken; it waits in the
    // thread's queue until the thread starts.
    QCoreApplication::postEvent(contexto_, new QEvent(kHayTrabajo));
    return true;
}

void Obrero::atender()
{
    for (;;) {
        Trabajo trabajo;
        {
            std::lock_guard<std::mutex> cerrado(candado_);
            if (trabajos_.empty()) {
                avisado_ = false;
                return;
            }
            trabajo = std::move(trabajos_.front());
            trabajos_.pop_front();
        }
        trabajo();
    }
}

void Obrero::vaciar()
{
    for (;;) {
        Trabajo trabajo;
        {
            std::unique_lock<std::mutex> cerrado(candado_);
            hayTrabajo_.wait(cerrado, [this] { return cerrado_ || !trabajos_.empty(); });
            if (trabajos_.empty())
                return;
            trabajo = std::move(trabajos_.front());
            trabajos_.pop_front();
        }
        trabajo();
    }
}

bool Obrero::detener(std::chrono::milliseconds plazo)
{
    if (std::exchange(detenido_, true))
        return true;
    if (!arrancado_) {
        std::lock_guard<std::mutex> cerrado(candado_);
        cerrado_ = true;
        trabajos_.clear();
        return true;
    }
    // Last in the queue: the loop ends after the work given before.
    if (espera_ == Espera::Eventos)
        poner([this] { hilo_->quit(); }, true);
    else
        poner([] {}, true);
    const bool aTiempo = hilo_->wait(QDeadlineTimer(plazo));
    if (!aTiempo) {
        qCWarning(lcHilos).noquote()
            << QStringLiteral("El hilo «%1» no terminó en %2 ms; se espera a que termine.")
                   .arg(hilo_->objectName())
                   .arg(plazo.count());
        hilo_->wait();
    }
    std::lock_guard<std::mutex> cerrado(candado_);
    return aTiempo;
}

bool Obrero::enSuHilo() const { return QThread::currentThread() == hilo_.get(); }

} // namespace shell
