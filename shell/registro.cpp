#include "registro.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace shell {

// Severities below info are off by default: the traffic lines are debug.
Q_LOGGING_CATEGORY(lcBaseAlmacen, "basestation.store", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBaseSerie, "basestation.serial", QtInfoMsg)
Q_LOGGING_CATEGORY(lcBaseRed, "basestation.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCampoSerie, "fieldstation.serial", QtInfoMsg)
Q_LOGGING_CATEGORY(lcCampoRed, "fieldstation.net", QtInfoMsg)
Q_LOGGING_CATEGORY(lcVentanas, "estaciones.ui", QtInfoMsg)

namespace registro {

namespace {

constexpr int kLargoMaximo = 1000;

bool esCampo() { return QCoreApplication::applicationName() == QLatin1String("fieldstation"); }

const QLoggingCategory& red() { return esCampo() ? lcCampoRed() : lcBaseRed(); }
const QLoggingCategory& serie() { return esCampo() ? lcCampoSerie() : lcBaseSerie(); }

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

QString textoRegistro(const QString& texto)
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

void caja(const QString& titulo, const QString& texto, bool advertencia)
{
    const QLoggingCategory& categoria
        = titulo == QLatin1String("Registros") ? lcBaseAlmacen() : lcVentanas();
    const QString linea = titulo.isEmpty() ? textoRegistro(texto)
                                           : textoRegistro(titulo + QStringLiteral(": ") + texto);
    if (advertencia)
        qCWarning(categoria).noquote() << linea;
    else
        qCInfo(categoria).noquote() << linea;
}

void lineaEstado(const QString& linea, bool larga)
{
    if (larga || linea.startsWith(QLatin1Char('[')))
        qCInfo(red()).noquote() << textoRegistro(linea);
    else
        qCDebug(red()).noquote() << textoRegistro(linea);
}

void puertoSerie(const QString& texto) { qCWarning(serie()).noquote() << textoRegistro(texto); }

void puertoSerieDeNuevo(const QString& texto) { qCInfo(serie()).noquote() << textoRegistro(texto); }

} // namespace registro
} // namespace shell
