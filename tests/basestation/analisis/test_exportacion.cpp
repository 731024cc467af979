// The export command for a spreadsheet: the rows a filter shows, the file named
// as chosen, no half file after a cancel or a failure, a word to the operator.

#include "tests/basestation/analisis/core/archivoprueba.h"

#include "basestation/analisis/core/filtroregistros.h"
#include "basestation/analisis/core/indiceregistros.h"
#include "basestation/analisis/elegirarchivo.h"
#include "basestation/analisis/exportacion.h"
#include "tests/common/avisosgrabados.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using basestation::FiltroRegistros;
using basestation::IndiceRegistros;

class TestExportacion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void soloLasFilasDelFiltro();
    void cancelarNoDejaNada();
    void archivoQueNoSePuedeCrear();

private:
    QString ruta() const { return dir_->filePath(QStringLiteral("TEMPERATURA.mdb")); }
    QStringList archivosEn(const QString& carpeta) const;

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
    QString destino_;
};

void TestExportacion::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();
    QVERIFY(QDir().mkpath(dir_->filePath(QStringLiteral("salida"))));
    destino_ = dir_->filePath(QStringLiteral("salida/registros.csv"));
    basestation::instalarElegirArchivo(
        [this](QWidget*, const QString&, const QString&, const QString&) { return destino_; });
}

void TestExportacion::cleanup()
{
    basestation::instalarElegirArchivo({});
    basestation::fijarEsperaProgreso(500);
    avisos_.reset();
    dir_.reset();
}

QStringList TestExportacion::archivosEn(const QString& carpeta) const
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The command: the rows of the filter only, the file named as chosen, a word
// to the operator when it is done.
void TestExportacion::soloLasFilasDelFiltro()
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
    const QList<QStringList> leidas = pruebas::leerCsvConPython(escrito);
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
    QCOMPARE(pruebas::leerCsvConPython(destino_).size(), 2);

    // Cancelled in the file dialog: nothing at all.
    destino_.clear();
    basestation::exportarRegistros(nullptr, indice, f, 250, 20);
    QCOMPARE(avisos_->avisos.size(), 2);
}

// "Cancelar" in the progress of an export: the file that was there stays as it
// was, and no temporary file is left beside it. The progress shows at once
// here, so the cancel comes on any machine, before the export is over (the
// writer's own stop at a report is test_csv's).
void TestExportacion::cancelarNoDejaNada()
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

void TestExportacion::archivoQueNoSePuedeCrear()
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

QTEST_MAIN(TestExportacion)
#include "test_exportacion.moc"
