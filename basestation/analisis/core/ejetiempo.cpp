/*
 * Picks the spacing of a time axis' marks and writes their labels. Instants are seconds of local
 * wall-clock time, Julian day * 86400 plus the second of the day, so days and hours come from
 * plain division. marcasTiempo() turns the wanted distance in pixels into a minimum step in
 * seconds and takes the first step that reaches it, fixed seconds up to a week and calendar months
 * beyond.
 */
#include "basestation/analisis/core/ejetiempo.h"

#include "shell/reloj.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

namespace basestation {

namespace {

constexpr qint64 kDia = 86400;

// Steps in seconds up to a week; then months.
constexpr qint64 kPasos[] = {1,   2,    5,    10,   15,    30,    60,    120,  300,      600,
                             900, 1800, 3600, 7200, 10800, 21600, 43200, kDia, 2 * kDia, 7 * kDia};
// Has to stay in ascending order, as the first step large enough is taken.
constexpr int kMeses[] = {1, 2, 3, 6, 12, 24, 60, 120, 240, 600};

QDate diaDe(double t) { return QDate::fromJulianDay(qint64(std::floor(t / kDia))); }

QTime horaDe(double t)
{
    // Rounding both terms down keeps the result within 0 to 86399: day 2 plus 3661.5 s gives 3661,
    // that is 01:01:01.
    const qint64 s = qint64(std::floor(t)) - qint64(std::floor(t / kDia)) * kDia;
    return QTime(0, 0).addSecs(int(s));
}

double instanteDe(const QDate& d) { return double(d.toJulianDay() * kDia); }

// Month names in the system's language; the C locale has none of its own, and
// the program is Spanish.
QLocale localeMeses()
{
    const QLocale sistema = QLocale::system();
    return sistema.language() == QLocale::C ? QLocale(QLocale::Spanish, QLocale::Spain) : sistema;
}

// The clock's form without its seconds, for marks a minute or more apart.
QString formatoSinSegundos()
{
    QString f = shell::formatoHora();
    // Takes the seconds with the separator before them, but not an hour or minute letter: HH:mm:ss
    // becomes HH:mm, and h:mm:ss AP becomes h:mm AP.
    f.remove(QRegularExpression(QStringLiteral("[^Hhm]?s+")));
    return f.trimmed();
}

std::vector<MarcaTiempo> marcasDeSegundos(double t0, double t1, qint64 paso)
{
    std::vector<MarcaTiempo> marcas;
    const QString formato = paso < 60 ? shell::formatoHora() : formatoSinSegundos();
    const bool porDia = paso >= kDia;
    // Days count from a Monday (Julian day 0), so that weeks start on one.
    double t = std::ceil(t0 / double(paso)) * double(paso);
    // Starts as a null date, so the first mark carries its date; after it only the first mark of
    // each new day does.
    QDate anterior;
    for (; t <= t1 && marcas.size() < 1000; t += double(paso)) {
        MarcaTiempo m;
        m.t = t;
        const QDate dia = diaDe(t);
        if (porDia) {
            m.texto = shell::textoFecha(dia);
        } else {
            m.texto = QLocale::system().toString(horaDe(t), formato);
            if (dia != anterior)
                m.fecha = shell::textoFecha(dia);
        }
        anterior = dia;
        marcas.push_back(m);
    }
    return marcas;
}

std::vector<MarcaTiempo> marcasDeMeses(double t0, double t1, int meses)
{
    std::vector<MarcaTiempo> marcas;
    const QDate inicio = diaDe(t0);
    const int desde = inicio.year() * 12 + inicio.month() - 1;
    // Months are counted from year 0 and rounded up to a multiple of the step: March of year 5 is
    // 62, which in steps of 3 becomes 63, April.
    int n = (desde + meses - 1) / meses * meses;
    // A month that is already a multiple stays as it is, but its first day lies before t0 when the
    // range starts later in that month.
    if (instanteDe(QDate(n / 12, n % 12 + 1, 1)) < t0)
        n += meses;
    for (; marcas.size() < 1000; n += meses) {
        const QDate d(n / 12, n % 12 + 1, 1);
        if (instanteDe(d) > t1)
            break;
        // Steps of 12 months or more fall on January, so the year alone is enough.
        const QString formato = meses >= 12 ? QStringLiteral("yyyy") : QStringLiteral("MMM yyyy");
        marcas.push_back({instanteDe(d), localeMeses().toString(d, formato), QString()});
    }
    return marcas;
}

} // namespace

std::vector<MarcaTiempo> marcasTiempo(double t0, double t1, double ancho, double separacion)
{
    if (!(t1 > t0) || ancho <= 0)
        return {};
    const double porPixel = (t1 - t0) / ancho;
    // One day over 800 pixels is 108 s per pixel; marks 100 pixels apart need 10800 s, which is
    // the three-hour step.
    const double minimo = porPixel * separacion;
    for (qint64 paso : kPasos)
        if (double(paso) >= minimo)
            return marcasDeSegundos(t0, t1, paso);
    // A month counts as 31 days here: a minimum of 40 days passes over 1 month and takes 2.
    for (int meses : kMeses)
        if (meses * 31.0 * kDia >= minimo)
            return marcasDeMeses(t0, t1, meses);
    // Ranges too long for the whole table use its last and longest step.
    return marcasDeMeses(t0, t1, kMeses[std::size(kMeses) - 1]);
}

QString textoInstante(double t)
{
    return shell::textoFecha(diaDe(t)) + QLatin1Char(' ') + shell::textoHora(horaDe(t));
}

} // namespace basestation
