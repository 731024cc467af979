#pragma once
// Records what reaches the log in the programs' own categories (basestation.*,
// fieldstation.*, estaciones.*) for the life of the object; the rest goes on
// to the handler that was there before.

#include <QList>
#include <QString>
#include <QtGlobal>

namespace pruebas {

struct LineaBitacora {
    QtMsgType tipo;
    QString categoria;
    QString texto;
};

class BitacoraGrabada {
public:
    BitacoraGrabada();
    ~BitacoraGrabada();
    BitacoraGrabada(const BitacoraGrabada&) = delete;
    BitacoraGrabada& operator=(const BitacoraGrabada&) = delete;

    // The categories of the lines whose text contains texto, in order.
    QStringList categoriasDe(const QString& texto) const;
    QList<LineaBitacora> lineas() const;

private:
    QList<LineaBitacora> lineas_;
    static void grabar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto);
    QtMessageHandler anterior_ = nullptr;
    BitacoraGrabada* previa_ = nullptr;
};

} // namespace pruebas
