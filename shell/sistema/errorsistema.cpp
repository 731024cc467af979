/*
 * Turns a system error text, an errno code or both into a Spanish reason, with the system's own
 * wording kept in brackets. A fixed table pairs known codes with their Spanish and English
 * wordings: a nonzero code picks the row by itself, and without one the text is compared with the
 * wordings of the C library and Qt. What matches no row gets a general Spanish reason.
 */
#include "errorsistema.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstring>

namespace shell {

namespace {

struct Conocido {
    int codigo;
    const char* espanol;
    // The C library's English wording, which Qt also uses (and translates) for some.
    const char* ingles;
    // Qt's own wording where it has one of its own.
    const char* textoQt = nullptr;
};

// The Spanish texts are decoded as UTF-8, but dice() reads the English ones as Latin-1, so those
// must stay plain ASCII.
const Conocido kConocidos[] = {
    {ENOENT, "no existe el archivo o la carpeta", "No such file or directory"},
    {EACCES, "no hay permiso", "Permission denied"},
    {EPERM, "no hay permiso", "Operation not permitted"},
    {EBUSY, "el dispositivo está ocupado por otro programa", "Device or resource busy"},
    {ENOSPC, "no queda espacio en el disco", "No space left on device"},
    {EDQUOT, "se agotó la cuota de disco del usuario", "Disk quota exceeded"},
    {EROFS, "el sistema de archivos es de solo lectura", "Read-only file system"},
    {ECONNREFUSED, "la conexión fue rechazada", "Connection refused"},
    {ETIMEDOUT, "el otro extremo no responde", "Connection timed out",
     "Network operation timed out"},
    {ECONNRESET, "el otro extremo cortó la conexión", "Connection reset by peer"},
    {EADDRINUSE, "la dirección ya está en uso", "Address already in use",
     "The bound address is already in use"},
    {ENOTDIR, "una parte de la ruta no es una carpeta", "Not a directory"},
    {EISDIR, "es una carpeta", "Is a directory"},
    {EIO, "falló la lectura o la escritura en el dispositivo", "Input/output error"},
    {ENXIO, "el dispositivo no existe", "No such device or address"},
    {ENODEV, "el dispositivo no existe", "No such device"},
    {ENOTTY, "el dispositivo no es una línea serie", "Inappropriate ioctl for device"},
    {EHOSTUNREACH, "no se llega al otro equipo", "No route to host", "Host unreachable"},
    {ENETUNREACH, "no se llega a la red", "Network is unreachable", "Network unreachable"},
};

// Qt hands some of these over in its own words, translated with its own texts.
const char* const kContextosQt[] = {"QIODevice", "QNativeSocketEngine", "QAbstractSocket"};

bool mismoTexto(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool dice(const QString& texto, const Conocido& c)
{
    // strerror answers in the locale of the process, so this also catches a text that the C
    // library has already translated.
    if (mismoTexto(texto, QString::fromLocal8Bit(std::strerror(c.codigo))))
        return true;
    for (const char* ingles : {c.ingles, c.textoQt}) {
        if (!ingles)
            continue;
        if (mismoTexto(texto, QLatin1String(ingles)))
            return true;
        // translate() gives back its source text when no translation is loaded, so a miss here
        // only repeats the comparison above.
        for (const char* contexto : kContextosQt) {
            if (mismoTexto(texto, QCoreApplication::translate(contexto, ingles)))
                return true;
        }
    }
    return false;
}

const Conocido* reconocer(const QString& texto, int codigo)
{
    for (const Conocido& c : kConocidos) {
        // A nonzero code that is not in the table ends in nullptr even if the text would have
        // matched a row.
        if (codigo != 0 ? c.codigo == codigo : dice(texto, c))
            return &c;
    }
    return nullptr;
}

} // namespace

QString motivoDelSistema(const QString& textoSistema, int codigo)
{
    QString sistema = textoSistema.trimmed();
    if (sistema.isEmpty() && codigo != 0)
        sistema = QString::fromLocal8Bit(std::strerror(codigo));
    const Conocido* conocido = reconocer(sistema, codigo);
    const QString espanol
        = conocido ? QString::fromUtf8(conocido->espanol) : QStringLiteral("error del sistema");
    // ENOENT with an empty text gives "no existe el archivo o la carpeta (No such file or
    // directory)" in an English locale; no text and code 0 give just "error del sistema".
    return sistema.isEmpty() ? espanol : QStringLiteral("%1 (%2)").arg(espanol, sistema);
}

} // namespace shell
