#include "basestation/analisis/grafico/suscripcionregistros.h"
#include "basestation/analisis/core/indiceregistros.h"

#include "basestation/records/core/almacen.h"

namespace basestation {

SuscripcionRegistros::SuscripcionRegistros(IndiceRegistros& indice, QObject* parent)
    : QObject(parent), almacen_(AlmacenRegistros::tomar(indice.ruta()))
{
    // The store emits after each commit, on this thread: the row is in the file.
    connect(almacen_, &AlmacenRegistros::filaAgregada, &indice, &IndiceRegistros::filaAgregada);
    connect(almacen_, &AlmacenRegistros::filaBorrada, &indice, &IndiceRegistros::filaBorrada);
}

SuscripcionRegistros::~SuscripcionRegistros() { almacen_->soltar(); }

} // namespace basestation
