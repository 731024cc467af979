/*
 * Asks for the path to save to, through the installed function if there is one and Qt's own dialog
 * otherwise.
 */
#include "basestation/analisis/elegirarchivo.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace basestation {

namespace {

// One function for the whole process, built on the first call, so it can be installed even while
// other static objects are being built.
ElegirArchivo& instalado()
{
    static ElegirArchivo elegir;
    return elegir;
}

} // namespace

void instalarElegirArchivo(ElegirArchivo elegir) { instalado() = std::move(elegir); }

QString elegirArchivoGuardar(QWidget* padre, const QString& titulo, const QString& nombre,
                             const QString& filtros, const QString& sufijo)
{
    const QString documentos = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString propuesto
        = QDir(documentos.isEmpty() ? QDir::homePath() : documentos).filePath(nombre);
    QString ruta = instalado() ? instalado()(padre, titulo, propuesto, filtros)
                               : QFileDialog::getSaveFileName(padre, titulo, propuesto, filtros);
    // An empty path means cancelled and stays empty; "datos" with sufijo "csv" becomes
    // "datos.csv".
    if (!ruta.isEmpty() && QFileInfo(ruta).suffix().isEmpty())
        ruta += QLatin1Char('.') + sufijo;
    return ruta;
}

} // namespace basestation
