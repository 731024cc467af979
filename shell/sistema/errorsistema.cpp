#include "errorsistema.h"

#include <cerrno>
#include <cstring>

namespace shell {

namespace {

struct Conocido {
    int codigo;
    const char* espanol;
    // Qt's own wording of the same failure, where it gives one instead of the system's.
    const char* textoQt;
};

const Conocido kConocidos[] = {
    {ENOENT, "no existe el archivo o la carpeta", nullptr},
    {EACCES, "no hay permiso", "Permission denied"},
    {EPERM, "no hay permiso", nullptr},
    {EBUSY, "el dispositivo está ocupado por otro programa", nullptr},
    {ENOSPC, "no queda espacio en el disco", nullptr},
    {EDQUOT, "se agotó la cuota de disco del usuario", nullptr},
    {EROFS, "el sistema de archivos es de solo lectura", nullptr},
    {ECONNREFUSED, "la conexión fue rechazada", "Connection refused"},
    {ETIMEDOUT, "el otro extremo no responde", "Network operation timed out"},
    {ECONNRESET, "el otro extremo cortó la conexión", "Connection reset by peer"},
    {EADDRINUSE, "la dirección ya está en uso", "The bound address is already in use"},
    {ENOTDIR, "una parte de la ruta no es una carpeta", nullptr},
    {EISDIR, "es una carpeta", nullptr},
    {EIO, "falló la lectura o la escritura en el dispositivo", nullptr},
    {ENXIO, "el dispositivo no existe", nullptr},
    {ENODEV, "el dispositivo no existe", nullptr},
    {EHOSTUNREACH, "no se llega al otro equipo", "Host unreachable"},
    {ENETUNREACH, "no se llega a la red", "Network unreachable"},
};

QString textoDe(int codigo) { return QString::fromLocal8Bit(std::strerror(codigo)); }

const Conocido* reconocer(const QString& texto, int codigo)
{
    for (const Conocido& c : kConocidos) {
        if (codigo != 0 ? c.codigo == codigo
                        : texto.compare(textoDe(c.codigo), Qt::CaseInsensitive) == 0
                              || (c.textoQt
                                  && texto.compare(QLatin1String(c.textoQt), Qt::CaseInsensitive)
                                         == 0))
            return &c;
    }
    return nullptr;
}

} // namespace

QString motivoDelSistema(const QString& textoSistema, int codigo)
{
    QString sistema = textoSistema.trimmed();
    if (sistema.isEmpty() && codigo != 0)
        sistema = textoDe(codigo);
    const Conocido* conocido = reconocer(sistema, codigo);
    const QString espanol = conocido ? QString::fromUtf8(conocido->espanol)
                                     : QStringLiteral("error del sistema");
    return sistema.isEmpty() ? espanol : QStringLiteral("%1 (%2)").arg(espanol, sistema);
}

} // namespace shell
