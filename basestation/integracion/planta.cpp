/*
 * Keeps one row per installation in a table on the PostgreSQL server and reads everybody's rows
 * back. Changes are stored under m_, and pedirPase() asks obrero_ for a pass; a heartbeat timer
 * asks for passes too. Each pase() connects if needed, writes this station's row, reads the table
 * and sends the result to the Planta's own thread, where vista_ is replaced and cambiada emitted.
 * conexion_, ultimoPaseMs_ and ultimoFallo_ belong to the jobs run by obrero_ and have no lock, so
 * other code must not touch them.
 */
#include "basestation/integracion/planta.h"

#include "basestation/records/core/conexionpostgres.h"
#include "basestation/records/core/servidor.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <libpq-fe.h>

#include <array>

Q_LOGGING_CATEGORY(lcPlanta, "basestation.planta")

namespace basestation::integracion {

namespace {

// Two stations starting at once would both make the table.
constexpr const char* kCrear
    = "BEGIN; SELECT pg_advisory_xact_lock(7291028); "
      "CREATE TABLE IF NOT EXISTS Planta (Instalacion TEXT PRIMARY KEY, Estacion TEXT NOT NULL, "
      "Motor TEXT, Alarma TEXT, Temperatura TEXT, Imagen INTEGER, Serie TEXT, SerieDetalle TEXT, "
      "Escucha TEXT, EscuchaDetalle TEXT, UltimoRegistro TEXT, UltimoRegistroEn TIMESTAMPTZ, "
      "Visto TIMESTAMPTZ NOT NULL DEFAULT now()); COMMIT";

// Inserts the row the first time and updates it afterwards, with Instalacion as the key. COALESCE
// keeps the stored report when $11 and $12 arrive as NULL. Dividing by 1000.0 keeps the
// milliseconds: 1500 becomes 1.5 s. Visto takes the server's clock.
constexpr const char* kEscribir
    = "INSERT INTO Planta (Instalacion, Estacion, Motor, Alarma, Temperatura, Imagen, Serie, "
      "SerieDetalle, Escucha, EscuchaDetalle, UltimoRegistro, UltimoRegistroEn, Visto) "
      "VALUES ($1, $2, $3, $4, $5, $6::integer, $7, $8, $9, $10, $11, "
      "to_timestamp($12::bigint / 1000.0), now()) "
      "ON CONFLICT (Instalacion) DO UPDATE SET Estacion = EXCLUDED.Estacion, "
      "Motor = EXCLUDED.Motor, Alarma = EXCLUDED.Alarma, Temperatura = EXCLUDED.Temperatura, "
      "Imagen = EXCLUDED.Imagen, Serie = EXCLUDED.Serie, SerieDetalle = EXCLUDED.SerieDetalle, "
      "Escucha = EXCLUDED.Escucha, EscuchaDetalle = EXCLUDED.EscuchaDetalle, "
      "UltimoRegistro = COALESCE(EXCLUDED.UltimoRegistro, Planta.UltimoRegistro), "
      "UltimoRegistroEn = COALESCE(EXCLUDED.UltimoRegistroEn, Planta.UltimoRegistroEn), "
      "Visto = now()";

// The server works out the silence from its own now(), so the clocks of the stations need not
// agree; GREATEST stops it from going below 0. Instalacion as second sort key gives stations of
// the same name a steady order. leer() picks the columns by position.
constexpr const char* kLeer
    = "SELECT Instalacion, Estacion, Motor, Alarma, Temperatura, COALESCE(Imagen, 0), Serie, "
      "SerieDetalle, Escucha, EscuchaDetalle, UltimoRegistro, "
      "COALESCE(round(extract(epoch FROM UltimoRegistroEn) * 1000)::bigint, 0), "
      "GREATEST(round(extract(epoch FROM now() - Visto) * 1000)::bigint, 0) "
      "FROM Planta ORDER BY Estacion, Instalacion LIMIT 1000";

Enlace::Estado estadoDeTexto(const QString& texto)
{
    for (Enlace::Estado e : {Enlace::Estado::Abierto, Enlace::Estado::Esperando,
                             Enlace::Estado::Conectado, Enlace::Estado::Fallo})
        if (textoEstado(e) == texto)
            return e;
    // Empty or unknown text, such as a NULL column, counts as Cerrado.
    return Enlace::Estado::Cerrado;
}

QString campo(const PGresult* r, int fila, int columna)
{
    // libpq returns an empty string for SQL NULL, so both read as empty text here.
    return QString::fromUtf8(PQgetvalue(r, fila, columna));
}

// Qt's text in UTF-8, each byte 0-255 of a Latin-1 temperature as its character;
// PostgreSQL text holds no NUL, which stands as U+2400, as in the server's Registros.
QByteArray textoServidor(const QString& texto)
{
    QString limpio = texto;
    limpio.replace(QChar(0), QChar(0x2400));
    return limpio.toUtf8();
}

} // namespace

QString textoDuracion(qint64 ms)
{
    // Negative times count as 0 and fractions are dropped. Two units at most are shown: 59999 ms
    // gives "59 s", 125000 gives "2 min 05 s", 3725000 gives "1 h 02 min" and 93600000, which is
    // 26 hours, gives "1 d 2 h".
    const qint64 s = qMax<qint64>(0, ms) / 1000;
    if (s < 60)
        return QStringLiteral("%1 s").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 min %2 s").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    if (s < 86400)
        return QStringLiteral("%1 h %2 min")
            .arg(s / 3600)
            .arg(s / 60 % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 d %2 h").arg(s / 86400).arg(s / 3600 % 24);
}

QJsonObject jsonPlanta(const VistaPlanta& v)
{
    QJsonArray estaciones;
    for (const EstacionPlanta& e : v.estaciones) {
        // Goes through jsonEstado() so that each station of the plant has the same keys as a
        // single station's state; the keys that concern the plant are added afterwards.
        EstadoEstacion estado;
        estado.Motor = e.Motor;
        estado.Alarma = e.Alarma;
        estado.Temperatura = e.Temperatura;
        estado.imagen = e.imagen;
        estado.serie = e.serie;
        estado.escucha = e.escucha;
        QJsonObject o = jsonEstado(estado, e.estacion);
        o.insert(QStringLiteral("instalacion"), e.instalacion);
        o.insert(QStringLiteral("registro"),
                 e.registro.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(e.registro));
        o.insert(QStringLiteral("registroEn"), e.registroMs > 0 ? QJsonValue(textoIso(e.registroMs))
                                                                : QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("silencioMs"), e.silencioMs);
        o.insert(QStringLiteral("callada"), v.callada(e));
        o.insert(QStringLiteral("propia"), e.propia);
        estaciones.append(o);
    }
    QJsonObject o{{QStringLiteral("estaciones"), estaciones},
                  {QStringLiteral("silencioMaximoS"), v.silencioMaximoS},
                  {QStringLiteral("leida"),
                   v.leidaMs > 0 ? QJsonValue(textoIso(v.leidaMs)) : QJsonValue(QJsonValue::Null)}};
    if (!v.error.isEmpty())
        o.insert(QStringLiteral("error"), v.error);
    return o;
}

Planta::Planta(const QString& url, const QString& estacion, const QString& instalacion,
               int silencioMaximoS, QObject* parent)
    : QObject(parent), url_(url), estacion_(estacion), instalacion_(instalacion),
      silencioMaximoS_(silencioMaximoS), obrero_(QStringLiteral("planta"))
{
    // Needed so that a VistaPlanta can travel as the argument of a queued signal.
    qRegisterMetaType<VistaPlanta>();
    // Set before the first pass, so that vista() already gives the right limit while its list is
    // still empty.
    vista_.silencioMaximoS = silencioMaximoS;
    obrero_.encargar([this] { empezar(); });
    obrero_.arrancar();
}

Planta::~Planta()
{
    // The connection is closed by a job of obrero_, where its other uses run, and that job has to
    // be queued before detener(). PQfinish() accepts a null connection.
    obrero_.encargar([this] {
        PQfinish(conexion_);
        conexion_ = nullptr;
    });
    obrero_.detener();
}

void Planta::cambiarEstado(const EstadoEstacion& estado)
{
    {
        std::lock_guard<std::mutex> l(m_);
        estado_ = estado;
    }
    pedirPase();
}

void Planta::agregarRegistro(const RegistroPublicado& registro)
{
    {
        std::lock_guard<std::mutex> l(m_);
        ultimo_ = registro;
    }
    pedirPase();
}

void Planta::pedirPase()
{
    {
        std::lock_guard<std::mutex> l(m_);
        // Requests are merged: the first sets pedido_, and later ones return until pase() clears
        // it. Their data is not lost, since the callers stored it before asking.
        if (std::exchange(pedido_, true))
            return;
    }
    obrero_.encargar([this] {
        // A flood of changes is written at most every kMinimoMs.
        const qint64 falta = ultimoPaseMs_ + kMinimoMs - QDateTime::currentMSecsSinceEpoch();
        // If the last pass began 200 ms ago, this waits kMinimoMs - 200; if it is long past, 0.
        // The upper bound matters when the clock is set back, which would otherwise stretch the
        // wait.
        QTimer::singleShot(int(qBound<qint64>(0, falta, qint64(kMinimoMs))), obrero_.contexto(),
                           [this] { pase(); });
    });
}

void Planta::empezar()
{
    // The heartbeat renews Visto even when nothing changes, so a station with no news is not taken
    // for a silent one, and it also brings in the other stations' rows. The timer is created here
    // so that it lives with obrero_'s context.
    auto* latido = new QTimer(obrero_.contexto());
    latido->setInterval(kLatidoMs);
    QObject::connect(latido, &QTimer::timeout, latido, [this] { pase(); });
    latido->start();
    pase();
}

bool Planta::abrir()
{
    if (conexion_ && PQstatus(conexion_) == CONNECTION_OK)
        return true;
    // Drops a connection that has broken before making a new one; on the first call it is null,
    // which PQfinish() accepts.
    PQfinish(conexion_);
    QString motivo;
    conexion_ = conectarPostgres(url_, "basestation-planta", &motivo);
    if (!conexion_) {
        fallo(motivo);
        return false;
    }
    // Has the server cancel a statement after 3000 ms, so a locked table cannot hold up the passes
    // indefinitely. The setting belongs to the session and is made again for each new connection.
    PGresult* r = PQexec(conexion_, "SET statement_timeout = 3000");
    PQclear(r);
    // Asked first: a user who may only write its row may not run CREATE at all.
    r = PQexec(conexion_, "SELECT to_regclass('planta') IS NOT NULL");
    // The row count is tested before the value is read, as a failed query has no row 0. The server
    // sends a boolean as the text t or f.
    const bool hay = resultadoBien(r) && PQntuples(r) == 1 && PQgetvalue(r, 0, 0)[0] == 't';
    PQclear(r);
    if (hay)
        return true;
    r = PQexec(conexion_, kCrear);
    const bool bien = resultadoBien(r);
    // The reason has to be taken before PQclear(), which frees the result it is read from.
    if (!bien)
        fallo(motivoResultado(conexion_, r, url_));
    PQclear(r);
    // A failure inside kCrear skips its COMMIT and leaves the session in an aborted transaction.
    // Closing the connection ends that, and the next pass starts afresh.
    if (!bien) {
        PQfinish(conexion_);
        conexion_ = nullptr;
    }
    return bien;
}

void Planta::fallo(const QString& motivo)
{
    // A fault that repeats at every pass is logged once; a different one is logged again. pase()
    // clears ultimoFallo_ after a success, so the same fault is reported if it returns later.
    if (motivo != ultimoFallo_)
        qCWarning(lcPlanta).noquote()
            << QStringLiteral("No se puede escribir ni leer la planta en %1: %2. Se reintenta.")
                   .arg(rutaVisible(url_), motivo);
    ultimoFallo_ = motivo;
}

void Planta::pase()
{
    EstadoEstacion estado;
    std::optional<RegistroPublicado> ultimo;
    {
        std::lock_guard<std::mutex> l(m_);
        // Cleared under the same lock that copies the data: a change made before this is in the
        // copy, and a later one finds pedido_ false and asks for another pass. The slow server
        // work then runs without the lock.
        pedido_ = false;
        estado = estado_;
        ultimo = ultimo_;
    }
    // Noted before the work and also for a pass that fails, so kMinimoMs is counted from start to
    // start.
    ultimoPaseMs_ = QDateTime::currentMSecsSinceEpoch();
    VistaPlanta vista;
    vista.silencioMaximoS = silencioMaximoS_;
    // The order matters: each step needs the one before it, and writing first puts this station's
    // fresh row into the list read. The step that fails has left its reason in ultimoFallo_.
    if (!abrir() || !escribir(estado, ultimo) || !leer(vista)) {
        vista.error = ultimoFallo_;
        // The last list read stays, with the fault beside it.
        QMetaObject::invokeMethod(
            this,
            [this, error = vista.error] {
                vista_.error = error;
                emit cambiada(vista_);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!ultimoFallo_.isEmpty()) {
        qCInfo(lcPlanta).noquote() << QStringLiteral("La planta se lee de nuevo en el servidor.");
        ultimoFallo_.clear();
    }
    vista.leidaMs = QDateTime::currentMSecsSinceEpoch();
    // The view is copied into a call queued on this object's thread, so vista_ needs no lock. Its
    // empty error also removes the one left by an earlier failure.
    QMetaObject::invokeMethod(
        this,
        [this, vista] {
            vista_ = vista;
            emit cambiada(vista_);
        },
        Qt::QueuedConnection);
}

bool Planta::escribir(const EstadoEstacion& e, const std::optional<RegistroPublicado>& ultimo)
{
    const QByteArray registro
        = ultimo ? textoServidor(QString::fromUtf8(compacto(jsonRegistro(*ultimo, estacion_))))
                 : QByteArray();
    // The order is that of $1 to $12 in kEscribir; a value added here needs its place in the
    // statement and in both array sizes.
    const std::array<QByteArray, 12> valores{textoServidor(instalacion_),
                                             textoServidor(estacion_),
                                             textoServidor(e.Motor),
                                             textoServidor(e.Alarma),
                                             textoServidor(e.Temperatura),
                                             QByteArray::number(e.imagen),
                                             textoEstado(e.serie.estado).toUtf8(),
                                             textoServidor(e.serie.detalle),
                                             textoEstado(e.escucha.estado).toUtf8(),
                                             textoServidor(e.escucha.detalle),
                                             registro,
                                             ultimo ? QByteArray::number(ultimo->guardadoMs)
                                                    : QByteArray()};
    // These pointers lead into valores, which must stay alive and unchanged until PQexecParams()
    // returns. A null pointer is sent as SQL NULL, while an empty text is sent as an empty string.
    std::array<const char*, 12> punteros{};
    for (size_t i = 0; i < valores.size(); ++i)
        punteros[i] = valores[i].isNull() ? nullptr : valores[i].constData();
    // No report yet: the columns keep what an earlier run wrote.
    if (!ultimo)
        punteros[10] = punteros[11] = nullptr;
    PGresult* r = PQexecParams(conexion_, kEscribir, int(punteros.size()), nullptr, punteros.data(),
                               nullptr, nullptr, 0);
    const bool bien = resultadoBien(r);
    if (!bien)
        fallo(motivoResultado(conexion_, r, url_));
    PQclear(r);
    return bien;
}

bool Planta::leer(VistaPlanta& vista)
{
    PGresult* r = PQexec(conexion_, kLeer);
    const bool bien = resultadoBien(r);
    if (!bien) {
        fallo(motivoResultado(conexion_, r, url_));
        PQclear(r);
        return false;
    }
    for (int i = 0; i < PQntuples(r); ++i) {
        EstacionPlanta e;
        e.instalacion = campo(r, i, 0);
        e.estacion = campo(r, i, 1);
        e.Motor = campo(r, i, 2);
        e.Alarma = campo(r, i, 3);
        e.Temperatura = campo(r, i, 4);
        e.imagen = campo(r, i, 5).toInt();
        e.serie = {estadoDeTexto(campo(r, i, 6)), campo(r, i, 7)};
        e.escucha = {estadoDeTexto(campo(r, i, 8)), campo(r, i, 9)};
        // NULL or unreadable JSON gives an empty object, which the window shows as a dash and
        // jsonPlanta() as null.
        e.registro = QJsonDocument::fromJson(PQgetvalue(r, i, 10)).object();
        e.registroMs = campo(r, i, 11).toLongLong();
        e.silencioMs = campo(r, i, 12).toLongLong();
        // Compared by installation id and not by name, so another station with the same name is
        // not marked as this one.
        e.propia = e.instalacion == instalacion_;
        vista.estaciones.append(e);
    }
    PQclear(r);
    return true;
}

} // namespace basestation::integracion
