#include "avisosgrabados.h"

namespace pruebas {

AvisosGrabados::AvisosGrabados() { shell::instalarAvisos(this); }
AvisosGrabados::~AvisosGrabados() { shell::instalarAvisos(nullptr); }

void AvisosGrabados::mensaje(QWidget*, const QString& texto, shell::Icono icono,
                             const QString& titulo)
{
    avisos.append({texto, icono, titulo});
}

void AvisosGrabados::beep() { ++beeps; }

} // namespace pruebas
