#include "basestation/analisis/elegirarchivo.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace basestation {

namespace {

ElegirArchivo& instalado()
{
    static ElegirArchivo elegir;
    return elegir;
}

} // namespace

void instalarElegirArchivo(ElegirArchivo elegir) { instalado() = std::move(elegir); }

QString elegirArchivoGuardar(QWidget* padre, const QString& titulo, const QString& propuesto,
                             const QString& filtros)
{
    if (instalado())
        return instalado()(padre, titulo, propuesto, filtros);
    return QFileDialog::getSaveFileName(padre, titulo, propuesto, filtros);
}

QString carpetaPropuesta()
{
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documentos.isEmpty() ? QDir::homePath() : documentos;
}

} // namespace basestation
