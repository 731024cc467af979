#pragma once
// What the import's tests do to an import: run it to its end, or cancel it as
// soon as its first rows are in.

#include "basestation/importacion/importacion.h"

namespace pruebas {

// The result once the import of archivo into almacen has ended (an empty one
// when it did not end within two minutes).
basestation::Importacion::Resultado importar(const QString& archivo, const QString& almacen);
// The same, cancelled as soon as the first rows are in.
basestation::Importacion::Resultado importarCancelando(const QString& archivo,
                                                       const QString& almacen);

} // namespace pruebas
