#include "basestation/analisis/indiceregistros.h"
#include "basestation/records/core/compartidos.h"
#include "basestation/records/core/conexionpostgres.h"
#include "basestation/records/core/lecturasqlite.h"
#include "basestation/records/core/sentencias.h"
#include "basestation/records/core/servidor.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace basestation {

namespace {

constexpr const char* kColumnas = "SELECT rowid, Motor, Fecha, Temperatura, Alarma, Hora "
                                  "FROM Registros ";
constexpr const char* kColumnasServidor = "SELECT Id, Motor, Fecha, Temperatura, Alarma, Hora "
                                          "FROM Registros ";
// A reader waits on the log's recovery after a crash, never on a writer.
constexpr int kEsperaRecuperacionMs = 2000;
constexpr qint64 kFilasPorHilo = 100000;

std::atomic<int> hilosFijados{0};

Compartidos<IndiceRegistros>& indices()
{
    static Compartidos<IndiceRegistros> todos;
    return todos;
}

std::string_view texto(sqlite3_stmt* s, int columna)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, columna));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(s, columna))) : std::string_view();
}

// The five texts of a row, Motor to Hora, as both stores read them (columns 1..5).
using Textos = std::array<std::string_view, 5>;

Textos textos(sqlite3_stmt* s)
{
    return {texto(s, 1), texto(s, 2), texto(s, 3), texto(s, 4), texto(s, 5)};
}

Textos textos(const LecturaPostgres::Filas& f, int fila)
{
    return {f.texto(fila, 1), f.texto(fila, 2), f.texto(fila, 3), f.texto(fila, 4),
            f.texto(fila, 5)};
}

FilaLeida leerFila(LectorFilas& lector, const Textos& t)
{
    return lector.leer(t[0], t[1], t[2], t[3], t[4]);
}

// FNV-1a over the five texts: tells whether the row behind an id is still the one read.
quint64 firmaFila(const Textos& textos)
{
    quint64 h = 14695981039346656037ull;
    for (const std::string_view t : textos) {
        for (char b : t)
            h = (h ^ static_cast<unsigned char>(b)) * 1099511628211ull;
        h = (h ^ quint64(t.size() + 0x100)) * 1099511628211ull;
    }
    return h;
}

// fija: read as immutable (lecturasqlite.h).
sqlite3* abrirLectura(const QByteArray& archivo, QString* error, bool* fija = nullptr)
{
    sqlite3* db = nullptr;
    const LecturaSqlite lectura = lecturaSqlite(QFile::decodeName(archivo));
    if (fija)
        *fija = lectura.fija;
    const int rc = sqlite3_open_v2(lectura.nombre.constData(), &db,
                                   lectura.banderas | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kEsperaRecuperacionMs);
    return db;
}

bool sinTabla(sqlite3* db)
{
    return std::string_view(sqlite3_errmsg(db)).find("no such table") != std::string_view::npos;
}

struct Trozo {
    std::vector<qint64> ids;
    std::vector<FilaLeida> filas;
    QString error;
};

// Rows desde..hasta of the file, through a connection of this thread's own.
void leerTrozo(const QByteArray& archivo, qint64 desde, qint64 hasta, LectorFilas lector,
               Trozo* trozo)
{
    sqlite3* db = abrirLectura(archivo, &trozo->error);
    if (!db)
        return;
    sqlite3_stmt* s = nullptr;
    const std::string sql = std::string(kColumnas) + "WHERE rowid BETWEEN ? AND ? ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        trozo->ids.reserve(size_t(hasta - desde + 1));
        trozo->filas.reserve(size_t(hasta - desde + 1));
        sqlite3_bind_int64(s, 1, desde);
        sqlite3_bind_int64(s, 2, hasta);
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            trozo->ids.push_back(sqlite3_column_int64(s, 0));
            trozo->filas.push_back(leerFila(lector, textos(s)));
        }
        if (rc != SQLITE_DONE)
            trozo->error = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        trozo->error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
}

// The rows of a server's table after id desde up to hasta, a page of rows a
// statement, each handed to cada in Id order; false when a statement failed.
bool paginasServidor(LecturaPostgres& lectura, qint64 desde, qint64 hasta,
                     const std::function<void(qint64, const Textos&)>& cada)
{
    const std::string sql = std::string(kColumnasServidor)
                            + "WHERE Id > $1::bigint AND Id <= $2::bigint ORDER BY Id LIMIT "
                            + std::to_string(kFilasPorLectura);
    for (;;) {
        const LecturaPostgres::Filas f = lectura.consultar(
            sql.c_str(), {QByteArray::number(desde), QByteArray::number(hasta)});
        if (!f)
            return false;
        for (int i = 0; i < f.cuantas(); ++i) {
            desde = f.entero(i, 0);
            cada(desde, textos(f, i));
        }
        if (f.cuantas() < kFilasPorLectura)
            return true;
    }
}

