#pragma once
// Pieces shared by the help windows.

#include <QFont>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;
class QWidget;

namespace shell::ayuda {

struct Lugar {
    int left, top, width, height; // twips
};

// Name, caption, client area and opening place of a window.
void prepararVentana(QWidget* ventana, const QString& nombre, const QString& titulo, int ancho,
                     int alto, int left, int top);
QPushButton* crearBoton(QWidget* ventana, const QString& nombre, const QString& texto,
                        const Lugar& lugar);
// A fixed-size label that shows its lines from the top left.
QLabel* crearEtiqueta(QWidget* ventana, const QString& nombre, const Lugar& lugar,
                      const QString& texto = QString());
// MS Sans Serif at a size other than the program's 8 points.
QFont letra(qreal puntos);
// Lines as a text box or label holds them: CR LF between lines, none after the last.
QString unirLineas(const QStringList& lineas);
// What every "&Aceptar" here does: hide this window, then show another one.
void ocultarYMostrar(QWidget* ventana, const QString& otra);

} // namespace shell::ayuda
