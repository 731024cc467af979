/*
 * Picks readable text colours by measuring contrast and searching for a shade that passes.
 * colorLegible gathers the palette's distinct backgrounds, tests the colour against each through
 * contraste, and shifts it step by step until all of them pass. The functions keep no state
 * between calls.
 */
#include "tema.h"

#include <QList>
#include <QStyle>
#include <QStyleFactory>

#include <cmath>
#include <memory>

namespace shell {

namespace {

double luminancia(const QColor& c)
{
    // Undoes the sRGB gamma, since luminance is a weighted sum of linear light: 0 for black, 1 for
    // white.
    auto lineal
        = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * lineal(rgb.redF()) + 0.7152 * lineal(rgb.greenF())
           + 0.0722 * lineal(rgb.blueF());
}

QList<QColor> fondos(const QPalette& paleta)
{
    QList<QColor> lista;
    for (auto grupo : {QPalette::Active, QPalette::Disabled})
        for (auto rol : {QPalette::Window, QPalette::Base}) {
            const QColor c = paleta.color(grupo, rol);
            if (!lista.contains(c))
                lista.append(c);
        }
    return lista;
}

// Each channel moved a step of 255 towards black (hacia 0) or white (hacia 255).
QColor paso(const QColor& c, int pasos, int hacia)
{
    // For example, 200 moved 51 steps towards 0 gives 200 - 40 = 160; at 255 steps the channel
    // reaches hacia.
    auto canal = [&](int v) { return v + qRound((hacia - v) * pasos / 255.0); };
    QColor r(canal(c.red()), canal(c.green()), canal(c.blue()));
    r.setAlpha(c.alpha());
    return r;
}

} // namespace

double contraste(const QColor& a, const QColor& b)
{
    const double la = luminancia(a), lb = luminancia(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor colorLegible(const QColor& color, const QPalette& paleta)
{
    const QList<QColor> sobre = fondos(paleta);
    auto legible = [&sobre](const QColor& c) {
        for (const QColor& f : sobre)
            if (contraste(c, f) < kContrasteMinimo)
                return false;
        return true;
    };
    const QColor rgb = color.toRgb();
    if (legible(rgb))
        return color;
    // Both directions advance together, so the smallest shift wins, and black's side wins a tie.
    for (int pasos = 1; pasos <= 255; ++pasos) {
        for (int hacia : {0, 255}) {
            const QColor otro = paso(rgb, pasos, hacia);
            if (legible(otro))
                return otro;
        }
    }
    // Backgrounds both light and dark: the one that reads best on the window.
    const QColor ventana = paleta.color(QPalette::Window);
    return contraste(Qt::black, ventana) >= contraste(Qt::white, ventana) ? QColor(Qt::black)
                                                                          : QColor(Qt::white);
}

bool paletaOscura(const QPalette& paleta)
{
    return paleta.color(QPalette::Window).lightness()
           < paleta.color(QPalette::WindowText).lightness();
}

QPalette paletaClara()
{
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    // create returns null when the style is not available; the palette is then derived from one
    // light grey.
    return fusion ? fusion->standardPalette() : QPalette(QColor(239, 239, 239));
}

} // namespace shell
