#pragma once
// The spill journal of a record file: the rows that could not be written when
// the program ended, in a text file of its own that a person can read, one row
// per line, appended and flushed to disk. At the next start its rows go into
// the record file in their order, each exactly once (EscrituraSqlite marks the
// lines written in the same commit), and then the journal is removed. While the
// program runs it also takes the rows beyond what a store keeps in memory
// during a long fault; they are read back a few at a time, in order.
//
// The file (UTF-8) starts with lines beginning with "#" that say what it is,
// which record file it belongs to ("# archivo: ") and its id ("# diario: ").
// Each row is one line: its number (1, 2, ...), Motor, Fecha, Temperatura,
// Alarma and Hora, separated by tabs; a server's row then also the key it was
// first sent with (Arranque and Secuencia, ClaveEnvio). Inside a field \t, \n, \r and \\ stand
// for a tab, a line feed, a carriage return and a backslash, and \uXXXX (four
// hexadecimal digits) for any other control character.

#include "basestation/records/core/escritura.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace basestation {

class DiarioRegistros {
public:
    // A journal found on disk.
    struct Leido {
        QString ruta;
        QString id;
        qint64 ultima = 0; // number of its last row
        qint64 fin = 0;    // bytes up to its last whole line
        int ilegibles = 0; // lines that are no row (a person may have edited it)
        QString creado;    // when it was made, for the order of several
        qint64 filas = 0;  // its rows
        // The rows handed out by siguientes() (or appended as already in
        // memory): how many, the number of the last, and the bytes up to it.
        qint64 cargadas = 0;
        qint64 ultimaCargada = 0;
        qint64 desde = 0;
        bool propio = false; // made by this run
    };

    explicit DiarioRegistros(const QString& rutaArchivo);

    // Where the journal of the record file is made, in order of preference:
    // beside the record file (not for a server), in the user's data folder, in
    // the temporary folder.
    QStringList lugares() const;

    // Finds every journal of the record file, the oldest first, and counts its
    // rows; none is handed out yet.
    void explorar();
    // The next rows not handed out yet, at most maximo, in order, each with
    // its journal's id and its line number.
    std::vector<FilaEntregada> siguientes(size_t maximo);
    // explorar() and every row.
    std::vector<FilaEntregada> leer();
    // Rows in journals that are still there and were not handed out yet.
    qint64 sinCargar() const;
    const std::vector<Leido>& leidos() const { return leidos_; }
    // A journal read, while its file is still there; nullptr otherwise.
    const Leido* leido(const QString& id) const;

    // Appends the rows, each flushed to disk before this returns: to the last
    // journal read when it is still there, otherwise to a new one in the first
    // place that takes them. The journal's path, or empty (motivo() says why).
    // The first enMemoria rows count as handed out already (only while none is
    // left to hand out); id and primera get the journal's id and the first
    // row's number. claves: the rows' keys, each beside its row (none: no keys).
    QString agregar(const std::vector<Registro>& filas, size_t enMemoria = 0, QString* id = nullptr,
                    qint64* primera = nullptr, const std::vector<ClaveEnvio>& claves = {});
    const QString& motivo() const { return motivo_; }

    // Removes a journal whose rows are all in the record file (its folder
    // flushed too). False when it is still there.
    static bool quitar(const QString& ruta);
    // A journal with lines that could not be read is renamed, so that it is
    // neither lost nor read again: the name it gets, and the renaming.
    static QString nombreApartado(const QString& ruta);
    static bool apartar(const QString& ruta, const QString& destino);

    // One row's line, without the line feed; and back (false: not a row).
    static QByteArray linea(qint64 numero, const Registro& fila, const ClaveEnvio& clave = {});
    static bool leerLinea(const QByteArray& linea, qint64* numero, Registro* fila,
                          ClaveEnvio* clave = nullptr);

private:
    bool explorarUno(const QString& ruta);
    // Each whole line of the file from desde, with the bytes up to its end,
    // until seguir returns false. False when the file cannot be read.
    static bool recorrer(const QString& ruta, qint64 desde,
                         const std::function<bool(const QByteArray&, qint64)>& seguir);
    bool agregarA(Leido& diario, const std::vector<Registro>& filas,
                  const std::vector<ClaveEnvio>& claves, size_t enMemoria);
    bool crearEn(const QString& ruta, const std::vector<Registro>& filas,
                 const std::vector<ClaveEnvio>& claves, size_t enMemoria);

    QString archivo_;
    std::vector<Leido> leidos_;
    QString motivo_;
};

} // namespace basestation
