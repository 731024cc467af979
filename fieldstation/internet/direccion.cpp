/*
 * Checks the text of the two address boxes before a socket sees it. Both functions report bad
 * input through their result, an empty optional or false, and keep no state beyond the compiled
 * patterns.
 */
#include "direccion.h"

#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace fieldstation {

std::optional<quint16> leerPuerto(const QString& texto)
{
    bool ok = false;
    double valor = QLocale::system().toDouble(texto.trimmed(), &ok);
    if (!ok)
        valor = QLocale::c().toDouble(texto.trimmed(), &ok);
    if (!ok || !std::isfinite(valor))
        return std::nullopt;
    const double entero = std::floor(valor);
    // Tested before the cast, because a double outside the range of quint16 has no defined
    // conversion. "1007.9" gives 1007, "65535.9" still gives 65535, and "0.9" becomes 0 and is
    // refused.
    if (entero < 1 || entero > 65535)
        return std::nullopt;
    return quint16(entero);
}

bool direccionUtilizable(const QString& direccion)
{
    // Digits and dots only: a full dotted quad. Qt would also take "192.168.1"
    // as 192.168.0.1, which is never what was meant.
    static const QRegularExpression numeros(QStringLiteral("^[0-9.]+$"));
    static const QRegularExpression cuatro(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    static const QRegularExpression nombre(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,"
                       "61}[A-Za-z0-9])?)*\\.?$"));
    const bool esNumerica = numeros.match(direccion).hasMatch();
    if (esNumerica && !cuatro.match(direccion).hasMatch())
        return false;
    // A colon cannot occur in a host name, so such text must parse as an IPv6 address.
    if (esNumerica || direccion.contains(QLatin1Char(':'))) {
        QHostAddress ip;
        if (!ip.setAddress(direccion) || direccion.contains(QLatin1Char(' ')))
            return false;
        // Nothing listens on "any", a broadcast or a group address.
        return !ip.isNull() && !ip.isEqual(QHostAddress::AnyIPv4)
               && !ip.isEqual(QHostAddress::AnyIPv6) && !ip.isBroadcast() && !ip.isMulticast();
    }
    return direccion.size() <= 253 && nombre.match(direccion).hasMatch();
}

} // namespace fieldstation
