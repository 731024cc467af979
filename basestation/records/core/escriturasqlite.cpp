/*
 * Puts batches of rows into the SQLite record file and deletes single rows from it, over one
 * connection that stays open between calls. escribir() and borrar() both begin with preparar(),
 * which compares the file at the path with the one open and with the one the caller expects, and
 * opens it when needed. A batch then runs as one transaction: the marks of journals and imported
 * files are read, the rows not covered by them inserted, and the new marks written before COMMIT.
 * A failure goes through conexion_, which keeps its reason and class for the answer and is closed
 * by it, so the next call opens the file afresh.
 */
#include "basestation/records/core/escriturasqlite.h"
#include "basestation/records/core/importaciones.h"
#include "basestation/records/core/sentencias.h"

#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace basestation {

namespace {

const QString kBorrar = QLatin1String(kBorrarRegistro.archivo);
const QString kVersion = QStringLiteral("PRAGMA data_version");
const QString kMarca = QStringLiteral("SELECT Ultima FROM DiariosRecuperados WHERE Diario = ?");
// The new value simply replaces the old one, so a journal's lines have to arrive in rising order.
const QString kPonerMarca
    = QStringLiteral("INSERT INTO DiariosRecuperados (Diario, Ultima) VALUES (?, ?) "
                     "ON CONFLICT(Diario) DO UPDATE SET Ultima = excluded.Ultima");
const QString kImportada = QStringLiteral("SELECT Ultima FROM Importaciones WHERE Huella = ?");
// Unlike a journal's mark this one never goes back: with 120 in the file, writing 80 leaves 120.
const QString kPonerImportada
    = QStringLiteral("INSERT INTO Importaciones (Huella, Ultima) VALUES (?, ?) "
                     "ON CONFLICT(Huella) DO UPDATE SET Ultima = max(Ultima, excluded.Ultima)");

// Built at the first call and then shared, so that the Qt path does not convert the text again for
// each row.
const QString& insertarQt()
{
    static const QString texto = QLatin1String(kInsertarRegistro);
    return texto;
}

} // namespace

// The file is not prepared here but by preparar(), at the first batch or deletion.
EscrituraSqlite::EscrituraSqlite(const QString& ruta, ViaSqlite via)
    : ruta_(ruta), conexion_(QStringLiteral("registros-escritura"), via)
{ }

EscrituraSqlite::~EscrituraSqlite() = default;

// abiertaAntes_ and comprobada_ outlive the closing on purpose: the next opening is then reported
// as a reopening, and a file already checked is not checked again.
void EscrituraSqlite::cerrar()
{
    conexion_.cerrar();
    abierta_ = {};
}

EscrituraSqlite::Estado EscrituraSqlite::preparar(const IdentidadArchivo& esperada, bool* reabierta)
{
    *reabierta = false;
    const IdentidadArchivo actual = IdentidadArchivo::de(ruta_);
    if (conexion_.abierta()) {
        // No file at the path, also when it went while the connection was
        // being opened (abierta_ then names none): nothing goes into the old one.
        if (actual.existe && actual == abierta_)
            return Estado::Abierta;
        // Deleted or replaced: rows written now would go into a file nobody sees.
        // What the old file's log holds goes into it first, through the handles
        // still open: a log left at the path would be taken by the file there now.
        ejecutar("PRAGMA wal_checkpoint(TRUNCATE)");
        // The file now at the path is not opened in this call. The caller hears of the change
        // first, and a later call opens whatever the path names then, if it is the file expected.
        cerrar();
        return Estado::Cambiado;
    }
    // Compared before anything is opened, so a file other than the expected one is left untouched.
    if (esperada.existe && actual != esperada)
        return Estado::Cambiado;
    if (!conexion_.prepararArchivo(ruta_, Preparacion::Escribir, actual != comprobada_))
        return Estado::Fallo;
    // Read again after the preparation, since the identity taken above may be that of a path with
    // no file yet.
    comprobada_ = IdentidadArchivo::de(ruta_);
    // The insert is prepared here, before any transaction begins, so that a failure shows up as
    // Estado::Fallo; insertar() uses the statement without testing it for null.
    const bool preparada = conexion_.sqlite().manejador()
                               ? conexion_.sqlite().sentencia(kInsertarRegistro) != nullptr
                               : conexion_.consulta(insertarQt()) != nullptr;
    if (!preparada) {
        if (conexion_.sqlite().manejador())
            conexion_.fallarSqlite();
        else
            conexion_.fallar(conexion_.motivo(), conexion_.clase());
        return Estado::Fallo;
    }
    abierta_ = IdentidadArchivo::de(ruta_);
    *reabierta = abiertaAntes_;
    abiertaAntes_ = true;
    // data_version values compare only within one connection, so the number kept from an earlier
    // one is forgotten.
    version_ = -1;
    return Estado::Abierta;
}

