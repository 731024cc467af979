#pragma once

#include <QString>

namespace shell {

// Why a system call failed, for the operator. The common failures read in
// Spanish with the system's own text after them in parentheses ("no hay
// permiso (Permission denied)"); any other is "error del sistema (...)".
// codigo is errno's value when the caller has it; without it (0) the
// failure is recognised from the system's text, as Qt hands it over.
QString motivoDelSistema(const QString& textoSistema, int codigo = 0);

} // namespace shell
