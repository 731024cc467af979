/*
 * Opens libpq connections, runs a reader's statements on them and turns failures into the
 * operator's words. consultar goes through abrir, which reuses a working connection or makes and
 * sets up a new one, then hands its result to a Filas that owns it. A failure leaves its reason in
 * error_ and an empty Filas. For several reads of one snapshot, empezarLectura comes first and
 * terminarLectura last.
 */
#include "basestation/records/core/conexionpostgres.h"
#include "basestation/records/core/servidor.h"

#include <libpq-fe.h>

#include <array>

namespace basestation {

PGconn* conectarPostgres(const QString& url, const char* aplicacion, QString* motivo)
{
    // Named so that their bytes outlive the call: valores holds bare pointers into them.
    const QByteArray espera = QByteArray::number(kEsperaConexionS);
    const QByteArray direccion = url.toUtf8();
    // The URL comes last: what it says wins over these defaults. A connection
    // whose far end vanished without a word is given up within 10 s.
    const std::array<const char*, 8> claves{
        "connect_timeout",     "application_name", "client_encoding", "keepalives_idle",
        "keepalives_interval", "tcp_user_timeout", "dbname",          nullptr};
    const std::array<const char*, 8> valores{
        espera.constData(), aplicacion, "UTF8", "5", "2", "10000", direccion.constData(), nullptr};
    // The final 1 makes libpq expand dbname as a connection string, so a whole URL can go there.
    PGconn* c = PQconnectdbParams(claves.data(), valores.data(), 1);
    if (!c || PQstatus(c) != CONNECTION_OK) {
        if (motivo)
            *motivo = motivoServidor(QString(),
                                     c ? QString::fromUtf8(PQerrorMessage(c)) : QString(), url);
        // A failed attempt still leaves an object to free, once its message has been copied.
        PQfinish(c);
        return nullptr;
    }
    return c;
}

bool resultadoBien(const PGresult* resultado)
{
    // A null result, as when libpq runs out of memory, counts as a failure; so does an empty
    // statement.
    const ExecStatusType estado = resultado ? PQresultStatus(resultado) : PGRES_FATAL_ERROR;
    return estado == PGRES_COMMAND_OK || estado == PGRES_TUPLES_OK;
}

QString motivoResultado(PGconn* conexion, const PGresult* resultado, const QString& url)
{
    const char* codigo = resultado ? PQresultErrorField(resultado, PG_DIAG_SQLSTATE) : nullptr;
    const char* texto = resultado ? PQresultErrorMessage(resultado) : nullptr;
    // texto points into the result or the connection, so callers clear or close those only
    // afterwards.
    if (!texto || !*texto)
        texto = conexion ? PQerrorMessage(conexion) : "";
    return motivoServidor(QString::fromLatin1(codigo ? codigo : ""), QString::fromUtf8(texto), url);
}

LecturaPostgres::Filas& LecturaPostgres::Filas::operator=(Filas&& otra) noexcept
{
    if (this != &otra) {
        PQclear(r_);
        r_ = otra.r_;
        otra.r_ = nullptr;
    }
    return *this;
}

LecturaPostgres::Filas::~Filas() { PQclear(r_); }

int LecturaPostgres::Filas::cuantas() const { return r_ ? PQntuples(r_) : 0; }

int LecturaPostgres::Filas::columnas() const { return r_ ? PQnfields(r_) : 0; }

std::string_view LecturaPostgres::Filas::texto(int fila, int columna) const
{
    // The view points into the result: it must not outlive this Filas, which must hold one.
    return std::string_view(PQgetvalue(r_, fila, columna), size_t(PQgetlength(r_, fila, columna)));
}

qint64 LecturaPostgres::Filas::entero(int fila, int columna) const
{
    const std::string_view t = texto(fila, columna);
    // Read without a copy; text that is no whole number, such as "12.5", also gives 0.
    return QByteArray::fromRawData(t.data(), qsizetype(t.size())).toLongLong();
}

QString LecturaPostgres::Filas::nombre(int columna) const
{
    return QString::fromUtf8(PQfname(r_, columna));
}

LecturaPostgres::~LecturaPostgres() { PQfinish(conexion_); }

bool LecturaPostgres::abrir()
{
    // PQstatus is the last known state and asks the server nothing: a lost link shows when a
    // statement fails.
    if (conexion_ && PQstatus(conexion_) == CONNECTION_OK)
        return true;
    PQfinish(conexion_);
    conexion_ = conectarPostgres(url_, "basestation-lectura", &error_);
    if (!conexion_)
        return false;
    // Both settings belong to the session, so each new connection needs them again.
    const QByteArray ajustes = QByteArray("SET default_transaction_read_only = on; "
                                          "SET statement_timeout = ")
                               + QByteArray::number(kEsperaLecturaMs);
    PGresult* r = PQexec(conexion_, ajustes.constData());
    const bool bien = resultadoBien(r);
    if (!bien) {
        error_ = motivoResultado(conexion_, r, url_);
        PQfinish(conexion_);
        conexion_ = nullptr;
    }
    PQclear(r);
    return bien;
}

LecturaPostgres::Filas LecturaPostgres::consultar(const char* sql,
                                                  const std::vector<QByteArray>& valores)
{
    // Cleared first, so a failed open does not repeat an earlier statement's answer.
    sinTabla_ = false;
    if (!abrir())
        return Filas();
    std::vector<const char*> punteros;
    punteros.reserve(valores.size());
    // An empty value is bound as empty text, not as NULL.
    for (const QByteArray& v : valores)
        punteros.push_back(v.constData());
    PGresult* r = PQexecParams(conexion_, sql, int(punteros.size()), nullptr, punteros.data(),
                               nullptr, nullptr, 0);
    if (resultadoBien(r)) {
        error_.clear();
        return Filas(r);
    }
    const char* codigo = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    // 42P01 is PostgreSQL's undefined_table; codigo lies inside r, so it is compared before
    // PQclear.
    sinTabla_ = codigo && qstrcmp(codigo, "42P01") == 0;
    error_ = motivoResultado(conexion_, r, url_);
    PQclear(r);
    return Filas();
}

bool LecturaPostgres::empezarLectura()
{
    // BEGIN returns no rows but does return a result, which makes the Filas true.
    return bool(consultar("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
}

void LecturaPostgres::terminarLectura()
{
    // A transaction a failed statement broke ends as well (COMMIT then rolls back).
    if (conexion_ && PQstatus(conexion_) == CONNECTION_OK
        && PQtransactionStatus(conexion_) != PQTRANS_IDLE)
        PQclear(PQexec(conexion_, "COMMIT"));
}

} // namespace basestation
