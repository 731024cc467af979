/*
 * Captures log lines through Qt's process-wide message handler. The constructor installs grabar
 * and points actual at the new object; the destructor puts both back, so objects alive together
 * must go in reverse order of creation. One mutex guards the pointer and the recorded lines, as
 * grabar may run in another thread than the test reading them.
 */
#include "bitacoragrabada.h"

#include <QMutex>

namespace pruebas {

namespace {

// Messages may come from any thread.
QMutex candado;
BitacoraGrabada* actual = nullptr;

} // namespace

BitacoraGrabada::BitacoraGrabada()
{
    QMutexLocker cerrado(&candado);
    previa_ = actual;
    actual = this;
    anterior_ = qInstallMessageHandler(grabar);
}

BitacoraGrabada::~BitacoraGrabada()
{
    QMutexLocker cerrado(&candado);
    qInstallMessageHandler(anterior_);
    actual = previa_;
}

QStringList BitacoraGrabada::categoriasDe(const QString& texto) const
{
    QMutexLocker cerrado(&candado);
    QStringList categorias;
    for (const LineaBitacora& l : lineas_)
        if (l.texto.contains(texto))
            categorias << l.categoria;
    return categorias;
}

QList<LineaBitacora> BitacoraGrabada::lineas() const
{
    QMutexLocker cerrado(&candado);
    return lineas_;
}

void BitacoraGrabada::grabar(QtMsgType tipo, const QMessageLogContext& contexto,
                             const QString& texto)
{
    // A message without a category gives an empty string here, matches no prefix and is passed on.
    const QString categoria = QString::fromLatin1(contexto.category);
    QMutexLocker cerrado(&candado);
    if (actual
        && (categoria.startsWith(QLatin1String("basestation."))
            || categoria.startsWith(QLatin1String("fieldstation."))
            || categoria.startsWith(QLatin1String("estaciones.")))) {
        actual->lineas_.append({tipo, categoria, texto});
        return;
    }
    const QtMessageHandler siguiente = actual ? actual->anterior_ : nullptr;
    // Unlocked before the call, so a slow handler holds up no other thread's logging.
    cerrado.unlock();
    if (siguiente)
        siguiente(tipo, contexto, texto);
}

} // namespace pruebas
