// The CSV of the export: each field as it goes into the file, and the whole file
// read back by Python's csv module.

#include "archivoprueba.h"

#include "basestation/analisis/core/consultaregistros.h"
#include "basestation/analisis/core/escritorcsv.h"
#include "basestation/analisis/core/exportacioncsv.h"
#include "basestation/analisis/core/indiceregistros.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

using basestation::EscritorCsv;
using basestation::FiltroRegistros;
using basestation::IndiceRegistros;

class TestCsv : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void campos_data();
    void campos();
    void leidoPorPython();
    void instantesConSuDesfase_data();
    void instantesConSuDesfase();
    void cancelarEnUnAvance();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }

    std::unique_ptr<QTemporaryDir> dir_;
};

// A zone with summer time, whatever the machine's.
void TestCsv::initTestCase()
{
    qputenv("TZ", "Europe/Madrid");
    tzset();
}

namespace {

// The instant's text whose wall-clock time a row's date and time give, in Madrid.
QString enMadrid(const std::optional<qint64>& instante)
{
    if (!instante)
        return QString();
    const QDateTime t = QDateTime(QDate::fromJulianDay(*instante / 86400), QTime(0, 0), Qt::UTC)
                            .addSecs(*instante % 86400);
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+01:00");
}

} // namespace

void TestCsv::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestCsv::cleanup() { dir_.reset(); }

void TestCsv::campos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("escrito");
    QTest::newRow("simple") << "Motor1" << QByteArray("\"Motor1\"");
    QTest::newRow("vacío") << "" << QByteArray("");
    QTest::newRow("acentos") << "líneas" << QByteArray("\"l\xc3\xadneas\"");
    QTest::newRow("separador") << "a;b" << QByteArray("\"a;b\"");
    QTest::newRow("comillas") << "di \"hola\"" << QByteArray("\"di \"\"hola\"\"\"");
    QTest::newRow("salto") << "dos\r\nlíneas" << QByteArray("\"dos\r\nl\xc3\xadneas\"");
    QTest::newRow("solo LF") << "a\nb" << QByteArray("\"a\nb\"");
    QTest::newRow("coma") << "a,b" << QByteArray("\"a,b\"");
    QTest::newRow("fecha") << "04/01/2027" << QByteArray("\"04/01/2027\"");
    // Formulas: an apostrophe in front, inside the quotes.
    QTest::newRow("igual") << "=1+2" << QByteArray("\"'=1+2\"");
    QTest::newRow("arroba") << "@SUMA(A1)" << QByteArray("\"'@SUMA(A1)\"");
    QTest::newRow("más") << "+A1" << QByteArray("\"'+A1\"");
    QTest::newRow("menos") << "-2+3" << QByteArray("\"'-2+3\"");
    QTest::newRow("tabulador") << "\t=1" << QByteArray("\"'\t=1\"");
    QTest::newRow("retorno") << "\r=1" << QByteArray("\"'\r=1\"");
    QTest::newRow("fórmula con separador")
        << "=HYPERLINK(\"x\";\"y\")" << QByteArray("\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\"");
    // Plain numbers run nothing: they stay numbers, without quotes.
    QTest::newRow("número") << "27" << QByteArray("27");
    QTest::newRow("negativo") << "-5" << QByteArray("-5");
    QTest::newRow("con signo") << "+25" << QByteArray("+25");
    QTest::newRow("decimal") << "-2,5" << QByteArray("-2,5");
    QTest::newRow("igual en medio") << "a=1" << QByteArray("\"a=1\"");
}

void TestCsv::campos()
{
    QFETCH(QString, texto);
    QFETCH(QByteArray, escrito);
    QCOMPARE(EscritorCsv::escrito(texto.toUtf8()), escrito);
}

