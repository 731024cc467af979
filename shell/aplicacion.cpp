#include "aplicacion.h"

#include "bitacora.h"
#include "tema.h"

#include <QApplication>
#include <QDirIterator>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTranslator>

namespace shell {

void prepararAplicacion(QApplication& app, const char* nombre)
{
    QApplication::setApplicationName(QString::fromLatin1(nombre));
    QApplication::setApplicationVersion(QStringLiteral(ESTACIONES_VERSION));
    // The desktop file and the icon have the program's name (packaging/).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(nombre));
    QIcon icono;
    QDirIterator tamanos(QStringLiteral(":/iconos/") + QString::fromLatin1(nombre), QDir::Files);
    while (tamanos.hasNext())
        icono.addFile(tamanos.next());
    if (!icono.isNull())
        QApplication::setWindowIcon(icono);
    cargarTraduccionQt(app);
    // The windows are laid out for MS Sans Serif 8 pt; Liberation Sans has close metrics.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont letra(QStringLiteral("MS Sans Serif"));
    letra.setPointSizeF(8);
    app.setFont(letra);
    // Before any window exists, so that the shades the windows derive from the
    // palette (disabled boxes, the fixed colours) are taken from this one.
    if (paletaOscura(QApplication::palette())) {
        qCInfo(lcVentanas) << "El escritorio usa un tema oscuro: las ventanas llevan una paleta "
                              "clara propia, para que sus colores fijos se lean";
        QApplication::setPalette(paletaClara());
    }
}

void cargarTraduccionQt(QCoreApplication& app)
{
    const char* const kCargadas = "estaciones_traduccionQt";
    if (app.property(kCargadas).toBool())
        return;
    app.setProperty(kCargadas, true);
    const QString carpeta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogo : {"qtbase_es", "qtserialport_es"}) {
        auto* traduccion = new QTranslator(&app);
        if (traduccion->load(QString::fromLatin1(catalogo), carpeta)) {
            QCoreApplication::installTranslator(traduccion);
        } else {
            qCInfo(lcVentanas).noquote()
                << QStringLiteral("No se encontró la traducción de Qt %1 en %2; "
                                  "sus diálogos se verán en inglés")
                       .arg(QString::fromLatin1(catalogo), carpeta);
            delete traduccion;
        }
    }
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

void cerrarConEscape(QWidget* ventana)
{
    auto* atajo = new QShortcut(QKeySequence(Qt::Key_Escape), ventana);
    QObject::connect(atajo, &QShortcut::activated, ventana, &QWidget::close);
}

} // namespace shell

namespace shell {

void cajaOculta(QLineEdit* caja)
{
    caja->setEchoMode(QLineEdit::NoEcho);
    caja->hide();
}

} // namespace shell
