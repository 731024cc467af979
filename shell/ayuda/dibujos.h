#pragma once
// Pictures of the help windows, drawn by the program itself.

#include <QIcon>
#include <QPixmap>

namespace shell {

// The Earth seen from space, 128 × 122 pixels: the About window's background.
QPixmap imagenTierra();
// A computer beside a software box, 32 × 32 and 16 × 16, in the 16 standard colours.
QIcon iconoInformacion();

} // namespace shell
