#include "basestation/records/core/escriturapostgres.h"
#include "basestation/records/core/conexionpostgres.h"
#include "basestation/records/core/importaciones.h"
#include "basestation/records/core/sentencias.h"
#include "basestation/records/core/servidor.h"

#include <QUuid>

#include <libpq-fe.h>

#include <array>
#include <map>

namespace basestation {

namespace {

const char* const kInsertar = "registros_insertar";
const char* const kBorrar = "registros_borrar";
const char* const kCerrojo = "registros_cerrojo";
const char* const kMaximo = "registros_maximo";

// The table of imported files, made by the first batch that brings imported
// rows. Asked first: a user who may only write rows may not run CREATE, not even
// one with IF NOT EXISTS for a table an administrator made.
const QByteArray kTextoCrearImportaciones
    = QByteArrayLiteral("DO $$ BEGIN IF to_regclass('importaciones') IS NULL THEN ")
      + kCrearImportacionesServidor + "; END IF; END $$";
// The last row of an imported file, in the commit of its rows (importaciones.h).
const char* const kTextoMarcar
    = "INSERT INTO Importaciones (Huella, Ultima) VALUES ($1, $2::bigint) ON CONFLICT (Huella) "
      "DO UPDATE SET Ultima = greatest(Importaciones.Ultima, excluded.Ultima)";

// Text on the server cannot hold NUL: it is kept as the sign that stands for it.
QByteArray textoServidor(const QString& texto)
{
    if (!texto.contains(QChar(0)))
        return texto.toUtf8();
    QString copia = texto;
    return copia.replace(QChar(0), QChar(0x2400)).toUtf8();
}

bool enviar(PGconn* c, const char* sql)
{
    return PQsendQueryParams(c, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
}

bool enviarPreparada(PGconn* c, const char* nombre)
{
    return PQsendQueryPrepared(c, nombre, 0, nullptr, nullptr, nullptr, 0) == 1;
}

} // namespace

EscrituraPostgres::EscrituraPostgres(const QString& url)
    : url_(url), arranque_(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      estacion_(nombreEstacion().toUtf8())
{ }

EscrituraPostgres::~EscrituraPostgres() { cerrar(); }

void EscrituraPostgres::cerrar()
{
    if (conexion_)
        PQfinish(conexion_);
    conexion_ = nullptr;
}

bool EscrituraPostgres::conectar()
{
    if (conexion_ && PQstatus(conexion_) == CONNECTION_OK)
        return true;
    cerrar();
    conexion_ = conectarPostgres(url_, "basestation", &motivo_);
    if (!conexion_)
        return false;
    // A transaction of ours left open by a vanished client would hold the
    // writers' lock: the server ends it after 10 s.
    if (!ejecutar("SET idle_in_transaction_session_timeout = 10000")
        || !prepararTablaServidor([this](const char* sql) {
               ResultadoSql r;
               r.bien = ejecutar(sql, &r.verdadero);
               return r;
           }))
        return false;
    for (const auto& [nombre, texto] :
         {std::pair{kInsertar, kInsertarServidor}, std::pair{kBorrar, kBorrarRegistro.servidor},
          std::pair{kCerrojo, kCerrojoRegistros}, std::pair{kMaximo, kUltimaClave.servidor}}) {
        if (!fallar(PQprepare(conexion_, nombre, texto, 0, nullptr)))
            return false;
    }
    return true;
}

bool EscrituraPostgres::fallar(PGresult* resultado)
{
    const bool bien = resultadoBien(resultado);
    if (!bien) {
        motivo_ = motivoResultado(conexion_, resultado, url_);
        // Whatever the transaction did is rolled back with the connection.
        cerrar();
    }
    PQclear(resultado);
    return bien;
}

bool EscrituraPostgres::ejecutar(const char* sql, bool* verdadero)
{
    PGresult* r = PQexec(conexion_, sql);
    if (verdadero)
        *verdadero = r && PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                     && PQgetvalue(r, 0, 0)[0] == 't';
    return fallar(r);
}

PGresult* EscrituraPostgres::siguiente()
{
    PGresult* r = PQgetResult(conexion_);
    if (r && PQresultStatus(r) != PGRES_PIPELINE_SYNC) {
        // Each statement's results end with a null.
        if (PGresult* mas = PQgetResult(conexion_)) {
            PQclear(mas);
            PQclear(r);
            return nullptr;
        }
    }
    return r;
}

Escritos EscrituraPostgres::escribir(const Lote& lote)
{
    Escritos r;
    if (!conectar()) {
        r.motivo = motivo_;
        return r;
    }
    if (lote.filas.empty()) {
        // Asked whether the server answers: the fault ends only if it does.
        r.bien = ejecutar("SELECT 1");
        r.motivo = motivo_;
        return r;
    }
    // The whole transaction goes at once; the answers are read after.
    bool enviado = PQenterPipelineMode(conexion_) == 1 && enviar(conexion_, "BEGIN")
                   && enviarPreparada(conexion_, kCerrojo) && enviarPreparada(conexion_, kMaximo);
    std::map<QString, qint64> importadas;
    for (const FilaEntregada& fila : lote.filas) {
        const QString huella = huellaImportada(fila.clave);
        if (!huella.isEmpty())
            importadas[huella] = std::max(importadas[huella], fila.clave.secuencia);
    }
    if (!importadas.empty())
        enviado = enviado && enviar(conexion_, kTextoCrearImportaciones.constData());
    const QByteArray arranque = arranque_.toUtf8();
    for (size_t i = 0; enviado && i < lote.filas.size(); ++i) {
        const FilaEntregada& fila = lote.filas[i];
        std::array<QByteArray, 8> datos;
        for (int c = 0; c < kCampos; ++c)
            datos[size_t(c)] = textoServidor(fila.registro.campo(static_cast<Campo>(c)));
        datos[5] = estacion_;
        // The key the row was handed over with, wherever it waited since; a row
        // of a journal written without keys has its journal line's.
        if (!fila.clave.vacia()) {
            datos[6] = fila.clave.arranque.toUtf8();
            datos[7] = QByteArray::number(fila.clave.secuencia);
        } else {
            datos[6] = fila.diario.isEmpty() ? arranque : fila.diario.toUtf8();
            datos[7]
                = QByteArray::number(fila.diario.isEmpty() ? qint64(fila.entrega) : fila.linea);
        }
        std::array<const char*, 8> valores{};
        for (size_t p = 0; p < datos.size(); ++p)
            valores[p] = datos[p].constData();
        enviado = PQsendQueryPrepared(conexion_, kInsertar, 8, valores.data(), nullptr, nullptr, 0)
                  == 1;
    }
    for (const auto& [huella, ultima] : importadas) {
        const QByteArray h = huella.toUtf8();
        const QByteArray u = QByteArray::number(ultima);
        const std::array<const char*, 2> valores{h.constData(), u.constData()};
        enviado = enviado
                  && PQsendQueryParams(conexion_, kTextoMarcar, 2, nullptr, valores.data(), nullptr,
                                       nullptr, 0)
                         == 1;
    }
    enviado = enviado && enviar(conexion_, "COMMIT") && PQpipelineSync(conexion_) == 1;
    if (!enviado) {
        r.motivo = motivoServidor(QString(), QString::fromUtf8(PQerrorMessage(conexion_)), url_);
        cerrar();
        return r;
    }

    const auto fallo = [&](PGresult* resultado) {
        // An error of the server's says more than this.
        motivo_ = QStringLiteral("el servidor dio una respuesta inesperada");
        fallar(resultado);
        cerrar();
        r.motivo = motivo_;
        r.ids.clear();
        return r;
    };
    const auto hecho = [&](ExecStatusType esperado) {
        PGresult* res = siguiente();
        if (PQresultStatus(res) != esperado) {
            fallo(res);
            return false;
        }
        PQclear(res);
        return true;
    };
    if (!hecho(PGRES_COMMAND_OK) || !hecho(PGRES_TUPLES_OK))
        return r;
    PGresult* maximo = siguiente();
    if (PQresultStatus(maximo) != PGRES_TUPLES_OK || PQntuples(maximo) != 1)
        return fallo(maximo);
    const qint64 antes = QByteArray(PQgetvalue(maximo, 0, 0)).toLongLong();
    PQclear(maximo);
    if (!importadas.empty() && !hecho(PGRES_COMMAND_OK))
        return r;
    qint64 mayor = antes;
    r.ids.reserve(lote.filas.size());
    for (const FilaEntregada& fila : lote.filas) {
        PGresult* res = siguiente();
        if (PQresultStatus(res) != PGRES_TUPLES_OK || PQntuples(res) != 1)
            return fallo(res);
        const qint64 id = QByteArray(PQgetvalue(res, 0, 0)).toLongLong();
        const bool nueva = PQgetvalue(res, 0, 1)[0] == 't';
        PQclear(res);
        mayor = std::max(mayor, id);
        // A station's row found there is told now: its commit's answer was lost.
        // A journal's or an imported one was there already.
        const bool propia = fila.diario.isEmpty() && huellaImportada(fila.clave).isEmpty();
        r.ids.push_back(nueva || propia ? id : 0);
    }
    for (size_t i = 0; i < importadas.size(); ++i) {
        if (!hecho(PGRES_COMMAND_OK))
            return r;
    }
    PGresult* fin = siguiente();
    // A COMMIT that failed answers ROLLBACK.
    if (PQresultStatus(fin) != PGRES_COMMAND_OK || qstrcmp(PQcmdStatus(fin), "COMMIT") != 0)
        return fallo(fin);
    PQclear(fin);
    // The rows are in; what is left is the sync point.
    PGresult* sincronia = PQgetResult(conexion_);
    const bool sincronizado = PQresultStatus(sincronia) == PGRES_PIPELINE_SYNC;
    PQclear(sincronia);
    if (!sincronizado || PQexitPipelineMode(conexion_) != 1)
        cerrar();
    // Rows of other stations only ever come after the last: they change no
    // place worked out before, and ultimoId says how many came.
    r.ultimoId = mayor;
    r.bien = true;
    return r;
}

Borrado EscrituraPostgres::borrar(qint64 id, const IdentidadArchivo&)
{
    Borrado b;
    if (!conectar()) {
        b.motivo = motivo_;
        return b;
    }
    const QByteArray texto = QByteArray::number(id);
    const char* valor = texto.constData();
    PGresult* r = PQexecPrepared(conexion_, kBorrar, 1, &valor, nullptr, nullptr, 0);
    b.una = r && qstrcmp(PQcmdTuples(r), "1") == 0;
    b.bien = fallar(r);
    b.motivo = motivo_;
    return b;
}

void EscrituraPostgres::olvidarDiario(const QString&)
{
    // A journal's rows are told apart by their key on the server: no marks to drop.
}

} // namespace basestation
