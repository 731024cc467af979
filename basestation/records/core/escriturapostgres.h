#pragma once
// The writing into Registros on a PostgreSQL server, on the writer's thread,
// through libpq: a batch is one transaction, sent as one pipeline (BEGIN, the
// writers' lock, one INSERT per row, COMMIT) and answered in one round trip.
// Each row carries the key this writer made for it, so a batch sent again after
// its answer was lost finds its rows there and writes nothing twice.

#include "basestation/records/core/escritura.h"

#include <QString>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace basestation {

class EscrituraPostgres final : public Escritura {
public:
    explicit EscrituraPostgres(const QString& url);
    ~EscrituraPostgres() override;

    Escritos escribir(const Lote& lote) override;
    Borrado borrar(qint64 id, const IdentidadArchivo& esperada) override;
    void olvidarDiario(const QString& diario) override;
    void cerrar() override;

    // This run's part of the key (column Arranque).
    const QString& arranque() const { return arranque_; }
    QString claveDeEnvio() const override { return arranque_; }

private:
    bool conectar();
    bool ejecutar(const char* sql, bool* verdadero = nullptr);
    bool fallar(PGresult* resultado);
    PGresult* siguiente();

    QString url_;
    QString arranque_;
    QByteArray estacion_;
    PGconn* conexion_ = nullptr;
    QString motivo_;
};

} // namespace basestation
