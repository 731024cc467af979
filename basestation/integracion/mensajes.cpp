/*
 * Turns records and station states into JSON, and link states and times into text. jsonRegistro()
 * and jsonEstado() build the objects from the same helpers, so a temperature or a link reads alike
 * in each, and compacto() gives the bytes. The functions keep no state.
 */
#include "basestation/integracion/mensajes.h"

#include "basestation/analisis/core/lectorfilas.h"

#include <QDateTime>
#include <QJsonDocument>

namespace basestation::integracion {

QString textoIso(qint64 ms)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms);
    // A local QDateTime prints no offset; one fixed to its offset does.
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

// These words are stored as well as shown: planta.cpp writes them to the server and
// estadoDeTexto() compares against them when reading. If one changes, rows holding the old word
// read back as Cerrado.
QString textoEstado(Enlace::Estado estado)
{
    switch (estado) {
    case Enlace::Estado::Cerrado:
        return QStringLiteral("cerrado");
    case Enlace::Estado::Abierto:
        return QStringLiteral("abierto");
    case Enlace::Estado::Esperando:
        return QStringLiteral("esperando");
    case Enlace::Estado::Conectado:
        return QStringLiteral("conectado");
    case Enlace::Estado::Fallo:
        return QStringLiteral("fallo");
    }
    return QString();
}

namespace {

QJsonObject jsonEnlace(const Enlace& enlace)
{
    return {{QStringLiteral("estado"), textoEstado(enlace.estado)},
            {QStringLiteral("detalle"), enlace.detalle}};
}

} // namespace

QJsonValue grados(const QString& temperatura)
{
    const QByteArray bytes = temperatura.toLatin1();
    // The view points into bytes without copying, so bytes must stay a named variable until
    // leerGrados() has returned.
    const std::optional<double> valor
        = leerGrados(std::string_view(bytes.constData(), size_t(bytes.size())));
    // Text that is no number becomes null and not 0, which would look like a real reading.
    return valor ? QJsonValue(*valor) : QJsonValue(QJsonValue::Null);
}

QJsonObject jsonRegistro(const RegistroPublicado& r, const QString& estacion)
{
    // The temperature goes out twice, as the stored text and as a number, so the original is kept
    // even where grados is null.
    return {{QStringLiteral("estacion"), estacion},
            {QStringLiteral("clave"), r.clave},
            {QStringLiteral("Motor"), r.Motor},
            {QStringLiteral("Fecha"), r.Fecha},
            {QStringLiteral("Temperatura"), r.Temperatura},
            {QStringLiteral("grados"), grados(r.Temperatura)},
            {QStringLiteral("Alarma"), r.Alarma},
            {QStringLiteral("Hora"), r.Hora},
            {QStringLiteral("guardado"), textoIso(r.guardadoMs)}};
}

QJsonObject jsonEstado(const EstadoEstacion& e, const QString& estacion)
{
    QJsonObject objeto{{QStringLiteral("estacion"), estacion},
                       {QStringLiteral("Motor"), e.Motor},
                       {QStringLiteral("Alarma"), e.Alarma},
                       {QStringLiteral("Temperatura"), e.Temperatura},
                       {QStringLiteral("grados"), grados(e.Temperatura)},
                       {QStringLiteral("imagen"), e.imagen},
                       {QStringLiteral("serie"), jsonEnlace(e.serie)},
                       {QStringLiteral("escucha"), jsonEnlace(e.escucha)}};
    // A time of 0 means that it is not known, and the key is left out. jsonPlanta() relies on
    // this: it never sets cambiadoMs, so its stations carry no "cambiado".
    if (e.cambiadoMs > 0)
        objeto.insert(QStringLiteral("cambiado"), textoIso(e.cambiadoMs));
    return objeto;
}

QByteArray compacto(const QJsonObject& objeto)
{
    return QJsonDocument(objeto).toJson(QJsonDocument::Compact);
}

} // namespace basestation::integracion
