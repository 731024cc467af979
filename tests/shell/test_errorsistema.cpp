// Why a system call failed, as the operator reads it: the common failures in
// Spanish, the system's own text after them, whichever way the text came.

#include "shell/aplicacion.h"
#include "shell/sistema/errorsistema.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

using shell::motivoDelSistema;

// The same failures are put to motivoDelSistema by error number and by the system's wording; deQt
// then provokes two real ones and passes on the text Qt gives for them.
class TestErrorSistema : public QObject {
    Q_OBJECT
private slots:
    void porCodigo_data();
    void porCodigo();
    // Sharing the rows means that each failure known by its number must also be recognised by its
    // text alone.
    void porTexto_data() { porCodigo_data(); }
    void porTexto();
    void desconocido();
    void deQt_data();
    void deQt();
};

void TestErrorSistema::porCodigo_data()
{
    QTest::addColumn<int>("codigo");
    // Only the Spanish cause is fixed here. The part in brackets is taken from strerror in the
    // tests, because its wording varies with platform and locale.
    QTest::addColumn<QString>("espanol");
    QTest::newRow("no existe") << ENOENT << "no existe el archivo o la carpeta";
    QTest::newRow("sin permiso") << EACCES << "no hay permiso";
    QTest::newRow("ocupado") << EBUSY << "el dispositivo está ocupado por otro programa";
    QTest::newRow("sin espacio") << ENOSPC << "no queda espacio en el disco";
    QTest::newRow("solo lectura") << EROFS << "el sistema de archivos es de solo lectura";
    QTest::newRow("rechazada") << ECONNREFUSED << "la conexión fue rechazada";
}

void TestErrorSistema::porCodigo()
{
    QFETCH(int, codigo);
    QFETCH(QString, espanol);
    const QString sistema = QString::fromLocal8Bit(std::strerror(codigo));
    // Without a text the system's own is looked up from the number. Where strerror is in English,
    // ENOENT gives "no existe el archivo o la carpeta (No such file or directory)".
    QCOMPARE(motivoDelSistema(QString(), codigo), QStringLiteral("%1 (%2)").arg(espanol, sistema));
    // The caller's text wins over the library's when both are given.
    QCOMPARE(motivoDelSistema(QStringLiteral("otro texto"), codigo),
             QStringLiteral("%1 (otro texto)").arg(espanol));
}

void TestErrorSistema::porTexto()
{
    QFETCH(int, codigo);
    QFETCH(QString, espanol);
    const QString sistema = QString::fromLocal8Bit(std::strerror(codigo));
    QCOMPARE(motivoDelSistema(sistema), QStringLiteral("%1 (%2)").arg(espanol, sistema));
    // Case and surrounding blanks do not hinder recognition. The brackets show the text trimmed
    // but with its capitals kept.
    QCOMPARE(motivoDelSistema(QStringLiteral("  ") + sistema.toUpper() + QStringLiteral("\n")),
             QStringLiteral("%1 (%2)").arg(espanol, sistema.toUpper()));
}

void TestErrorSistema::desconocido()
{
    // An unknown text still reaches the operator, behind a general cause.
    QCOMPARE(motivoDelSistema(QStringLiteral("Algo raro")),
             QStringLiteral("error del sistema (Algo raro)"));
    // With neither text nor number there is nothing to quote, so the brackets are left out as
    // well.
    QCOMPARE(motivoDelSistema(QString()), QStringLiteral("error del sistema"));
}

void TestErrorSistema::deQt_data()
{
    QTest::addColumn<bool>("traducido");
    // This row has to run first: the translation is loaded into the application and nothing here
    // removes it afterwards.
    QTest::newRow("textos de Qt en inglés") << false;
    QTest::newRow("textos de Qt en español") << true;
}

void TestErrorSistema::deQt()
{
    // Qt words some failures itself and, with its Spanish translation loaded,
    // hands them over in Spanish: they are still recognised.
    QFETCH(bool, traducido);
    if (traducido)
        shell::cargarTraduccionQt(*QCoreApplication::instance());
    QTemporaryDir dir;
    QFile falta(dir.filePath(QStringLiteral("no-existe")));
    QVERIFY(!falta.open(QIODevice::ReadOnly));
    // Compared only up to the opening bracket, since what follows is in English or Spanish
    // depending on the row.
    QVERIFY2(motivoDelSistema(falta.errorString())
                 .startsWith(QStringLiteral("no existe el archivo o la carpeta (")),
             qPrintable(falta.errorString()));

    // A port nobody listens on refuses the connection.
    QTcpServer libre;
    // With no port given the system picks a free one; closing the server leaves a port number that
    // nobody listens on.
    QVERIFY(libre.listen(QHostAddress::LocalHost));
    const quint16 puerto = libre.serverPort();
    libre.close();
    QTcpSocket cliente;
    cliente.connectToHost(QHostAddress::LocalHost, puerto);
    QVERIFY(!cliente.waitForConnected(5000));
    // Makes sure the failure was a refusal, and not a timeout, before its wording is judged.
    QCOMPARE(cliente.error(), QAbstractSocket::ConnectionRefusedError);
    QVERIFY2(motivoDelSistema(cliente.errorString())
                 .startsWith(QStringLiteral("la conexión fue rechazada (")),
             qPrintable(cliente.errorString()));
}

// No widgets are used, but the sockets and the translation need the QCoreApplication this macro
// creates.
QTEST_GUILESS_MAIN(TestErrorSistema)
#include "test_errorsistema.moc"
