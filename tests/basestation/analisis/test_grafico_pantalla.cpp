// The chart driven on a real display (Xvfb, run by en_pantalla.py): opened from
// the "&Ver" menu of the real Internet station window over two and a half days
// of records, zoomed with the wheel and with a rectangle, and a telegram that
// arrives over TCP meanwhile drawn at once. Screenshots of each step are left in
// capturas/ of the build tree.

#include "tests/basestation/analisis/core/archivoprueba.h"

#include "basestation/analisis/core/indiceregistros.h"
#include "basestation/analisis/grafico/frmgrafico.h"
#include "basestation/analisis/lienzografico.h"
#include "basestation/internet/frminternet.h"
#include "basestation/tabla/frmtabla.h"
#include "shell/aplicacion.h"
#include "shell/reloj.h"
#include "shell/ventanas.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/ventanasprueba.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

using basestation::LienzoGrafico;

class TestGraficoPantalla : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void recorrido();

private:
    // The screen where the window is, as the X server shows it.
    void capturar(QWidget* ventana, const char* nombre);
    void esperarCuadros(int n = 3);

    QTemporaryDir dir_;
    QString capturas_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
};

void TestGraficoPantalla::initTestCase()
{
    QVERIFY(dir_.isValid());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    shell::prepararAplicacion(*qApp, "basestation");
    capturas_ = QDir(QStringLiteral(CAPTURAS)).absolutePath();
    QVERIFY(QDir().mkpath(capturas_));
    const QString ruta = dir_.filePath(QStringLiteral("TEMPERATURA.mdb"));
    QVERIFY(pruebas::archivoDeDias(ruta));
    qputenv("BASESTATION_DB", QFile::encodeName(ruta));
    QTcpServer libre;
    QVERIFY(libre.listen(QHostAddress::LocalHost, 0));
    qputenv("BASESTATION_PORT", QByteArray::number(libre.serverPort()));
    libre.close();
    // The station window opens on the morning after the records.
    shell::instalarReloj([] { return QDateTime(QDate(2003, 12, 24), QTime(10, 0, 30)); });
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
    auto& v = shell::Ventanas::instancia();
    v.registrar(QStringLiteral("frmInternet"), [] { return new basestation::frmInternet; });
    v.registrar(QStringLiteral("frmGrafico"), [] { return new basestation::frmGrafico; });
    v.registrar(QStringLiteral("frmTabla"), [] { return new basestation::frmTabla; });
}

