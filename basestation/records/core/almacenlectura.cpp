// The reading side of the store: the file opened (and made) for reading,
// what the window's thread asks of it (counts, places, changes), through the
// store's own connection.

#include "basestation/records/core/almacen.h"
#include "basestation/records/core/sentencias.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace basestation {

bool AlmacenRegistros::listo()
{
    cargarDiario();
    // While a server does not answer the writer, the window's thread does not
    // wait for it too: the writer says when it answers again.
    if (servidor_ && enFallo())
        return lectura_.abierta();
    const bool primeraVez = !probado_;
    if (abrirLectura()) {
        if (primeraVez && !loteEnVuelo_ && pendientes_.filas().empty())
            comprobarArchivo();
        actualizarLibre();
        return true;
    }
    if (primeraVez && !enFallo())
        empezarFallo();
    return false;
}

bool AlmacenRegistros::abrirLectura()
{
    if (lectura_.abierta())
        return true;
    probado_ = true;
    if (vigia_.identidad().existe && IdentidadArchivo::de(ruta_) != vigia_.identidad()) {
        // Another file at the path: not opened before every connection has let
        // go of the old one, which the writer starts with its next batch.
        episodio_.ponerMotivo(QStringLiteral("el archivo fue borrado o reemplazado"),
                              ClaseFallo::Pasajero);
        comprobarArchivo();
        return false;
    }
    if (servidor_) {
        // The table is made here when missing, as the file is.
        if (!lectura_.prepararArchivo(ruta_, Preparacion::Crear)
            || !lectura_.consulta(consultaVersion_)) {
            episodio_.ponerMotivo(lectura_.motivo(), lectura_.clase());
            lectura_.cerrar();
            return false;
        }
        vigia_.abierto({});
        return true;
    }
    // The file, its folder and its table are made here when missing, before
    // the writer opens it too: two connections making one file would wait on
    // each other. A file that was there is set up for writing by the writer,
    // once it has looked at all of it; one that takes no rows is left as it
    // is, and read all the same.
    ConexionRegistros creadora(QStringLiteral("registros-creacion"));
    const bool escribe = creadora.prepararArchivo(ruta_, Preparacion::Crear);
    creadora.cerrar();
    if (!escribe && creadora.clase() == ClaseFallo::Danado) {
        danado_ = IdentidadArchivo::de(ruta_);
        episodio_.ponerMotivo(creadora.motivo(), creadora.clase());
        return false;
    }
    if (!QFileInfo(ruta_).isFile() || !lectura_.abrirLectura(ruta_)
        || !lectura_.consulta(consultaVersion_) || !lectura_.forma().existe) {
        // Where the making failed, that says why; else the reading does.
        const ConexionRegistros& porQue = escribe ? lectura_ : creadora;
        episodio_.ponerMotivo(porQue.motivo().isEmpty()
                                  ? QStringLiteral("no se puede abrir el archivo")
                                  : porQue.motivo(),
                              porQue.clase());
        if (clase() == ClaseFallo::Danado)
            danado_ = IdentidadArchivo::de(ruta_);
        lectura_.cerrar();
        return false;
    }
    vigia_.abierto(IdentidadArchivo::de(ruta_));
    if (!escribe)
        fallar(creadora.motivo(), creadora.clase());
    return true;
}

quint64 AlmacenRegistros::generacionServidor(bool ahora)
{
    // Not on every save: the window's thread would wait for the server each time.
    if (filasEnVuelo_ > 0 || escritor_->filasSinResolver() > 0 || !lectura_.abierta()
        || (!ahora && vistazo_.isValid() && vistazo_.elapsed() < kVistazoServidorMs))
        return vigia_.generacion();
    vistazo_.start();
    QSqlQuery* q = lectura_.consulta(consultaVersion_);
    if (!q)
        return vigia_.generacion();
    if (!q->exec()) {
        lectura_.fallarConsulta(q->lastError());
        return vigia_.generacion();
    }
    if (q->next())
        vigia_.hastaId(q->value(0).toLongLong());
    q->finish();
    return vigia_.generacion();
}

quint64 AlmacenRegistros::generacion(bool ahora)
{
    if (servidor_)
        return generacionServidor(ahora);
    // While rows are with the writer a change may be their commit, not yet
    // answered: it is looked at once it is.
    if (filasEnVuelo_ > 0 || escritor_->filasSinResolver() > 0
        || !vigia_.puedeMirar(ahora, kMiradaMs))
        return vigia_.generacion();
    QSqlQuery* q = lectura_.abierta() ? lectura_.consulta(consultaVersion_) : nullptr;
    if (!q)
        return vigia_.generacion();
    vigia_.mirado();
    if (!q->exec()) {
        lectura_.fallarConsulta(q->lastError());
        return vigia_.generacion();
    }
    if (q->next())
        vigia_.version(q->value(0).toLongLong());
    q->finish();
    return vigia_.generacion();
}

qint64 AlmacenRegistros::cuenta()
{
    generacion();
    if (vigia_.cuenta() >= 0 || !listo())
        return qMax<qint64>(vigia_.cuenta(), 0);
    QSqlError error;
    // Rows with the writer may be in the count or not, and their answer adds
    // them: such a count is not kept.
    const bool conEscritor = filasEnVuelo_ > 0 || escritor_->filasSinResolver() > 0;
    qint64 contadas = -1;
    qint64 ultimo = -1;
    if (servidor_) {
        QSqlQuery q(lectura_.db());
        q.setForwardOnly(true);
        // On a server the count goes with the last id of the same snapshot.
        if (q.exec(QLatin1String(kContarYUltimaServidor)) && q.next()) {
            contadas = q.value(0).toLongLong();
            ultimo = q.value(1).toLongLong();
        } else {
            error = q.lastError();
        }
    } else {
        contadas = lectura_.contarFilas(&error);
    }
    if (error.isValid()) {
        lectura_.fallar(error);
        lecturaFallida(lectura_);
    }
    vigia_.contada(contadas, ultimo, conEscritor);
    return qMax<qint64>(contadas >= 0 ? contadas : vigia_.cuenta(), 0);
}

qint64 AlmacenRegistros::contarAntes(qint64 id)
{
    if (!listo())
        return 0;
    // Without row ids a row's key is its place, counted from 1.
    if (!forma().conRowid)
        return qMax<qint64>(id - 1, 0);
    QSqlQuery q(lectura_.db());
    q.setForwardOnly(true);
    // Without gaps in the ids (no row ever deleted) the place follows from the id.
    if (!q.exec(QLatin1String(kExtremos.en(servidor_))) || !q.next())
        return 0;
    const qint64 menor = q.value(0).toLongLong();
    const qint64 mayor = q.value(1).toLongLong();
    q.finish();
    const qint64 total = cuenta();
    if (id <= menor)
        return 0;
    if (id > mayor)
        return total;
    if (mayor - menor + 1 == total)
        return id - menor;
    // Count the shorter side.
    const bool desdeAbajo = id - menor <= mayor - id;
    q.prepare(QLatin1String((desdeAbajo ? kContarAntes : kContarDesde).en(servidor_)));
    q.bindValue(0, id);
    if (!q.exec() || !q.next())
        return 0;
    const qint64 n = q.value(0).toLongLong();
    return desdeAbajo ? n : total - n;
}

} // namespace basestation
