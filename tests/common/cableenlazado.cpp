#include "cableenlazado.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace pruebas {

CableEnlazado::CableEnlazado(const QString& enlace) : enlace_(enlace) { enchufar(); }

CableEnlazado::~CableEnlazado() { desenchufar(); }

void CableEnlazado::desenchufar()
{
    if (par_)
        par_->colgar();
    par_.reset();
    QFile::remove(enlace_);
}

bool CableEnlazado::enchufar(const QByteArray& antesDelEnlace)
{
    desenchufar();
    auto par = std::make_unique<ParPty>();
    if (!par->valida())
        return false;
    if (!antesDelEnlace.isEmpty() && !par->escribir(antesDelEnlace))
        return false;
    if (!QFile::link(par->esclavo(), enlace_))
        return false;
    par_ = std::move(par);
    return true;
}

int descriptoresAbiertos()
{
    const QDir fd(QStringLiteral("/proc/self/fd"));
    int n = 0;
    for (const QString& nombre :
         fd.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char destino[512] = {};
        const ssize_t largo = ::readlink(QFile::encodeName(fd.filePath(nombre)).constData(),
                                         destino, sizeof destino - 1);
        // "anon_inode:[eventfd]", "pipe:[...]", "socket:[...]" are no path.
        if (largo > 0 && destino[0] == '/')
            ++n;
    }
    return n;
}

} // namespace pruebas
