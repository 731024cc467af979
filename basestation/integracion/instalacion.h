#pragma once
// The id of this installation of the base station: made once, kept with the
// program's settings (~/.config/Calimbra/basestation.conf), the same at every start.
// It tells apart two stations that were given the same name.

#include <QString>

namespace basestation::integracion {

// The kept id, or a new one (kept from now on); when the settings cannot be
// written, a new one for this run, said on basestation.integracion.
QString idInstalacion();

} // namespace basestation::integracion
