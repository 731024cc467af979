#pragma once
// The rows of Registros for those who look back at them (the chart's index, the
// grid's filter, the export), by key in append order: a file's rowid, a
// server's Id. On a connection of the reader's own that only reads: a file
// through SQLite's own API, opened as every reader of it is (lecturasqlite.h),
// so that it never takes the file's write lock nor makes a writer wait; a
// server through libpq, in read-only transactions, a page of rows a statement.
// Every statement comes from sentencias.h. A reader belongs to the thread that
// uses it; several threads read at once through a reader each.

#include "basestation/records/core/registro.h"
#include "basestation/records/core/sentencias.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace basestation {

class LecturaRegistros {
public:
    // The five texts of a row, Motor to Hora, as the store holds them (UTF-8;
    // empty for NULL), then the station that wrote it (a server's; empty in a
    // file). They last until the call that handed them returns.
    static constexpr size_t kTextoEstacion = kCampos;
    using Textos = std::array<std::string_view, kCampos + 1>;
    using Cada = std::function<void(qint64 clave, const Textos& textos)>;

    explicit LecturaRegistros(const QString& ruta);
    ~LecturaRegistros();
    LecturaRegistros(const LecturaRegistros&) = delete;
    LecturaRegistros& operator=(const LecturaRegistros&) = delete;

    const QString& ruta() const;
    bool servidor() const;

    // Why the last call failed ("" when it did not): SQLite's or the server's
    // words. sinTabla(): it failed because there is no Registros yet (an empty
    // log: the store makes the table with the first row).
    const QString& error() const;
    bool sinTabla() const;

    // Every call below opens the reader when it is closed; a file's reader that
    // read the file as immutable lets go of it once the file may be written. A
    // server's connection that broke is opened again by the next statement.
    bool abrir();
    void cerrar();

    // SQLite's count of commits into the file; none on a server (it has no
    // such counter) or on failure.
    std::optional<qint64> version();
    // The lowest and the highest key; true leaving both as they are for an
    // empty table or none.
    bool extremos(qint64* menor, qint64* mayor);
    // The highest key (0 for an empty table), and how many rows there are.
    std::optional<qint64> ultimaClave();
    std::optional<qint64> cuenta();
    // The stations that wrote rows into a server's table, by name; none on
    // failure, and an empty list for a file.
    std::optional<QStringList> estaciones();
    // The rows with keys desde to hasta, in key order.
    bool recorrer(qint64 desde, qint64 hasta, const Cada& cada);
    // The row with the key clave, if it is there; false when not or on failure.
    bool fila(qint64 clave, const Cada& cada);
    // One snapshot for the reads between these two.
    bool empezarLectura();
    void terminarLectura();

    // The rows of a selection, one at a time: empezar, then siguiente() until
    // false (at the end, or on failure with error() set).
    bool empezar(const SeleccionRegistros& seleccion, Columnas columnas);
    const QStringList& columnas() const;
    bool siguiente();
    // The current row's key (-1 for a row read without it), and a field as the store
    // holds it (UTF-8), by its place among columnas().
    qint64 clave() const;
    std::string_view campo(int columna) const;
    // With Columnas::Todas on a server: the seconds since 1970 of the current
    // row's commit, where the table keeps it.
    std::optional<double> registrado() const;
    void terminar();

private:
    struct Datos;
    std::unique_ptr<Datos> d_;
};

} // namespace basestation
