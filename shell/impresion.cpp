#include "impresion.h"

#include "avisos.h"
#include "reloj.h"

#include <QImage>
#include <QMainWindow>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace shell {

namespace {

constexpr int cdlPDPrintSetup = 64;
// The client area's property that says where written lines begin.
constexpr const char* kOrigen = "origenLineasEscritas";

class DialogoQt final : public DialogoImpresora {
public:
    bool elegir(QWidget* ventana, QPrinter& impresora, int flags) override
    {
        QPrintDialog dialogo(&impresora, ventana);
        if (flags & cdlPDPrintSetup) {
            dialogo.setWindowTitle(QStringLiteral("Configurar impresora"));
            dialogo.setOption(QAbstractPrintDialog::PrintPageRange, false);
            dialogo.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
            dialogo.setOption(QAbstractPrintDialog::PrintSelection, false);
        } else {
            dialogo.setWindowTitle(QStringLiteral("Imprimir"));
        }
        return dialogo.exec() == QDialog::Accepted;
    }
};

DialogoImpresora*& dialogoInstalado()
{
    static DialogoImpresora* instalado = nullptr;
    return instalado;
}

DialogoImpresora& dialogoActual()
{
    static DialogoQt real;
    DialogoImpresora* instalado = dialogoInstalado();
    return instalado ? *instalado : real;
}

// Lines written on a window, painted over its client area like text printed on
// a form (at the top left, or where the window said); they live as long as the
// window.
class Escritura final : public QWidget {
public:
    explicit Escritura(QWidget* area) : QWidget(area)
    {
        setObjectName(QStringLiteral("lineasEscritas"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void agregar(const QString& linea)
    {
        lineas_ << linea;
        const QFontMetrics m = fontMetrics();
        int ancho = 0;
        for (const QString& l : std::as_const(lineas_))
            ancho = std::max(ancho, m.horizontalAdvance(l));
        const QPoint origen = parentWidget()->property(kOrigen).toPoint();
        setGeometry(origen.x(), origen.y(), ancho + 2, m.lineSpacing() * int(lineas_.size()));
        // Painted text says nothing to a screen reader by itself.
        setAccessibleName(lineas_.join(QLatin1Char('\n')));
        raise();
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter pintor(this);
        pintor.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics m = fontMetrics();
        for (int i = 0; i < lineas_.size(); ++i)
            pintor.drawText(0, i * m.lineSpacing() + m.ascent(), lineas_.at(i));
    }

private:
    QStringList lineas_;
};

// For a main window, the area below its menu; otherwise the window itself.
QWidget* areaCliente(const QWidget* ventana)
{
    auto* principal = qobject_cast<const QMainWindow*>(ventana);
    if (principal && principal->centralWidget())
        return principal->centralWidget();
    return const_cast<QWidget*>(ventana);
}

Escritura* escrituraDe(const QWidget* ventana)
{
    for (QObject* hijo : areaCliente(ventana)->children())
        if (auto* e = dynamic_cast<Escritura*>(hijo))
            return e;
    return nullptr;
}

void escribirLinea(QWidget* ventana, const QString& linea)
{
    Escritura* escritura = escrituraDe(ventana);
    if (!escritura)
        escritura = new Escritura(areaCliente(ventana));
    escritura->agregar(linea);
}

// Image of the client area with its controls, finer than the screen so that
// the text prints sharp, and small enough for any printer (a widget rendered
// straight onto a printer becomes one bitmap at the printer's resolution).
QImage imagenDe(QWidget* area)
{
    constexpr int finura = 3;
    QImage imagen(area->size() * finura, QImage::Format_RGB32);
    imagen.setDevicePixelRatio(finura);
    imagen.fill(Qt::white);
    QPainter pintor(&imagen);
    area->render(&pintor, QPoint(), QRegion(),
                 QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return imagen;
}

// The image at its size on the screen, made smaller only when the page is smaller.
void dibujarImagen(QPainter& pintor, QPrinter& impresora, QWidget* area, const QImage& imagen)
{
    const QSize tamano = area->size();
    double escala = double(impresora.logicalDpiX()) / area->logicalDpiX();
    if (!tamano.isEmpty())
        escala = std::min({escala, double(impresora.width()) / tamano.width(),
                           double(impresora.height()) / tamano.height()});
    pintor.setRenderHint(QPainter::SmoothPixmapTransform);
    pintor.drawImage(QRectF(0, 0, tamano.width() * escala, tamano.height() * escala), imagen);
}

// One page per copy; false as soon as the printer fails. Pages already done stay.
bool imprimirCopias(QWidget* area, QPrinter& impresora, int copias)
{
    if (copias <= 0)
        return true;
    // The copies are printed here one by one, so the printer itself must not repeat them.
    const int elegidas = impresora.copyCount();
    impresora.setCopyCount(1);
    const QImage imagen = imagenDe(area);
    bool bien = true;
    QPainter pintor;
    if (!pintor.begin(&impresora)) {
        bien = false;
    } else {
        for (int copia = 0; copia < copias && bien; ++copia) {
            if (copia > 0 && !impresora.newPage()) {
                bien = false;
                break;
            }
            dibujarImagen(pintor, impresora, area, imagen);
            bien = impresora.printerState() != QPrinter::Error
                   && impresora.printerState() != QPrinter::Aborted;
        }
        bien = pintor.end() && bien;
    }
    impresora.setCopyCount(elegidas);
    return bien;
}

void fallar(QWidget* ventana, const QString& mensaje)
{
    shell::mensaje(ventana, mensaje, Icono::Ninguno, QString());
}

} // namespace

dlgBase::dlgBase() : impresora_(std::make_unique<QPrinter>(QPrinter::HighResolution)) { }
dlgBase::~dlgBase() = default;

bool dlgBase::ShowPrinter(QWidget* ventana)
{
    if (dialogoActual().elegir(ventana, *impresora_, Flags))
        return true;
    return !CancelError;
}

int dlgBase::FromPage() const { return qint16(impresora_->fromPage()); }
int dlgBase::ToPage() const { return qint16(impresora_->toPage()); }
int dlgBase::Copies() const { return qint16(impresora_->copyCount()); }
QPrinter& dlgBase::impresora() { return *impresora_; }

void instalarDialogoImpresora(DialogoImpresora* dialogo) { dialogoInstalado() = dialogo; }

void lugarDeLineas(QWidget* ventana, const QPoint& origen)
{
    areaCliente(ventana)->setProperty(kOrigen, origen);
}

void ConfigurarImpresora(QWidget* ventana, dlgBase& dialogo, const QString& mensaje)
{
    dialogo.CancelError = true;
    dialogo.Flags = cdlPDPrintSetup;
    if (!dialogo.ShowPrinter(ventana))
        fallar(ventana, mensaje);
}

void ImprimirVentana(QWidget* ventana, dlgBase& dialogo, const QString& mensaje)
{
    if (!ventana) {
        fallar(ventana, mensaje);
        return;
    }
    dialogo.CancelError = true;
    if (!dialogo.ShowPrinter(ventana)) {
        fallar(ventana, mensaje);
        return;
    }
    const int copias = dialogo.Copies();
    escribirLinea(ventana, QStringLiteral("Inicio:") + textoNumero(dialogo.FromPage()));
    escribirLinea(ventana, QStringLiteral("Fin:") + textoNumero(dialogo.ToPage()));
    escribirLinea(ventana, QStringLiteral("Copias:") + textoNumero(copias));
    if (!imprimirCopias(areaCliente(ventana), dialogo.impresora(), copias))
        fallar(ventana, mensaje);
}

} // namespace shell
