#include "shell/listaestado.h"

#include <QScrollBar>
#include <QtTest>

#include <memory>

using shell::ListaEstado;

class TestListaEstado : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup() { lista_.reset(); }
    void lineasAlMomento();
    void sigueElFinal_data();
    void sigueElFinal();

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
    const QRect ultima = lista_->visualItemRect(lista_->item(lista_->count() - 1));
    return vista.contains(ultima.center())
           && lista_->verticalScrollBar()->value() == lista_->verticalScrollBar()->maximum();
}

void TestListaEstado::lineasAlMomento()
{
    // Read by a handler right after it wrote: every line whole and in order,
    // a long one and one with a NUL included, before any layout or paint.
    lista_->show();
    QVERIFY(QTest::qWaitForWindowExposed(lista_.get()));
    const QString larga(65536, QLatin1Char('x'));
    const QString conNul = QStringLiteral("Recibiendo:a") + QChar(0) + QStringLiteral("b");
    const QStringList lineas = {QStringLiteral("[Esperando Conexión]"), larga, conNul,
                                QStringLiteral("Recibiendo:Mo1aM22")};
    for (const QString& l : lineas)
        lista_->agregar(l);
    QStringList leidas;
    for (int i = 0; i < lista_->count(); ++i)
        leidas << lista_->item(i)->text();
    QCOMPARE(leidas, lineas);
}

void TestListaEstado::sigueElFinal_data()
{
    QTest::addColumn<bool>("oculta");
    QTest::addColumn<int>("lineas");
    QTest::newRow("a la vista") << false << 3000;
    QTest::newRow("oculta, luego mostrada") << true << 3000;
    QTest::newRow("una sola") << false << 1;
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
    QCOMPARE(lista_->count(), lineas);
    if (oculta)
        lista_->show();
    // What is drawn is laid out and shows the end, whenever the layout was due.
    lista_->grab();
    QVERIFY(ultimaALaVista());
    QCOMPARE(lista_->indexAt(lista_->visualItemRect(lista_->item(lineas - 1)).center()).row(),
             lineas - 1);
}

QTEST_MAIN(TestListaEstado)
#include "test_listaestado.moc"
