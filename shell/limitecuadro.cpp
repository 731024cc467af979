/*
 * Spaces out work using a clock of the last run and one pending timer, delivered through the
 * owner's timerEvent.
 */
#include "limitecuadro.h"

#include <QTimerEvent>

namespace shell {

bool LimiteCuadro::ahora(QObject* dueno, qint64 intervaloMs, qint64 holguraMs)
{
    // Before any run, the full interval counts as passed.
    const qint64 pasado = ultima_.isValid() ? ultima_.elapsed() : intervaloMs;
    if (pasado < intervaloMs - holguraMs) {
        // Asked 10 ms into 33, it waits 23; later requests keep that deadline.
        if (!pendiente_.isActive())
            pendiente_.start(int(intervaloMs - pasado), Qt::PreciseTimer, dueno);
        return false;
    }
    cumplido();
    return true;
}

void LimiteCuadro::cumplido()
{
    pendiente_.stop();
    ultima_.restart();
}

bool LimiteCuadro::esSuyo(const QTimerEvent* evento)
{
    if (evento->timerId() != pendiente_.timerId())
        return false;
    pendiente_.stop();
    return true;
}

qint64 LimiteCuadro::transcurrido() const { return ultima_.isValid() ? ultima_.elapsed() : 0; }

} // namespace shell
