// The export for a spreadsheet: each field as it goes into the file, the whole
// file read back by Python's csv module, and the command around it: the rows a
// filter shows, no half file after a cancel or a failure.

#include "archivoprueba.h"

#include "basestation/analisis/consultaregistros.h"
#include "basestation/analisis/elegirarchivo.h"
#include "basestation/analisis/escritorcsv.h"
#include "basestation/analisis/exportacion.h"
#include "basestation/analisis/indiceregistros.h"
#include "tests/common/avisosgrabados.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using basestation::EscritorCsv;
using basestation::FiltroRegistros;
using basestation::IndiceRegistros;

class TestCsv : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void campos_data();
    void campos();
    void leidoPorPython();
    void soloLasFilasDelFiltro();
    void cancelarEnUnAvance();
    void cancelarNoDejaNada();
    void archivoQueNoSePuedeCrear();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    // The file read back by Python, rows of fields.
    QList<QStringList> leerConPython(const QString& csv);
    QStringList archivosEn(const QString& carpeta) const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
    QString destino_;
};

void TestCsv::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("salida"))));
    destino_ = dir_->filePath(QStringLiteral("salida/registros.csv"));
    basestation::instalarElegirArchivo(
        [this](QWidget*, const QString&, const QString&, const QString&) { return destino_; });
}

void TestCsv::cleanup()
{
    basestation::instalarElegirArchivo({});
    basestation::fijarEsperaProgreso(500);
    avisos_.reset();
    dir_.reset();
}

QStringList TestCsv::archivosEn(const QString& carpeta) const
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QList<QStringList> TestCsv::leerConPython(const QString& csv)
{
    QProcess python;
    python.start(QStringLiteral(PYTHON), {QStringLiteral(LEER_CSV), csv});
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    QList<QStringList> filas;
    for (const QJsonValue& fila : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList campos;
        for (const QJsonValue& campo : fila.toArray())
            campos << campo.toString();
        filas << campos;
    }
    return filas;
}

void TestCsv::campos_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("escrito");
    QTest::newRow("simple") << "Motor1" << QByteArray("Motor1");
    QTest::newRow("vacío") << "" << QByteArray("");
    QTest::newRow("acentos") << "líneas" << QByteArray("l\xc3\xadneas");
    QTest::newRow("separador") << "a;b" << QByteArray("\"a;b\"");
    QTest::newRow("comillas") << "di \"hola\"" << QByteArray("\"di \"\"hola\"\"\"");
    QTest::newRow("salto") << "dos\r\nlíneas" << QByteArray("\"dos\r\nl\xc3\xadneas\"");
    QTest::newRow("solo LF") << "a\nb" << QByteArray("\"a\nb\"");
    QTest::newRow("coma") << "a,b" << QByteArray("a,b");
    // Formulas: an apostrophe in front, inside the quotes where there are quotes.
    QTest::newRow("igual") << "=1+2" << QByteArray("'=1+2");
    QTest::newRow("arroba") << "@SUMA(A1)" << QByteArray("'@SUMA(A1)");
    QTest::newRow("más") << "+A1" << QByteArray("'+A1");
    QTest::newRow("menos") << "-2+3" << QByteArray("'-2+3");
    QTest::newRow("tabulador") << "\t=1" << QByteArray("'\t=1");
    QTest::newRow("retorno") << "\r=1" << QByteArray("\"'\r=1\"");
    QTest::newRow("fórmula con separador")
        << "=HYPERLINK(\"x\";\"y\")" << QByteArray("\"'=HYPERLINK(\"\"x\"\";\"\"y\"\")\"");
    // Plain numbers run nothing: they stay numbers.
    QTest::newRow("negativo") << "-5" << QByteArray("-5");
    QTest::newRow("con signo") << "+25" << QByteArray("+25");
    QTest::newRow("decimal") << "-2,5" << QByteArray("-2,5");
    QTest::newRow("igual en medio") << "a=1" << QByteArray("a=1");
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
    QVERIFY(bytes.startsWith("\xEF\xBB\xBFMotor;Fecha;Temperatura;Alarma;Hora\r\n"));
    QVERIFY(bytes.endsWith("\r\n"));
    // Every line ends in CR LF: no bare LF outside the one quoted field that holds CR LF.
    QCOMPARE(bytes.count("\r\n"), qsizetype(1 + 300 + 1));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));

    QFile archivo(dir_->filePath(QStringLiteral("leido.csv")));
    QVERIFY(archivo.open(QIODevice::WriteOnly));
    archivo.write(bytes);
    archivo.close();
    const QList<QStringList> leidas = leerConPython(archivo.fileName());
    QCOMPARE(leidas.size(), 301);
    QCOMPARE(leidas.front(), (QStringList{QStringLiteral("Motor"), QStringLiteral("Fecha"),
                                          QStringLiteral("Temperatura"), QStringLiteral("Alarma"),
                                          QStringLiteral("Hora")}));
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
                              guardado(f.Alarma), f.Hora}));
    }
    QCOMPARE(leidas[41][0], QStringLiteral("'=HYPERLINK(\"x\";\"y\")"));
    QCOMPARE(leidas[42][0], QStringLiteral("a;b"));
    QCOMPARE(leidas[43][0], QStringLiteral("dos\r\nlíneas"));
    QCOMPARE(leidas[44][2], QStringLiteral("-5"));
    QCOMPARE(leidas[46][2], QString::fromUtf8("2\0007", 3));
}

