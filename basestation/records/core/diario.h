#pragma once
// The spill journal of a record file: the rows that could not be written when
// the program ended, in a text file of its own that a person can read, one row
// per line, appended and flushed to disk. At the next start its rows go into
// the record file in their order, each exactly once (EscrituraSqlite marks the
// lines written in the same commit), and then the journal is removed.
//
// The file (UTF-8) starts with lines beginning with "#" that say what it is,
// which record file it belongs to ("# archivo: ") and its id ("# diario: ").
// Each row is one line: its number (1, 2, ...), Motor, Fecha, Temperatura,
// Alarma and Hora, separated by tabs. Inside a field \t, \n, \r and \\ stand
// for a tab, a line feed, a carriage return and a backslash, and \uXXXX (four
// hexadecimal digits) for any other control character.

#include "basestation/records/core/escritura.h"

#include <QString>
#include <QStringList>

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
    };

    explicit DiarioRegistros(const QString& rutaArchivo);

    // Where the journal of the record file is made, in order of preference:
    // beside the record file (not for a server), in the user's data folder, in
    // the temporary folder.
    QStringList lugares() const;

    // The rows of every journal of the record file, the oldest journal first,
    // each with its journal's id and its line number.
    std::vector<FilaEntregada> leer();
    const std::vector<Leido>& leidos() const { return leidos_; }
    // A journal read, while its file is still there; nullptr otherwise.
    const Leido* leido(const QString& id) const;

    // Appends the rows, each flushed to disk before this returns: to the last
    // journal read when it is still there, otherwise to a new one in the first
    // place that takes them. The journal's path, or empty (motivo() says why).
    QString agregar(const std::vector<Registro>& filas);
    const QString& motivo() const { return motivo_; }

    // Removes a journal whose rows are all in the record file (its folder
    // flushed too). False when it is still there.
    static bool quitar(const QString& ruta);
    // A journal with lines that could not be read is renamed, so that it is
    // neither lost nor read again: the name it gets, and the renaming.
    static QString nombreApartado(const QString& ruta);
    static bool apartar(const QString& ruta, const QString& destino);

    // One row's line, without the line feed; and back (false: not a row).
    static QByteArray linea(qint64 numero, const Registro& fila);
    static bool leerLinea(const QByteArray& linea, qint64* numero, Registro* fila);

private:
    bool leerUno(const QString& ruta, std::vector<FilaEntregada>* filas);
    bool agregarA(Leido& diario, const std::vector<Registro>& filas);
    bool crearEn(const QString& ruta, const std::vector<Registro>& filas);

    QString archivo_;
    std::vector<Leido> leidos_;
    QString motivo_;
};

} // namespace basestation
