#include "bitacora.h"

#include <QRegularExpression>

namespace shell {

Q_LOGGING_CATEGORY(lcVentanas, "estaciones.ui", QtInfoMsg)

namespace bitacora {

namespace {

constexpr int kLargoMaximo = 1000;

// A password inside an address (postgresql://usuario:clave@equipo) or in a
// key=value connection text never reaches the log.
QString sinClaves(QString texto)
{
    static const QRegularExpression enDireccion(
        QStringLiteral("([a-z][a-z0-9+.-]*://[^/\\s:@]*):[^@\\s/]*@"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression enPares(
        QStringLiteral("\\b(password|passwd|pwd|clave|contraseña)(\\s*=\\s*)('[^']*'|\\S+)"),
        QRegularExpression::CaseInsensitiveOption);
    texto.replace(enDireccion, QStringLiteral("\\1:***@"));
    texto.replace(enPares, QStringLiteral("\\1\\2***"));
    return texto;
}

} // namespace

QString enUnaLinea(const QString& texto)
{
    QString linea;
    const qsizetype largo = qMin<qsizetype>(texto.size(), kLargoMaximo);
    linea.reserve(largo + 16);
    bool salto = false;
    for (qsizetype i = 0; i < largo; ++i) {
        const QChar c = texto.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            salto = true;
            continue;
        }
        if (salto && !linea.isEmpty())
            linea += QStringLiteral(" | ");
        salto = false;
        const ushort u = c.unicode();
        // Bytes off the line may hold terminal escapes: shown, never sent.
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            linea += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            linea += c;
    }
    if (texto.size() > kLargoMaximo)
        linea += QStringLiteral("… (%1 caracteres más)").arg(texto.size() - kLargoMaximo);
    return sinClaves(linea);
}

void caja(const QLoggingCategory& categoria, const QString& titulo, const QString& texto,
          bool advertencia)
{
    const QString linea
        = titulo.isEmpty() ? enUnaLinea(texto) : enUnaLinea(titulo + QStringLiteral(": ") + texto);
    if (advertencia)
        qCWarning(categoria).noquote() << linea;
    else
        qCInfo(categoria).noquote() << linea;
}

void lineaEstado(const QLoggingCategory& categoria, const QString& linea, bool larga)
{
    if (larga || linea.startsWith(QLatin1Char('[')))
        qCInfo(categoria).noquote() << enUnaLinea(linea);
    else
        qCDebug(categoria).noquote() << enUnaLinea(linea);
}

void fallo(const QLoggingCategory& categoria, const QString& texto)
{
    qCWarning(categoria).noquote() << enUnaLinea(texto);
}

void deNuevo(const QLoggingCategory& categoria, const QString& texto)
{
    qCInfo(categoria).noquote() << enUnaLinea(texto);
}

} // namespace bitacora
} // namespace shell
