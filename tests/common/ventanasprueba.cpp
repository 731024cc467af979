#include "ventanasprueba.h"

#include "shell/ventanas.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace pruebas {

QWidget* ventanaVacia(const QString& nombre, const QString& titulo)
{
    auto* ventana = new QWidget;
    ventana->setObjectName(nombre);
    ventana->setWindowTitle(titulo);
    ventana->resize(400, 300);
    return ventana;
}

void registrarVacias(const QStringList& nombres, QStringList* cargadas)
{
    for (const QString& nombre : nombres)
        shell::Ventanas::instancia().registrar(nombre, [nombre, cargadas] {
            if (cargadas)
                *cargadas << nombre;
            return ventanaVacia(nombre, nombre);
        });
}

void cerrarVentanas()
{
    // The registry marks each window it loads to go with its close box; a
    // window a test made itself is left alone.
    QList<QPointer<QWidget>> cargadas;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (!w->parentWidget() && w->testAttribute(Qt::WA_DeleteOnClose))
            cargadas << w;
    for (const QPointer<QWidget>& w : cargadas)
        delete w.data();
}

} // namespace pruebas
