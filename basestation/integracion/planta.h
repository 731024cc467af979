#pragma once
// The plant's overview on a shared PostgreSQL server: each station keeps one
// row of the table Planta (its own, by installation) up to date, every
// kLatidoMs and soon after each change, and reads every station's row back.
// Its own connection, on a worker of its own: the window never waits for it.
//
// Planta on the server (made when missing):
//   Instalacion TEXT PRIMARY KEY   the installation (instalacion.h)
//   Estacion TEXT                  its name (BASESTATION_NAME or the host name)
//   Motor, Alarma, Temperatura TEXT, Imagen INTEGER   what its windows show
//   Serie, SerieDetalle, Escucha, EscuchaDetalle TEXT  its links
//   UltimoRegistro TEXT            the last report, as JSON (as on MQTT)
//   UltimoRegistroEn TIMESTAMPTZ   when that report's commit returned
//   Visto TIMESTAMPTZ              the server's time of the station's last write
// How long a station has been silent is the server's now() - Visto: one clock
// for every station.

#include "basestation/integracion/mensajes.h"
#include "shell/hilos/obrero.h"

#include <QList>
#include <QLoggingCategory>
#include <QObject>

#include <mutex>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcPlanta)

typedef struct pg_conn PGconn;

namespace basestation::integracion {

struct EstacionPlanta {
    QString instalacion;
    QString estacion;
    QString Motor, Alarma, Temperatura;
    int imagen = 0;
    Enlace serie, escucha;
    QJsonObject registro;  // the last report; empty before the first
    qint64 registroMs = 0; // its commit's time; 0 before the first
    qint64 silencioMs = 0; // since its last write, when read
    bool propia = false;   // this station
};

struct VistaPlanta {
    QList<EstacionPlanta> estaciones; // by name
    qint64 leidaMs = 0;               // when it was read (this machine's clock)
    int silencioMaximoS = 0;          // silent longer than this: marked
    QString error;                    // why the server could not be read, or empty
    bool callada(const EstacionPlanta& e) const
    {
        return e.silencioMs > qint64(silencioMaximoS) * 1000;
    }
};

QJsonObject jsonPlanta(const VistaPlanta& vista);
// "12 s", "3 min 05 s", "2 h 10 min", "4 d 3 h"
QString textoDuracion(qint64 ms);

class Planta : public QObject {
    Q_OBJECT
public:
    Planta(const QString& url, const QString& estacion, const QString& instalacion,
           int silencioMaximoS, QObject* parent = nullptr);
    // The worker is joined; the connection closed on it.
    ~Planta() override;

    // From any thread.
    void cambiarEstado(const EstadoEstacion& estado);
    void agregarRegistro(const RegistroPublicado& registro);

    const VistaPlanta& vista() const { return vista_; }

    static constexpr int kLatidoMs = 2000;
    // Writes are at least this far apart, however often the state changes.
    static constexpr int kMinimoMs = 250;

signals:
    // On the thread the object lives on, after each read.
    void cambiada(const basestation::integracion::VistaPlanta& vista);

private:
    // On the worker.
    void empezar();
    void pase();
    bool abrir();
    bool escribir(const EstadoEstacion& estado, const std::optional<RegistroPublicado>& ultimo);
    bool leer(VistaPlanta& vista);
    void fallo(const QString& motivo);
    void pedirPase();

    const QString url_;
    const QString estacion_;
    const QString instalacion_;
    VistaPlanta vista_; // on the object's thread

    std::mutex m_;
    EstadoEstacion estado_;
    std::optional<RegistroPublicado> ultimo_;
    bool pedido_ = false;

    // On the worker.
    PGconn* conexion_ = nullptr;
    QString ultimoFallo_;
    qint64 ultimoPaseMs_ = 0;
    int silencioMaximoS_ = 0;

    // Last: it ends, and is joined, before what its work uses goes.
    shell::Obrero obrero_;
};

} // namespace basestation::integracion

Q_DECLARE_METATYPE(basestation::integracion::VistaPlanta)
