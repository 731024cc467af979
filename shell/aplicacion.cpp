#include "aplicacion.h"

#include <QApplication>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace shell {

void prepararEntorno()
{
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
}

void prepararAplicacion(QApplication& app, const char* nombre)
{
    QApplication::setApplicationName(QString::fromLatin1(nombre));
    // The windows are laid out for MS Sans Serif 8 pt; Liberation Sans has close metrics.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont letra(QStringLiteral("MS Sans Serif"));
    letra.setPointSizeF(8);
    app.setFont(letra);
}

void botonPredeterminado(QWidget* ventana, QPushButton* boton)
{
    boton->setDefault(true);
    for (int tecla : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* atajo = new QShortcut(QKeySequence(tecla), ventana);
        QObject::connect(atajo, &QShortcut::activated, boton, [boton] {
            if (boton->isEnabled() && boton->isVisible())
                boton->click();
        });
    }
}

} // namespace shell

namespace shell {

void cajaOculta(QLineEdit* caja)
{
    caja->setEchoMode(QLineEdit::NoEcho);
    caja->hide();
}

} // namespace shell
