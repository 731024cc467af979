#include "avisolinea.h"

#include "shell/bitacora.h"
#include "shell/controles.h"
#include "shell/reloj.h"

#include <QColor>

namespace shell {

namespace {

const QColor kRojoOscuro(176, 0, 0);
const QColor kVerdeOscuro(0, 110, 0);

QString periodo(int ms)
{
    return ms % 1000 == 0 ? QStringLiteral("%1 s").arg(ms / 1000) : QStringLiteral("%1 ms").arg(ms);
}

} // namespace

AvisoLinea::AvisoLinea(LineaSerie* linea, const QString& consecuencia,
                       const QLoggingCategory& categoria, QWidget* parent)
    : QLabel(parent), linea_(linea), consecuencia_(consecuencia), categoria_(categoria)
{
    setObjectName(QStringLiteral("lblPuerto"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hide();
    connect(linea, &LineaSerie::estadoCambiado, this, &AvisoLinea::linea_estadoCambiado);
}

void AvisoLinea::linea_estadoCambiado()
{
    if (!linea_)
        return;
    const EstadoLinea estado = linea_->estado();
    if (estado == EstadoLinea::Cerrado)
        return;
    if (estado == EstadoLinea::Abierto) {
        // Opened at the first try: nothing to say.
        if (!fallo_)
            return;
        fallo_ = false;
        colorTexto(this, kVerdeOscuro);
        const QString dispositivo = linea_->ajustes().dispositivo;
        // Another device chosen meanwhile is no return of the one that failed.
        setText((dispositivo == dispositivoFallido_
                     ? QStringLiteral("El puerto serie %1 está abierto de nuevo desde las %2.")
                     : QStringLiteral("El puerto serie %1 está abierto desde las %2."))
                    .arg(dispositivo, horaActual()));
        bitacora::deNuevo(categoria_, text());
        show();
        return;
    }
    fallo_ = true;
    dispositivoFallido_ = linea_->ajustes().dispositivo;
    colorTexto(this, kRojoOscuro);
    QString porque = linea_->error();
    if (!porque.endsWith(QLatin1Char('.')))
        porque += QLatin1Char('.');
    setText(porque + QLatin1Char('\n') + consecuencia_
            + QStringLiteral(" por la vía serial mientras tanto; se intenta abrirlo de nuevo "
                             "cada %1. El resto de la ventana sigue funcionando.")
                  .arg(periodo(linea_->reintentoMs())));
    bitacora::fallo(categoria_, text());
    show();
}

} // namespace shell