void TestGraficoPantalla::cleanupTestCase()
{
    pruebas::cerrarVentanas();
    shell::instalarReloj({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    avisos_.reset();
}

void TestGraficoPantalla::esperarCuadros(int n)
{
    for (int i = 0; i < n; ++i)
        QTest::qWait(40);
}

void TestGraficoPantalla::capturar(QWidget* ventana, const char* nombre)
{
    esperarCuadros();
    const QRect marco = ventana->frameGeometry();
    const QPixmap imagen
        = ventana->screen()->grabWindow(0, marco.x(), marco.y(), marco.width(), marco.height());
    QVERIFY(!imagen.isNull());
    QVERIFY(imagen.save(QDir(capturas_).filePath(QLatin1String(nombre) + QStringLiteral(".png"))));
}

void TestGraficoPantalla::recorrido()
{
    QWidget* estacion = shell::mostrar(QStringLiteral("frmInternet"));
    QVERIFY(QTest::qWaitForWindowExposed(estacion));
    estacion->move(0, 0);

    // The "&Ver" menu, open as the operator sees it, with the new item last.
    auto* ver = estacion->findChild<QMenu*>(QStringLiteral("mnuVer"));
    QVERIFY(ver);
    QCOMPARE(ver->actions().last()->text(), QStringLiteral("&Gráfico de Temperaturas"));
    auto* barra = qobject_cast<QMainWindow*>(estacion)->menuBar();
    ver->popup(barra->mapToGlobal(barra->actionGeometry(ver->menuAction()).bottomLeft()));
    QVERIFY(QTest::qWaitForWindowExposed(ver));
    capturar(estacion, "1-menu-ver");
    ver->hide();
    ver->actions().last()->trigger();

    auto* grafico
        = qobject_cast<basestation::frmGrafico*>(shell::cargada(QStringLiteral("frmGrafico")));
    QVERIFY(grafico);
    QVERIFY(QTest::qWaitForWindowExposed(grafico));
    grafico->move(0, 0);
    auto* lienzo = grafico->findChild<LienzoGrafico*>(QStringLiteral("picGrafico"));
    QVERIFY(lienzo);
    QTRY_VERIFY(lienzo->pintados() > 0);
    // 21/12 18:00 to 24/12 09:59, a reading a minute; the date and the temperature
    // of two of them cannot be read.
    QCOMPARE(lienzo->decimado().filas, qint64(64 * 60 - 1));
    capturar(grafico, "2-grafico-todo");

    // Three notches of the wheel towards the second night.
    const QRectF t = lienzo->trazado();
    const basestation::VistaGrafico todo = lienzo->vista();
    const double noche = double(QDate(2003, 12, 23).toJulianDay() * 86400 + 2 * 3600);
    const QPoint sobreLaNoche(int(t.left() + (noche - todo.t0) / (todo.t1 - todo.t0) * t.width()),
                              int(t.center().y()));
    for (int i = 0; i < 3; ++i) {
        QWheelEvent rueda(QPointF(sobreLaNoche), QPointF(lienzo->mapToGlobal(sobreLaNoche)),
                          QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(lienzo, &rueda);
        esperarCuadros(1);
    }
    const basestation::VistaGrafico acercada = lienzo->vista();
    QVERIFY(std::abs((acercada.t1 - acercada.t0) - (todo.t1 - todo.t0) * 0.512) < 60);
    QVERIFY(acercada.t0 < noche && acercada.t1 > noche);
    capturar(grafico, "3-rueda");

    // A rectangle from 00:00 to 04:30 of that night, all temperatures.
    const auto x = [&](double instante) {
        const basestation::VistaGrafico v = lienzo->vista();
        return int(t.left() + (instante - v.t0) / (v.t1 - v.t0) * t.width());
    };
    const double medianoche = double(QDate(2003, 12, 23).toJulianDay() * 86400);
    QTest::mousePress(lienzo, Qt::LeftButton, {}, QPoint(x(medianoche), int(t.top()) + 2));
    QTest::mouseMove(lienzo, QPoint(x(medianoche + 4.5 * 3600), int(t.bottom()) - 2));
    capturar(grafico, "4-rectangulo");
    QTest::mouseRelease(lienzo, Qt::LeftButton, {},
                        QPoint(x(medianoche + 4.5 * 3600), int(t.bottom()) - 2));
    esperarCuadros(1);
    const basestation::VistaGrafico noche1 = lienzo->vista();
    QVERIFY(std::abs(noche1.t0 - medianoche) < 300);
    QVERIFY(std::abs(noche1.t1 - (medianoche + 4.5 * 3600)) < 300);
    // The alarm was "Inactivo" from 01:00 to 03:30: one shaded run there.
    QCOMPARE(lienzo->decimado().inactivo.size(), size_t(1));
    capturar(grafico, "5-noche");

    // The last hour in view; a telegram arrives over TCP and shows with the next frame.
    lienzo->fijarTiempo(double(QDate(2003, 12, 24).toJulianDay() * 86400 + 9 * 3600),
                        double(QDate(2003, 12, 24).toJulianDay() * 86400 + 10 * 3600 + 300));
    esperarCuadros(1);
    const int antes = lienzo->pintados();
    const qint64 filasAntes = lienzo->decimado().filas;
    QTcpSocket cliente;
    cliente.connectToHost(QHostAddress::LocalHost,
                          quint16(qEnvironmentVariableIntValue("BASESTATION_PORT")));
    QVERIFY(cliente.waitForConnected(5000));
    cliente.write("Mo3aM34");
    cliente.flush();
    // The row is committed, read alone and drawn: the next paint shows it.
    QTRY_VERIFY_WITH_TIMEOUT(
        lienzo->pintados() > antes && lienzo->decimado().filas == filasAntes + 1, 5000);
    const auto& motor3 = lienzo->decimado().series[3].puntos;
    QVERIFY(!motor3.empty());
    QCOMPARE(motor3.back().grados, 34.0);
    auto* indice = basestation::IndiceRegistros::tomar(qEnvironmentVariable("BASESTATION_DB"));
    QCOMPARE(indice->lecturasCompletas(), 1);
    indice->soltar();
    capturar(grafico, "6-en-vivo");

    // The grid of the same records, filtered to that night's "Inactivo" rows.
    estacion->findChild<QAction*>(QStringLiteral("mnuRegtab"))->trigger();
    QWidget* tabla = shell::cargada(QStringLiteral("frmTabla"));
    QVERIFY(tabla && QTest::qWaitForWindowExposed(tabla));
    tabla->move(0, 0);
    tabla->findChild<QLineEdit*>(QStringLiteral("txtDesde"))->setText(QStringLiteral("23/12/2003"));
    tabla->findChild<QLineEdit*>(QStringLiteral("txtHasta"))
        ->setText(QStringLiteral("23/12/2003 12:00"));
    tabla->findChild<QComboBox*>(QStringLiteral("cboAlarmaFiltro"))
        ->setEditText(QStringLiteral("Inactivo"));
    tabla->findChild<QPushButton*>(QStringLiteral("cmdFiltrar"))->click();
    QCOMPARE(tabla->findChild<QLabel*>(QStringLiteral("lblCoinciden"))->text(),
             QStringLiteral("150 registros coinciden"));
    capturar(tabla, "7-tabla-filtrada");

    // "Exportar..." through Qt's own file dialog, as the operator sees it.
    const QString csv = dir_.filePath(QStringLiteral("noche.csv"));
    bool dialogoVisto = false;
    QTimer::singleShot(0, this, [&] {
        QFileDialog* dialogo = nullptr;
        QTRY_VERIFY((dialogo = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())));
        QVERIFY(QTest::qWaitForWindowExposed(dialogo));
        dialogo->move(0, 0);
        capturar(dialogo, "8-exportar-archivo");
        auto* nombre = dialogo->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(nombre);
        nombre->setText(csv);
        dialogoVisto = true;
        static_cast<QDialog*>(dialogo)->accept();
    });
    tabla->findChild<QPushButton*>(QStringLiteral("cmdExportar"))->click();
    QVERIFY(dialogoVisto);
    QFile exportado(csv);
    QVERIFY(exportado.open(QIODevice::ReadOnly));
    // The header and the 150 rows of the filter, each ending in CR LF.
    QCOMPARE(exportado.readAll().count("\r\n"), 151);
    cliente.disconnectFromHost();
}

QTEST_MAIN(TestGraficoPantalla)
#include "test_grafico_pantalla.moc"
