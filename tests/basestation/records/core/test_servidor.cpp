// A server named where a file path goes: which texts are a server, what of the
// URL may be shown (never the password, however it is spelt), and the server's
// refusals in the operator's words. No server is needed.

#include "basestation/records/core/servidor.h"

#include <QTest>

using basestation::esServidor;
using basestation::motivoServidor;
using basestation::rutaVisible;

class TestServidor : public QObject {
    Q_OBJECT

private slots:
    void queEsServidor_data();
    void queEsServidor();
    void rutaSinClave_data();
    void rutaSinClave();
    void motivos_data();
    void motivos();
};

void TestServidor::queEsServidor_data()
{
    QTest::addColumn<QString>("ruta");
    QTest::addColumn<bool>("servidor");
    QTest::newRow("URL") << QStringLiteral("postgresql://u@h/db") << true;
    QTest::newRow("forma corta") << QStringLiteral("postgres://h/db") << true;
    QTest::newRow("mayúsculas") << QStringLiteral("PostgreSQL://h/db") << true;
    QTest::newRow("archivo") << QStringLiteral("/home/u/TEMPERATURA.mdb") << false;
    QTest::newRow("archivo con dos puntos") << QStringLiteral("C:\\Temp\\TEMPERATURA.mdb") << false;
    QTest::newRow("carpeta llamada postgresql:")
        << QStringLiteral("postgresql:/registros.mdb") << false;
}

void TestServidor::queEsServidor()
{
    QFETCH(QString, ruta);
    QFETCH(bool, servidor);
    QCOMPARE(esServidor(ruta), servidor);
    // A file path is shown as it is.
    if (!servidor)
        QCOMPARE(rutaVisible(ruta), ruta);
}

void TestServidor::rutaSinClave_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("visible");
    QTest::newRow("usuario y clave")
        << QStringLiteral("postgresql://estacion:S3creta@planta.example:5433/registros")
        << QStringLiteral("postgresql://estacion@planta.example:5433/registros");
    QTest::newRow("clave con arroba codificada")
        << QStringLiteral("postgresql://estacion:S3%40creta@planta/registros?sslmode=require")
        << QStringLiteral("postgresql://estacion@planta/registros?sslmode=require");
    QTest::newRow("clave como parámetro")
        << QStringLiteral(
               "postgresql://planta/registros?user=op&password=S3creta&sslmode=verify-full")
        << QStringLiteral("postgresql://op@planta/registros?sslmode=verify-full");
    QTest::newRow("sin clave (pgpass)") << QStringLiteral("postgresql://op@planta/registros")
                                        << QStringLiteral("postgresql://op@planta/registros");
    QTest::newRow("carpeta de socket")
        << QStringLiteral("postgresql://op:S3creta@%2Fvar%2Frun%2Fpostgresql/registros")
        << QStringLiteral("postgresql://op@/registros?host=/var/run/postgresql");
    QTest::newRow("ilegible") << QStringLiteral("postgresql://op:S3creta@planta/db?nada=1")
                              << QStringLiteral("postgresql:// (dirección no válida)");
}

void TestServidor::rutaSinClave()
{
    QFETCH(QString, url);
    QFETCH(QString, visible);
    QCOMPARE(rutaVisible(url), visible);
    QVERIFY(!rutaVisible(url).contains(QLatin1String("S3")));
}

void TestServidor::motivos_data()
{
    QTest::addColumn<QString>("sqlstate");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("motivo");
    const QString lugar = QStringLiteral("127.0.0.1:5499");
    QTest::newRow("contraseña")
        << QString()
        << QStringLiteral("connection to server at \"127.0.0.1\", port 5499 failed: FATAL:  "
                          "password authentication failed for user \"estacion\"")
        << QStringLiteral("el servidor rechazó el usuario o la contraseña");
    QTest::newRow("sin contraseña")
        << QString() << QStringLiteral("fe_sendauth: no password supplied")
        << QStringLiteral("el servidor pide una contraseña y no se dio ninguna (en la "
                          "dirección, en ~/.pgpass o en PGPASSWORD)");
    QTest::newRow("sin base de datos")
        << QString() << QStringLiteral("FATAL:  database \"registros\" does not exist")
        << QStringLiteral("el servidor no tiene la base de datos «registros»");
    QTest::newRow("sin permiso") << QStringLiteral("42501")
                                 << QStringLiteral("permission denied for table registros")
                                 << QStringLiteral("el usuario no tiene permiso para usar la "
                                                   "tabla Registros del servidor");
    QTest::newRow("tabla de otra forma")
        << QStringLiteral("42703") << QStringLiteral("column \"id\" does not exist")
        << QStringLiteral("la tabla Registros del servidor no tiene las columnas Id, Estacion, "
                          "Arranque y Secuencia que usa la estación");
    QTest::newRow("rechaza la conexión")
        << QString()
        << QStringLiteral("connection to server at \"127.0.0.1\", port 5499 failed: Connection "
                          "refused\n\tIs the server running on that host?")
        << QStringLiteral("no se puede conectar con el servidor %1").arg(lugar);
    QTest::newRow("apagándose")
        << QStringLiteral("57P01") << QStringLiteral("terminating connection due to administrator")
        << QStringLiteral("se perdió la conexión con el servidor %1").arg(lugar);
    QTest::newRow("conexión perdida")
        << QString() << QStringLiteral("server closed the connection unexpectedly")
        << QStringLiteral("se perdió la conexión con el servidor %1").arg(lugar);
    QTest::newRow("lento")
        << QStringLiteral("57014") << QStringLiteral("canceling statement due to statement timeout")
        << QStringLiteral("el servidor %1 tarda demasiado en responder").arg(lugar);
    QTest::newRow("otro, con la clave dentro")
        << QStringLiteral("XX000") << QStringLiteral("algo raro con S3creta\nDETAIL: más")
        << QStringLiteral("el servidor respondió «algo raro con ***»");
}

void TestServidor::motivos()
{
    QFETCH(QString, sqlstate);
    QFETCH(QString, texto);
    QFETCH(QString, motivo);
    const QString url = QStringLiteral("postgresql://estacion:S3creta@127.0.0.1:5499/registros");
    QCOMPARE(motivoServidor(sqlstate, texto, url), motivo);
}

QTEST_GUILESS_MAIN(TestServidor)
#include "test_servidor.moc"
