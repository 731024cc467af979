#pragma once
// The one writer of a record file in this process: every binding of the file
// appends and deletes through it, so rows keep their order. Rows are handed to
// the writer thread (escritor.h) and the caller goes on at once; the rows that
// wait are committed together, in order; a row the file refuses now waits in
// memory, in order, until the file takes it; beyond kFilasEnMemoria rows the
// newer ones go to the spill journal (diario.h), flushed, and come back from
// it in order once the file takes rows again. What still waits when the
// program ends goes to the journal too, replayed at the next start. Before each write the path must
// still name the file in use; when it names another one (or none) the rows go to the file there
// now. It says what happened through its signals; it shows nothing.
//
// It wires its parts: the rows that wait, their bound and journal
// (colapendientes.h), the fault that lasts (episodiofallo.h) and what it knows
// of the file without asking it (vigiaarchivo.h). Its reading side is in
// almacenlectura.cpp.

#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/colapendientes.h"
#include "basestation/records/core/episodiofallo.h"
#include "basestation/records/core/escritor.h"
#include "basestation/records/core/escritura.h"
#include "basestation/records/core/registro.h"
#include "basestation/records/core/vigiaarchivo.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

namespace basestation {

class AlmacenRegistros : public QObject {
    Q_OBJECT
public:
    // The store of the file at ruta that this process shares, made on first use;
    // each tomar() needs a soltar(). It lives on while rows wait.
    static AlmacenRegistros* tomar(const QString& ruta);
    void soltar();

    // A store of the caller's own, outside the shared ones (what still waits
    // when it is destroyed is not written); via says how rows reach the file
    // (see SqliteDirecto).
    explicit AlmacenRegistros(const QString& ruta, QObject* parent = nullptr,
                              ViaSqlite via = ViaSqlite::Directa);
    // The same, with rows reaching the file through escritura.
    AlmacenRegistros(const QString& ruta, std::unique_ptr<Escritura> escritura,
                     QObject* parent = nullptr);
    ~AlmacenRegistros() override;

    const QString& ruta() const { return ruta_; }

    // The file is open for reading and has the table (tries to make it so when
    // it is not yet). Reading asks nothing of writing: a file that takes no rows
    // is read all the same. The first try of all that fails begins a fault, as a
    // refused append does; the first that succeeds has the writer look whether
    // rows could go in, which begins a fault when they could not. The first call
    // (or agregar) hands the rows of the file's spill journal, if any, to the
    // writer, ahead of every other.
    bool listo();
    // Registros as the reading connection found it (once listo()).
    const FormaTabla& forma() const { return lectura_.forma(); }
    // A reader of the file (a binding, the grid) could not read: a damaged
    // file is no longer written into, and a fault begins for it.
    void lecturaFallida(const ConexionRegistros& conexion);

    // Hands the row over and returns at once with the number of the hand-over
    // (counted from 1). The row is saved once filasEscritas names it. A row that
    // comes with a key of its own (an imported one, importaciones.h) keeps it
    // wherever it waits. From any thread: while the file takes rows the writer
    // takes them straight; the store's own thread hears of them only once they
    // are written.
    quint64 agregar(const Registro& registro, const ClaveEnvio& clave = {});
    // Deletes one stored row; a refusal is told by borradoRechazado as well.
    bool borrar(qint64 id);

    // Stored rows (those handed over and not written yet are not counted).
    qint64 cuenta();
    // The count as last known, without asking the file; -1 when unknown.
    qint64 cuentaConocida() const { return vigia_.cuenta(); }
    quint64 generacionConocida() const { return vigia_.generacion(); }
    // Stored rows that come before the row id (in append order).
    qint64 contarAntes(qint64 id);
    // Changes whenever another process changed the file: counts and positions
    // worked out before no longer hold. The file is asked at most once per
    // kMiradaMs (a screen's frame): a caption written for every saved row would
    // otherwise ask it once per row. ahora asks it whatever the time.
    quint64 generacion(bool ahora = false);
    static constexpr int kMiradaMs = 33;

    // Rows handed over and not in the file yet (waiting or being written), in
    // memory or in the spill journal.
    int pendientes() const;
    // Of those, the ones in the journal only, and where it is.
    int enDiario() const;
    QString lugarDiario() const;
    // Rows in memory.
    int enMemoria() const;
    // Why no journal took the rows beyond the bound (they stay in memory); empty
    // when one did.
    const QString& sinDiario() const { return pendientes_.sinDiario(); }
    // While the file refuses rows, at most this many wait in memory (when a
    // journal takes the others, and the store's refusals leave nothing in it);
    // rows of the journal come back as many at a time.
    static constexpr size_t kFilasEnMemoria = 10000;
    // Another bound (for tests).
    void limitarMemoria(size_t filas) { pendientes_.limitar(std::max<size_t>(filas, 1)); }
    // Writes what is waiting, in order, as far as the file allows (the timer's job).
    void reintentar();
    // Returns once the writer has answered for the rows it was handed and for
    // those that came meanwhile while the file takes them; what it answered is
    // told first.
    void esperar();

    // The end of the program: a last write of what waits; what is still left
    // goes to the spill journal, flushed to disk, and one line on standard
    // error says how many rows and where. The writer's thread ends; a row handed
    // over later goes straight to the journal. Returns the rows left in the
    // journal; nothing waiting, it returns at once.
    int terminar();
    // terminar() for every store this process shares.
    static void terminarTodos();