// The whole file, with the fields a spreadsheet would choke on or run, and a NUL
// from a telegram: Python's reader gives back every row and field.
void TestCsv::leidoPorPython()
{
    std::vector<pruebas::FilaConocida> filas = pruebas::filasConocidas();
    filas[45].Temperatura = QString::fromUtf8("2\0007", 3);
    filas[46].Alarma = QStringLiteral("\t=1");
    QVERIFY(pruebas::escribirArchivo(ruta(), filas));
    IndiceRegistros indice(ruta());
    QVERIFY(indice.sincronizar());
    basestation::ConsultaRegistros consulta(indice);
    QBuffer bufer;
    QVERIFY(bufer.open(QIODevice::WriteOnly));
    qint64 avisados = 0;
    const basestation::ResultadoExportacion r
        = basestation::escribirCsv(consulta, FiltroRegistros(), std::nullopt, bufer, [&](qint64 n) {
              avisados = n;
              return true;
          });
    QVERIFY2(r.bien, qPrintable(r.error));
    QCOMPARE(r.filas, qint64(300));
    const QByteArray bytes = bufer.data();
    QVERIFY(bytes.startsWith(
        "\xEF\xBB\xBF\"Motor\";\"Fecha\";\"Temperatura\";\"Alarma\";\"Hora\";\"Instante\"\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    // Every line ends in CR LF: no bare LF outside the one quoted field that holds CR LF.
    QCOMPARE(bytes.count("\r\n"), qsizetype(1 + 300 + 1));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

    QFile archivo(dir_->filePath(QStringLiteral("leido.csv")));
    QVERIFY(archivo.open(QIODevice::WriteOnly));
    archivo.write(bytes);
    archivo.close();
    const QList<QStringList> leidas = pruebas::leerCsvConPython(archivo.fileName());
    QCOMPARE(leidas.size(), 301);
    QCOMPARE(leidas.front(), (QStringList{QStringLiteral("Motor"), QStringLiteral("Fecha"),
                                          QStringLiteral("Temperatura"), QStringLiteral("Alarma"),
                                          QStringLiteral("Hora"), QStringLiteral("Instante")}));
    const auto guardado = [](const QString& t) {
        const bool formula = t.startsWith(QLatin1Char('=')) || t.startsWith(QLatin1Char('@'))
                             || t.startsWith(QLatin1Char('\t'))
                             || (t.startsWith(QLatin1Char('+')) && t != QLatin1String("+25"));
        return formula ? QLatin1Char('\'') + t : t;
    };
    for (size_t i = 0; i < filas.size(); ++i) {
        const pruebas::FilaConocida& f = filas[i];
        QCOMPARE(leidas[qsizetype(i) + 1],
                 (QStringList{guardado(f.Motor), f.Fecha, guardado(f.Temperatura),
                              guardado(f.Alarma), f.Hora, enMadrid(f.instante)}));
    }
    // After midnight the window still wrote the date it opened on: the instant says the 22nd.
    QCOMPARE(leidas[121][1], QStringLiteral("21/12/2003"));
    QCOMPARE(leidas[121][4], QStringLiteral("00:00:00"));
    QCOMPARE(leidas[121][5], QStringLiteral("2003-12-22T00:00:00+01:00"));
    QCOMPARE(leidas[8][5], QString()); // 31/02/2003 is no date
    QCOMPARE(leidas[41][0], QStringLiteral("'=HYPERLINK(\"x\";\"y\")"));
    QCOMPARE(leidas[42][0], QStringLiteral("a;b"));
    QCOMPARE(leidas[43][0], QStringLiteral("dos\r\nlíneas"));
    QCOMPARE(leidas[44][2], QStringLiteral("-5"));
    QCOMPARE(leidas[46][2], QString::fromUtf8("2\0007", 3));
}

// A commit's time (seconds since 1970) and a wall-clock instant as the index
// holds it, each with the offset the zone had then: summer and winter, and the
// hour that happens twice when summer time ends.
void TestCsv::instantesConSuDesfase_data()
{
    QTest::addColumn<double>("segundosUtc");
    QTest::addColumn<QString>("delCommit");
    QTest::addColumn<QString>("pared");
    QTest::addColumn<QString>("deLaPared");
    const auto utc = [](int a, int m, int d, int h, int min) {
        return double(QDateTime(QDate(a, m, d), QTime(h, min), Qt::UTC).toSecsSinceEpoch());
    };
    QTest::newRow("invierno") << utc(2027, 1, 4, 9, 30)
                              << QStringLiteral("2027-01-04T10:30:00+01:00")
                              << QStringLiteral("2027-01-04 10:30")
                              << QStringLiteral("2027-01-04T10:30:00+01:00");
    QTest::newRow("verano") << utc(2026, 7, 15, 21, 59) + 0.75
                            << QStringLiteral("2026-07-15T23:59:00+02:00")
                            << QStringLiteral("2026-07-15 23:59")
                            << QStringLiteral("2026-07-15T23:59:00+02:00");
    QTest::newRow("fin de año en UTC")
        << utc(2026, 12, 31, 23, 30) << QStringLiteral("2027-01-01T00:30:00+01:00")
        << QStringLiteral("1999-12-31 23:59") << QStringLiteral("1999-12-31T23:59:00+01:00");
    // 25/10/2026 02:30 happens at 00:30 and at 01:30 UTC.
    QTest::newRow("la hora repetida")
        << utc(2026, 10, 25, 1, 30) << QStringLiteral("2026-10-25T02:30:00+01:00")
        << QStringLiteral("2026-10-25 04:00") << QStringLiteral("2026-10-25T04:00:00+01:00");
}

void TestCsv::instantesConSuDesfase()
{
    QFETCH(double, segundosUtc);
    QFETCH(QString, delCommit);
    QFETCH(QString, pared);
    QFETCH(QString, deLaPared);
    QCOMPARE(basestation::textoIso(segundosUtc), delCommit);
    const QDateTime p = QDateTime::fromString(pared, QStringLiteral("yyyy-MM-dd HH:mm"));
    const qint64 local = p.date().toJulianDay() * 86400 + p.time().msecsSinceStartOfDay() / 1000;
    QCOMPARE(basestation::textoIsoLocal(local), deLaPared);
}

// A progress report that answers no stops the export there: no row is read
// after it, and the result says cancelled, not done.
void TestCsv::cancelarEnUnAvance()
{
    QVERIFY(pruebas::archivoGrande(ruta(), 50000));
    IndiceRegistros indice(ruta());
    QVERIFY(indice.sincronizar());
    basestation::ConsultaRegistros consulta(indice);
    QBuffer bufer;
    QVERIFY(bufer.open(QIODevice::WriteOnly));
    QList<qint64> avances;
    const basestation::ResultadoExportacion r
        = basestation::escribirCsv(consulta, FiltroRegistros(), std::nullopt, bufer, [&](qint64 n) {
              avances << n;
              return avances.size() < 2;
          });
    QVERIFY(r.cancelada);
    QVERIFY(!r.bien);
    QVERIFY(r.error.isEmpty());
    const qint64 paso = basestation::kFilasPorAvance;
    QCOMPARE(avances, (QList<qint64>{paso, 2 * paso}));
    QCOMPARE(r.filas, 2 * paso);
}

QTEST_GUILESS_MAIN(TestCsv)
#include "test_csv.moc"
