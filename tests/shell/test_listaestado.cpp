#include "shell/listaestado.h"
#include "shell/modeloestado.h"

#include <QAbstractItemModelTester>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QtTest>

#include <memory>

using shell::ListaEstado;
using shell::ModeloEstado;

namespace {

// Messages of the status list's logging category (the default one, no window
// having set its own), as they reach standard error.
QStringList* registrados = nullptr;
QtMessageHandler anterior = nullptr;

void grabar(QtMsgType tipo, const QMessageLogContext& contexto, const QString& texto)
{
    if (registrados && qstrcmp(contexto.category, "estaciones.ui") == 0)
        registrados->append(texto);
    else
        anterior(tipo, contexto, texto);
}

} // namespace

class TestListaEstado : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { lista_.reset(); }
    void lineasAlMomento();
    void sigueElFinal_data();
    void sigueElFinal();
    void guardaLasUltimas();
    void largaConAyudaYAlRegistro();
    void coherenteAlDarLaVuelta();

private:
    // The last row is the one drawn at the bottom of the viewport.
    bool ultimaALaVista();
    std::unique_ptr<ListaEstado> lista_;
};

void TestListaEstado::init()
{
    lista_ = std::make_unique<ListaEstado>();
    lista_->setObjectName(QStringLiteral("lstDatos"));
    lista_->resize(180, 80);
}

bool TestListaEstado::ultimaALaVista()
{
    const QRect vista = lista_->viewport()->rect();
    const QRect ultima = lista_->visualRect(lista_->model()->index(lista_->count() - 1, 0));
    return vista.contains(ultima.center())
           && lista_->verticalScrollBar()->value() == lista_->verticalScrollBar()->maximum();
}

void TestListaEstado::lineasAlMomento()
{
    // Read by a handler right after it wrote: every line in order, a NUL kept,
    // before any layout or paint; a long one as its first characters and a mark
    // of its length.
    lista_->show();
    QVERIFY(QTest::qWaitForWindowExposed(lista_.get()));
    const QString larga = QStringLiteral("Recibiendo:") + QString(65536, QLatin1Char('x'));
    const QString conNul = QStringLiteral("Recibiendo:a") + QChar(0) + QStringLiteral("b");
    const QString justa(ModeloEstado::kLargo, QLatin1Char('y'));
    for (const QString& l : {QStringLiteral("[Esperando Conexión]"), larga, conNul, justa})
        lista_->agregar(l);
    QCOMPARE(lista_->count(), 4);
    QCOMPARE(lista_->linea(0), QStringLiteral("[Esperando Conexión]"));
    QCOMPARE(lista_->linea(1),
             larga.left(ModeloEstado::kLargo) + QStringLiteral("… [65547 caracteres en total]"));
    QCOMPARE(lista_->linea(2), conNul);
    QCOMPARE(lista_->linea(3), justa);
}

void TestListaEstado::sigueElFinal_data()
{
    QTest::addColumn<bool>("oculta");
    QTest::addColumn<int>("lineas");
    QTest::newRow("a la vista") << false << 3000;
    QTest::newRow("oculta, luego mostrada") << true << 3000;
    QTest::newRow("una sola") << false << 1;
    QTest::newRow("más que las que guarda") << false << ModeloEstado::kLineas + 700;
}

void TestListaEstado::sigueElFinal()
{
    QFETCH(bool, oculta);
    QFETCH(int, lineas);
    lista_->show();
    QVERIFY(QTest::qWaitForWindowExposed(lista_.get()));
    if (oculta)
        lista_->hide();
    for (int i = 0; i < lineas; ++i)
        lista_->agregar(QStringLiteral("Recibiendo:A%1").arg(i));
    const int guardadas = qMin(lineas, int(ModeloEstado::kLineas));
    QCOMPARE(lista_->count(), guardadas);
    if (oculta)
        lista_->show();
    // What is drawn is laid out and shows the end, whenever the layout was due.
    lista_->grab();
    QVERIFY(ultimaALaVista());
    const QModelIndex ultima = lista_->model()->index(guardadas - 1, 0);
    QCOMPARE(lista_->indexAt(lista_->visualRect(ultima).center()).row(), guardadas - 1);
    QCOMPARE(ultima.data().toString(), QStringLiteral("Recibiendo:A%1").arg(lineas - 1));
}

