/*
 * Checks that the print dialog and the message box appear in Spanish even when the environment
 * asks for English. initTestCase() sets up the English surroundings first and only then calls
 * prepararAplicacion, so any Spanish text seen later comes from that call.
 */
#include "shell/aplicacion.h"
#include "shell/avisos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QtTest>

namespace {

// Collects the captions from every button box inside the window. The ampersand that marks the
// shortcut key is removed, so "&Aceptar" compares equal to "Aceptar".
QStringList textosDeBotones(QWidget* ventana)
{
    QStringList textos;
    for (auto* caja : ventana->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : caja->buttons())
            textos << b->text().remove(QLatin1Char('&'));
    return textos;
}

} // namespace

// Qt's own dialogs speak the interface's language, whatever the desktop's.
class TestIdioma : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dialogoDeImpresora();
    void cajaDeAviso();
};

void TestIdioma::initTestCase()
{
    // Whatever the desktop's language: here an English one.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(qputenv("LANGUAGE", "en_US"));
    shell::prepararAplicacion(*qApp, "basestation");
}

void TestIdioma::dialogoDeImpresora()
{
    QPrinter impresora;
    QPrintDialog dialogo(&impresora);
    dialogo.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialogo));
    // Only these two captions are looked for, as the dialog may have other buttons.
    const QStringList botones = textosDeBotones(&dialogo);
    QVERIFY2(botones.contains(QStringLiteral("Imprimir")), qPrintable(botones.join(u',')));
    QVERIFY2(botones.contains(QStringLiteral("Cancelar")), qPrintable(botones.join(u',')));
    QCOMPARE(dialogo.windowTitle(), QStringLiteral("Imprimir"));
    dialogo.reject();
}

void TestIdioma::cajaDeAviso()
{
    // The real box of the seam, shown without waiting.
    shell::avisar(nullptr, QStringLiteral("No se puede escribir en el archivo de registros"),
                  QStringLiteral("Registros"));
    // avisar returns no box, so it is searched for among the visible top-level windows.
    QMessageBox* caja = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<QMessageBox*>(w))
            caja = qobject_cast<QMessageBox*>(w);
    QVERIFY(caja);
    QCOMPARE(textosDeBotones(caja), QStringList{QStringLiteral("Aceptar")});
    caja->close();
}

QTEST_MAIN(TestIdioma)
#include "test_idioma.moc"