bool EscrituraSqlite::ejecutar(const char* sql)
{
    if (!conexion_.sqlite().manejador())
        return conexion_.ejecutar(QLatin1String(sql));
    sqlite3_stmt* sentencia = conexion_.sqlite().sentencia(sql);
    if (!sentencia)
        return conexion_.fallarSqlite();
    const int resultado = sqlite3_step(sentencia);
    sqlite3_reset(sentencia);
    return resultado == SQLITE_DONE || resultado == SQLITE_ROW || conexion_.fallarSqlite();
}

// Gives -1 when the number cannot be read, which escribir() treats as a possible change by another
// program rather than as a failed batch.
qint64 EscrituraSqlite::versionDatos()
{
    if (conexion_.sqlite().manejador()) {
        sqlite3_stmt* sentencia = conexion_.sqlite().sentencia("PRAGMA data_version");
        if (!sentencia || sqlite3_step(sentencia) != SQLITE_ROW) {
            if (sentencia)
                sqlite3_reset(sentencia);
            return -1;
        }
        const qint64 version = sqlite3_column_int64(sentencia, 0);
        sqlite3_reset(sentencia);
        return version;
    }
    QSqlQuery* q = conexion_.consulta(kVersion);
    if (!q || !q->exec() || !q->next())
        return -1;
    const qint64 version = q->value(0).toLongLong();
    q->finish();
    return version;
}

// Inserts one row inside the transaction escribir() has begun, through SQLite's own API if there
// is a handle and through Qt otherwise. id is set only on success.
bool EscrituraSqlite::insertar(const Registro& fila, qint64* id)
{
    if (sqlite3* manejador = conexion_.sqlite().manejador()) {
        sqlite3_stmt* sentencia = conexion_.sqlite().sentencia(kInsertarRegistro);
        // SQLite counts parameters from 1 and Qt from 0, hence c + 1 here and c further down.
        // SQLITE_STATIC means no copy is made: the characters must stay in place until the step.
        // Every field is bound again for each row, so nothing of the row before remains.
        for (int c = 0; c < kCampos; ++c) {
            const QString& texto = fila.campo(static_cast<Campo>(c));
            // With its length in bytes: a NUL inside the text is kept.
            sqlite3_bind_text16(sentencia, c + 1, texto.utf16(),
                                int(texto.size()) * int(sizeof(QChar)), SQLITE_STATIC);
        }
        const int resultado = sqlite3_step(sentencia);
        sqlite3_reset(sentencia);
        if (resultado != SQLITE_DONE)
            return conexion_.fallarSqlite();
        *id = sqlite3_last_insert_rowid(manejador);
        return true;
    }
    QSqlQuery& sentencia = *conexion_.consulta(insertarQt());
    for (int c = 0; c < kCampos; ++c) {
        const QString& texto = fila.campo(static_cast<Campo>(c));
        // Qt binds a null text as NULL; the file keeps every field as text.
        sentencia.bindValue(c, texto.isNull() ? QStringLiteral("") : texto);
    }
    if (!sentencia.exec())
        return conexion_.fallar(sentencia.lastError());
    *id = sentencia.lastInsertId().toLongLong();
    sentencia.finish();
    return true;
}

// Fills hechas with the mark of each journal and imported file named in the batch, asking once for
// each. It runs inside the transaction, so a table created here goes away again if the batch
// fails.
bool EscrituraSqlite::leerMarcas(const Lote& lote, Marcas* hechas)
{
    for (const FilaEntregada& fila : lote.filas) {
        // A journal's lines, and an imported file's rows.
        const QString importada = huellaImportada(fila.clave);
        for (const bool diario : {true, false}) {
            const QString& id = diario ? fila.diario : importada;
            std::map<QString, qint64>& de = diario ? hechas->diarios : hechas->importadas;
            if (id.isEmpty() || de.count(id))
                continue;
            // Only the first id of its kind gets here with an empty map, so a batch without
            // journal or imported rows creates no table.
            if (de.empty()
                && !conexion_.ejecutar(QLatin1String(diario ? kCrearDiarios : kCrearImportaciones)))
                return false;
            QSqlQuery* q = conexion_.consulta(diario ? kMarca : kImportada);
            if (!q)
                return conexion_.fallar(conexion_.motivo(), conexion_.clase());
            q->bindValue(0, id);
            if (!q->exec())
                return conexion_.fallar(q->lastError());
            // 0 means that no mark is there yet. Lines and imported rows must therefore be
            // numbered from 1, as a row numbered 0 would pass for one already written.
            de[id] = q->next() ? q->value(0).toLongLong() : 0;
            q->finish();
        }
    }
    return true;
}

// Called after the last insert and before COMMIT: rows and marks are saved together or not at all,
// so a replay neither repeats a row nor skips one.
bool EscrituraSqlite::escribirMarcas(const Marcas& marcas)
{
    for (const auto& [huella, ultima] : marcas.importadas) {
        QSqlQuery* q = conexion_.consulta(kPonerImportada);
        if (!q)
            return conexion_.fallar(conexion_.motivo(), conexion_.clase());
        q->bindValue(0, huella);
        q->bindValue(1, ultima);
        if (!q->exec())
            return conexion_.fallar(q->lastError());
        q->finish();
    }
    for (const auto& [diario, ultima] : marcas.diarios) {
        QSqlQuery* q = conexion_.consulta(kPonerMarca);
        if (!q)
            return conexion_.fallar(conexion_.motivo(), conexion_.clase());
        q->bindValue(0, diario);
        q->bindValue(1, ultima);
        if (!q->exec())
            return conexion_.fallar(q->lastError());
        q->finish();
    }
    return true;
}

