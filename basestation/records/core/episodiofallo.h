#pragma once
// One fault of the record store, from the first refusal to the write that
// ends it: why the file refused last and what kind of refusal that is, the
// rows written while it lasted, and the retry timer that ticks meanwhile.

#include "basestation/records/core/basededatos.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace basestation {

class EpisodioFallo : public QObject {
    Q_OBJECT
public:
    explicit EpisodioFallo(int reintentoMs, QObject* parent = nullptr);

    // Between empezar() and terminar().
    bool activo() const { return activo_; }
    const QString& motivo() const { return motivo_; }
    ClaseFallo clase() const { return clase_; }
    // Why the file refused (or could not be opened) last, within a fault or before one.
    void ponerMotivo(const QString& motivo, ClaseFallo clase);

    // What a refusal tells.
    enum class Aviso {
        Ninguno, // the fault goes on
        Empieza, // a fault begins
        OtraVez, // told again: the file is found damaged during a fault of another kind
    };
    Aviso fallar(const QString& motivo, ClaseFallo clase);
    // A fault begins (the timer ticks from now on).
    void empezar();
    // Rows written while it lasts.
    void contarEscritas(int filas);
    // The fault ends: the rows written during it. What it was counts no more
    // (the kind goes back to a passing one).
    int terminar();
    // No retries any more (the program ends).
    void callar() { reintento_.stop(); }

signals:
    // Every reintentoMs while the fault lasts.
    void reintentar();

private:
    QTimer reintento_;
    bool activo_ = false;
    int escritas_ = 0;
    QString motivo_;
    ClaseFallo clase_ = ClaseFallo::Pasajero;
};

} // namespace basestation
