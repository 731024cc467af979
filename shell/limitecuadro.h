#pragma once
// At most one of a piece of work per frame: work asked for sooner is held back
// and its owner's timerEvent is told when the frame is over. The station
// window's repaint and the status list's layout both go through one of these:
// telegrams may come far faster than a screen can follow.

#include <QBasicTimer>
#include <QElapsedTimer>

class QObject;
class QTimerEvent;

namespace shell {

class LimiteCuadro {
public:
    static constexpr int kCuadroMs = 33;

    // True when the work may run now: intervaloMs, less holguraMs, have passed
    // since it last ran (it counts as run from now). Otherwise the owner gets a
    // timer event when the interval is over (one, however often it is asked).
    bool ahora(QObject* dueno, qint64 intervaloMs = kCuadroMs, qint64 holguraMs = 0);
    // The work runs now whatever the time: it counts as run, nothing is pending.
    void cumplido();
    // Whether a timer event of the owner is this one's; it is not repeated.
    bool esSuyo(const QTimerEvent* evento);
    // Since the work last ran (for how long it took).
    qint64 transcurrido() const;

private:
    QElapsedTimer ultima_;
    QBasicTimer pendiente_;
};

} // namespace shell
