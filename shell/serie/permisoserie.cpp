/*
 * Turns the rights found for a device path into one piece of advice in Spanish, which
 * lineaserie.cpp puts into its message for a refused open.
 */
#include "permisoserie.h"

#include "shell/sistema/plataforma.h"

namespace shell {

QString consejoSinPermiso(const QString& ruta)
{
    const sistema::Derechos d = sistema::derechosSobre(ruta);
    if (!d.conocidos)
        return {};
    // Tested before enElGrupo, or a session that already has the group could be told to log in
    // again. A modo of 0600 prints as 600.
    if (d.grupoEnLaSesion)
        return QStringLiteral("Su sesión ya tiene el grupo %1, pero el dispositivo no lo deja "
                              "leer y escribir (permisos %2): pida que se corrijan.")
            .arg(d.grupo, QString::number(d.modo, 8));
    if (d.enElGrupo)
        return QStringLiteral("El usuario %1 ya está en el grupo %2, pero esta sesión empezó "
                              "antes: cierre la sesión y vuelva a iniciarla.")
            .arg(d.usuario, d.grupo);
    return QStringLiteral("Los puertos serie son del grupo %1: añada el usuario %2 con "
                          "«sudo usermod -aG %1 %2» y vuelva a iniciar la sesión.")
        .arg(d.grupo, d.usuario);
}

} // namespace shell
