// What the process shares per record store: the key of a path, and the registry
// that gives every user of one store the same object, by whichever spelling.

#include "basestation/records/core/compartidos.h"

#include <QDir>
#include <QTest>

#include <memory>
#include <vector>

namespace {

struct Objeto {
    explicit Objeto(const QString& clave) : clave_(clave) { }
    const QString& ruta() const { return clave_; }
    QString clave_;
};

} // namespace

class TestCompartidos : public QObject {
    Q_OBJECT

private slots:
    void clave_data();
    void clave();
    void unoPorClave();
};

void TestCompartidos::clave_data()
{
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<QString>("clave");
    const QString actual = QDir::currentPath();
    QTest::newRow("relativa") << "datos/TEMPERATURA.mdb"
                              << actual + QStringLiteral("/datos/TEMPERATURA.mdb");
    QTest::newRow("con . y ..") << "datos/./otra/../TEMPERATURA.mdb"
                                << actual + QStringLiteral("/datos/TEMPERATURA.mdb");
    QTest::newRow("absoluta") << "/tmp//x/TEMPERATURA.mdb"
                              << "/tmp/x/TEMPERATURA.mdb";
    // A URL is no path: ./ and // in it are the server's business.
    QTest::newRow("servidor") << "postgresql://u@h//base/./x"
                              << "postgresql://u@h//base/./x";
    QTest::newRow("servidor, otra forma") << "postgres://h/base"
                                          << "postgres://h/base";
}

void TestCompartidos::clave()
{
    QFETCH(QString, ruta);
    QFETCH(QString, clave);
    QCOMPARE(basestation::claveRuta(ruta), clave);
}

void TestCompartidos::unoPorClave()
{
    std::vector<std::unique_ptr<Objeto>> hechos;
    const auto crear = [&hechos](const QString& clave) {
        hechos.push_back(std::make_unique<Objeto>(clave));
        return hechos.back().get();
    };
    basestation::Compartidos<Objeto> registro;
    Objeto* a = registro.tomar(QStringLiteral("d/TEMPERATURA.mdb"), crear);
    QCOMPARE(registro.tomar(QStringLiteral("d/../d/TEMPERATURA.mdb"), crear), a);
    QCOMPARE(hechos.size(), size_t(1));
    QCOMPARE(registro.usuarios(a), 2);
    Objeto* b = registro.tomar(QStringLiteral("otro.mdb"), crear);
    QVERIFY(b != a);
    QCOMPARE(registro.todos().size(), 2);

    QCOMPARE(registro.soltar(a), 1);
    QCOMPARE(registro.soltar(a), 0);
    // Without users it stays shared until it is taken out.
    QCOMPARE(registro.tomar(QStringLiteral("d/TEMPERATURA.mdb"), crear), a);
    QCOMPARE(registro.soltar(a), 0);

    // An object of the same key that is not the one shared changes nothing.
    Objeto ajeno(a->ruta());
    registro.quitar(&ajeno);
    QCOMPARE(registro.usuarios(&ajeno), 0);
    QCOMPARE(registro.soltar(&ajeno), 0);
    QCOMPARE(registro.tomar(QStringLiteral("d/TEMPERATURA.mdb"), crear), a);

    registro.quitar(a);
    QCOMPARE(registro.usuarios(a), 0);
    Objeto* nuevo = registro.tomar(QStringLiteral("d/TEMPERATURA.mdb"), crear);
    QVERIFY(nuevo != a);
    QCOMPARE(hechos.size(), size_t(3));
    QCOMPARE(registro.usuarios(nuevo), 1);
    QCOMPARE(registro.todos().size(), 2);
}

QTEST_GUILESS_MAIN(TestCompartidos)
#include "test_compartidos.moc"