// Rows desde..hasta of a server's table, through a connection of this thread's own.
void leerTrozoServidor(const QString& url, qint64 desde, qint64 hasta, LectorFilas lector,
                       Trozo* trozo)
{
    LecturaPostgres lectura(url);
    trozo->ids.reserve(size_t(hasta - desde + 1));
    trozo->filas.reserve(size_t(hasta - desde + 1));
    if (!paginasServidor(lectura, desde - 1, hasta, [&](qint64 id, const Textos& t) {
            trozo->ids.push_back(id);
            trozo->filas.push_back(leerFila(lector, t));
        }))
        trozo->error = lectura.error();
}

} // namespace

IndiceRegistros* IndiceRegistros::tomar(const QString& ruta)
{
    return indices().tomar(ruta, [](const QString& clave) { return new IndiceRegistros(clave); });
}

void IndiceRegistros::soltar()
{
    if (indices().soltar(this) > 0)
        return;
    indices().quitar(this);
    deleteLater();
}

void IndiceRegistros::fijarHilos(int hilos) { hilosFijados = hilos; }

IndiceRegistros::IndiceRegistros(const QString& ruta, QObject* parent)
    : QObject(parent), ruta_(ruta), lector_(LectorFilas::delSistema())
{ }

IndiceRegistros::~IndiceRegistros()
{
    indices().quitar(this);
    cerrar();
}

void IndiceRegistros::fallar(const QString& motivo) { error_ = noSeLee(motivo); }

QString IndiceRegistros::noSeLee(const QString& motivo) const
{
    return QStringLiteral("No se pudo leer %1: %2.").arg(registrosVisibles(ruta_), motivo);
}

bool IndiceRegistros::abrir()
{
    // A reader that sees no change lets go once the file may be written.
    if (db_ && fija_ && soloLectura(ruta_).isEmpty())
        cerrar();
    if (db_ || servidor_)
        return true;
    if (esServidor(ruta_)) {
        // Opened by its first statement, and again after one that failed.
        servidor_ = std::make_unique<LecturaPostgres>(ruta_);
        return true;
    }
    if (!QFileInfo::exists(ruta_)) {
        fallar(QStringLiteral("el archivo no existe"));
        return false;
    }
    QString motivo;
    db_ = abrirLectura(QFile::encodeName(ruta_), &motivo, &fija_);
    if (!db_)
        fallar(motivo);
    return db_ != nullptr;
}

void IndiceRegistros::cerrar()
{
    sqlite3_finalize(nuevas_);
    sqlite3_finalize(fila_);
    nuevas_ = fila_ = nullptr;
    sqlite3_close(db_);
    db_ = nullptr;
    servidor_.reset();
}

