#pragma once
// A long-lived thread of its own that does the work given to it, one piece at a
// time, in the order given. With the fan-out that a function starts and joins
// before it returns, it is the one way the programs keep a thread.
//
// Its life: made; its signals connected, and work given (which waits); then
// arrancar(). At the end detener() lets the work given before it finish,
// destroys what lives on the thread there, and joins the thread.
//
// Between pieces of work the thread sleeps either in an event loop, for what
// lives on it (timers, sockets, a server), or on its queue alone, which wakes
// it sooner and costs less when nothing else needs the thread.

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QObject;
class QThread;

namespace shell {

class Obrero {
public:
    using Trabajo = std::function<void()>;

    enum class Espera {
        Eventos, // an event loop: objects may live on the thread (contexto())
        Cola,    // on the queue alone: nothing lives on the thread, contexto() is null
    };

    // nombre: the thread's name, as a profile or top shows it.
    explicit Obrero(const QString& nombre, Espera espera = Espera::Eventos);
    // detener() if it was not stopped yet.
    ~Obrero();
    Obrero(const Obrero&) = delete;
    Obrero& operator=(const Obrero&) = delete;

    // Starts the thread; the work given so far begins. Once.
    void arrancar();
    // From any thread: trabajo runs on the thread after the work given before it.
    // False, and it never runs, once detener() was called.
    bool encargar(Trabajo trabajo);
    // Lives on the thread: the parent of what is made there. It and its children
    // are destroyed on the thread, after the last work.
    QObject* contexto() const { return contexto_; }
    // The work given so far is done, then the thread ends and is joined. A
    // thread that takes longer than plazo is said on standard error and still
    // waited for, never left running: false then. Work given to a worker that
    // never started is dropped. Not from the worker's own thread.
    bool detener(std::chrono::milliseconds plazo = kPlazo);
    // Whether the caller runs on this worker's thread.
    bool enSuHilo() const;

    static constexpr std::chrono::milliseconds kPlazo{5000};

private:
    class Hilo;
    class Contexto;
    // ultimo: nothing is taken after this one.
    bool poner(Trabajo trabajo, bool ultimo);
    void atender(); // on the thread, with an event loop: the work that waits, in order
    void vaciar();  // on the thread, on the queue alone: everything until the last

    const Espera espera_;
    std::unique_ptr<Hilo> hilo_;
    QObject* contexto_ = nullptr;

    std::mutex candado_;
    std::condition_variable hayTrabajo_;
    std::deque<Trabajo> trabajos_;
    bool avisado_ = false; // an event to do the waiting work is on its way
    bool cerrado_ = false; // detener() was called: nothing more is taken
    bool arrancado_ = false;
    bool detenido_ = false;
};

} // namespace shell
