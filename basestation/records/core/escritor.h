#pragma once
// The writer thread of a store, its long-lived queue worker: work is done on a
// thread of its own, one piece at a time in the order it was given, so the
// caller's thread never waits for the disk. The answers come back on the
// caller's thread, in the same order, at most once per frame.
//
// Rows are handed over here too, from any thread (entregar): numbered and kept
// in order. While the store lets it (ponerLibre), the thread takes every row
// waiting as one batch (at most kFilasPorLote) and writes it itself, without
// the caller's thread; otherwise the store takes them (tomarFilas) and hands
// them over as work of its own. A batch the store refuses ends that: the rows
// come back in its answer and the thread takes no more until told again, once
// that answer is heard (its rows go ahead of every other).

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
class QTimer;

namespace basestation {

// The answer for a batch the thread took itself: what was written, and its rows.
struct EscritosLibres {
    Escritos escritos;
    std::vector<FilaEntregada> filas;
};

class Escritor : public QObject {
    Q_OBJECT
public:
    using Respuesta = std::variant<std::monostate, Escritos, Borrado, EscritosLibres>;
    using Trabajo = std::function<Respuesta(Escritura&)>;
    using Oyente = std::function<void(quint64 numero, const Respuesta& respuesta)>;

    static constexpr int kFilasPorLote = 4096;
    // How long the thread looks for more rows before it sleeps, once it has
    // written (BASESTATION_ESPERA_ACTIVA_US; 0: it sleeps at once).
    static int esperaActivaUs();

    // The thread starts here and runs escritura from now on.
    explicit Escritor(std::unique_ptr<Escritura> escritura, QObject* parent = nullptr);
    // Ends the thread once the work given is done; answers not yet heard are dropped.
    ~Escritor() override;

    // Who hears the answers, one at a time, on this object's thread.
    void alResponder(Oyente oyente) { oyente_ = std::move(oyente); }
    // Work after the work already given; its number, counted from 1.
    quint64 encargar(Trabajo trabajo);
    // Returns once the work numbered numero and all before it is done and its
    // answers heard, the batches the thread takes itself meanwhile included.
    void esperar(quint64 numero);
    quint64 ultimoEncargado();
    // The work given is done and heard, and the thread ends. Nothing more is taken.
    void detener();

    // From any thread: the row, numbered (from 1, in the order of the calls),
    // and kept with its key (claveDeEnvio and its number; none when empty).
    // A row with a key of its own (clave) keeps it; the others get claveDeEnvio's.
    quint64 entregar(const Registro& registro, const QString& claveDeEnvio,
                     const ClaveEnvio& clave = {});
    // Numbers for n rows that come from elsewhere (a journal): the first.
    quint64 reservar(quint64 n);
    quint64 entregadas();
    // The rows handed over that the thread has not taken, in order.
    std::vector<FilaEntregada> tomarFilas();
    // Whether the thread takes the rows itself; esperada: the file it writes to.
    // Not while a batch it took and the file refused is not heard yet.
    void ponerLibre(bool libre, const IdentidadArchivo& esperada = {});
    bool libre();
    // Rows handed over and not yet answered for (waiting or in a batch of the thread's).
    int filasSinResolver();
    // A batch the thread took itself is not heard yet.
    bool libresSinOir();
    // Called from the thread that handed a row over while the thread does not
    // take them itself: once, until tomarFilas.
    void alHaberFilas(std::function<void()> aviso) { avisoFilas_ = std::move(aviso); }
    // Called on the writer's thread before it takes a batch itself: false
    // leaves the rows to the store (the store is told, as by alHaberFilas).
    void alTomarLote(std::function<bool()> puede) { puedeTomar_ = std::move(puede); }

private:
    struct Encargo {
        quint64 numero = 0;
        Trabajo trabajo;
    };
    struct Entrega {
        quint64 numero = 0;
        Respuesta respuesta;
        size_t libres = 0;      // rows of a batch the thread took
        bool rechazado = false; // that batch, refused
    };

    void trabajar(); // on the thread
    // A batch of the rows waiting, when the thread may take one (under the lock).
    bool tomarLote(std::unique_lock<std::mutex>& cerrado, Lote* lote);
    void recoger(); // the answers that came, on this object's thread
    void cuadro_timeout();
    void avisar();

    std::unique_ptr<Escritura> escritura_;
    std::unique_ptr<QThread> hilo_;
    Oyente oyente_;
    std::function<void()> avisoFilas_;
    std::function<bool()> puedeTomar_;
    QTimer* cuadro_ = nullptr;

    std::mutex candado_;
    std::condition_variable hayTrabajo_;
    std::condition_variable hecho_;
    std::deque<Encargo> encargos_;
    std::deque<Entrega> buzon_;
    quint64 ultimoEncargado_ = 0;
    quint64 ultimoHecho_ = 0;
    bool parar_ = false;
    // The hand-over of rows.
    std::deque<FilaEntregada> filas_;
    quint64 entregas_ = 0;
    bool libre_ = false;
    IdentidadArchivo esperada_;
    size_t enLotesLibres_ = 0;
    // Batches the thread took, refused, whose answers are not heard yet.
    int rechazosSinOir_ = 0;
    // A batch of the thread's own is being written, from this hand-over number on.
    bool loteLibreEnCurso_ = false;
    quint64 enCursoDesde_ = 0;
    bool avisadoFilas_ = false;
    std::atomic<size_t> esperando_{0};
    // An event to hear the answers is on its way, or a frame has not passed
    // since the last: one is enough for all.
    std::atomic<bool> avisado_{false};
    const int esperaActivaUs_;
};

} // namespace basestation
