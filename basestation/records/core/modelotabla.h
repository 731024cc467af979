#pragma once
// The grid's view of Registros: every column, one row per table row in append
// order, as the table stood when it was loaded. Rows are read in pages by rowid
// when the grid first asks for them; only a few pages are kept. The load reads
// the count and the first and last ids only: where deleted rows left gaps, the
// id that starts a page is found when that page is first wanted, by walking
// the ids from the nearest page already known, and kept.

#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/sentencias.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

class QSqlError;

namespace basestation {

class ModeloTabla : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kFilasPorPagina = 128;
    static constexpr int kPaginasGuardadas = 16;

    // via says how the ids are walked (see SqliteDirecto).
    explicit ModeloTabla(const QString& ruta, QObject* parent = nullptr,
                         ViaSqlite via = ViaSqlite::Directa);
    ~ModeloTabla() override;

    // Reads the columns and which rows the table holds, in one short read that is
    // over when this returns, on a read-only connection. False (and no rows)
    // when the file cannot be read. A page of rows that cannot be read whole is
    // read row by row: only the rows that cannot be read stay empty.
    bool cargar();
    // Shows only these rows (ascending ids, e.g. those a filter let through), with
    // the columns read by cargar().
    void usarFilas(const std::vector<qint64>& ids);

    int rowCount(const QModelIndex& padre = QModelIndex()) const override;
    int columnCount(const QModelIndex& padre = QModelIndex()) const override;
    QVariant data(const QModelIndex& indice, int rol = Qt::DisplayRole) const override;
    QVariant headerData(int seccion, Qt::Orientation orientacion,
                        int rol = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& indice) const override;

    // Pages held in memory now (never more than kPaginasGuardadas).
    int paginasEnMemoria() const { return static_cast<int>(paginas_.size()); }

private:
    // A run of consecutive rowids: rows desde .. desde+largo-1 have ids primerId ..
    struct Tramo {
        qint64 desde;
        qint64 primerId;
        qint64 largo;
    };
    struct Pagina {
        qint64 numero = -1;
        quint64 uso = 0;
        std::vector<QString> celdas; // kFilasPorPagina rows of columnas_ cells
    };

    bool leerFilas(qint64 menor, qint64 mayor, qint64 cuenta);
    // With gaps: the id of the first row of page numero; -1 when the file cannot tell.
    qint64 inicioDePagina(qint64 numero) const;
    // Walks the ids from page desde (whose first id is known) to page hasta,
    // forwards or backwards, keeping the first id of each page passed.
    bool caminar(qint64 desde, qint64 hasta) const;
    // The first id of page hasta, walked back from the last id.
    bool caminarDesdeElFinal(qint64 hasta) const;
    // Steps the ids that sql selects with primero and ultimo bound, handing each
    // to cada until it returns false.
    bool recorrerIds(const Sentencia& sql, qint64 primero, qint64 ultimo,
                     const std::function<bool(qint64)>& cada) const;
    bool leerPaginaConHuecos(Pagina& p, QSqlError* error) const;
    // Reads rows primera .. ultima into p; false (and error) when the read failed.
    bool leerTramo(Pagina& p, qint64 primera, qint64 ultima, QSqlError* error) const;
    void avisarFallo() const;
    void agregarId(qint64 id);
    qint64 idDeFila(qint64 fila) const;
    qint64 filaDeId(qint64 id) const;
    const Pagina* pagina(qint64 numero) const;
    bool leerPagina(Pagina& p) const;
    // Each of rows primera .. ultima on its own; false (and error) when one failed.
    bool leerFilasSueltas(Pagina& p, qint64 primera, qint64 ultima, QSqlError* error) const;

    // The form of sentencia that reads the table of forma_.
    QString sqlDe(const Sentencia& sentencia) const;

    QString ruta_;
    mutable ConexionRegistros conexion_;

    FormaTabla forma_;
    QStringList columnas_;
    std::vector<Tramo> tramos_;
    // A table with gaps in its ids: its first and last ids at the load, and the
    // first id of every page found so far (tramos_ is not used then).
    bool huecos_ = false;
    qint64 menor_ = 0;
    qint64 mayor_ = -1;
    mutable std::map<qint64, qint64> inicios_;
    qint64 filas_ = 0;

    mutable std::vector<Pagina> paginas_;
    mutable quint64 reloj_ = 0;
};

} // namespace basestation
