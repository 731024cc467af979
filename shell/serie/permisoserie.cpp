#include "permisoserie.h"

#include <QFile>

#ifdef Q_OS_LINUX
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>
#endif

namespace shell {

#ifdef Q_OS_LINUX
namespace {

QString nombreUsuario()
{
    if (const passwd* p = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(p->pw_name);
    return QStringLiteral("$USER");
}

// The user is a member of the group in the system's list of groups.
bool miembroRegistrado(const group& g, const QString& usuario)
{
    if (const passwd* p = ::getpwuid(::geteuid()); p && p->pw_gid == g.gr_gid)
        return true;
    for (char** m = g.gr_mem; m && *m; ++m)
        if (QString::fromLocal8Bit(*m) == usuario)
            return true;
    return false;
}

// This process was started with the group's rights.
bool grupoDeLaSesion(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    const int n = ::getgroups(0, nullptr);
    if (n <= 0)
        return false;
    std::vector<gid_t> grupos(static_cast<size_t>(n));
    const int leidos = ::getgroups(n, grupos.data());
    for (int i = 0; i < leidos; ++i)
        if (grupos[static_cast<size_t>(i)] == gid)
            return true;
    return false;
}

} // namespace
#endif

QString consejoSinPermiso(const QString& ruta)
{
#ifdef Q_OS_LINUX
    struct stat st { };
    QString grupo = QStringLiteral("dialout");
    if (::stat(QFile::encodeName(ruta).constData(), &st) == 0
        && (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP) && st.st_gid != 0)
        if (const struct group* g = ::getgrgid(st.st_gid))
            grupo = QString::fromLocal8Bit(g->gr_name);
    const QString usuario = nombreUsuario();
    const struct group* g = ::getgrnam(QFile::encodeName(grupo).constData());
    if (g && grupoDeLaSesion(g->gr_gid))
        return QStringLiteral("Su sesión ya tiene el grupo %1, pero el dispositivo no lo deja "
                              "leer y escribir (permisos %2): pida que se corrijan.")
            .arg(grupo, QString::number(st.st_mode & 0777, 8));
    if (g && miembroRegistrado(*g, usuario))
        return QStringLiteral("El usuario %1 ya está en el grupo %2, pero esta sesión empezó "
                              "antes: cierre la sesión y vuelva a iniciarla.")
            .arg(usuario, grupo);
    return QStringLiteral("Los puertos serie son del grupo %1: añada el usuario %2 con "
                          "«sudo usermod -aG %1 %2» y vuelva a iniciar la sesión.")
        .arg(grupo, usuario);
#else
    Q_UNUSED(ruta);
    return {};
#endif
}

} // namespace shell