// The command: the rows of the filter only, the file named as chosen, a word
// to the operator when it is done.
void TestCsv::soloLasFilasDelFiltro()
{
    QVERIFY(pruebas::escribirArchivo(ruta(), pruebas::filasConocidas()));
    IndiceRegistros indice(ruta());
    FiltroRegistros f;
    f.motor = QStringLiteral("Motor3");
    f.alarma = QStringLiteral("Inactivo");
    // Rows after 250 came after the grid was filled: not shown, not written.
    destino_ = dir_->filePath(QStringLiteral("salida/sin-extension"));
    basestation::exportarRegistros(nullptr, indice, f, 250, 20);
    const QString escrito = destino_ + QStringLiteral(".csv");
    QVERIFY(QFileInfo::exists(escrito));
    const QList<QStringList> leidas = leerConPython(escrito);
    QStringList horas;
    for (const pruebas::FilaConocida& e : pruebas::filasConocidas())
        if (e.id <= 250 && e.Motor == QLatin1String("Motor3")
            && e.Alarma == QLatin1String("Inactivo"))
            horas << e.Hora;
    QCOMPARE(leidas.size(), horas.size() + 1);
    for (qsizetype i = 0; i < horas.size(); ++i)
        QCOMPARE(leidas[i + 1][4], horas[i]);
    QCOMPARE(archivosEn(dir_->filePath(QStringLiteral("salida"))),
             QStringList{QStringLiteral("sin-extension.csv")});
    QCOMPARE(avisos_->avisos.size(), 1);
    QCOMPARE(avisos_->avisos.front().texto,
             QStringLiteral("Se exportaron %1 registros al archivo\n%2")
                 .arg(horas.size())
                 .arg(QDir::toNativeSeparators(escrito)));

    // One row: said in the singular.
    destino_ = dir_->filePath(QStringLiteral("salida/una.csv"));
    basestation::exportarRegistros(nullptr, indice, FiltroRegistros(), 1, 1);
    QCOMPARE(avisos_->avisos.size(), 2);
    QCOMPARE(avisos_->avisos.back().texto, QStringLiteral("Se exportó 1 registro al archivo\n%1")
                                               .arg(QDir::toNativeSeparators(destino_)));
    QCOMPARE(leerConPython(destino_).size(), 2);

    // Cancelled in the file dialog: nothing at all.
    destino_.clear();
    basestation::exportarRegistros(nullptr, indice, f, 250, 20);
    QCOMPARE(avisos_->avisos.size(), 2);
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

// "Cancelar" in the progress of an export: the file that was there stays as it
// was, and no temporary file is left beside it. The progress shows at once
// here, so the cancel comes on any machine, before the export is over.
void TestCsv::cancelarNoDejaNada()
{
    QVERIFY(pruebas::archivoGrande(ruta(), 50000));
    QFile antes(destino_);
    QVERIFY(antes.open(QIODevice::WriteOnly));
    antes.write("lo de antes");
    antes.close();
    IndiceRegistros indice(ruta());
    bool cancelado = false;
    QTimer vigia;
    connect(&vigia, &QTimer::timeout, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progreso = qobject_cast<QProgressDialog*>(w);
            if (progreso && progreso->objectName() == QLatin1String("prgExportar")
                && progreso->isVisible() && progreso->value() > 0 && !cancelado) {
                QCOMPARE(progreso->labelText(), QStringLiteral("Exportando registros..."));
                QVERIFY(progreso->value() < progreso->maximum());
                progreso->cancel();
                cancelado = true;
            }
        }
    });
    vigia.start(0);
    basestation::fijarEsperaProgreso(0);
    basestation::exportarRegistros(nullptr, indice, FiltroRegistros(), std::nullopt, 50000);
    vigia.stop();
    QVERIFY(cancelado);
    QCOMPARE(archivosEn(dir_->filePath(QStringLiteral("salida"))),
             QStringList{QStringLiteral("registros.csv")});
    QFile despues(destino_);
    QVERIFY(despues.open(QIODevice::ReadOnly));
    QCOMPARE(despues.readAll(), QByteArray("lo de antes"));
    QVERIFY(avisos_->avisos.isEmpty());
}

void TestCsv::archivoQueNoSePuedeCrear()
{
    QVERIFY(pruebas::escribirArchivo(ruta(), pruebas::filasConocidas()));
    IndiceRegistros indice(ruta());
    destino_ = dir_->filePath(QStringLiteral("no/hay/carpeta.csv"));
    basestation::exportarRegistros(nullptr, indice, FiltroRegistros(), std::nullopt, 300);
    QCOMPARE(avisos_->avisos.size(), 1);
    QVERIFY2(avisos_->avisos.front().texto.startsWith(
                 QStringLiteral("No se pudo crear el archivo\n%1\n\nMotivo: ")
                     .arg(QDir::toNativeSeparators(destino_))),
             qPrintable(avisos_->avisos.front().texto));
    QCOMPARE(avisos_->avisos.front().icono, shell::Icono::Advertencia);
    QVERIFY(!QFileInfo::exists(dir_->filePath(QStringLiteral("no"))));

    // A record file that cannot be read: said, and no file written.
    destino_ = dir_->filePath(QStringLiteral("salida/otro.csv"));
    IndiceRegistros falta(dir_->filePath(QStringLiteral("falta.mdb")));
    basestation::exportarRegistros(nullptr, falta, FiltroRegistros(), std::nullopt, 0);
    QCOMPARE(avisos_->avisos.size(), 2);
    QVERIFY2(avisos_->avisos.back().texto.startsWith(QStringLiteral("No se pudo exportar")),
             qPrintable(avisos_->avisos.back().texto));
    QVERIFY(archivosEn(dir_->filePath(QStringLiteral("salida"))).isEmpty());
}

QTEST_MAIN(TestCsv)
#include "test_csv.moc"
