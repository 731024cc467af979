#pragma once
// The one writer of a record file in this process: every binding of the file
// appends and deletes through it, so rows keep their order. Rows are handed to
// the writer thread (escritor.h) and the caller goes on at once; the rows that
// wait are committed together, in order; a row the file refuses now waits in
// memory, in order, until the file takes it. It says what happened through its
// signals; it shows nothing.

#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/cursor.h"
#include "basestation/records/core/escritura.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

namespace basestation {

class Escritor;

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

    static QString clave(const QString& ruta);
    const QString& ruta() const { return ruta_; }

    // The file is open for reading and has the table (tries to make it so when
    // it is not yet). The first try of all that fails begins a fault, as a
    // refused append does.
    bool listo();

    // Hands the row over and returns at once with the number of the hand-over
    // (counted from 1). The row is saved once filasEscritas names it.
    quint64 agregar(const Registro& registro);
    // Deletes one stored row; a refusal is told by borradoRechazado as well.
    bool borrar(qint64 id);

    // Stored rows (those handed over and not written yet are not counted).
    qint64 cuenta();
    // The count as last known, without asking the file; -1 when unknown.
    qint64 cuentaConocida() const { return cuenta_; }
    quint64 generacionConocida() const { return generacion_; }
    // Stored rows that come before the row id (in append order).
    qint64 contarAntes(qint64 id);
    // Changes whenever another process changed the file: counts and positions
    // worked out before no longer hold.
    quint64 generacion();

    // Rows handed over and not in the file yet (waiting or being written).
    int pendientes() const { return static_cast<int>(cola_.size()); }
    // Writes what is waiting, in order, as far as the file allows (the timer's job).
    void reintentar();
    // Returns once the writer has answered for the rows it was handed and for
    // those that came meanwhile while the file takes them; what it answered is
    // told first.
    void esperar();

    // Between falloEmpezado and falloTerminado.
    bool enFallo() const { return enFallo_; }
    // Why the file refused last.
    const QString& motivo() const { return motivo_; }

    static constexpr int kReintentoMs = 500;
    // At most this many rows in one commit.
    static constexpr int kFilasPorLote = 4096;

signals:
    // A row is in the file: its commit has returned.
    void filaAgregada(qint64 id);
    // The same, with the row as stored.
    void registroAgregado(qint64 id, const basestation::Registro& registro);
    // The rows handed over as primera, primera + 1, ... are in the file with
    // these ids, in one commit (id 0: a journal's row that was there already).
    void filasEscritas(quint64 primera, const QList<qint64>& ids);
    void filaBorrada(qint64 id);
    void borradoRechazado(qint64 id, const QString& motivo);
    // The file refused a row (or could not be opened): rows wait from now on.
    void falloEmpezado(const QString& motivo, int pendientes);
    // The file takes rows again; the escritos rows that waited are written, in order.
    void falloTerminado(int escritos);

private:
    void conectarEscritor();
    void responder(quint64 numero, const Escritos& escritos);
    bool abrirLectura();
    void enviar();
    void comprobarArchivo();
    void cambiarDeArchivo();
    void anotarEscritos(const Escritos& escritos, size_t filas);
    bool rechazarBorrado(qint64 id);
    void empezarFallo();
    void terminarFallo();
    void liberarSiLibre();
    void ultimoIntento();

    QString ruta_;
    ConexionRegistros lectura_;
    std::unique_ptr<Escritor> escritor_;
    bool compartido_ = false;
    int usuarios_ = 0;
    bool probado_ = false;

    std::deque<FilaEntregada> cola_;
    quint64 entregas_ = 0;
    // The batch with the writer now: its work number and its rows (the first
    // of cola_). One at a time: the rows that come meanwhile go in the next.
    quint64 loteEnVuelo_ = 0;
    size_t filasEnVuelo_ = 0;
    quint64 ultimoTrabajo_ = 0;
    Borrado borrado_;

    QTimer reintento_;
    bool enFallo_ = false;
    int escritosEnFallo_ = 0;
    QString motivo_;

    // The file the process uses (device and inode), once a connection opened it.
    IdentidadArchivo identidad_;
    qint64 cuenta_ = -1;
    qint64 version_datos_ = -1;
    // The writer committed since data_version was last read: its change is ours.
    bool propiasSinVer_ = false;
    quint64 generacion_ = 0;
};

} // namespace basestation
