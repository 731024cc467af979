/*
 * Asks for a save path through the installed replacement, or Qt's file dialog when there is none,
 * and treats either answer alike: a missing suffix is added and the folder is kept for the next
 * time.
 */
#include "basestation/analisis/elegirarchivo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace basestation {

namespace {

const QString kUltimaCarpeta = QStringLiteral("exportacion/carpeta");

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
    QSettings ajustes(QStringLiteral("Calimbra"), QCoreApplication::applicationName());
    QString carpeta = ajustes.value(kUltimaCarpeta).toString();
    // Falls back when nothing is stored yet or the stored folder no longer exists.
    if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir())
        carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (carpeta.isEmpty())
        carpeta = QDir::homePath();
    const QString propuesto = QDir(carpeta).filePath(nombre);
    QString ruta = instalado() ? instalado()(padre, titulo, propuesto, filtros)
                               : QFileDialog::getSaveFileName(padre, titulo, propuesto, filtros);
    if (ruta.isEmpty())
        return ruta;
    // With sufijo csv, enero becomes enero.csv, while enero.txt stays as typed.
    if (QFileInfo(ruta).suffix().isEmpty())
        ruta += QLatin1Char('.') + sufijo;
    // Reached only with a path chosen, so cancelling keeps the folder remembered before.
    ajustes.setValue(kUltimaCarpeta, QFileInfo(ruta).absolutePath());
    return ruta;
}

} // namespace basestation
