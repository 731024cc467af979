/*
 * Converts through Qt's Latin-1 functions, where a character's code equals its byte value.
 */
#include "latin1.h"

namespace shell {

QString textoLatin1(std::string_view bytes)
{
    // The explicit length keeps embedded NULs.
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

QString textoLatin1(const QByteArray& bytes) { return QString::fromLatin1(bytes); }

std::string bytesLatin1(const QString& texto) { return texto.toLatin1().toStdString(); }

} // namespace shell
