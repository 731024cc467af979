/*
 * Each box is logged first and then handed to the installed Avisos object, which is the real
 * message-box class until instalarAvisos puts another in its place. mensaje holds its caller until
 * the box is closed, while avisar returns at once and keeps one box per title for actualizarAviso
 * to reword. A replacement is held by plain pointer, so it must outlive its installation.
 */
#include "avisos.h"

#include <QApplication>
#include <QHash>
#include <QMessageBox>
#include <QPointer>

namespace shell {

namespace {

class AvisosReales final : public Avisos {
public:
    void mensaje(QWidget* padre, const QString& texto, Icono icono, const QString& titulo) override
    {
        QMessageBox caja(icono == Icono::Advertencia ? QMessageBox::Warning : QMessageBox::NoIcon,
                         titulo.isEmpty() ? QApplication::applicationName() : titulo, texto,
                         QMessageBox::Ok, padre);
        // exec runs its own event loop: the caller waits here, but timers and other events are
        // still handled meanwhile.
        caja.exec();
    }
    void avisar(QWidget* padre, const QString& texto, const QString& titulo) override
    {
        // A new title gets a null entry here, and QPointer turns null once its box is deleted, so
        // both cases build a box below. An empty title is a key of its own, apart from the
        // program's name spelled out.
        QPointer<QMessageBox>& caja = cajas_[titulo];
        if (!caja) {
            caja = new QMessageBox(QMessageBox::Warning,
                                   titulo.isEmpty() ? QApplication::applicationName() : titulo,
                                   texto, QMessageBox::Ok, padre);
            caja->setAttribute(Qt::WA_DeleteOnClose);
            caja->setModal(false);
        }
        caja->setText(texto);
        caja->show();
        caja->raise();
    }
    void actualizar(const QString& titulo, const QString& texto) override
    {
        // value() adds no entry for an unknown title; that case and a closed box both give null.
        if (QMessageBox* caja = cajas_.value(titulo))
            caja->setText(texto);
    }
    void beep() override { QApplication::beep(); }

private:
    // The warnings shown now, by title; a closed one is gone (deleted on close).
    QHash<QString, QPointer<QMessageBox>> cajas_;
};

Avisos* reales()
{
    static AvisosReales unicas;
    return &unicas;
}

Avisos*& actual()
{
    // Returned by reference so that instalarAvisos can assign to it.
    static Avisos* instalado = reales();
    return instalado;
}

} // namespace

void instalarAvisos(Avisos* avisos) { actual() = avisos ? avisos : reales(); }

void mensaje(QWidget* padre, const QString& texto, Icono icono, const QString& titulo,
             const QLoggingCategory& categoria)
{
    bitacora::caja(categoria, titulo, texto, icono == Icono::Advertencia);
    actual()->mensaje(padre, texto, icono, titulo);
}

void avisar(QWidget* padre, const QString& texto, const QString& titulo,
            const QLoggingCategory& categoria)
{
    bitacora::caja(categoria, titulo, texto, true);
    actual()->avisar(padre, texto, titulo);
}

void actualizarAviso(const QString& titulo, const QString& texto)
{
    actual()->actualizar(titulo, texto);
}

void beep() { actual()->beep(); }

} // namespace shell
