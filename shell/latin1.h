#pragma once
// Protocol text between the windows and the telegram vocabulary. A telegram is
// bytes: each byte 0-255 (NUL included) is one character, both ways.

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

namespace shell {

QString textoLatin1(std::string_view bytes);
QString textoLatin1(const QByteArray& bytes);
// A character above 255 has no byte; it goes as '?'.
std::string bytesLatin1(const QString& texto);

} // namespace shell
