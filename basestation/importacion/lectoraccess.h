#pragma once
// Reads the table Registros of the earlier program's Access (Jet 3 or Jet 4)
// file through libmdb, row by row in the table's order, each field as the text
// stored. Jet 3 text is read in the code page its header names, Jet 4 text as
// UCS-2 (plain or compressed); either comes out as UTF-8 whatever MDBICONV or
// MDB_JET3_CHARSET say. Opening checks what can be checked before the rows: a
// file that is no Access file, of another version, encrypted, cut short, or
// without the table or one of its five fields is refused, with why in the
// operator's words (naming the file). One thread at a time.

#include "basestation/records/core/cursor.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace basestation {

class LectorAccess {
public:
    LectorAccess();
    ~LectorAccess();
    LectorAccess(const LectorAccess&) = delete;
    LectorAccess& operator=(const LectorAccess&) = delete;

    // False when the file cannot be imported; motivo() says why.
    bool abrir(const QString& ruta);
    const QString& motivo() const { return motivo_; }

    int version() const { return version_; } // 3 or 4
    int paginaCodigos() const { return paginaCodigos_; }
    // The rows the table says it has.
    qint64 filas() const { return filas_; }
    // SHA-256 of the whole file, in hexadecimal: the same bytes are the same file.
    const QString& huella() const { return huella_; }

    // The next row; false at the end of what could be read. libmdb says no more
    // in the same way at the end and at a page it cannot read: leidas() below
    // filas() tells the rows that were not read.
    bool siguiente(Registro* registro);
    qint64 leidas() const { return leidas_; }

    // Why rows are missing once siguiente() said no more, or empty.
    QString faltan() const;

private:
    bool fallar(const QString& motivo);
    bool comprobarBytes(const QString& ruta);
    bool prepararTexto();
    bool buscarTabla();
    bool enlazarCampos();

    struct Libmdb;
    std::unique_ptr<Libmdb> mdb_;
    QString ruta_;
    QString motivo_;
    int version_ = 0;
    int tamanoPagina_ = 0;
    int paginaCodigos_ = 0;
    qint64 filas_ = 0;
    qint64 leidas_ = 0;
    QString huella_;
};

} // namespace basestation
