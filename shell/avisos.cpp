#include "avisos.h"

#include "registro.h"

#include <QApplication>
#include <QMessageBox>

namespace shell {

namespace {

class AvisosReales final : public Avisos {
public:
    void mensaje(QWidget* padre, const QString& texto, Icono icono, const QString& titulo) override
    {
        QMessageBox caja(icono == Icono::Advertencia ? QMessageBox::Warning : QMessageBox::NoIcon,
                         titulo.isEmpty() ? QApplication::applicationName() : titulo, texto,
                         QMessageBox::Ok, padre);
        caja.exec();
    }
    void avisar(QWidget* padre, const QString& texto, const QString& titulo) override
    {
        auto* caja = new QMessageBox(QMessageBox::Warning,
                                     titulo.isEmpty() ? QApplication::applicationName() : titulo,
                                     texto, QMessageBox::Ok, padre);
        caja->setAttribute(Qt::WA_DeleteOnClose);
        caja->setModal(false);
        caja->show();
    }
    void beep() override { QApplication::beep(); }
};

Avisos* reales()
{
    static AvisosReales unicas;
    return &unicas;
}

Avisos*& actual()
{
    static Avisos* instalado = reales();
    return instalado;
}

} // namespace

void instalarAvisos(Avisos* avisos) { actual() = avisos ? avisos : reales(); }

void mensaje(QWidget* padre, const QString& texto, Icono icono, const QString& titulo)
{
    registro::caja(titulo, texto, icono == Icono::Advertencia);
    actual()->mensaje(padre, texto, icono, titulo);
}

void avisar(QWidget* padre, const QString& texto, const QString& titulo)
{
    registro::caja(titulo, texto, true);
    actual()->avisar(padre, texto, titulo);
}

void beep() { actual()->beep(); }

} // namespace shell
