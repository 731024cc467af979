/*
 * A refusal outside a fault starts the retry timer and a zero count, one within it only renews
 * reason and kind, and terminar() hands the count back.
 */
#include "basestation/records/core/episodiofallo.h"

namespace basestation {

EpisodioFallo::EpisodioFallo(int reintentoMs, QObject* parent) : QObject(parent)
{
    reintento_.setInterval(reintentoMs);
    connect(&reintento_, &QTimer::timeout, this, &EpisodioFallo::reintentar);
}

void EpisodioFallo::ponerMotivo(const QString& motivo, ClaseFallo clase)
{
    motivo_ = motivo;
    clase_ = clase;
}

EpisodioFallo::Aviso EpisodioFallo::fallar(const QString& motivo, ClaseFallo clase)
{
    // Compared before ponerMotivo() overwrites clase_, or the two would always match.
    const bool otraClase = clase != clase_;
    ponerMotivo(motivo, clase);
    if (!activo_) {
        empezar();
        return Aviso::Empieza;
    }
    // Within a fault, Pasajero then Danado gives OtraVez; a second Danado gives Ninguno.
    return otraClase && clase == ClaseFallo::Danado ? Aviso::OtraVez : Aviso::Ninguno;
}

void EpisodioFallo::empezar()
{
    activo_ = true;
    escritas_ = 0;
    reintento_.start();
}

void EpisodioFallo::contarEscritas(int filas)
{
    if (activo_)
        escritas_ += filas;
}

int EpisodioFallo::terminar()
{
    // motivo_ is kept, so the last reason stays readable afterwards.
    clase_ = ClaseFallo::Pasajero;
    activo_ = false;
    reintento_.stop();
    const int escritas = escritas_;
    escritas_ = 0;
    return escritas;
}

} // namespace basestation
