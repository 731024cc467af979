/*
 * Turns the rows a filter selects into a CSV file, from the choice of path to the closing message.
 * The index is brought up to date before the query reads through it, and escribirCsv writes into a
 * QSaveFile while its callback moves the bar and reports a cancel. Only commit() puts the result
 * under the chosen name.
 */
#include "basestation/analisis/exportacion.h"
#include "basestation/analisis/core/consultaregistros.h"
#include "basestation/analisis/core/exportacioncsv.h"
#include "basestation/analisis/core/indiceregistros.h"
#include "basestation/analisis/elegirarchivo.h"

#include "shell/avisos.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSaveFile>

namespace basestation {

namespace {

const QString kTitulo = QStringLiteral("Exportar");

int esperaProgresoMs = 500;

} // namespace

void fijarEsperaProgreso(int ms) { esperaProgresoMs = ms; }

void exportarRegistros(QWidget* padre, IndiceRegistros& indice, const FiltroRegistros& filtro,
                       std::optional<qint64> hastaId, qint64 total)
{
    const QString ruta = elegirArchivoGuardar(
        padre, QStringLiteral("Exportar registros"), QStringLiteral("registros.csv"),
        QStringLiteral("Archivos CSV (*.csv);;Todos los archivos (*)"), QStringLiteral("csv"));
    if (ruta.isEmpty())
        return;
    const QString nombre = QDir::toNativeSeparators(ruta);

    QSaveFile archivo(ruta);
    if (!archivo.open(QIODevice::WriteOnly)) {
        shell::mensaje(padre,
                       QStringLiteral("No se pudo crear el archivo\n%1\n\nMotivo: %2.")
                           .arg(nombre, archivo.errorString()),
                       shell::Icono::Advertencia, kTitulo);
        return;
    }
    // The bar counts in int, so a larger total is capped: 3000000000 rows give a maximum of
    // 2147483647.
    QProgressDialog progreso(QStringLiteral("Exportando registros..."), QStringLiteral("Cancelar"),
                             0, int(std::min<qint64>(total, INT_MAX)), padre);
    progreso.setObjectName(QStringLiteral("prgExportar"));
    progreso.setWindowTitle(kTitulo);
    progreso.setWindowModality(Qt::WindowModal);
    // Shown only when the export lasts.
    progreso.setMinimumDuration(esperaProgresoMs);
    // Reaching the maximum must not reset or close the dialog: with total 100 and 120 rows, the
    // bar stays at 100 and Cancelar still works for the last 20.
    progreso.setAutoReset(false);
    progreso.setAutoClose(false);
    progreso.setValue(0);
    // The index is up to date for the instant and temperature conditions.
    indice.sincronizar();
    ConsultaRegistros consulta(indice);
    const ResultadoExportacion r
        = escribirCsv(consulta, filtro, hastaId, archivo, [&progreso](qint64 hechas) {
              // On a modal dialog setValue() also runs pending events, which is how a click on
              // Cancelar gets in.
              progreso.setValue(int(std::min<qint64>(hechas, progreso.maximum())));
              return !progreso.wasCanceled();
          });
    // Closing counts as a cancel for the dialog itself, so from here on only r.cancelada tells
    // whether the operator stopped the export.
    progreso.close();
    if (r.cancelada) {
        // Nothing of it reaches the chosen name.
        archivo.cancelWriting();
        return;
    }
    // commit() is tried only after a good write, and it can still fail.
    if (!r.bien || !archivo.commit()) {
        archivo.cancelWriting();
        shell::mensaje(padre,
                       QStringLiteral("No se pudo exportar al archivo\n%1\n\nMotivo: %2.")
                           .arg(nombre, r.error.isEmpty() ? archivo.errorString() : r.error),
                       shell::Icono::Advertencia, kTitulo);
        return;
    }
    const QString exportadas
        = r.filas == 1 ? QStringLiteral("Se exportó 1 registro al archivo\n%1").arg(nombre)
                       : QStringLiteral("Se exportaron %1 registros al archivo\n%2")
                             .arg(r.filas)
                             .arg(nombre);
    shell::mensaje(padre, exportadas, shell::Icono::Ninguno, kTitulo);
}

} // namespace basestation