qint64 IndiceRegistros::consultarEntero(const char* sql, bool* bien)
{
    if (servidor_) {
        // The same questions of the server, whose key is Id.
        const QByteArray texto = QByteArray(sql).replace("rowid", "Id");
        const LecturaPostgres::Filas f = servidor_->consultar(texto.constData());
        *bien = f && f.cuantas() == 1;
        return *bien ? f.entero(0, 0) : 0;
    }
    sqlite3_stmt* s = nullptr;
    qint64 valor = 0;
    *bien = sqlite3_prepare_v2(db_, sql, -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW;
    if (*bien)
        valor = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return valor;
}

bool IndiceRegistros::cargar()
{
    if (!abrir())
        return false;
    bool bien = false;
    // Before the read: whatever is committed after it shows in the next look.
    if (!servidor_)
        versionDatos_ = versionContada_ = consultarEntero("PRAGMA data_version", &bien);
    qint64 menor = 0, mayor = -1;
    if (!rangoIds(&menor, &mayor))
        return false;

    // A large table is read by several threads at once, each a run of ids
    // through a connection of its own.
    const qint64 span = mayor - menor + 1;
    int hilos = hilosFijados > 0
                    ? hilosFijados.load()
                    : int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 8));
    hilos = int(std::clamp<qint64>((span + kFilasPorHilo - 1) / kFilasPorHilo, 1, hilos));
    std::vector<Trozo> trozos(size_t(span > 0 ? hilos : 0));
    std::vector<std::thread> trabajos;
    const QByteArray archivo = QFile::encodeName(ruta_);
    const bool servidor = servidor_ != nullptr;
    const auto leer
        = [&archivo, servidor, this](qint64 desde, qint64 hasta, LectorFilas lector, Trozo* trozo) {
              if (servidor)
                  leerTrozoServidor(ruta_, desde, hasta, std::move(lector), trozo);
              else
                  leerTrozo(archivo, desde, hasta, std::move(lector), trozo);
          };
    for (int h = 0; h < int(trozos.size()); ++h) {
        const qint64 desde = menor + span * h / hilos;
        const qint64 hasta = menor + span * (h + 1) / hilos - 1;
        if (h + 1 < int(trozos.size()))
            trabajos.emplace_back(leer, desde, hasta, lector_, &trozos[size_t(h)]);
        else
            leer(desde, hasta, lector_, &trozos[size_t(h)]);
    }
    for (std::thread& t : trabajos)
        t.join();

    size_t total = 0;
    for (const Trozo& t : trozos) {
        if (!t.error.isEmpty()) {
            fallar(t.error);
            return false;
        }
        total += t.ids.size();
    }
    TablaInstantes nueva;
    nueva.empezarCarga(total);
    // In append order: the date's day count follows the rows one after another.
    for (const Trozo& t : trozos)
        for (size_t i = 0; i < t.ids.size(); ++i)
            nueva.agregar(t.ids[i], t.filas[i]);
    nueva.terminarCarga();
    tabla_ = std::move(nueva);
    firmaUltima_ = firmaDe(tabla_.ultimoId()).value_or(0);
    cargado_ = true;
    ++lecturas_;
    error_.clear();
    emit cambiado();
    return true;
}

bool IndiceRegistros::rangoIds(qint64* menor, qint64* mayor)
{
    if (servidor_) {
        const LecturaPostgres::Filas f
            = servidor_->consultar("SELECT min(Id), max(Id) FROM Registros");
        if (!f) {
            // No table yet is an empty log: the store makes the table with the first row.
            if (servidor_->sinTabla())
                return true;
            fallar(servidor_->error());
            return false;
        }
        if (!f.texto(0, 0).empty()) {
            *menor = f.entero(0, 0);
            *mayor = f.entero(0, 1);
        }
        return true;
    }
    sqlite3_stmt* s = nullptr;
    // Each in a query of its own: together in one they walk the whole table.
    if (sqlite3_prepare_v2(db_,
                           "SELECT (SELECT min(rowid) FROM Registros), "
                           "(SELECT max(rowid) FROM Registros)",
                           -1, &s, nullptr)
        == SQLITE_OK) {
        const int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL) {
            *menor = sqlite3_column_int64(s, 0);
            *mayor = sqlite3_column_int64(s, 1);
        } else if (rc != SQLITE_ROW) {
            fallar(QString::fromUtf8(sqlite3_errmsg(db_)));
            sqlite3_finalize(s);
            return false;
        }
    } else if (!sinTabla(db_)) {
        // No table yet is an empty log: the store makes the table with the first row.
        fallar(QString::fromUtf8(sqlite3_errmsg(db_)));
        sqlite3_finalize(s);
        return false;
    }
    sqlite3_finalize(s);
    return true;
}

std::optional<quint64> IndiceRegistros::firmaDe(qint64 id)
{
    if (servidor_) {
        const std::string sql = std::string(kColumnasServidor) + "WHERE Id = $1::bigint";
        const LecturaPostgres::Filas f
            = servidor_->consultar(sql.c_str(), {QByteArray::number(id)});
        if (f.cuantas() == 1)
            return firmaFila(textos(f, 0));
        return std::nullopt;
    }
    if (!db_)
        return std::nullopt;
    if (!fila_) {
        const std::string sql = std::string(kColumnas) + "WHERE rowid = ?";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &fila_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(fila_);
            fila_ = nullptr;
            return std::nullopt;
        }
    }
    sqlite3_bind_int64(fila_, 1, id);
    std::optional<quint64> firma;
    if (sqlite3_step(fila_) == SQLITE_ROW)
        firma = firmaFila(textos(fila_));
    // Reset at once: a statement left running would hold its read open.
    sqlite3_reset(fila_);
    return firma;
}

