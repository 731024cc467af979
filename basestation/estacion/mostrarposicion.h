#pragma once

namespace basestation {

class BarraEnlace;

// Writes " P/ C" into the caption of a base-station window's binding: the
// position of the current row counted from 1 (0 with none) and the count.
void MostrarPosicion(BarraEnlace* datControl);

} // namespace basestation
