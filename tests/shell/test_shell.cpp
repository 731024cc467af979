#include "shell/reloj.h"
#include "shell/twips.h"
#include "shell/ventanas.h"
#include "tests/common/ventanasprueba.h"

#include <QScreen>
#include <QtTest>

class TestShell : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { pruebas::cerrarVentanas(); }
    void ventanaUnica();
    void numeros_data();
    void numeros();
    void fechaIdaYVuelta();
    void relojInstalado();
    void twips();
    void situarEnPantalla_data();
    void situarEnPantalla();
};

void TestShell::ventanaUnica()
{
    int cargas = 0;
    shell::Ventanas::instancia().registrar(QStringLiteral("frmX"), [&cargas] {
        ++cargas;
        return pruebas::ventanaVacia(QStringLiteral("frmX"), QStringLiteral("X"));
    });
    QVERIFY(!shell::cargada(QStringLiteral("frmX")));
    QWidget* primera = shell::mostrar(QStringLiteral("frmX"));
    QVERIFY(primera->isVisible());
    primera->hide();
    QCOMPARE(shell::mostrar(QStringLiteral("frmX")), primera);
    QCOMPARE(cargas, 1);

    // The close box unloads; the next show loads afresh.
    QPointer<QWidget> vigilada(primera);
    primera->close();
    QTRY_VERIFY(vigilada.isNull());
    QVERIFY(!shell::cargada(QStringLiteral("frmX")));
    QVERIFY(shell::mostrar(QStringLiteral("frmX")));
    QCOMPARE(cargas, 2);
    QVERIFY(!shell::mostrar(QStringLiteral("frmNoRegistrada")));
}

void TestShell::numeros_data()
{
    QTest::addColumn<qlonglong>("n");
    QTest::addColumn<QString>("texto");
    QTest::newRow("cero") << 0LL << " 0";
    QTest::newRow("positivo") << 12LL << " 12";
    QTest::newRow("negativo") << -3LL << "-3";
    QTest::newRow("grande") << 1000000LL << " 1000000";
}

void TestShell::numeros()
{
    QFETCH(qlonglong, n);
    QFETCH(QString, texto);
    QCOMPARE(shell::textoNumero(n), texto);
}

void TestShell::fechaIdaYVuelta()
{
    for (const QDate d : {QDate(2003, 12, 21), QDate(1999, 1, 2), QDate(2026, 12, 22)}) {
        const QString texto = shell::textoFecha(d);
        QVERIFY2(texto.contains(QString::number(d.year())), qPrintable(texto));
        QCOMPARE(shell::leerFecha(texto), d);
        QCOMPARE(shell::textoFecha(shell::leerFecha(texto)), texto);
    }
    QVERIFY(!shell::leerFecha(QStringLiteral("no es fecha")).isValid());
}

void TestShell::relojInstalado()
{
    const QDateTime fijo(QDate(2026, 12, 22), QTime(0, 0, 30));
    shell::instalarReloj([fijo] { return fijo; });
    QCOMPARE(shell::ahora(), fijo);
    QCOMPARE(shell::horaActual(), shell::textoHora(QTime(0, 0, 30)));
    QVERIFY(shell::horaActual().contains(QStringLiteral("30")));
    shell::instalarReloj({});
    QVERIFY(qAbs(shell::ahora().secsTo(QDateTime::currentDateTime())) < 5);
}

void TestShell::twips()
{
    QCOMPARE(shell::twips(15), 1);
    QCOMPARE(shell::twips(1215), 81);
    QCOMPARE(shell::twips(8925), 595);
    QWidget w;
    QWidget hijo(&w);
    shell::colocar(&hijo, 1800, 480, 1215, 495);
    QCOMPARE(hijo.geometry(), QRect(120, 32, 81, 33));
}

void TestShell::situarEnPantalla_data()
{
    // Places and sizes relative to the free area of the screen, in pixels.
    QTest::addColumn<QPoint>("lugar");
    QTest::addColumn<QSize>("tamano");
    QTest::addColumn<QPoint>("esperado");
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    const int ancho = area.width(), alto = area.height();
    QTest::newRow("cabe") << QPoint(100, 60) << QSize(300, 200) << QPoint(100, 60);
    QTest::newRow("sale por abajo")
        << QPoint(150, alto - 100) << QSize(300, 200) << QPoint(150, alto - 200);
    QTest::newRow("sale por la derecha")
        << QPoint(ancho - 30, 60) << QSize(300, 200) << QPoint(ancho - 300, 60);
    QTest::newRow("más alta que la pantalla")
        << QPoint(150, 90) << QSize(300, alto + 40) << QPoint(150, 0);
}

void TestShell::situarEnPantalla()
{
    QFETCH(QPoint, lugar);
    QFETCH(QSize, tamano);
    QFETCH(QPoint, esperado);
    const QPoint origen = QGuiApplication::primaryScreen()->availableGeometry().topLeft();
    QWidget w;
    w.setFixedSize(tamano);
    shell::situar(&w, (origen.x() + lugar.x()) * 15, (origen.y() + lugar.y()) * 15);
    QCOMPARE(w.pos(), origen + esperado);
}

QTEST_MAIN(TestShell)
#include "test_shell.moc"
