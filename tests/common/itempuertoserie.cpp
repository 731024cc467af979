/*
 * Checks the serial port item that ends a station window's MnuArchivo menu, first by its place and
 * caption, then by triggering it and reading the device in the window it opens.
 */
#include "itempuertoserie.h"

#include "shell/serie/frmpuertoserie.h"
#include "tests/common/controles.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

namespace pruebas {

void comprobarItemPuertoSerie(QMainWindow* ventana, const QStringList& antes,
                              const QString& dispositivo)
{
    const QList<QAction*> items = hijo<QMenu>(ventana, "MnuArchivo")->actions();
    QStringList nombres;
    for (QAction* a : items)
        if (!a->isSeparator())
            nombres << a->objectName();
    // Separators are left out of the names but not of items: one after the last item would fail
    // the caption check.
    QCOMPARE(nombres, antes + QStringList{QStringLiteral("mnuPuertoSerie")});
    QCOMPARE(items.last()->text(), QStringLiteral("&Puerto serie..."));
    // The handler must return with the window open; a blocking dialog would hold the test here.
    items.last()->trigger();
    auto* f = ventana->findChild<shell::frmPuertoSerie*>();
    QVERIFY(f && f->isVisible());
    QCOMPARE(hijo<QLineEdit>(f, "txtDispositivo")->text(), dispositivo);
    // The station window stays shown.
    QVERIFY(ventana->isVisible());
}

} // namespace pruebas
