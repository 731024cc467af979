/*
 * Gives a program what it needs around its windows: a readable message when the display cannot be
 * opened, the font, icon, palette and Qt translations, and small helpers for keys and hidden
 * boxes. VigiaPantalla replaces Qt's message handler while the QApplication is built, and
 * prepararAplicacion() follows, before the first window. The guard keeps its state in globals,
 * because a Qt message handler is a plain function without data of its own.
 */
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

#include <cstdio>
#include <cstdlib>

namespace shell {

namespace {

// texto is held by value, but categoria is only the pointer Qt passed, so the name behind it has
// to last until soltar().
struct MensajeRetenido {
    QtMsgType tipo;
    const char* categoria;
    QString texto;
};

// Puts the layout's font back whenever the application's font is changed.
class FuenteDelTrazado : public QObject {
public:
    FuenteDelTrazado(const QFont& letra, QObject* parent) : QObject(parent), letra_(letra) { }

    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // setFont() raises this event again, and comparing with letra_ first ends the cycle. A
        // filter on the application also sees the events of other objects, hence the test for
        // qApp.
        if (evento->type() == QEvent::ApplicationFontChange && objeto == qApp
            && QApplication::font() != letra_)
            QApplication::setFont(letra_);
        return false;
    }

private:
    QFont letra_;
};

QtMessageHandler gAnterior = nullptr;
const char* gPrograma = "";
// Set from the guard's constructor until soltar(), which takes null to mean already released.
QList<MensajeRetenido>* gRetenidos = nullptr;

void vigilar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    const QByteArray categoria(contexto.category ? contexto.category : "");
    if (tipo == QtFatalMsg) {
        // The cause is looked for in the messages held earlier, not in the fatal one.
        bool sinConexion = false;
        for (const MensajeRetenido& m : std::as_const(*gRetenidos))
            sinConexion = sinConexion || m.texto.contains(QLatin1String("connect to display"));
        const QByteArray pantalla = qgetenv("DISPLAY");
        QString linea;
        if (sinConexion && pantalla.isEmpty())
            linea = QStringLiteral("no hay pantalla gráfica: la variable DISPLAY no está "
                                   "definida. Arranque el programa desde un escritorio.");
        else if (sinConexion)
            linea = QStringLiteral("no se puede abrir la pantalla «%1». Arranque el programa "
                                   "desde un escritorio.")
                        .arg(QString::fromLocal8Bit(pantalla));
        else
            linea = QStringLiteral("no se pudo abrir la pantalla: falta la plataforma gráfica "
                                   "de Qt (paquete qt6-qpa-plugins) o no sirve en este "
                                   "escritorio.");
        const QByteArray salida
            = QString::fromLatin1(gPrograma).toLocal8Bit() + ": " + linea.toLocal8Bit() + '\n';
        std::fputs(salida.constData(), stderr);
        std::fflush(stderr);
        // Out before Qt's abort, and before half-built objects are destroyed.
        std::_Exit(1);
    }
    // A prefix test, so subcategories such as qt.qpa.plugin are held too. If the display opens
    // after all, soltar() writes them.
    if (categoria.startsWith("qt.qpa")) {
        gRetenidos->append({tipo, contexto.category, texto});
        return;
    }
    gAnterior(tipo, contexto, texto);
}

} // namespace

VigiaPantalla::VigiaPantalla(const char* programa)
{
    gPrograma = programa;
    // Made before the handler is installed, because vigilar() uses the list without testing it.
    gRetenidos = new QList<MensajeRetenido>;
    gAnterior = qInstallMessageHandler(vigilar);
}

VigiaPantalla::~VigiaPantalla() { soltar(); }

// Runs twice in a normal start: main() calls it once the display is open, and the destructor calls
// it again and finds null.
void VigiaPantalla::soltar()
{
    if (!gRetenidos)
        return;
    // Goes before the list is deleted, since a message arriving in between would still reach
    // vigilar().
    qInstallMessageHandler(gAnterior);
    const QList<MensajeRetenido> retenidos = std::move(*gRetenidos);
    delete gRetenidos;
    gRetenidos = nullptr;
    for (const MensajeRetenido& m : retenidos) {
        // File, line and function were not held, so only the category is given back.
        const QMessageLogContext contexto(nullptr, 0, nullptr, m.categoria);
        gAnterior(m.tipo, contexto, m.texto);
    }
}

void prepararAplicacion(QApplication& app, const char* nombre)
{
    QApplication::setApplicationName(QString::fromLatin1(nombre));
    QApplication::setApplicationVersion(QStringLiteral(ESTACIONES_VERSION));
    // The desktop file and the icon have the program's name (packaging/).
    QGuiApplication::setDesktopFileName(QString::fromLatin1(nombre));
    // Each file in the resource folder of that name is added to one icon; without files it stays
    // null and no window icon is set.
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
    // A desktop settings tool (qt6ct) sets its own font on the application once it
    // runs, and a larger one would overflow the places the windows are laid out
    // at; they scale with the screen's density instead.
    app.installEventFilter(new FuenteDelTrazado(letra, &app));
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
    // Marked before loading, so a missing catalogue is reported once and not looked for again on
    // later calls.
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
            // app is its parent and would otherwise keep the unused object until the end.
            delete traduccion;
        }
    }
}

void botonPredeterminado(QWidget* ventana, QPushButton* boton)
{
    boton->setDefault(true);
    // setDefault() makes Enter press the button only in dialogs, so these shortcuts serve other
    // windows. Key_Return is the main key, Key_Enter the one on the keypad.
    for (int tecla : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* atajo = new QShortcut(QKeySequence(tecla), ventana);
        QObject::connect(atajo, &QShortcut::activated, boton, [boton] {
            // click() itself ignores a disabled button but not a hidden one.
            if (boton->isEnabled() && boton->isVisible())
                boton->click();
        });
    }
}

void cerrarConEscape(QWidget* ventana)
{
    auto* atajo = new QShortcut(QKeySequence(Qt::Key_Escape), ventana);
    // Goes through close(), so the window's closeEvent() still runs and may refuse.
    QObject::connect(atajo, &QShortcut::activated, ventana, &QWidget::close);
}

} // namespace shell

namespace shell {

void cajaOculta(QLineEdit* caja)
{
    // NoEcho shows not even the number of characters, should the box become visible; text() still
    // returns them.
    caja->setEchoMode(QLineEdit::NoEcho);
    caja->hide();
}

} // namespace shell
