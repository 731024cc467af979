#pragma once
// A connection to the record file with the store's settings (WAL journal,
// synchronous=FULL, a short busy wait): the statements it keeps, its one
// teardown, and why it failed in the operator's words.

#include "basestation/records/core/lecturasqlite.h"
#include "basestation/records/core/sentencias.h"
#include "basestation/records/core/sqlitedirecto.h"

#include <QLoggingCategory>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <utility>
#include <vector>

class QSqlError;
class QSqlQuery;

namespace basestation {

// How long a connection waits on a file locked by someone else before it gives up.
inline constexpr int kEsperaBloqueoMs = 40;

// BASESTATION_DB, or the platform default.
QString rutaRegistros();
// Where the record file goes when BASESTATION_DB does not say.
QString rutaRegistrosPredeterminada();

// Names in the operator's words: "a", "a y b", "a, b y c".
QString enumerar(const QStringList& partes);

// Why the record file at ruta has no folder to live in, or an empty text when
// it has one (made here, with its parents, when missing). No folder is ever
// made right under the root of the file system: that is where the default
// lands when HOME is not set.
QString prepararCarpeta(const QString& ruta);

// Which file a path names: its device and inode. Cheap to ask before each write.
struct IdentidadArchivo {
    bool existe = false;
    quint64 dispositivo = 0;
    quint64 nodo = 0;

    static IdentidadArchivo de(const QString& ruta);
    bool operator==(const IdentidadArchivo& otra) const
    {
        return existe == otra.existe && dispositivo == otra.dispositivo && nodo == otra.nodo;
    }
    bool operator!=(const IdentidadArchivo& otra) const { return !(*this == otra); }
};

// Why a file takes no rows. Pasajero: for now (locked, read-only, full); the
// others are about this very file, which is not written into while it is there.
enum class ClaseFallo { Pasajero, Danado, OtraForma, TiposNumericos };

// What Registros is in a file, as its schema says.
struct FormaTabla {
    bool existe = false; // a table or a view of that name
    bool vista = false;
    // Its rows carry SQLite's row id: not a view, not WITHOUT ROWID.
    bool conRowid = true;
    // The table of a PostgreSQL server (servidor.h): its key is Id.
    bool servidor = false;
    // Which of the five fields it has, in the order of kNombresCampos.
    std::array<bool, 5> campos{};
    // "Field TYPE" of each field whose declared type turns text into numbers.
    QStringList numericos;

    // Why rows must not go into it, or empty; clase() says which kind.
    QString rechazo() const;
    ClaseFallo clase() const;
    // How its rows are keyed in append order (sentencias.h).
    ClaveFilas claveFilas() const;
};

enum class Apertura {
    Escritura, // read and write, nothing changed until prepararArchivo says so
    Lectura,   // read only: nothing of the file can change through it
};

enum class Preparacion {
    Crear,    // what is missing is made; a file that is there is only looked at
    Escribir, // besides, the file is set up for writing (WAL, synchronous=FULL)
};

class ConexionRegistros {
public:
    // prefijo names the connection among the process's others; via says whether
    // the hot paths may use SQLite's own API (see SqliteDirecto).
    explicit ConexionRegistros(const QString& prefijo, ViaSqlite via = ViaSqlite::Directa);
    ~ConexionRegistros();
    ConexionRegistros(const ConexionRegistros&) = delete;
    ConexionRegistros& operator=(const ConexionRegistros&) = delete;

    // Opens the file at ruta, closing what was open. It makes neither the folder
    // nor the table and changes no setting of the file. False when it cannot:
    // closed again, and motivo() says why.
    bool abrir(const QString& ruta, Apertura modo);
    // Opens the file at ruta read-only and reads what its Registros is (forma()).
    bool abrirLectura(const QString& ruta);
    // Opens the file at ruta as the store uses it: the folder, the file and the
    // table are made when missing (a new file with a WAL journal). A file that
    // must not be written into (damaged, a table of another shape or types,
    // read-only) is left byte for byte as it was, and clase() says why. Before
    // anything is written into a file that was there, SQLite's quick check
    // (which reads the whole file) looks at it: always when its table is made,
    // and for Escribir when integridad says so.
    bool prepararArchivo(const QString& ruta, Preparacion como, bool integridad = false);
    // Registros as the last open read it.
    const FormaTabla& forma() const { return forma_; }
    bool abierta() const { return db_.isOpen(); }
    QSqlDatabase& db() { return db_; }

    // Runs one statement and keeps nothing of it; a refusal closes (fallar).
    bool ejecutar(const QString& sql);
    // sql prepared once (forward only) and kept until cerrar(); nullptr when closed
    // or when it does not prepare (motivo() says why; the connection stays open).
    QSqlQuery* consulta(const QString& sql);
    // count(*) of Registros, -1 (and error) when it cannot be read. The file is mapped into
    // memory for the count only: it reads every page of the table, and mapped
    // pages cost no copy (a quarter of the time on ten million rows). Mapped
    // reads meet an I/O error as a signal rather than an error code, so the map
    // is not kept for the other reads.
    qint64 contarFilas(QSqlError* error = nullptr);
    // The driver's own SQLite, when the hot paths may use it.
    SqliteDirecto& sqlite() { return sqlite_; }

    // Notes why and closes: a file that was read-only, replaced or unreadable may
    // be fine on the next open, but not through this connection. Always false.
    bool fallar(const QSqlError& error);
    bool fallar(const QString& motivo, ClaseFallo clase = ClaseFallo::Pasajero);
    // Notes why without closing: a read that failed on one row of many.
    void anotar(const QSqlError& error);
    // From the last error of the handle of sqlite().
    bool fallarSqlite();
    const QString& motivo() const { return motivo_; }
    ClaseFallo clase() const { return clase_; }

    // The one teardown: the statements first, then the connection is closed and
    // removed. Every QSqlQuery of the caller on db() must be gone.
    void cerrar();

    // Closes every connection of the calling thread open on the file at ruta:
    // before another file at that path is opened, which would take over the old
    // one's -wal and -shm.
    static void cerrarTodas(const QString& ruta, bool soloFijas = false);
    // Closes the fixed readers of the file once it may be written: before the
    // writer touches it, since they neither lock nor see a change.
    static void soltarFijas(const QString& ruta);
    // Readers open as immutable in the process, on any thread.
    static int fijasAbiertas();

    // On a server a failed statement may mean a connection that is gone: it is
    // closed, to be opened again next time; a file's stays open. Always false.
    bool fallarConsulta(const QSqlError& error);

private:
    bool leerForma();
    bool comprobarIntegridad();
    bool abrirServidor();

    QString prefijo_;
    ViaSqlite via_;
    QString nombre_;
    QString ruta_;
    QSqlDatabase db_;
    std::vector<std::pair<QString, std::unique_ptr<QSqlQuery>>> consultas_;
    SqliteDirecto sqlite_;
    QString motivo_;
    ClaseFallo clase_ = ClaseFallo::Pasajero;
    FormaTabla forma_;
    // Opened read-only as immutable (LecturaSqlite::fija).
    bool fija_ = false;
};

} // namespace basestation
