/*
 * A filter is turned into a SeleccionRegistros, and lectura_ walks the rows that it selects. ids()
 * and empezar() share that path through empezarCon() and differ in the columns they ask for; both
 * drive the same reader, so calling ids() during a run takes the reader over. Failures of the
 * reader are reworded by the index and kept in error_. The rest writes instants as ISO 8601 text,
 * from UTC seconds or from the index's local wall-clock count.
 */
#include "basestation/analisis/core/consultaregistros.h"
#include "basestation/analisis/core/indiceregistros.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <utility>

namespace basestation {

namespace {

// The rowids a filter's rows lie between: its time range narrows them (where the
// index knows which ids it holds), hastaId ends them.
std::pair<std::optional<qint64>, std::optional<qint64>>
rangoIds(const TablaInstantes& tabla, const FiltroRegistros& filtro, std::optional<qint64> hastaId)
{
    // hastaId alone limits the rows here, and rows without a known instant are kept.
    if (!filtro.desde && !filtro.hasta)
        return {std::nullopt, hastaId};
    const double t0
        = filtro.desde ? double(*filtro.desde) : -std::numeric_limits<double>::infinity();
    const double t1
        = filtro.hasta ? double(*filtro.hasta) : std::numeric_limits<double>::infinity();
    // Rows in that time range lie between these ids; none: no row can pass.
    const auto ids = tabla.idsEntre(t0, t1);
    // A hastaId below the first id also leaves an empty range: ids 100 to 900 with 50 give 100 to
    // 50.
    return {ids ? ids->first : 1, ids ? std::min(ids->second, hastaId.value_or(ids->second)) : 0};
}

// The filter's conditions on the instant and the temperature, as the index reads them.
bool pasaPorIndice(const FiltroRegistros& f, const TablaInstantes& tabla, qint64 id)
{
    // An instant equal to either bound passes; an unknown one does not.
    if (f.desde || f.hasta) {
        const std::optional<qint64> t = tabla.instanteDe(id);
        if (!t || (f.desde && *t < *f.desde) || (f.hasta && *t > *f.hasta))
            return false;
    }
    if (f.gradosDesde || f.gradosHasta) {
        const std::optional<double> g = tabla.gradosDe(id);
        if (!g || (f.gradosDesde && *g < *f.gradosDesde) || (f.gradosHasta && *g > *f.gradosHasta))
            return false;
    }
    return true;
}

} // namespace

ConsultaRegistros::ConsultaRegistros(const IndiceRegistros& indice)
    : indice_(indice), lectura_(indice.ruta())
{ }

bool ConsultaRegistros::fallar()
{
    // Returns false so that a caller can fail in one expression, as empezarCon() does.
    error_ = indice_.noSeLee(lectura_.error());
    return false;
}

SeleccionRegistros ConsultaRegistros::seleccion(const FiltroRegistros& filtro,
                                                std::optional<qint64> hastaId) const
{
    SeleccionRegistros s;
    std::tie(s.desde, s.hasta) = rangoIds(indice_.tabla(), filtro, hastaId);
    s.motor = filtro.motor;
    s.alarma = filtro.alarma;
    s.estacion = filtro.estacion;
    // Without these conditions pasa stays unset, and rows that lack an instant or a temperature
    // are not dropped by it.
    if (filtro.desde || filtro.hasta || filtro.gradosDesde || filtro.gradosHasta) {
        // The filter is copied, because the selection can outlive the caller's. The table is held
        // by reference, so the index has to outlive the selection.
        s.pasa = [filtro, &tabla = indice_.tabla()](qint64 id) {
            return pasaPorIndice(filtro, tabla, id);
        };
    }
    return s;
}

std::optional<qint64> ConsultaRegistros::ultimoId()
{
    error_.clear();
    const std::optional<qint64> id = lectura_.ultimaClave();
    if (!id)
        fallar();
    return id;
}

std::optional<std::vector<qint64>> ConsultaRegistros::ids(const FiltroRegistros& filtro,
                                                          std::optional<qint64> hastaId)
{
    if (!empezarCon(filtro, hastaId, Columnas::Clave))
        return std::nullopt;
    std::vector<qint64> ids;
    while (lectura_.siguiente())
        ids.push_back(lectura_.clave());
    // siguiente() returns false at the end and on failure alike; the reader's error decides
    // whether the list is complete.
    if (!lectura_.error().isEmpty()) {
        fallar();
        return std::nullopt;
    }
    return ids;
}

bool ConsultaRegistros::empezar(const FiltroRegistros& filtro, std::optional<qint64> hastaId)
{
    return empezarCon(filtro, hastaId, Columnas::Todas);
}

bool ConsultaRegistros::empezarCon(const FiltroRegistros& filtro, std::optional<qint64> hastaId,
                                   Columnas columnas)
{
    error_.clear();
    // fallar() runs only when the reader could not start, and its false becomes the result.
    return lectura_.empezar(seleccion(filtro, hastaId), columnas) || fallar();
}

namespace {

// Always with its offset: UTC itself as +00:00, not Z.
QString iso(const QDateTime& t)
{
    // Qt ends a UTC time in Z: 12:00:00Z becomes 12:00:00+00:00.
    QString texto = t.toString(Qt::ISODate);
    if (texto.endsWith(QLatin1Char('Z')))
        texto.replace(texto.size() - 1, 1, QStringLiteral("+00:00"));
    return texto;
}

} // namespace

QString textoIso(double segundosUtc)
{
    // Rounds down to the whole second, also before 1970: 10.7 gives 10 and -0.5 gives -1.
    const QDateTime utc
        = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(segundosUtc)) * 1000, Qt::UTC);
    const QDateTime local = utc.toLocalTime();
    // Qt writes no offset for a time that is merely local, so the same instant is first given its
    // offset explicitly.
    return iso(local.toOffsetFromUtc(local.offsetFromUtc()));
}

QString textoIsoLocal(qint64 instanteLocal)
{
    constexpr qint64 kDia = 86400;
    // Division in C++ rounds towards zero, so negative instants need their own form to round down:
    // -1 is day -1, second 86399, and -86400 is day -1, second 0.
    const qint64 dia
        = instanteLocal >= 0 ? instanteLocal / kDia : -((-instanteLocal - 1) / kDia) - 1;
    const QDate fecha = QDate::fromJulianDay(dia);
    // What is left of the day is 0 to 86399 seconds, which still fits an int in milliseconds.
    const QTime hora = QTime::fromMSecsSinceStartOfDay(int(instanteLocal - dia * kDia) * 1000);
    // The wall clock's time, with the offset that the system's zone had then.
    const QDateTime local(fecha, hora, Qt::LocalTime);
    // A date and time that Qt cannot place in the system's zone gives an empty text.
    if (!local.isValid())
        return QString();
    // Only the offset comes from local; the date and time are written as the index holds them.
    return iso(QDateTime(fecha, hora, Qt::OffsetFromUTC, local.offsetFromUtc()));
}

QString ConsultaRegistros::instante() const
{
    if (const std::optional<double> s = lectura_.registrado())
        return textoIso(*s);
    const qint64 clave = lectura_.clave();
    // A negative key is not looked up in the index.
    if (clave < 0)
        return QString();
    const std::optional<qint64> t = indice_.tabla().instanteDe(clave);
    return t ? textoIsoLocal(*t) : QString();
}

bool ConsultaRegistros::siguiente()
{
    if (lectura_.siguiente())
        return true;
    // empezarCon() cleared error_, so after a run that simply ended it is still empty.
    if (!lectura_.error().isEmpty())
        fallar();
    return false;
}

} // namespace basestation
