/*
 * Tells imported rows apart from others by their key and finds out how far the import of a file
 * has got. claveImportada() puts the file's huella, behind a prefix, where other rows carry their
 * run's key, and the writers get it back with huellaImportada() to keep a mark per file in
 * Importaciones. ultimaImportada() reads that mark over a read-only connection of its own.
 */
#include "basestation/records/core/importaciones.h"
#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/servidor.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace basestation {

namespace {

// The run keys made by EscrituraPostgres are UUID text, which cannot begin like this, so the two
// kinds never mix.
const QString kPrefijo = QStringLiteral("importacion:");

} // namespace

// Huella "abc" and row 7 give {"importacion:abc", 7}, from which huellaImportada() returns "abc".
ClaveEnvio claveImportada(const QString& huella, qint64 fila) { return {kPrefijo + huella, fila}; }

// Empty for any other key, which the writers take to mean that the row was not imported.
QString huellaImportada(const ClaveEnvio& clave)
{
    return clave.arranque.startsWith(kPrefijo) ? clave.arranque.mid(kPrefijo.size()) : QString();
}

// Returns the last imported row in the store, 0 if there is none, or -1 with the reason in motivo.
qint64 ultimaImportada(const QString& ruta, const QString& huella, QString* motivo)
{
    const bool servidor = esServidor(ruta);
    if (!servidor && !QFileInfo::exists(ruta))
        return 0;
    ConexionRegistros conexion(QStringLiteral("registros-importaciones"));
    if (!conexion.abrir(ruta, Apertura::Lectura)) {
        *motivo = conexion.motivo();
        return -1;
    }
    // On a server the user may lack what the import's commits need; told now,
    // before a row is read, rather than as the first batch's refusal.
    const QString existe
        = servidor ? QStringLiteral(
              "SELECT to_regclass('importaciones') IS NOT NULL, "
              "coalesce(has_schema_privilege(current_schema(), 'CREATE'), false), "
              "coalesce(has_table_privilege(to_regclass('importaciones'), 'SELECT') "
              "AND has_table_privilege(to_regclass('importaciones'), 'INSERT') "
              "AND has_table_privilege(to_regclass('importaciones'), 'UPDATE'), false)")
                   : QStringLiteral("SELECT count(*) > 0, 1, 1 FROM sqlite_master WHERE type = "
                                    "'table' AND name = 'Importaciones'");
    qint64 ultima = -1;
    {
        QSqlQuery q(conexion.db());
        q.setForwardOnly(true);
        if (q.exec(existe) && q.next()) {
            const bool hay = q.value(0).toBool();
            // Only the right that matters is looked at: using the table if it exists, creating it
            // if not. A file's query answers 1 for both, so it always passes.
            if (hay ? !q.value(2).toBool() : !q.value(1).toBool()) {
                *motivo = hay ? QStringLiteral("el usuario no tiene permiso de SELECT, INSERT y "
                                               "UPDATE sobre la tabla Importaciones del servidor")
                              : QStringLiteral("el servidor no tiene la tabla Importaciones y el "
                                               "usuario no puede crearla; un administrador puede "
                                               "crearla con «%1» y darle permiso de SELECT, "
                                               "INSERT y UPDATE sobre ella")
                                    .arg(QLatin1String(kCrearImportacionesServidor));
                q.finish();
                conexion.cerrar();
                return -1;
            }
            // No table means that no batch with imported rows has been committed yet.
            if (!hay) {
                ultima = 0;
            } else {
                q.finish();
                q.prepare(QStringLiteral("SELECT Ultima FROM Importaciones WHERE Huella = ?"));
                q.bindValue(0, huella);
                // A huella without a row gives 0; a failed query leaves ultima at -1 for the check
                // below.
                if (q.exec())
                    ultima = q.next() ? q.value(0).toLongLong() : 0;
            }
        }
        // Reached by a failure of either query, as q holds the error of the last one run.
        if (ultima < 0) {
            conexion.fallar(q.lastError());
            *motivo = conexion.motivo();
        }
    }
    conexion.cerrar();
    return ultima;
}

} // namespace basestation
