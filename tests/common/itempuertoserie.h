#pragma once
// What both serial station windows promise about their port settings item.

#include <QString>
#include <QStringList>

class QMainWindow;

namespace pruebas {

// "&Puerto serie..." comes after the items of "&Archivo" (object names in
// antes) and opens the settings window of the window's line, on `dispositivo`.
// Reports through QTest; the caller checks QTest::currentTestFailed().
void comprobarItemPuertoSerie(QMainWindow* ventana, const QStringList& antes,
                              const QString& dispositivo);

} // namespace pruebas
