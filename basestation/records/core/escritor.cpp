#include "basestation/records/core/escritor.h"
#include "basestation/records/core/bitacora.h"

#include "shell/sistema/plataforma.h"

#include <QThread>
#include <QTimer>

#include <chrono>

namespace basestation {

namespace {

// A screen's frame: answers come back at most this often.
constexpr int kCuadroMs = 16;

} // namespace

int Escritor::esperaActivaUs()
{
    bool ok = false;
    const int us = qEnvironmentVariableIntValue("BASESTATION_ESPERA_ACTIVA_US", &ok);
    return ok && us >= 0 ? qMin(us, 1000) : 0;
}

Escritor::Escritor(std::unique_ptr<Escritura> escritura, QObject* parent)
    : QObject(parent), escritura_(std::move(escritura)), esperaActivaUs_(esperaActivaUs())
{
    cuadro_ = new QTimer(this);
    cuadro_->setSingleShot(true);
    cuadro_->setInterval(kCuadroMs);
    connect(cuadro_, &QTimer::timeout, this, &Escritor::cuadro_timeout);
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

quint64 Escritor::ultimoEncargado()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    return ultimoEncargado_;
}

void Escritor::esperar(quint64 numero)
{
    {
        std::unique_lock<std::mutex> cerrado(candado_);
        // The rows handed over so far too, while the thread takes them itself.
        const quint64 hasta = entregas_;
        hecho_.wait(cerrado, [&] {
            const bool enCurso = loteLibreEnCurso_ && enCursoDesde_ <= hasta;
            const bool esperan
                = libre_ && !parar_ && !filas_.empty() && filas_.front().entrega <= hasta;
            return ultimoHecho_ >= numero && !enCurso && !esperan;
        });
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

quint64 Escritor::entregar(const Registro& registro, const QString& claveDeEnvio,
                           const ClaveEnvio& clave)
{
    bool despertar = false;
    std::function<void()> aviso;
    quint64 numero = 0;
    {
        std::lock_guard<std::mutex> cerrado(candado_);
        numero = ++entregas_;
        FilaEntregada fila{numero, registro, QString(), 0, clave};
        if (clave.vacia() && !claveDeEnvio.isEmpty())
            fila.clave = {claveDeEnvio, qint64(numero)};
        filas_.push_back(std::move(fila));
        esperando_.store(filas_.size(), std::memory_order_relaxed);
        despertar = libre_ && !parar_;
        if (!despertar && !avisadoFilas_) {
            avisadoFilas_ = true;
            aviso = avisoFilas_;
        }
    }
    if (despertar)
        hayTrabajo_.notify_one();
    else if (aviso)
        aviso();
    return numero;
}

quint64 Escritor::reservar(quint64 n)
{
    std::lock_guard<std::mutex> cerrado(candado_);
    const quint64 primera = entregas_ + 1;
    entregas_ += n;
    return primera;
}

quint64 Escritor::entregadas()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    return entregas_;
}

std::vector<FilaEntregada> Escritor::tomarFilas()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    std::vector<FilaEntregada> filas(std::make_move_iterator(filas_.begin()),
                                     std::make_move_iterator(filas_.end()));
    filas_.clear();
    esperando_.store(0, std::memory_order_relaxed);
    avisadoFilas_ = false;
    return filas;
}

void Escritor::ponerLibre(bool libre, const IdentidadArchivo& esperada)
{
    {
        std::lock_guard<std::mutex> cerrado(candado_);
        // The refused batch's rows come back ahead of every other first.
        if (rechazosSinOir_ > 0)
            libre = false;
        if (libre == libre_ && (!libre || esperada == esperada_))
            return;
        libre_ = libre;
        esperada_ = esperada;
    }
    hayTrabajo_.notify_one();
    hecho_.notify_all();
}

bool Escritor::libre()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    return libre_;
}

int Escritor::filasSinResolver()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    return int(filas_.size() + enLotesLibres_);
}

bool Escritor::libresSinOir()
{
    std::lock_guard<std::mutex> cerrado(candado_);
    return enLotesLibres_ > 0;
}

