// The test writer's files read by an independent reader (mdb-reader, in Node):
// the import's tests do not rest on libmdb alone for what the files hold.
#include "escritorjet.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using pruebas::FilaJet;
using pruebas::OpcionesJet;

// Lets the options travel in a column of the test data.
Q_DECLARE_METATYPE(OpcionesJet)

class TestEscritorJet : public QObject {
    Q_OBJECT
private slots:
    void leidoPorOtro_data();
    void leidoPorOtro();

private:
    // Each data row writes the same file name in here, replacing the one before.
    QTemporaryDir dir_;
};

void TestEscritorJet::leidoPorOtro_data()
{
    QTest::addColumn<OpcionesJet>("opciones");
    QTest::addColumn<int>("filas");
    // Three rows fit in one data page, while 10000 spread over many and so test the packing and
    // the usage map.
    for (int version : {3, 4}) {
        OpcionesJet o;
        o.version = version;
        QTest::addRow("jet%d pocas", version) << o << 3;
        QTest::addRow("jet%d 10000", version) << o << 10000;
    }
    // Version 4 by default, with its text in plain UCS-2 throughout.
    OpcionesJet plano;
    plano.comprimir = false;
    QTest::newRow("jet4 sin comprimir") << plano << 20;
}

void TestEscritorJet::leidoPorOtro()
{
    QFETCH(OpcionesJet, opciones);
    QFETCH(int, filas);
    // The first row is replaced by the hard cases, so filas must be at least 1. In Jet 4 "Ñandú €"
    // is compressed with a switch to two bytes for the last character, 11 bytes against 14.
    // QString() is an empty text, not NULL.
    QList<FilaJet> datos = pruebas::filasDePrueba(filas);
    // The other reader reads Jet 3 text as cp1252 only.
    datos[0] = FilaJet{QStringLiteral("Ñandú €"), QString(), std::nullopt, QStringLiteral(" 07 "),
                       QStringLiteral("x")};
    const QString ruta = dir_.filePath(QStringLiteral("cruce.mdb"));
    QVERIFY(pruebas::guardarJet(ruta, pruebas::escribirJet(opciones, datos)));

    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral(LEER_MDB), ruta});
    // Also false when node could not be started, and the error string then says so.
    QVERIFY2(node.waitForFinished(60000), qPrintable(node.errorString()));
    QVERIFY2(node.exitCode() == 0, node.readAllStandardError().constData());
    // Output that is not JSON gives an empty object, so the comparison of the tables fails first.
    const QJsonObject leido = QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    // The catalog lists itself too, but as a system table it must not appear among the user's.
    QCOMPARE(leido.value(QStringLiteral("tablas")).toArray(),
             QJsonArray{QStringLiteral("Registros")});
    QCOMPARE(leido.value(QStringLiteral("cuenta")).toInt(), filas);
    const QJsonArray filasLeidas = leido.value(QStringLiteral("filas")).toArray();
    QCOMPARE(filasLeidas.size(), datos.size());
    for (qsizetype i = 0; i < datos.size(); ++i) {
        const QJsonArray fila = filasLeidas.at(i).toArray();
        // Compared before the loop, so that no index runs past the expected row.
        QCOMPARE(fila.size(), datos.at(i).size());
        for (qsizetype c = 0; c < fila.size(); ++c) {
            const std::optional<QString>& esperado = datos.at(i).at(c);
            // NULL stays NULL for this reader, and an empty text empty.
            if (!esperado)
                QVERIFY2(fila.at(c).isNull(), qPrintable(QStringLiteral("fila %1").arg(i)));
            else
                QCOMPARE(fila.at(c).toString(), *esperado);
        }
    }
}

QTEST_GUILESS_MAIN(TestEscritorJet)
#include "test_escritorjet.moc"