    // Between falloEmpezado and falloTerminado.
    bool enFallo() const { return episodio_.activo(); }
    // Why the file refused last, and what kind of refusal that is.
    const QString& motivo() const { return episodio_.motivo(); }
    ClaseFallo clase() const { return episodio_.clase(); }

    static constexpr int kReintentoMs = 500;
    // At most this many rows in one commit.
    static constexpr int kFilasPorLote = Escritor::kFilasPorLote;
    // How often the window's thread asks a server for its last id: rows other
    // stations append are counted within this time.
    static constexpr int kVistazoServidorMs = 250;

signals:
    // A row is in the file: its commit has returned.
    void filaAgregada(qint64 id);
    // The same, with the row as stored, for a report received now: not for an
    // imported row (importaciones.h), which the plant integration does not
    // announce.
    void registroAgregado(qint64 id, const basestation::Registro& registro);
    // The rows handed over as primera, primera + 1, ... are in the file with
    // these ids, in one commit (id 0: a journal's or an imported row that was
    // there already).
    void filasEscritas(quint64 primera, const QList<qint64>& ids);
    void filaBorrada(qint64 id);
    void borradoRechazado(qint64 id, const QString& motivo);
    // The file refused a row (or could not be opened): rows wait from now on.
    // Told again, without an end between, when the file is found damaged during
    // a fault of another kind.
    void falloEmpezado(const QString& motivo, int pendientes);
    // The file takes rows again; the escritos rows that waited are written, in order.
    void falloTerminado(int escritos);
    // The path named another file than the one in use, or none (borrado), at a
    // write: the rows go to the file at the path now (made anew when missing).
    void archivoCambiado(bool borrado);
    // The rows an earlier run left in a spill journal are in the file: filas
    // were written now (the others were there already). A journal with
    // ilegibles lines that are no row is kept as apartado.
    void diarioRecuperado(int filas, int ilegibles, const QString& apartado);

private:
    void conectarEscritor();
    void cargarDiario();
    void cerrarDiario(const QString& id);
    // During a fault: what waits in memory unmarked and nuevas into the journal,
    // memory keeping its bound with their places there, once the batch with
    // the writer is answered. False: nothing taken (no journal, no fault, or a
    // store whose rows cannot be kept there).
    bool derramarEnFallo(std::vector<FilaEntregada>* nuevas);
    void responder(quint64 numero, const Escritos& escritos);
    // A batch the writer took itself.
    void responderLibres(const EscritosLibres& libres);
    // What a written batch says of the file: the one in use, others' changes.
    void notarArchivo(const Escritos& escritos);
    // A batch refused, or the path naming another file: its filas rows are the
    // first of the pending rows.
    void rechazado(const Escritos& escritos, size_t filas);
    // The rows the writer has not taken come here, in order (not while one of
    // its own batches is still to be heard, whose rows come first).
    void acogerEntregadas();
    void acoger(FilaEntregada fila);
    // The writer takes rows itself whenever nothing else is waiting or wrong.
    bool puedeIrLibre();
    void actualizarLibre();
    // Rows written: counts and signals.
    void contarEscritos(const std::vector<FilaEntregada>& escritas, const Escritos& escritos);
    bool abrirLectura();
    void enviar();
    void comprobarArchivo();
    void cambiarDeArchivo();
    void anotarEscritos(const Escritos& escritos, size_t filas);
    bool rechazarBorrado(qint64 id);
    void empezarFallo();
    void fallar(const QString& motivo, ClaseFallo clase);
    bool danadoSigue();
    // The writer may be handed work: not while the path names the damaged file.
    // The readers that would not see its changes let go of the file first.
    bool escritorPuede();
    void terminarFallo();
    void liberarSiLibre();
    quint64 generacionServidor(bool ahora);
    // A row handed over now, with its key where the store needs one.
    FilaEntregada nuevaFila(const Registro& registro, const ClaveEnvio& clave = {});

    QString ruta_;
    bool servidor_ = false;
    QString consultaVersion_;
    ConexionRegistros lectura_;
    // The writer's part of the rows' keys (Escritura::claveDeEnvio).
    QString claveDeEnvio_;
    // Rows the file refuses beyond the bound go to the journal; no bound where
    // a refusal may have left them in the store and they have no key
    // (Escritura::rechazoSinHuella).
    ColaPendientes pendientes_;
    std::unique_ptr<Escritor> escritor_;
    bool compartido_ = false;
    bool probado_ = false;

    // The batch with the writer now: its work number and its rows (the first
    // pending rows). One at a time: the rows that come meanwhile go in the next.
    quint64 loteEnVuelo_ = 0;
    size_t filasEnVuelo_ = 0;
    Borrado borrado_;

    // Read at the first use of the file (listo or agregar), not before: a
    // store only looked at replays nothing.
    bool diarioCargado_ = false;
    bool acogiendo_ = false;
    std::atomic<bool> terminado_{false};
    // After terminar(), rows of any thread go straight to the journal, one at a time.
    std::mutex terminadoCandado_;

    EpisodioFallo episodio_;
    // The damaged file (device and inode): nothing is written while the path names it.
    IdentidadArchivo danado_;
    VigiaArchivo vigia_;
    // When a server was last asked for its last id from the window's thread.
    QElapsedTimer vistazo_;
};

} // namespace basestation
