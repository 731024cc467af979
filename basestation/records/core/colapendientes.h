#pragma once
// The rows handed over and not yet in the record file, in order: in memory up
// to a bound, the others in the spill journal (diario.h), flushed, from where
// they come back into memory in order as the file takes rows again. During a
// fault every row is put in the journal before it counts as kept, memory
// holding at most its bound of them with their place there. Also the journals
// being replayed: which of their rows are not in the file yet. It knows
// nothing of the file or of the writer: the store gives it rows and takes
// batches from its front.

#include "basestation/records/core/escritura.h"

#include <QElapsedTimer>
#include <QStringList>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace basestation {

class DiarioRegistros;

class ColaPendientes {
public:
    // ruta: the record file (or server) whose journal this is. limite: rows in
    // memory during a fault; SIZE_MAX keeps them all there and never in the
    // journal during a fault (rows that a refusal may have left in the store
    // and that carry no key: written again from a journal they could be twice).
    ColaPendientes(const QString& ruta, size_t limite);
    ~ColaPendientes();

    // The rows in memory, in order: batches are the first of them.
    std::deque<FilaEntregada>& filas() { return cola_; }
    const std::deque<FilaEntregada>& filas() const { return cola_; }
    // Nothing in memory, nor behind the journal.
    bool vacia() const { return cola_.empty() && tras_.empty(); }
    size_t enMemoria() const { return cola_.size() + tras_.size(); }
    // Rows only in the journal.
    int enDiario() const;
    // Rows in the journal that memory does not hold, or rows kept in memory
    // behind them: a new row goes behind them.
    bool detrasDelDiario() const;
    bool llena() const { return cola_.size() >= limite_; }
    bool conLimite() const { return limite_ != SIZE_MAX; }
    void limitar(size_t filas) { limite_ = filas; }
    // Rows of memory that have no place in a journal.
    bool conFilasSinMarca() const;
    // Why no journal took the rows last (they stay in memory); empty when one did.
    const QString& sinDiario() const { return sinDiario_; }
    // Where this run's journal is, when there is one.
    QString lugarDiario() const;
    DiarioRegistros& diario() { return *diario_; }

    // A row handed over: behind the journal's when rows wait there, into the
    // journal when memory is full during a fault (enFallo).
    void acoger(FilaEntregada fila, bool enFallo);
    // During a fault: the rows of memory that have no place in the journal and
    // nuevas (taken) into it, memory keeping its bound with their places
    // there. False: nothing taken (no journal, or no bound).
    bool derramarEnFallo(std::vector<FilaEntregada>* nuevas);
    // Rows of the journal into memory, up to the bound, in order; once none is
    // left there, the rows kept behind them.
    void cargarMas();
    // Rows back ahead of every other (a batch the writer took and the file refused).
    void devolver(const std::vector<FilaEntregada>& filas);
    // The first n rows are in the file (ids as the writer gave them, 0: a
    // journal's row that was there already): the journals of which no row is
    // left to write, in the order they were done.
    std::vector<QString> notarEscritas(size_t n, const std::vector<qint64>& ids);
    // The first n rows leave memory.
    std::vector<FilaEntregada> quitarPrimeras(size_t n);
    // Every row, out of memory (the end of the program).
    std::vector<FilaEntregada> tomarTodas();

    // The journals that earlier runs left: read, their rows ahead of every
    // other, numbered from reservar(how many). Those without rows, in vacios.
    // False: there were none.
    bool cargarDiarios(const std::function<quint64(quint64)>& reservar,
                       std::vector<QString>* vacios);
    // A journal being replayed: its rows not in the file yet, and those written.
    struct Reposicion {
        int faltan = 0;
        int escritas = 0;
    };
    // The replay of that journal is over; false when it was not being replayed.
    bool cerrarReposicion(const QString& id, Reposicion* reposicion);
    // Rows into the journal (the end of the program), unless their own
    // journal holds them; lugares: where they are. How many are in one now.
    int guardarEnDiario(const std::vector<FilaEntregada>& filas, const QString& visible,
                        QStringList* lugares);

    // A journal that refused rows is not tried again for every row, only once per this.
    static constexpr int kReintentoMs = 500;

private:
    bool derramar(const std::vector<FilaEntregada>& nuevas);

    std::unique_ptr<DiarioRegistros> diario_;
    size_t limite_;
    std::deque<FilaEntregada> cola_;
    // Rows no journal took while rows wait in one: they come after those.
    std::deque<FilaEntregada> tras_;
    // The hand-over number of the first row in the journal and not in memory.
    quint64 siguienteEnDiario_ = 0;
    QString sinDiario_;
    QElapsedTimer diarioRehusado_;
    std::map<QString, Reposicion> reposiciones_;
};

} // namespace basestation