bool Escritor::tomarLote(std::unique_lock<std::mutex>&, Lote* lote)
{
    if (!libre_ || filas_.empty())
        return false;
    if (puedeTomar_ && !puedeTomar_()) {
        // The store takes them, on its own thread.
        libre_ = false;
        if (!avisadoFilas_) {
            avisadoFilas_ = true;
            if (avisoFilas_)
                avisoFilas_();
        }
        return false;
    }
    const size_t n = std::min(filas_.size(), size_t(kFilasPorLote));
    lote->filas.assign(std::make_move_iterator(filas_.begin()),
                       std::make_move_iterator(filas_.begin() + std::ptrdiff_t(n)));
    filas_.erase(filas_.begin(), filas_.begin() + std::ptrdiff_t(n));
    esperando_.store(filas_.size(), std::memory_order_relaxed);
    lote->esperada = esperada_;
    enLotesLibres_ += n;
    loteLibreEnCurso_ = true;
    enCursoDesde_ = lote->filas.front().entrega;
    return true;
}

void Escritor::trabajar()
{
    // As the reading threads: work on the window's thread (a repaint, the
    // status list's layout) or elsewhere on a loaded machine would keep a thread
    // of ordinary priority off the processor for milliseconds between a row's
    // arrival and its commit. It sleeps on its queue and on the disk otherwise.
    const QString motivo = shell::sistema::pedirTiempoReal();
    if (!motivo.isEmpty())
        qCDebug(lcRegistros).noquote() << "Escritura con prioridad normal:" << motivo;
    for (;;) {
        Encargo encargo;
        Lote lote;
        bool propio = false;
        {
            std::unique_lock<std::mutex> cerrado(candado_);
            hayTrabajo_.wait(cerrado, [&] {
                return parar_ || !encargos_.empty() || (libre_ && !filas_.empty());
            });
            // Rows handed over before the work that came after them.
            if (!parar_ && tomarLote(cerrado, &lote)) {
                propio = true;
            } else if (!encargos_.empty()) {
                encargo = std::move(encargos_.front());
                encargos_.pop_front();
            } else if (parar_) {
                break;
            } else {
                continue;
            }
        }
        Respuesta respuesta;
        if (propio) {
            EscritosLibres escritos{escritura_->escribir(lote), std::move(lote.filas)};
            respuesta = std::move(escritos);
        } else {
            respuesta = encargo.trabajo(*escritura_);
        }
        size_t libres = 0;
        bool rechazado = false;
        {
            std::lock_guard<std::mutex> cerrado(candado_);
            if (const auto* e = std::get_if<EscritosLibres>(&respuesta)) {
                libres = e->filas.size();
                loteLibreEnCurso_ = false;
                // A refusal, or another file at the path: the store decides.
                rechazado = !e->escritos.bien || e->escritos.cambiado;
                if (rechazado) {
                    libre_ = false;
                    ++rechazosSinOir_;
                } else if (e->escritos.identidad.existe) {
                    esperada_ = e->escritos.identidad;
                }
            }
            buzon_.push_back({encargo.numero, std::move(respuesta), libres, rechazado});
            if (!propio)
                ultimoHecho_ = encargo.numero;
        }
        hecho_.notify_all();
        avisar();
        if (propio && esperaActivaUs_ > 0) {
            // More rows may be on their way: a little while awake costs less
            // than being woken.
            const auto fin
                = std::chrono::steady_clock::now() + std::chrono::microseconds(esperaActivaUs_);
            while (esperando_.load(std::memory_order_relaxed) == 0
                   && std::chrono::steady_clock::now() < fin) { }
        }
    }
    // The connection was made on this thread and is closed on it.
    escritura_->cerrar();
    // What the thread did is seen by whoever locks after it (detener).
    std::lock_guard<std::mutex> cerrado(candado_);
}

void Escritor::avisar()
{
    if (!avisado_.exchange(true))
        QMetaObject::invokeMethod(
            this,
            [this] {
                recoger();
                // The next answers wait for the frame to pass.
                cuadro_->start();
            },
            Qt::QueuedConnection);
}

void Escritor::cuadro_timeout()
{
    avisado_ = false;
    bool hay = false;
    {
        std::lock_guard<std::mutex> cerrado(candado_);
        hay = !buzon_.empty();
    }
    if (hay && !avisado_.exchange(true)) {
        recoger();
        cuadro_->start();
    }
}

void Escritor::recoger()
{
    // One at a time: a listener may wait for more work (esperar) while it hears one.
    for (;;) {
        Entrega entrega;
        {
            std::lock_guard<std::mutex> cerrado(candado_);
            if (buzon_.empty())
                return;
            entrega = std::move(buzon_.front());
            buzon_.pop_front();
            enLotesLibres_ -= entrega.libres;
            if (entrega.rechazado)
                --rechazosSinOir_;
        }
        if (oyente_)
            oyente_(entrega.numero, entrega.respuesta);
    }
}

} // namespace basestation
