/*
 * Keeps a row count and a generation current from what the store reports, without reading anything
 * itself. For a file, escritas() adds our own rows and version() notices other programs' commits;
 * for a server, hastaId() works from the last id. A count of -1 stays unknown until contada()
 * brings a new one.
 */
#include "basestation/records/core/vigiaarchivo.h"

namespace basestation {

void VigiaArchivo::abierto(const IdentidadArchivo& identidad)
{
    if (!servidor_) {
        identidad_ = identidad;
        mirada_.invalidate();
    }
    cuenta_ = -1;
    version_ = -1;
    ++generacion_;
}

void VigiaArchivo::conocer(const IdentidadArchivo& identidad)
{
    if (!identidad_.existe)
        identidad_ = identidad;
}

bool VigiaArchivo::olvidar()
{
    if (!identidad_.existe)
        return false;
    identidad_ = {};
    cuenta_ = -1;
    version_ = -1;
    ++generacion_;
    return true;
}

void VigiaArchivo::ajenos()
{
    ++generacion_;
    cuenta_ = -1;
}

void VigiaArchivo::escritas(int nuevas, qint64 ultimoId)
{
    if (servidor_)
        hastaId(ultimoId);
    else if (cuenta_ >= 0)
        cuenta_ += nuevas;
    if (nuevas > 0)
        propiasSinVer_ = true;
}

void VigiaArchivo::borrada(qint64 id, bool una)
{
    // A server gives a deleted last id to the next row: counted again then.
    if (una && cuenta_ >= 0 && !(servidor_ && id >= ultimoId_))
        --cuenta_;
    else
        cuenta_ = -1;
    propiasSinVer_ = true;
}

void VigiaArchivo::contada(qint64 filas, qint64 ultimoId, bool conEscritor)
{
    if (filas < 0 || conEscritor)
        return;
    cuenta_ = filas;
    if (ultimoId >= 0)
        ultimoId_ = ultimoId;
}

void VigiaArchivo::version(qint64 version)
{
    if (version == version_)
        return;
    // The first version read has nothing to be compared with, so it only becomes the reference.
    if (version_ >= 0 && !propiasSinVer_)
        ajenos();
    version_ = version;
    propiasSinVer_ = false;
}

void VigiaArchivo::hastaId(qint64 ultimo)
{
    if (ultimo < 0)
        return;
    if (ultimo < ultimoId_) {
        ++generacion_;
        cuenta_ = -1;
    } else if (cuenta_ >= 0 && ultimoId_ >= 0) {
        // With 10 rows and last id 12, a last id of 15 gives 13 rows; 11 makes the count unknown
        // and raises the generation.
        cuenta_ += ultimo - ultimoId_;
    }
    // The last id is kept only beside a known count, since the difference means nothing without
    // one.
    ultimoId_ = cuenta_ >= 0 ? ultimo : -1;
}

bool VigiaArchivo::puedeMirar(bool ahora, int intervaloMs) const
{
    return ahora || !mirada_.isValid() || mirada_.hasExpired(intervaloMs);
}

} // namespace basestation
