#pragma once
// A libpq connection to the server of a postgresql:// URL with the station's
// defaults, and the operator's words for what failed on it: shared by the
// writer and by the readers that go through libpq (the chart, the filter, the
// export).

#include <QByteArray>
#include <QString>

#include <string_view>
#include <vector>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace basestation {

// Opens the connection; none on failure, and *motivo says why (never with the password).
PGconn* conectarPostgres(const QString& url, const char* aplicacion, QString* motivo);

// resultado holds rows or a command's success.
bool resultadoBien(const PGresult* resultado);
// Why resultado (null included) failed: the server's words, else the connection's.
QString motivoResultado(PGconn* conexion, const PGresult* resultado, const QString& url);

// A connection of a reader: it never writes (read-only transactions), and each
// statement is given up after kEsperaLecturaMs, since readers run on the
// window's thread. A connection that broke is opened again by the next statement.
class LecturaPostgres {
public:
    class Filas {
    public:
        Filas() = default;
        explicit Filas(PGresult* resultado) : r_(resultado) { }
        Filas(Filas&& otra) noexcept : r_(otra.r_) { otra.r_ = nullptr; }
        Filas& operator=(Filas&& otra) noexcept;
        ~Filas();
        Filas(const Filas&) = delete;
        Filas& operator=(const Filas&) = delete;

        explicit operator bool() const { return r_ != nullptr; }
        int cuantas() const;
        // A field as text ("" for NULL), and as a whole number (0 for NULL).
        std::string_view texto(int fila, int columna) const;
        qint64 entero(int fila, int columna) const;
        QString nombre(int columna) const;
        int columnas() const;

    private:
        PGresult* r_ = nullptr;
    };

    explicit LecturaPostgres(const QString& url) : url_(url) { }
    ~LecturaPostgres();
    LecturaPostgres(const LecturaPostgres&) = delete;
    LecturaPostgres& operator=(const LecturaPostgres&) = delete;

    // The rows of sql with its $1, $2, ... bound to valores (as text); empty on
    // failure, and error() says why. sinTabla() tells a missing Registros.
    Filas consultar(const char* sql, const std::vector<QByteArray>& valores = {});
    // One snapshot for the statements between these two.
    bool empezarLectura();
    void terminarLectura();
    const QString& error() const { return error_; }
    bool sinTabla() const { return sinTabla_; }

private:
    bool abrir();

    QString url_;
    PGconn* conexion_ = nullptr;
    QString error_;
    bool sinTabla_ = false;
};

} // namespace basestation
