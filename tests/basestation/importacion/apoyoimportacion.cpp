/*
 * Runs one import to its end while the caller waits in an event loop, cancelling it from its own
 * progress signal if asked.
 */
#include "apoyoimportacion.h"

#include <QSignalSpy>

namespace pruebas {

namespace {

basestation::Importacion::Resultado correr(const QString& archivo, const QString& almacen,
                                           bool cancelar)
{
    basestation::Importacion i(archivo, almacen);
    QSignalSpy fin(&i, &basestation::Importacion::terminada);
    if (cancelar) {
        QObject::connect(&i, &basestation::Importacion::avance, &i, [&i](qint64 hasta) {
            if (hasta > 0)
                i.cancelar();
        });
    }
    // The spy is in place before the start, so an end signalled within empezar() is already
    // counted; wait() would see only a later one.
    i.empezar();
    if (fin.isEmpty() && !fin.wait(120000))
        return {};
    return i.resultado();
}

} // namespace

basestation::Importacion::Resultado importar(const QString& archivo, const QString& almacen)
{
    return correr(archivo, almacen, false);
}

basestation::Importacion::Resultado importarCancelando(const QString& archivo,
                                                       const QString& almacen)
{
    return correr(archivo, almacen, true);
}

} // namespace pruebas
