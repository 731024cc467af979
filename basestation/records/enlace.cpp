/*
 * Ties text boxes to the fields of the cursor's current row. A change of row reaches the boxes
 * through actualCambiada and mostrar(); Update() goes the other way, gathering their text into a
 * row for the cursor to commit.
 */
#include "basestation/records/enlace.h"
#include "basestation/records/avisosalmacen.h"
#include "basestation/records/cajas.h"

#include <QLineEdit>

#include <limits>

namespace basestation {

EnlaceRegistros::EnlaceRegistros(const QString& ruta, QObject* parent)
    : CursorRegistros(ruta, parent)
{
    AvisosAlmacen::vigilar(almacen());
    connect(this, &CursorRegistros::actualCambiada, this, &EnlaceRegistros::mostrarActual);
}

EnlaceRegistros::~EnlaceRegistros() = default;

void EnlaceRegistros::enlazar(Campo campo, QLineEdit* control)
{
    auto& lugar = controles_[static_cast<size_t>(campo)];
    // Binding the same box again leaves its text alone, even if edited.
    if (lugar == control)
        return;
    lugar = control;
    if (!control)
        return;
    control->setMaxLength(std::numeric_limits<int>::max());
    ponerTexto(control, actual().campo(campo));
}

void EnlaceRegistros::AddNew()
{
    mostrar(Registro());
    CursorRegistros::AddNew();
}

void EnlaceRegistros::agregar(const Registro& fila)
{
    CursorRegistros::AddNew();
    mostrar(fila);
    // The row given is committed, not the text of the boxes, so fields without a box are stored
    // too.
    CursorRegistros::Update(fila);
}

void EnlaceRegistros::Update()
{
    Registro fila;
    for (int c = 0; c < kCampos; ++c) {
        // A field with no box, or whose box was destroyed, keeps its value from a new Registro.
        if (const QLineEdit* control = controles_[size_t(c)])
            fila.campo(static_cast<Campo>(c)) = control->text();
    }
    CursorRegistros::Update(fila);
}

void EnlaceRegistros::mostrar(const Registro& fila)
{
    for (int c = 0; c < kCampos; ++c)
        ponerTexto(controles_[size_t(c)], fila.campo(static_cast<Campo>(c)));
}

void EnlaceRegistros::mostrarActual() { mostrar(actual()); }

} // namespace basestation
