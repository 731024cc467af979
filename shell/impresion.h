#pragma once
// Printer set-up and printing of a window image, shared by every printing window.

#include <QString>
#include <QStringList>

#include <memory>

class QPoint;
class QPrinter;
class QWidget;

namespace shell {

// The printer dialog as the printing procedures use it. Each printing window owns one.
class dlgBase {
public:
    dlgBase();
    ~dlgBase();

    bool CancelError = false;
    int Flags = 0; // 64: the printer set-up variant

    // Shows the dialog; false on failure, and on cancel while CancelError is set.
    bool ShowPrinter(QWidget* ventana);
    // The choices read after the dialog, with the meaning of signed 16-bit numbers.
    int FromPage() const;
    int ToPage() const;
    int Copies() const;
    QPrinter& impresora();

private:
    std::unique_ptr<QPrinter> impresora_;
};

// What the dialog does; tests replace it (e.g. with a PDF printer and fixed choices).
class DialogoImpresora {
public:
    virtual ~DialogoImpresora() = default;
    // Lets the user choose; true when accepted. flags as in dlgBase::Flags.
    virtual bool elegir(QWidget* ventana, QPrinter& impresora, int flags) = 0;
};
// Installs a replacement (not owned); nullptr restores QPrintDialog.
void instalarDialogoImpresora(DialogoImpresora* dialogo);

void ConfigurarImpresora(QWidget* ventana, dlgBase& dialogo, const QString& mensaje);
void ImprimirVentana(QWidget* ventana, dlgBase& dialogo, const QString& mensaje);

// Where on the window's client area the lines that printing writes begin (the
// top left unless said), so that they stand where nothing else is drawn.
void lugarDeLineas(QWidget* ventana, const QPoint& origen);

} // namespace shell
