#include "shell/aplicacion.h"
#include "shell/ordenes.h"

#include <QtTest>

namespace {

QString soloDigitos(const QString& valor)
{
    for (const QChar c : valor)
        if (!c.isDigit())
            return QStringLiteral("debe ser un número");
    return QString();
}

const shell::LineaDeOrdenes kLinea{
    QStringLiteral("Programa de prueba."),
    {{QStringLiteral("registros"), QStringLiteral("ARCHIVO"),
      QStringLiteral("Archivo de registros (igual que PRUEBA_DB)."), "PRUEBA_DB"},
     {QStringLiteral("puerto"), QStringLiteral("PUERTO"), QStringLiteral("Puerto TCP."),
      "PRUEBA_PORT", soloDigitos}},
    {{QStringLiteral("Variables de entorno"),
      {{QStringLiteral("PRUEBA_DB"), QStringLiteral("Archivo de registros.")},
       {QStringLiteral("PRUEBA_UNA_VARIABLE_DE_NOMBRE_MUY_LARGO"),
        QStringLiteral("Una descripción tan larga que no cabe en una sola línea de la ayuda y "
                       "sigue en la siguiente.")}}}}};

// Decodes as UTF-8 because the rows hold characters such as « and ñ, which must match the
// program's text exactly.
QStringList L(std::initializer_list<const char*> textos)
{
    QStringList lista;
    for (const char* t : textos)
        lista << QString::fromUtf8(t);
    return lista;
}

} // namespace

class TestOrdenes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void terminan_data();
    void terminan();
    void opcionesALasVariables_data();
    void opcionesALasVariables();
};

// Runs once, before any row: the expected "prueba 1.0" is the name and version set here, and the
// rows look for Spanish text, so the translation has to be loaded first.
void TestOrdenes::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("prueba"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    shell::cargarTraduccionQt(*QCoreApplication::instance());
}

void TestOrdenes::init()
{
    // As set outside the program: the command line wins, its absence keeps it.
    qputenv("PRUEBA_DB", "/var/afuera.mdb");
    // Without this, a port written by one row, such as 2010, would still be set in the next.
    qunsetenv("PRUEBA_PORT");
}

void TestOrdenes::terminan_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<int>("salida");
    QTest::addColumn<QStringList>("contiene");
    const QStringList ayuda
        = L({"Uso: ", "[opciones]", "Programa de prueba.", "Opciones:", "--help", "--version",
             "--registros <ARCHIVO>", "igual que PRUEBA_DB", "--puerto <PUERTO>",
             "\n\nVariables de entorno:\n  PRUEBA_DB  Archivo de registros.\n",
             // A term too long for the column: its description below it, in the column.
             "\n  PRUEBA_UNA_VARIABLE_DE_NOMBRE_MUY_LARGO\n             Una descripción tan larga",
             "línea de la\n             ayuda y sigue en la siguiente.\n"});
    QTest::newRow("--help") << L({"--help"}) << 0 << ayuda;
    QTest::newRow("-h, con otras") << L({"--puerto", "9", "-h"}) << 0 << ayuda;
    QTest::newRow("--version") << L({"--version"}) << 0 << L({"prueba 1.0\n"});
    QTest::newRow("-v") << L({"-v"}) << 0 << L({"prueba 1.0\n"});
    const QStringList probar = L({"Pruebe «prueba --help»."});
    QTest::newRow("desconocida") << L({"--puerto", "9", "--nada"}) << 2
                                 << (L({"Opción desconocida «nada»."}) + probar);
    QTest::newRow("falta el valor")
        << L({"--puerto"}) << 2 << (L({"Falta valor tras «--puerto»."}) + probar);
    QTest::newRow("valor vacío") << L({"--registros="}) << 2
                                 << (L({"La opción --registros necesita un valor."}) + probar);
    // Checked while the line is read: the error names the option and its value.
    QTest::newRow("valor que no vale")
        << L({"--registros", "x.mdb", "--puerto", "abc"}) << 2
        << (L({"La opción --puerto no admite «abc»: debe ser un número."}) + probar);
    QTest::newRow("argumento suelto") << L({"--puerto", "9", "archivo.mdb"}) << 2
                                      << (L({"Argumento no esperado: archivo.mdb"}) + probar);
}

void TestOrdenes::terminan()
{
    QFETCH(QStringList, argumentos);
    QFETCH(int, salida);
    QFETCH(QStringList, contiene);
    const shell::ResultadoOrdenes r
        = shell::interpretarOrdenes(L({"/usr/bin/prueba"}) + argumentos, kLinea);
    // QVERIFY leaves the function on failure, so the dereference below never meets an empty
    // optional.
    QVERIFY(r.salida.has_value());
    QCOMPARE(*r.salida, salida);
    for (const QString& parte : contiene)
        QVERIFY2(r.texto.contains(parte), qPrintable(r.texto));
    // A line that ends the program changes none of the settings.
    QCOMPARE(qgetenv("PRUEBA_DB"), QByteArray("/var/afuera.mdb"));
    QVERIFY(!qEnvironmentVariableIsSet("PRUEBA_PORT"));
}

void TestOrdenes::opcionesALasVariables_data()
{
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QByteArray>("db");
    QTest::addColumn<QByteArray>("puerto"); // empty: not set
    QTest::newRow("nada") << L({}) << QByteArray("/var/afuera.mdb") << QByteArray();
    // The space and the ñ show that a path arrives whole and as UTF-8 bytes.
    QTest::newRow("gana a la variable") << L({"--registros", "/tmp/con espacio/ñ.mdb"})
                                        << QByteArray("/tmp/con espacio/ñ.mdb") << QByteArray();
    QTest::newRow("con =") << L({"--puerto=2010"}) << QByteArray("/var/afuera.mdb")
                           << QByteArray("2010");
    QTest::newRow("la última vale") << L({"--puerto", "1", "--puerto", "2"})
                                    << QByteArray("/var/afuera.mdb") << QByteArray("2");
    // QApplication's own options pass through to it.
    QTest::newRow("opciones de Qt")
        << L({"-platform", "offscreen", "-style", "fusion", "-reverse", "--puerto", "5"})
        << QByteArray("/var/afuera.mdb") << QByteArray("5");
}

void TestOrdenes::opcionesALasVariables()
{
    QFETCH(QStringList, argumentos);
    QFETCH(QByteArray, db);
    QFETCH(QByteArray, puerto);
    const shell::ResultadoOrdenes r = shell::interpretarOrdenes(L({"prueba"}) + argumentos, kLinea);
    // No exit status means the program goes on; on failure the parser's text is printed as the
    // reason.
    QVERIFY2(!r.salida.has_value(), qPrintable(r.texto));
    QCOMPARE(qgetenv("PRUEBA_DB"), db);
    QCOMPARE(qgetenv("PRUEBA_PORT"), puerto);
    // qgetenv() gives an empty array for both an unset and an empty variable, so only this tells
    // them apart: with no --puerto, PRUEBA_PORT must not exist at all.
    QCOMPARE(qEnvironmentVariableIsSet("PRUEBA_PORT"), !puerto.isEmpty());
}

QTEST_GUILESS_MAIN(TestOrdenes)
#include "test_ordenes.moc"