void TestListaEstado::guardaLasUltimas()
{
    // A flood: more lines than the ring holds, each a 64 KiB read. The most recent
    // ones stay, in order, each cut to its kept length.
    const int lineas = ModeloEstado::kLineas + 1234;
    const QString relleno(65536, QLatin1Char('z'));
    for (int i = 0; i < lineas; ++i)
        lista_->agregar(QString::number(i) + QLatin1Char(':') + relleno);
    QCOMPARE(lista_->count(), ModeloEstado::kLineas);
    qsizetype guardado = 0;
    for (int i = 0; i < lista_->count(); ++i) {
        const QString l = lista_->linea(i);
        QVERIFY2(l.startsWith(QString::number(i + 1234) + QLatin1Char(':')),
                 qPrintable(l.left(20)));
        guardado += l.size();
    }
    QVERIFY(guardado <= qsizetype(ModeloEstado::kLineas) * (ModeloEstado::kLargo + 40));
    // After the flood, short lines again.
    lista_->agregar(QStringLiteral("[Cliente Desconectado]"));
    QCOMPARE(lista_->count(), ModeloEstado::kLineas);
    QCOMPARE(lista_->linea(ModeloEstado::kLineas - 1), QStringLiteral("[Cliente Desconectado]"));
    QVERIFY(lista_->linea(0).startsWith(QStringLiteral("1235:")));
}

void TestListaEstado::largaConAyudaYAlRegistro()
{
    QStringList mensajes;
    registrados = &mensajes;
    anterior = qInstallMessageHandler(grabar);
    lista_->show();
    QVERIFY(QTest::qWaitForWindowExposed(lista_.get()));
    // A short data line is traffic, off unless asked for.
    const QString corta = QStringLiteral("Recibiendo:A1");
    const QString larga = QStringLiteral("Recibiendo:") + QChar(0) + QString(200, QLatin1Char('7'))
                          + QStringLiteral("fin");
    lista_->agregar(corta);
    lista_->agregar(larga);
    qInstallMessageHandler(anterior);
    registrados = nullptr;
    // Only the long one goes to standard error, with its bytes escaped.
    QVERIFY(!lista_->larga(corta));
    QVERIFY(lista_->larga(larga));
    QCOMPARE(mensajes.size(), 1);
    QVERIFY(mensajes.first().startsWith(QStringLiteral("Recibiendo:\\x00777")));
    QVERIFY(mensajes.first().endsWith(QStringLiteral("7fin")));

    // Its tooltip shows the whole kept text, broken into lines of 80 characters.
    lista_->grab();
    const auto ayuda = [&](int fila) {
        const QRect lugar = lista_->visualRect(lista_->model()->index(fila, 0));
        QHelpEvent evento(QEvent::ToolTip, lugar.center(),
                          lista_->viewport()->mapToGlobal(lugar.center()));
        QCoreApplication::sendEvent(lista_->viewport(), &evento);
    };
    ayuda(1);
    QVERIFY(QToolTip::isVisible());
    const QString texto = QToolTip::text();
    QCOMPARE(texto.split(QLatin1Char('\n')).size(), 3);
    QCOMPARE(QString(texto).remove(QLatin1Char('\n')),
             QString(larga).replace(QChar(0), QChar(0x2400)));
    // A line that fits has none.
    ayuda(0);
    QTRY_VERIFY(!QToolTip::isVisible());
}

// What a view relies on, checked by Qt's own tester at every line: the first
// lines, the ring filling up, then dropping its oldest line for each new one,
// long lines cut. (Watched from the start, each check walks the whole list: the
// lines in between come in unwatched.)
void TestListaEstado::coherenteAlDarLaVuelta()
{
    using Tester = QAbstractItemModelTester;
    const auto linea = [](int i) {
        return i % 100 == 0
                   ? QString::number(i) + QString(2 * ModeloEstado::kLargo, QLatin1Char('x'))
                   : QString::number(i);
    };
    ModeloEstado modelo;
    int i = 0;
    {
        Tester tester(&modelo, Tester::FailureReportingMode::QtTest);
        for (; i < 200; ++i)
            modelo.agregar(linea(i));
    }
    for (; i < ModeloEstado::kLineas - 100; ++i)
        modelo.agregar(linea(i));
    Tester tester(&modelo, Tester::FailureReportingMode::QtTest);
    const int lineas = ModeloEstado::kLineas + 300;
    for (; i < lineas; ++i)
        modelo.agregar(linea(i));
    QCOMPARE(modelo.rowCount(), int(ModeloEstado::kLineas));
    QCOMPARE(modelo.index(0, 0).data().toString(), ModeloEstado::textoGuardado(linea(300)));
    QCOMPARE(modelo.index(ModeloEstado::kLineas - 1, 0).data().toString(),
             QString::number(lineas - 1));
    QCOMPARE(modelo.index(100, 0).data().toString(), ModeloEstado::textoGuardado(linea(400)));
    QVERIFY(modelo.cortada(100));
    QVERIFY(!modelo.cortada(101));
}

QTEST_MAIN(TestListaEstado)
#include "test_listaestado.moc"
