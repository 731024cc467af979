/*
 * Makes the sharing key without resolving symbolic links, so a link and its target get different
 * keys.
 */
#include "basestation/records/core/compartidos.h"
#include "basestation/records/core/servidor.h"

#include <QDir>
#include <QFileInfo>

namespace basestation {

QString claveRuta(const QString& ruta)
{
    return esServidor(ruta) ? ruta : QDir::cleanPath(QFileInfo(ruta).absoluteFilePath());
}

} // namespace basestation
