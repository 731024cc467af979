/*
 * Turns the texts of the filter's boxes into bounds that can be compared with rows. leerFiltro
 * passes each bound through a helper that takes a blank box as no condition and otherwise needs a
 * readable value, then checks that the bounds are in order. Dates and times become whole seconds
 * on the Julian day scale through leerInstante, which is also usable alone.
 */
#include "basestation/analisis/core/filtroregistros.h"
#include "basestation/analisis/core/ejetiempo.h"
#include "basestation/analisis/core/lectorfilas.h"

#include "shell/reloj.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

namespace basestation {

namespace {

// Seconds in a day. The type is 64 bits wide because a present-day instant, about 2.45 million
// days times 86400, is far beyond 32 bits.
constexpr qint64 kDia = 86400;

std::optional<QTime> leerHora(const QString& texto)
{
    const QLocale locale = QLocale::system();
    QString sinSegundos = shell::formatoHora();
    // Drops the seconds together with the one separator before them: "HH:mm:ss" becomes "HH:mm",
    // and "h:mm:ss AP" becomes "h:mm AP". The full form is tried first.
    sinSegundos.remove(QRegularExpression(QStringLiteral("[^Hhm]?s+")));
    for (const QString& formato : {shell::formatoHora(), sinSegundos.trimmed()}) {
        const QTime t = locale.toTime(texto, formato);
        if (t.isValid())
            return t;
    }
    return std::nullopt;
}

QString ejemploInstante()
{
    // 21 December at 10:11: a day above 12 lets the operator see whether day or month goes first.
    return textoInstante(double(QDate(2003, 12, 21).toJulianDay() * kDia + 10 * 3600 + 11 * 60));
}

// True with destino untouched for a blank text, so the bound stays unset; false only for a text
// that is no number. mensaje may be null.
bool leerGradosFiltro(const QString& texto, std::optional<double>& destino, QString* mensaje)
{
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty())
        return true;
    const QByteArray b = limpio.toUtf8();
    destino = leerGrados(std::string_view(b.constData(), size_t(b.size())));
    if (!destino && mensaje)
        *mensaje = QStringLiteral("La temperatura «%1» no es un número.").arg(limpio);
    return bool(destino);
}

bool leerInstanteFiltro(const QString& texto, bool finDelDia, std::optional<qint64>& destino,
                        QString* mensaje)
{
    const QString limpio = texto.trimmed();
    if (limpio.isEmpty())
        return true;
    destino = leerInstante(limpio, finDelDia);
    if (!destino && mensaje)
        *mensaje = QStringLiteral("No se puede leer «%1» como fecha y hora.\n"
                                  "Escríbala como %2, o solo la fecha.")
                       .arg(limpio, ejemploInstante());
    return bool(destino);
}

} // namespace

std::optional<qint64> leerInstante(const QString& texto, bool finDelDia)
{
    const QString limpio = texto.trimmed();
    // A date alone covers its whole day: as a lower bound it is 00:00:00, as an upper one 86399
    // seconds later, 23:59:59.
    if (const QDate d = shell::leerFecha(limpio); d.isValid())
        return d.toJulianDay() * kDia + (finDelDia ? kDia - 1 : 0);
    // The date form may itself hold blanks: try every blank as the place where the time starts.
    for (qsizetype i = limpio.indexOf(QLatin1Char(' ')); i > 0;
         i = limpio.indexOf(QLatin1Char(' '), i + 1)) {
        // For "21. 12. 2003 10:11" the left part is tried as "21.", then "21. 12.", then "21. 12.
        // 2003". A cut where either half is unreadable moves on to the next blank.
        const QDate d = shell::leerFecha(limpio.left(i));
        if (!d.isValid())
            continue;
        if (const std::optional<QTime> t = leerHora(limpio.mid(i + 1).trimmed()))
            return d.toJulianDay() * kDia + t->msecsSinceStartOfDay() / 1000;
    }
    return std::nullopt;
}

std::optional<FiltroRegistros> leerFiltro(const TextosFiltro& textos, QString* mensaje)
{
    FiltroRegistros f;
    // The chain stops at the first text that fails, so mensaje speaks of that one alone.
    if (!leerInstanteFiltro(textos.desde, false, f.desde, mensaje)
        || !leerInstanteFiltro(textos.hasta, true, f.hasta, mensaje)
        || !leerGradosFiltro(textos.gradosDesde, f.gradosDesde, mensaje)
        || !leerGradosFiltro(textos.gradosHasta, f.gradosHasta, mensaje))
        return std::nullopt;
    // Motor and alarm are compared as written in the rows: not trimmed.
    f.motor = textos.motor;
    f.alarma = textos.alarma;
    f.estacion = textos.estacion;
    // Equal bounds are allowed, as both ends are included. The same date in both boxes gives
    // 00:00:00 to 23:59:59 and passes.
    if (f.desde && f.hasta && *f.desde > *f.hasta) {
        if (mensaje)
            *mensaje = QStringLiteral("La fecha «Desde» es posterior a la fecha «Hasta».");
        return std::nullopt;
    }
    if (f.gradosDesde && f.gradosHasta && *f.gradosDesde > *f.gradosHasta) {
        if (mensaje)
            *mensaje
                = QStringLiteral("La temperatura «Desde» es mayor que la temperatura «Hasta».");
        return std::nullopt;
    }
    return f;
}

} // namespace basestation
