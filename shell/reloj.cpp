#include "reloj.h"

#include <QLocale>
#include <QRegularExpression>

namespace shell {

namespace {

std::function<QDateTime()>& relojInstalado()
{
    static std::function<QDateTime()> f;
    return f;
}

// The C locale has no regional forms of its own: the program is Spanish.
bool sinRegion() { return QLocale::system().language() == QLocale::C; }

} // namespace

QString formatoHora()
{
    if (sinRegion())
        return QStringLiteral("HH:mm:ss");
    // The long format carries the seconds; a time zone has no place on the clock.
    QString f = QLocale::system().timeFormat(QLocale::LongFormat);
    f.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?\\s*")));
    return f.trimmed().isEmpty() ? QStringLiteral("HH:mm:ss") : f.trimmed();
}

QString formatoFecha()
{
    if (sinRegion())
        return QStringLiteral("dd/MM/yyyy");
    // A two-digit year would make the record's date ambiguous.
    QString f = QLocale::system().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QRegularExpression(QStringLiteral("y+")), QStringLiteral("yyyy"));
    return f;
}

QDateTime ahora() { return relojInstalado() ? relojInstalado()() : QDateTime::currentDateTime(); }

void instalarReloj(std::function<QDateTime()> reloj) { relojInstalado() = std::move(reloj); }

QString textoHora(const QTime& hora) { return QLocale::system().toString(hora, formatoHora()); }

QString textoFecha(const QDate& fecha) { return QLocale::system().toString(fecha, formatoFecha()); }

QString horaActual() { return textoHora(ahora().time()); }

QString fechaActual() { return textoFecha(ahora().date()); }

QDate leerFecha(const QString& texto) { return QLocale::system().toDate(texto, formatoFecha()); }

QString textoNumero(long long n)
{
    return n < 0 ? QString::number(n) : QLatin1Char(' ') + QString::number(n);
}

} // namespace shell
