#pragma once
// How rows reach the store, on the writer's thread: the seam between the writer
// (its thread and its work, escritor.h) and the engine. The SQLite file here
// (EscrituraSqlite); a server can take the same place with the same promise:
// the rows of a batch are in the store, in order, when escribir() says so.

#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/registro.h"

#include <QString>

#include <vector>

namespace basestation {

// The key a row is sent to a server with (columns Arranque and Secuencia): made
// when the row is handed over and kept with it wherever it waits, the spill
// journal included, so that a commit whose answer was lost is never written
// twice. Empty for a file's rows.
struct ClaveEnvio {
    QString arranque;
    qint64 secuencia = 0;
    bool vacia() const { return arranque.isEmpty(); }
};

// One row handed to the writer. A row replayed from the spill journal carries
// the journal's id and its line number there, so that it goes in only once.
struct FilaEntregada {
    quint64 entrega = 0;
    Registro registro;
    QString diario;
    qint64 linea = 0;
    ClaveEnvio clave;
};

struct Lote {
    std::vector<FilaEntregada> filas;
    // The file the process uses; the writer does not open another one in its
    // place. None (existe false): whatever the path names.
    IdentidadArchivo esperada;
};

// The writer's answer for one batch.
struct Escritos {
    bool bien = false;
    QString motivo;
    ClaseFallo clase = ClaseFallo::Pasajero;
    // For each row of the batch, in order: its new id, or 0 for a journal row
    // or an imported row (importaciones.h) that an earlier commit already put
    // in the store.
    std::vector<qint64> ids;
    // Another program may have changed the file since the writer's last commit:
    // counts and positions worked out before no longer hold.
    bool ajenos = false;
    // The path names another file, or none: nothing was written and the writer
    // let go of the old file.
    bool cambiado = false;
    // The file written to.
    IdentidadArchivo identidad;
    // A server's table: its last id once this commit was in (rows of other
    // stations before it included); -1 for a file.
    qint64 ultimoId = -1;
};

struct Borrado {
    bool bien = false;
    bool una = false; // exactly one row went
    bool cambiado = false;
    QString motivo;
    ClaseFallo clase = ClaseFallo::Pasajero;
};

class Escritura {
public:
    virtual ~Escritura() = default;
    // Every row of lote in one transaction, in order, or none of them; the rows
    // are saved when this returns with bien. An empty lote has the file
    // opened and looked at.
    virtual Escritos escribir(const Lote& lote) = 0;
    virtual Borrado borrar(qint64 id, const IdentidadArchivo& esperada) = 0;
    // Every row of the journal diario is in the store: its marks can go.
    virtual void olvidarDiario(const QString& diario) = 0;
    // A refused batch left nothing in the store, so its rows may be written
    // later as journal rows (marked by their journal line instead). A store
    // whose refusal may come after a commit (an answer lost on the way) gives
    // each row its key instead (claveDeEnvio), which goes with it.
    virtual bool rechazoSinHuella() const { return false; }
    // The part of the rows' keys that this run of the writer makes (empty: the
    // store needs none).
    virtual QString claveDeEnvio() const { return QString(); }
    // Lets go of the store (called on the writer's thread before it ends).
    virtual void cerrar() = 0;
};

} // namespace basestation
