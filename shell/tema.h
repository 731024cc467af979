#pragma once
// Text colours that stay readable on any desktop theme. The windows' fixed
// colours (a blue, a red) are meant for a light background: under a dark
// desktop theme the programs keep a light palette of their own, and a fixed
// colour that would fall short of normal-text contrast there is darkened just
// enough, keeping its hue.

#include <QColor>
#include <QPalette>

namespace shell {

// What normal text needs against its background (WCAG 2, level AA).
constexpr double kContrasteMinimo = 4.5;

// Contrast ratio of two colours, from 1 (the same) to 21 (black on white).
double contraste(const QColor& a, const QColor& b);
// The colour itself where it reaches kContrasteMinimo against every background
// a text of the palette stands on (window and text box, enabled and disabled);
// otherwise the nearest colour of the same hue, darker or lighter, that does.
QColor colorLegible(const QColor& color, const QPalette& paleta);
// Light text on a dark window.
bool paletaOscura(const QPalette& paleta);
// Qt's own light palette (the Fusion style's), the programs' palette under a
// dark desktop theme.
QPalette paletaClara();

} // namespace shell
