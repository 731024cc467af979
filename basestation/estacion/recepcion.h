#pragma once
// The way of a station window's reads to the disk and to the screen. A read is
// cut into its telegrams (protocolo::SepararTelegramas), each decoded and made
// a row from data (filaDeLectura) and handed over at once, on the thread that
// read it; the window hears of what came at most once per frame and shows the
// newest state. What the window shows of the readings (Mostrado) lives here, so
// that rows repeat it whichever thread reads; the operator's own changes of the
// two boxes come in through ponerMotor and ponerAlarma.
//
// Thread-safe: recibir may run on a reading thread while the window's thread
// takes the news and saves by hand.

#include "basestation/estacion/filalectura.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <mutex>
#include <vector>

namespace basestation {

class Recepcion {
public:
    // Where the rows go, in order (the binding's hand-over, callable from any thread).
    using Entrega = std::function<void(const std::vector<Registro>&)>;
    // Telegrams that wait for the window, and their bytes: beyond either a
    // reader stops taking more (lleno) until the window has taken these, and
    // the bytes wait in the system (which slows a TCP peer down).
    static constexpr int kEsperanMaximo = 1000;
    static constexpr qint64 kBytesMaximo = 4 << 20;

    // lineas: each telegram also makes a status line "Recibiendo:" + its text.
    Recepcion(Entrega entrega, bool lineas, int esperanMaximo = kEsperanMaximo,
              qint64 bytesMaximo = kBytesMaximo);

    // The window's date (at its load: fechaDeRegistro of it goes into every row)
    // and the clock's text (at every tick).
    void ponerFecha(const QString& fecha1);
    void ponerHora(const QString& hora);
    // The operator changed the text of a box; a reading shown by the window is no change.
    void ponerMotor(const QString& motor);
    void ponerAlarma(const QString& alarma);
    Mostrado mostrado() const;
    // What a save by hand stores: what the window shows, with the date and the time.
    Registro registroMostrado() const;

    // One read, from any thread: its rows are handed over before this returns.
    void recibir(const QByteArray& leido);

    struct Novedades {
        int lecturas = 0;        // telegrams since the last take
        QStringList lineas;      // status lines, in order
        QByteArray ultima;       // the text of the last telegram (txtRecibe)
        bool reconocida = false; // a recognised reading came: show mostrado and imagen
        Mostrado mostrado;
        int imagen = 0;
    };
    // What came since the last take; the window shows it. No new aviso comes
    // until rearmar() finds nothing waiting: the window takes at most once per frame.
    Novedades tomar();
    // True when news waits (take it); otherwise the next read brings an aviso.
    bool rearmar();
    // Called once when news comes and none was waiting (from the thread that
    // read), and once when there is room again after lleno().
    void alHaberNovedades(std::function<void()> aviso);
    // dueno: who listens; only that one's aviso is let go by soltarLugar.
    void alHaberLugar(std::function<void()> aviso, const void* dueno);
    void soltarLugar(const void* dueno);
    bool lleno();
    // The window goes: nothing more is handed over nor told (rows read later are
    // dropped, as reads that reach no window).
    void soltar();

private:
    mutable std::mutex candado_;
    Entrega entrega_;
    const bool lineas_;
    const int esperanMaximo_;
    const qint64 bytesMaximo_;
    const void* duenoLugar_ = nullptr;
    std::function<void()> avisoNovedades_;
    std::function<void()> avisoLugar_;
    Mostrado mostrado_;
    QString fecha_;
    QString hora_;
    Novedades novedades_;
    qint64 bytes_ = 0;
    bool avisado_ = false;
    bool estabaLleno_ = false;
};

} // namespace basestation
