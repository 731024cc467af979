#pragma once
// Window layouts are given in twips; 15 twips make a device-independent pixel
// (a pixel at 96 dpi), which Qt scales by the desktop's scale factor.

class QWidget;

namespace shell {

constexpr int twips(int t) { return (t + 7) / 15; }

// A place in twips: left, top, width, height.
struct Lugar {
    int izquierda = 0;
    int arriba = 0;
    int ancho = 0;
    int alto = 0;
};

// Place a control at left, top with width × height, all in twips.
void colocar(QWidget* control, int left, int top, int width, int height);
// The same at a Lugar; width 0: the control sizes itself to its text (or
// picture) at left, top.
void colocar(QWidget* control, const Lugar& lugar);
// Place a control that sizes itself to its text.
void colocarAjustado(QWidget* control, int left, int top);
// Grow a control placed at its design size where this font needs more room
// for its text than the layout gave (the substitute fonts run a little wider).
void ensancharAlTexto(QWidget* control);
// colocar, then ensancharAlTexto: a caption at its laid-out place and size, grown
// where the substitute font needs more room.
void colocarAlTexto(QWidget* control, int left, int top, int width, int height);
// Client area of a window in twips (for a main window: the area below its menu).
void tamanoCliente(QWidget* ventana, int width, int height);
// Where a window opens on the screen, in twips; moved up or left as far as it
// takes for the whole window to fit the screen's free area.
void situar(QWidget* ventana, int left, int top);
// Moves a window that reaches past the screen's free area back into it.
void mantenerEnPantalla(QWidget* ventana);
// Centre a window on its screen.
void centrar(QWidget* ventana);

} // namespace shell