// The ids collected so far are dropped because their rows are not in the file; the other fields
// keep what was found out before the failure.
Escritos EscrituraSqlite::fallo(Escritos respuesta)
{
    // The connection is closed already, which rolled the transaction back.
    respuesta.bien = false;
    respuesta.ids.clear();
    respuesta.motivo = conexion_.motivo();
    respuesta.clase = conexion_.clase();
    return respuesta;
}

Escritos EscrituraSqlite::escribir(const Lote& lote)
{
    Escritos r;
    bool reabierta = false;
    switch (preparar(lote.esperada, &reabierta)) {
    case Estado::Cambiado:
        r.cambiado = true;
        return r;
    case Estado::Fallo:
        return fallo(r);
    case Estado::Abierta:
        break;
    }
    r.identidad = abierta_;
    if (lote.filas.empty())
        return r.bien = true, r;
    // IMMEDIATE takes the write lock at once, so no other program can commit between the reading
    // of the version and marks below and this batch's own COMMIT.
    if (!ejecutar("BEGIN IMMEDIATE"))
        return fallo(r);
    // Unchanged by this connection's own commits: a change is another program's.
    const qint64 version = versionDatos();
    // After a first opening version_ is -1 and there is nothing to compare. If that batch reads 5,
    // a later 5 means no other program wrote, and a 6 sets ajenos.
    r.ajenos = reabierta || version < 0 || (version_ >= 0 && version != version_);
    version_ = version;

    // A journal's lines (and an imported file's rows) that an earlier commit put
    // in the file are not written again; those written now are marked in this
    // same commit.
    Marcas hechas;
    // Kept apart from hechas so that only the marks moved by this batch are written back.
    Marcas ultimas;
    if (!leerMarcas(lote, &hechas))
        return fallo(r);
    r.ids.reserve(lote.filas.size());
    for (const FilaEntregada& fila : lote.filas) {
        const QString importada = huellaImportada(fila.clave);
        if ((!fila.diario.isEmpty() && fila.linea <= hechas.diarios[fila.diario])
            || (!importada.isEmpty() && fila.clave.secuencia <= hechas.importadas[importada])) {
            r.ids.push_back(0);
            continue;
        }
        qint64 id = -1;
        if (!insertar(fila.registro, &id))
            return fallo(r);
        r.ids.push_back(id);
        if (!fila.diario.isEmpty())
            ultimas.diarios[fila.diario] = fila.linea;
        // hechas moves on too, so an imported row that comes twice in the same batch goes in once.
        if (!importada.isEmpty())
            hechas.importadas[importada] = ultimas.importadas[importada] = fila.clave.secuencia;
    }
    if (!escribirMarcas(ultimas) || !ejecutar("COMMIT"))
        return fallo(r);
    r.bien = true;
    return r;
}

// No BEGIN is needed: a single statement is its own transaction. An id that is not in the file
// gives bien true and una false.
Borrado EscrituraSqlite::borrar(qint64 id, const IdentidadArchivo& esperada)
{
    Borrado b;
    bool reabierta = false;
    switch (preparar(esperada, &reabierta)) {
    case Estado::Cambiado:
        b.cambiado = true;
        return b;
    case Estado::Fallo:
        b.motivo = conexion_.motivo();
        b.clase = conexion_.clase();
        return b;
    case Estado::Abierta:
        break;
    }
    QSqlQuery* q = conexion_.consulta(kBorrar);
    if (!q) {
        conexion_.fallar(conexion_.motivo(), conexion_.clase());
        b.motivo = conexion_.motivo();
        b.clase = conexion_.clase();
        return b;
    }
    q->bindValue(0, id);
    if (!q->exec()) {
        conexion_.fallar(q->lastError());
        b.motivo = conexion_.motivo();
        b.clase = conexion_.clase();
        return b;
    }
    b.una = q->numRowsAffected() == 1;
    q->finish();
    b.bien = true;
    return b;
}

void EscrituraSqlite::olvidarDiario(const QString& diario)
{
    // Marks left behind are harmless: no later journal has the same id.
    if (!conexion_.abierta())
        return;
    // A query of its own, whose errors are not passed to conexion_: a failure here, such as the
    // table not being there, leaves the connection open for the next batch.
    QSqlQuery q(conexion_.db());
    q.prepare(QStringLiteral("DELETE FROM DiariosRecuperados WHERE Diario = ?"));
    q.bindValue(0, diario);
    if (!q.exec())
        return;
    if (q.exec(QStringLiteral("SELECT count(*) FROM DiariosRecuperados")) && q.next()
        && q.value(0).toLongLong() == 0) {
        // The count has to be finished first, as SQLite refuses to drop a table while a statement
        // is still reading it.
        q.finish();
        q.exec(QStringLiteral("DROP TABLE DiariosRecuperados"));
    }
}

} // namespace basestation
