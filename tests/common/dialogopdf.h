#pragma once
// Stands for the printer dialog while installed: fixed choices, output into a
// PDF file, and a record of the variants shown.

#include "shell/impresion.h"

#include <QList>
#include <QString>

namespace pruebas {

class DialogoPdf final : public shell::DialogoImpresora {
public:
    explicit DialogoPdf(const QString& archivo);
    ~DialogoPdf() override;

    bool elegir(QWidget* ventana, QPrinter& impresora, int flags) override;

    QString archivo;
    bool aceptar = true; // false: the operator cancels
    int desde = 1;
    int hasta = 1;
    int copias = 1;
    QList<int> flagsVistos; // Flags of every showing, accepted or not
};

// Pages of a PDF file; -1 when it cannot be read.
int paginasPdf(const QString& archivo);

} // namespace pruebas