bool IndiceRegistros::leerNuevas()
{
    if (!abrir())
        return false;
    if (servidor_) {
        const size_t antes = tabla_.filas();
        const bool bien
            = paginasServidor(*servidor_, tabla_.ultimoId(), std::numeric_limits<qint64>::max(),
                              [this](qint64 id, const Textos& t) {
                                  tabla_.agregar(id, leerFila(lector_, t));
                                  firmaUltima_ = firmaFila(t);
                              });
        // No table yet: nothing new.
        const bool vacia = !bien && servidor_->sinTabla();
        if (!bien && !vacia)
            fallar(servidor_->error());
        if (tabla_.filas() != antes)
            emit cambiado();
        return bien || vacia;
    }
    if (!nuevas_) {
        const std::string sql = std::string(kColumnas) + "WHERE rowid > ? ORDER BY rowid";
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &nuevas_, nullptr) != SQLITE_OK) {
            const bool vacia = sinTabla(db_);
            if (!vacia)
                fallar(QString::fromUtf8(sqlite3_errmsg(db_)));
            sqlite3_finalize(nuevas_);
            nuevas_ = nullptr;
            return vacia;
        }
    }
    sqlite3_bind_int64(nuevas_, 1, tabla_.ultimoId());
    int rc = SQLITE_OK;
    bool alguna = false;
    while ((rc = sqlite3_step(nuevas_)) == SQLITE_ROW) {
        const Textos t = textos(nuevas_);
        tabla_.agregar(sqlite3_column_int64(nuevas_, 0), leerFila(lector_, t));
        firmaUltima_ = firmaFila(t);
        alguna = true;
    }
    const bool bien = rc == SQLITE_DONE;
    if (!bien)
        fallar(QString::fromUtf8(sqlite3_errmsg(db_)));
    sqlite3_reset(nuevas_);
    if (alguna)
        emit cambiado();
    return bien;
}

bool IndiceRegistros::sincronizar(bool completo)
{
    if (!cargado_)
        return cargar();
    if (!abrir())
        return false;
    bool bien = false;
    // A server has no such counter: every look asks it.
    const qint64 version = servidor_ ? -1 : consultarEntero("PRAGMA data_version", &bien);
    if (bien && version == versionDatos_ && (!completo || version == versionContada_))
        return true;
    // One snapshot for the looks below: a row committed between them would
    // make the count disagree with the rows read.
    int estado = 0;
    if (servidor_) {
        if (!servidor_->empezarLectura()) {
            fallar(servidor_->error());
            return false;
        }
        estado = revisar(completo);
        servidor_->terminarLectura();
    } else {
        sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr);
        estado = revisar(completo);
        sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (estado < 0)
        return cargar();
    versionDatos_ = version;
    if (estado > 0) {
        // A read that failed before is over.
        error_.clear();
        if (completo)
            versionContada_ = version;
    }
    return estado > 0;
}

// 1: up to date; 0: a read failed; -1: rows went missing, the file is to be read again.
int IndiceRegistros::revisar(bool completo)
{
    bool bien = false;
    const qint64 mayor = consultarEntero("SELECT max(rowid) FROM Registros", &bien);
    // A server without the table: nothing to read (and the snapshot is broken).
    if (!bien && servidor_ && servidor_->sinTabla())
        return tabla_.filas() > 0 ? -1 : 1;
    // The last row read is gone, or another row has taken its id.
    if (tabla_.filas() > 0
        && (mayor < tabla_.ultimoId() || firmaDe(tabla_.ultimoId()) != firmaUltima_))
        return -1;
    if (!leerNuevas())
        return 0;
    if (completo) {
        const qint64 cuenta = consultarEntero("SELECT count(*) FROM Registros", &bien);
        if (bien && cuenta != qint64(tabla_.filas()))
            return -1;
    }
    return 1;
}

void IndiceRegistros::filaAgregada(qint64 id)
{
    if (!cargado_ || id <= tabla_.ultimoId())
        return;
    if (!servidor_) {
        leerNuevas();
        return;
    }
    // A batch's rows come one signal each: on a server they are read in one
    // round trip once the batch's signals are through.
    if (nuevasPedidas_)
        return;
    nuevasPedidas_ = true;
    QTimer::singleShot(0, this, [this] {
        nuevasPedidas_ = false;
        leerNuevas();
    });
}

void IndiceRegistros::filaBorrada(qint64 id)
{
    if (!cargado_)
        return;
    const bool ultima = id == tabla_.ultimoId();
    if (!tabla_.quitar(id))
        return;
    if (ultima)
        firmaUltima_ = firmaDe(tabla_.ultimoId()).value_or(0);
    emit cambiado();
}

} // namespace basestation
