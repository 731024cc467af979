#pragma once
// Writing into the bound text boxes. Internal to the record library.

#include <QLineEdit>

namespace basestation {

// A text box lays its text out on every setText, even to the text it holds,
// and most fields of a row repeat the row before.
inline void ponerTexto(QLineEdit* caja, const QString& texto)
{
    if (caja && caja->text() != texto)
        caja->setText(texto);
}

} // namespace basestation
