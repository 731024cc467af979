#include "basestation/serial/frmcontrol.h"
#include "shell/aplicacion.h"
#include "shell/limitecuadro.h"
#include "tests/common/avisosgrabados.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using basestation::frmControl;

namespace {

// Counts the paints of one control.
class Pinturas : public QObject {
public:
    int cuantas = 0;

protected:
    bool eventFilter(QObject*, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint)
            ++cuantas;
        return false;
    }
};

} // namespace

// The station window repaints at most once per frame, and a held-back repaint
// still comes: what a handler set is on the screen within a frame.
class TestRepintado : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void unCuadroPorVez();
    void ocultaNoPinta();

private:
    QTemporaryDir carpeta_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
    std::unique_ptr<frmControl> w_;
    QLabel* temperatura_ = nullptr;
    Pinturas pinturas_;
};

void TestRepintado::initTestCase()
{
    QVERIFY(carpeta_.isValid());
    shell::prepararAplicacion(*qobject_cast<QApplication*>(QCoreApplication::instance()),
                              "basestation");
    qputenv("BASESTATION_DB", carpeta_.filePath(QStringLiteral("r.mdb")).toLocal8Bit());
    qputenv("BASESTATION_COM1", carpeta_.filePath(QStringLiteral("sin-com1")).toLocal8Bit());
}

void TestRepintado::init()
{
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
    w_ = std::make_unique<frmControl>();
    temperatura_ = w_->findChild<QLabel*>(QStringLiteral("lblTemperatura"));
    QVERIFY(temperatura_);
    temperatura_->installEventFilter(&pinturas_);
    w_->show();
    QVERIFY(QTest::qWaitForWindowExposed(w_.get()));
}

void TestRepintado::cleanup()
{
    w_.reset();
    avisos_.reset();
    pinturas_.cuantas = 0;
}

void TestRepintado::unCuadroPorVez()
{
    // Long after the last frame: the change is painted in the next turn of the loop.
    QTest::qWait(3 * shell::LimiteCuadro::kCuadroMs);
    pinturas_.cuantas = 0;
    QElapsedTimer desdeAntes;
    desdeAntes.start();
    temperatura_->setText(QStringLiteral("27"));
    QCoreApplication::processEvents();
    QCOMPARE(pinturas_.cuantas, 1);
    // Right after a frame: held back, and it comes by itself within a frame. A
    // process that a busy machine held up past the frame paints at once: the
    // time since before the first paint bounds the time between the two.
    temperatura_->setText(QStringLiteral("28"));
    QCoreApplication::processEvents();
    QVERIFY2(pinturas_.cuantas == 1 || desdeAntes.elapsed() >= shell::LimiteCuadro::kCuadroMs - 3,
             qPrintable(QStringLiteral("pintado a los %1 ms").arg(desdeAntes.elapsed())));
    QTRY_COMPARE_WITH_TIMEOUT(pinturas_.cuantas, 2, 1000);

    // Changes in quick succession, each in a turn of its own: about one frame
    // per kCuadroMs, however many changes.
    QElapsedTimer reloj;
    reloj.start();
    pinturas_.cuantas = 0;
    for (int i = 0; i < 200; ++i) {
        temperatura_->setText(QString::number(30 + i));
        QCoreApplication::processEvents();
    }
    const qint64 transcurrido = reloj.elapsed();
    QVERIFY2(
        pinturas_.cuantas <= 2 + transcurrido / (shell::LimiteCuadro::kCuadroMs - 3),
        qPrintable(QStringLiteral("%1 frames in %2 ms").arg(pinturas_.cuantas).arg(transcurrido)));
}

void TestRepintado::ocultaNoPinta()
{
    w_->hide();
    QCoreApplication::processEvents();
    pinturas_.cuantas = 0;
    for (int i = 0; i < 10; ++i) {
        temperatura_->setText(QString::number(40 + i));
        QCoreApplication::processEvents();
    }
    QTest::qWait(2 * shell::LimiteCuadro::kCuadroMs);
    QCOMPARE(pinturas_.cuantas, 0);
    QCOMPARE(temperatura_->text(), QStringLiteral("49"));
}

QTEST_MAIN(TestRepintado)
#include "test_repintado.moc"
