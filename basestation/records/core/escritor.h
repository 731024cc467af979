#pragma once
// The writer thread of a store: work is done on a thread of its own, one piece
// at a time in the order it was given, so the caller's thread never waits for
// the disk. The answers come back on the caller's thread, in the same order.

#include "basestation/records/core/escritura.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <variant>

class QThread;

namespace basestation {

class Escritor : public QObject {
    Q_OBJECT
public:
    using Respuesta = std::variant<std::monostate, Escritos, Borrado>;
    using Trabajo = std::function<Respuesta(Escritura&)>;
    using Oyente = std::function<void(quint64 numero, const Respuesta& respuesta)>;

    // The thread starts here and runs escritura from now on.
    explicit Escritor(std::unique_ptr<Escritura> escritura, QObject* parent = nullptr);
    // Ends the thread once the work given is done; answers not yet heard are dropped.
    ~Escritor() override;

    // Who hears the answers, one at a time, on this object's thread.
    void alResponder(Oyente oyente) { oyente_ = std::move(oyente); }
    // Work after the work already given; its number, counted from 1.
    quint64 encargar(Trabajo trabajo);
    // Returns once the work numbered numero and all before it is done and its
    // answers heard.
    void esperar(quint64 numero);
    // The work given is done and heard, and the thread ends. Nothing more is taken.
    void detener();

private:
    struct Encargo {
        quint64 numero = 0;
        Trabajo trabajo;
    };
    struct Entrega {
        quint64 numero = 0;
        Respuesta respuesta;
    };

    void trabajar(); // on the thread
    void recoger();  // the answers that came, on this object's thread

    std::unique_ptr<Escritura> escritura_;
    std::unique_ptr<QThread> hilo_;
    Oyente oyente_;

    std::mutex candado_;
    std::condition_variable hayTrabajo_;
    std::condition_variable hecho_;
    std::deque<Encargo> encargos_;
    std::deque<Entrega> buzon_;
    quint64 ultimoEncargado_ = 0;
    quint64 ultimoHecho_ = 0;
    bool parar_ = false;
    // An event to hear the answers is on its way: one is enough for all.
    std::atomic<bool> avisado_{false};
};

} // namespace basestation
