#pragma once
// The dialog that asks where to save a file. Tests install their own answer.

#include <QString>

#include <functional>

class QWidget;

namespace basestation {

using ElegirArchivo = std::function<QString(QWidget* padre, const QString& titulo,
                                            const QString& propuesto, const QString& filtros)>;

// Installs a replacement; an empty function restores the real dialog.
void instalarElegirArchivo(ElegirArchivo elegir);

// The chosen path, or an empty text when the operator cancelled. The name is
// proposed in the folder the last file went to (remembered in the program's
// settings), else in the documents folder; a name chosen without a suffix gets sufijo.
QString elegirArchivoGuardar(QWidget* padre, const QString& titulo, const QString& nombre,
                             const QString& filtros, const QString& sufijo);

} // namespace basestation
