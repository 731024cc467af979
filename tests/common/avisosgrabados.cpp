/*
 * Keeps messages and beeps in lists and counters that a test can inspect. The constructor installs
 * the object and the destructor installs nullptr, so lifetimes must not overlap: the first one
 * destroyed uninstalls whatever is there.
 */
#include "avisosgrabados.h"

namespace pruebas {

AvisosGrabados::AvisosGrabados() { shell::instalarAvisos(this); }
AvisosGrabados::~AvisosGrabados() { shell::instalarAvisos(nullptr); }

void AvisosGrabados::mensaje(QWidget*, const QString& texto, shell::Icono icono,
                             const QString& titulo)
{
    avisos.append({texto, icono, titulo});
}

void AvisosGrabados::avisar(QWidget*, const QString& texto, const QString& titulo)
{
    avisos.append({texto, shell::Icono::Advertencia, titulo, false});
}

void AvisosGrabados::actualizar(const QString& titulo, const QString& texto)
{
    actualizados[titulo] = texto;
}

void AvisosGrabados::beep() { ++beeps; }

} // namespace pruebas
