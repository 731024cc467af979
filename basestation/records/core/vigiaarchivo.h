#pragma once
// What the store knows of the record file it writes, without asking it: which
// file it is (device and inode), how many rows it holds, and a generation that
// changes whenever counts and positions worked out before no longer hold
// (another program changed the file, another file came to the path, rows at a
// server's end were deleted). The store reads the file; this keeps what it read.

#include "basestation/records/core/basededatos.h"

#include <QElapsedTimer>

namespace basestation {

class VigiaArchivo {
public:
    // servidor: a server's table, whose ids follow the commits without gaps.
    explicit VigiaArchivo(bool servidor) : servidor_(servidor) { }

    const IdentidadArchivo& identidad() const { return identidad_; }
    quint64 generacion() const { return generacion_; }
    // The rows of the file as last known; -1 when unknown.
    qint64 cuenta() const { return cuenta_; }

    // A connection opened the file (a server: identidad empty): nothing known holds.
    void abierto(const IdentidadArchivo& identidad);
    // The file the writer found, when none was known yet.
    void conocer(const IdentidadArchivo& identidad);
    // Another file at the path, or none: false when no file was known.
    bool olvidar();
    // Another program changed the file.
    void ajenos();

    // Rows of ours committed: nuevas of them new; a server's last id after them.
    void escritas(int nuevas, qint64 ultimoId);
    // A row deleted (una: exactly one went).
    void borrada(qint64 id, bool una);
    // A count read from the file; ultimoId: a server's last id in the same
    // snapshot (-1: none). conEscritor: rows with the writer may be in it or
    // not, and their answer adds them: not kept.
    void contada(qint64 filas, qint64 ultimoId, bool conEscritor);

    // SQLite's data_version: a change after a commit of ours is taken for it;
    // another program's commit before it the writer has told apart (ajenos).
    void version(qint64 version);
    // A server's last id: the rows between the last id known and this one are
    // new, whoever wrote them; a lower one means rows at the end were deleted.
    void hastaId(qint64 ultimo);
    qint64 ultimoId() const { return ultimoId_; }

    // Whether the file may be asked now: at most once per intervaloMs after
    // the last mirado(), whatever the time when ahora.
    bool puedeMirar(bool ahora, int intervaloMs) const;
    void mirado() { mirada_.start(); }

private:
    bool servidor_;
    IdentidadArchivo identidad_;
    quint64 generacion_ = 0;
    qint64 cuenta_ = -1;
    qint64 version_ = -1;
    // The writer committed since data_version was last read: its change is ours.
    bool propiasSinVer_ = false;
    qint64 ultimoId_ = -1;
    QElapsedTimer mirada_;
};

} // namespace basestation
