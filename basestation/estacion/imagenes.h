#pragma once
// imlImagenes: the six motor-state pictures, numbered as the decoding gives
// them (1 motor 1 with alarm, 2 motor 3 crossed out, 3 motor 3 with alarm,
// 4 motor 2 with alarm, 5 motor 2 crossed out, 6 motor 1 crossed out).

#include <QPixmap>
#include <QString>

namespace basestation {

// What the picture with that number shows, for a screen reader; 0: none yet.
QString descripcionImagen(int numero);

class ListaImagenes {
public:
    static constexpr int cuantas = 6;
    // The picture with that number; a null pixmap for a number outside 1..6.
    QPixmap imagen(int numero) const;

private:
    // Loaded on first use: a read may ask for one many times a second.
    mutable QPixmap cargadas_[cuantas];
};

} // namespace basestation
