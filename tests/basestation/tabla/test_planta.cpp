// Three stations recording into one PostgreSQL server (a throw-away cluster made
// by the test), seen from a fourth program's windows: the grid shows who sent
// each row, the filter chooses a station among those the table holds, the
// browser says the row's station, the chart draws each station's motors apart
// and shows one station when asked. The export is read back by Python's csv
// module in an explicit dialect (and its delimiter found by csv.Sniffer) and by
// LibreOffice headless: every date, time and instant right. With
// PLANTA_CAPTURAS=folder (under a display) the windows are saved there as PNG.

#include "basestation/analisis/core/consultaregistros.h"
#include "basestation/analisis/core/exportacioncsv.h"
#include "basestation/analisis/core/indiceregistros.h"
#include "basestation/analisis/grafico/frmgrafico.h"
#include "basestation/analisis/lienzografico.h"
#include "basestation/records/core/escriturapostgres.h"
#include "basestation/records/core/modelotabla.h"
#include "basestation/records/core/servidor.h"
#include "basestation/records/frmregistros.h"
#include "basestation/tabla/frmtabla.h"
#include "shell/aplicacion.h"
#include "shell/impresion.h"
#include "tests/common/avisosgrabados.h"
#include "tests/common/controles.h"
#include "tests/common/dialogopdf.h"
#include "tests/common/servidorprueba.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <ctime>
#include <memory>

using basestation::Registro;

namespace {

// Each station's rows: its name, the date its window opened on, the minutes
// after midnight of its first reading and the minutes between readings.
// Norte's pass midnight, while sur, hours earlier on the same date, writes in
// between.
struct Estacion {
    const char* nombre;
    const char* fecha;
    int desde;
    int paso;
};
constexpr Estacion kEstaciones[] = {
    {"norte", "04/01/2027", 21 * 60, 10},
    {"sur", "04/01/2027", 14 * 60, 15},
    {"este", "04/01/2027", 20 * 60, 10},
};
constexpr int kRondas = 20;

Registro fila(const Estacion& e, int i)
{
    const int minuto = (e.desde + i * e.paso) % (24 * 60);
    return {QStringLiteral("Motor%1").arg(i % 3 + 1), QString::fromLatin1(e.fecha),
            QString::number(21 + i % 15),
            i % 4 == 0 ? QStringLiteral("Inactivo") : QStringLiteral("Activada"),
            QTime(minuto / 60, minuto % 60).toString(QStringLiteral("HH:mm:ss"))};
}

// The instant a row's date and time stand for, in Madrid (the station's window
// keeps its opening date after midnight).
QString instanteDeLaPared(const Estacion& e, int i)
{
    const QDateTime t
        = QDateTime(QDate::fromString(QString::fromLatin1(e.fecha), QStringLiteral("dd/MM/yyyy")),
                    QTime(0, 0), Qt::UTC)
              .addSecs(qint64(e.desde + i * e.paso) * 60);
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QStringLiteral("+01:00");
}

QStringList itemsDe(const QComboBox* c)
{
    QStringList items;
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

// leer_planta.py on a file (csv or fods); its standard output parsed as JSON.
QJsonDocument python(const QString& como, const QString& archivo, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral(LEER_PLANTA), como, archivo});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

} // namespace

class TestPlanta : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void grillaYFiltroPorEstacion();
    void registrosDiceLaEstacion();
    void graficoPorEstacionYMotor();
    void exportacionLeidaPorPythonYLibreOffice();
    void impresionSinSolapes();

private:
    QString url() const { return servidor_->url(); }
    // The Id each row got, by station and reading.
    QString estacionDe(qint64 id) const { return estacionPorId_.value(id); }
    void capturar(QWidget* ventana, const char* nombre);

    std::unique_ptr<pruebas::ServidorDePrueba> servidor_;
    std::unique_ptr<pruebas::AvisosGrabados> avisos_;
    QMap<qint64, QString> estacionPorId_;
    QMap<qint64, QString> instantePorId_; // of the rows whose commit time is taken away
    QDateTime antes_, despues_;
};

void TestPlanta::initTestCase()
{
    // A zone with summer time, whatever the machine's.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QStandardPaths::setTestModeEnabled(true);
    // Pictures for people to look at: the program's fonts and look.
    if (qEnvironmentVariableIsSet("PLANTA_CAPTURAS"))
        shell::prepararAplicacion(*qApp, "basestation");
    servidor_ = std::make_unique<pruebas::ServidorDePrueba>();
    QVERIFY2(servidor_->listo(), qPrintable(servidor_->error()));
    avisos_ = std::make_unique<pruebas::AvisosGrabados>();

    // Each station a writer of its own, as each of three programs has, their
    // batches interleaved.
    std::vector<std::unique_ptr<basestation::EscrituraPostgres>> escritores;
    for (const Estacion& e : kEstaciones) {
        qputenv("BASESTATION_NAME", e.nombre);
        escritores.push_back(std::make_unique<basestation::EscrituraPostgres>(url()));
    }
    antes_ = QDateTime::currentDateTimeUtc().addSecs(-1);
    quint64 entrega = 0;
    for (int ronda = 0; ronda < kRondas; ronda += 2) {
        for (size_t s = 0; s < escritores.size(); ++s) {
            basestation::Lote lote;
            for (int i = ronda; i < ronda + 2; ++i)
                lote.filas.push_back({++entrega, fila(kEstaciones[s], i), QString(), 0, {}});
            const basestation::Escritos r = escritores[s]->escribir(lote);
            QVERIFY2(r.bien, qPrintable(r.motivo));
            for (size_t k = 0; k < r.ids.size(); ++k)
                estacionPorId_[r.ids[k]] = QString::fromLatin1(kEstaciones[s].nombre);
        }
    }
    despues_ = QDateTime::currentDateTimeUtc().addSecs(1);
    QCOMPARE(estacionPorId_.size(), 3 * kRondas);
    // The rows a table kept before it had commit times: their instant is the
    // one their date and time give. Norte's last ones are past its midnight.
    servidor_->sql(QStringLiteral(
        "UPDATE Registros SET Registrado = NULL WHERE Estacion = 'norte' AND Id % 2 = 0"));
    for (const QStringList& f : servidor_->sql(
             QStringLiteral("SELECT Id, Hora FROM Registros WHERE Registrado IS NULL"))) {
        const int minutos
            = QTime::fromString(f.at(1), QStringLiteral("HH:mm:ss")).msecsSinceStartOfDay() / 60000;
        const int i = (minutos - kEstaciones[0].desde + 24 * 60) % (24 * 60) / kEstaciones[0].paso;
        instantePorId_[f.at(0).toLongLong()] = instanteDeLaPared(kEstaciones[0], i);
    }
    QCOMPARE(instantePorId_.size(), kRondas / 2);
    // This program is a fourth station.
    qputenv("BASESTATION_NAME", "oficina");
}

void TestPlanta::cleanupTestCase()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    avisos_.reset();
    servidor_.reset();
}

void TestPlanta::capturar(QWidget* ventana, const char* nombre)
{
    const QByteArray carpeta = qgetenv("PLANTA_CAPTURAS");
    if (!carpeta.isEmpty())
        ventana->grab().save(QString::fromLocal8Bit(carpeta) + QLatin1Char('/')
                             + QLatin1String(nombre) + QStringLiteral(".png"));
}

void TestPlanta::grillaYFiltroPorEstacion()
{
    basestation::frmTabla v(url());
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    auto* tabla = v.findChild<QTableView*>(QStringLiteral("fgrTabla"));
    // The model behind the grid (its view holds the rows in sight only).
    const QAbstractItemModel* m
        = v.findChild<basestation::ModeloTabla*>(QStringLiteral("modeloTabla"));
    QCOMPARE(m->columnCount(), 6);
    QCOMPARE(m->headerData(5, Qt::Horizontal).toString(), QStringLiteral("Estación"));
    QCOMPARE(m->rowCount(), 3 * kRondas);
    // Rows in commit order, each with the station that sent it.
    int ida = 0;
    for (auto it = estacionPorId_.cbegin(); it != estacionPorId_.cend(); ++it, ++ida)
        QCOMPARE(m->index(ida, 5).data().toString(), it.value());
    QCOMPARE(m->index(0, 1).data().toString(), QStringLiteral("04/01/2027"));
    // The six columns side by side within the grid, every control in its place.
    QVERIFY(tabla->horizontalHeader()->sectionViewportPosition(5)
                + tabla->horizontalHeader()->sectionSize(5)
            <= tabla->viewport()->width());
    QCOMPARE(pruebas::controlesMalPuestos(&v), QString());

    auto* estacion = v.findChild<QComboBox*>(QStringLiteral("cboEstacionFiltro"));
    QVERIFY(estacion && estacion->isVisible());
    QCOMPARE(itemsDe(estacion), (QStringList{QString(), QStringLiteral("este"),
                                             QStringLiteral("norte"), QStringLiteral("sur")}));
    capturar(&v, "tabla-tres-estaciones");
    estacion->setEditText(QStringLiteral("sur"));
    auto* filtrar = v.findChild<QPushButton*>(QStringLiteral("cmdFiltrar"));
    filtrar->click();
    QCOMPARE(m->rowCount(), kRondas);
    for (int i = 0; i < m->rowCount(); ++i)
        QCOMPARE(m->index(i, 5).data().toString(), QStringLiteral("sur"));
    QCOMPARE(v.findChild<QLabel*>(QStringLiteral("lblCoinciden"))->text(),
             QStringLiteral("%1 registros coinciden").arg(kRondas));
    // With the motor too; and a name no row holds, compared exactly.
    v.findChild<QComboBox*>(QStringLiteral("cboMotorFiltro"))
        ->setEditText(QStringLiteral("Motor2"));
    filtrar->click();
    QCOMPARE(m->rowCount(), 7);
    v.findChild<QComboBox*>(QStringLiteral("cboMotorFiltro"))->setEditText(QString());
    estacion->setEditText(QStringLiteral("Sur"));
    filtrar->click();
    QCOMPARE(m->rowCount(), 0);
    v.findChild<QPushButton*>(QStringLiteral("cmdQuitarFiltro"))->click();
    QCOMPARE(estacion->currentText(), QString());
    QCOMPARE(m->rowCount(), 3 * kRondas);
    QVERIFY(avisos_->avisos.isEmpty());
}

void TestPlanta::registrosDiceLaEstacion()
{
    basestation::frmRegistros v(url());
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    auto* etiqueta = v.findChild<QLabel*>(QStringLiteral("lblEstacion"));
    QVERIFY(etiqueta);
    v.findChild<QPushButton*>(QStringLiteral("cmdUltimo"))->click();
    QCOMPARE(etiqueta->text(), QStringLiteral("Estación: ") + estacionDe(estacionPorId_.lastKey()));
    v.findChild<QPushButton*>(QStringLiteral("cmdAnterior"))->click();
    const qint64 penultima = std::prev(estacionPorId_.cend(), 2).key();
    QCOMPARE(etiqueta->text(), QStringLiteral("Estación: ") + estacionDe(penultima));
    QVERIFY(etiqueta->isVisible());
    // Below the window's own controls, in a place of its own.
    QCOMPARE(pruebas::controlesMalPuestos(&v), QString());
    const auto* imprime = v.findChild<QPushButton*>(QStringLiteral("cmdImprime"));
    QVERIFY(etiqueta->geometry().top() > imprime->geometry().bottom());
    capturar(&v, "registros-tres-estaciones");
}

void TestPlanta::graficoPorEstacionYMotor()
{
    basestation::frmGrafico v(url());
    v.setAttribute(Qt::WA_DeleteOnClose, false);
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QCoreApplication::processEvents();
    auto* lienzo = v.findChild<basestation::LienzoGrafico*>(QStringLiteral("picGrafico"));
    auto* elegir = v.findChild<QComboBox*>(QStringLiteral("cboEstacion"));
    QVERIFY(elegir);
    QCOMPARE(itemsDe(elegir),
             (QStringList{QStringLiteral("Todas las estaciones"), QStringLiteral("norte"),
                          QStringLiteral("sur"), QStringLiteral("este")}));
    const basestation::Decimado& todas = lienzo->decimado();
    QCOMPARE(todas.series.size(), size_t(12));
    QCOMPARE(todas.filas, qint64(3 * kRondas));
    // Each station's motors are lines of their own.
    for (int e = 0; e < 3; ++e)
        for (int motor = 1; motor <= 3; ++motor)
            QVERIFY(todas.series[basestation::lugarSerie(e, motor)].lecturas >= 6);
    // Norte's rows after its midnight count on the 5th, and sur's afternoon,
    // written in between with the same date, stays on the 4th.
    basestation::IndiceRegistros* indice = basestation::IndiceRegistros::tomar(url());
    const basestation::TablaInstantes& t = indice->tabla();
    const qint64 ultimaNorte = [&] {
        qint64 id = 0;
        for (auto it = estacionPorId_.cbegin(); it != estacionPorId_.cend(); ++it)
            if (it.value() == QLatin1String("norte"))
                id = it.key();
        return id;
    }();
    QCOMPARE(t.instanteDe(ultimaNorte).value_or(0) / 86400, QDate(2027, 1, 5).toJulianDay());
    QCOMPARE(t.instanteDe(estacionPorId_.lastKey() - 2).value_or(0),
             QDate(2027, 1, 4).toJulianDay() * 86400 + (14 * 60 + 19 * 15) * 60);
    indice->soltar();
    capturar(&v, "grafico-tres-estaciones");

    elegir->setCurrentIndex(2);
    emit elegir->activated(2);
    QCoreApplication::processEvents();
    lienzo->repaint();
    const basestation::Decimado& sur = lienzo->decimado();
    QCOMPARE(sur.filas, qint64(kRondas));
    for (size_t s = 0; s < sur.series.size(); ++s)
        QCOMPARE(sur.series[s].lecturas > 0, s / 4 == 1 && s % 4 != 0);
    capturar(&v, "grafico-una-estacion");
}

void TestPlanta::exportacionLeidaPorPythonYLibreOffice()
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("planta.csv"));
    {
        basestation::IndiceRegistros* indice = basestation::IndiceRegistros::tomar(url());
        QVERIFY(indice->sincronizar());
        basestation::ConsultaRegistros consulta(*indice);
        QFile archivo(csv);
        QVERIFY(archivo.open(QIODevice::WriteOnly));
        const basestation::ResultadoExportacion r = basestation::escribirCsv(
            consulta, basestation::FiltroRegistros(), std::nullopt, archivo, {});
        indice->soltar();
        QVERIFY2(r.bien, qPrintable(r.error));
        QCOMPARE(r.filas, qint64(3 * kRondas));
    }

    // Python: the delimiter found by the Sniffer, then every row in an
    // explicit dialect, each instant parsed as ISO 8601.
    QString error;
    const QJsonDocument py = python(QStringLiteral("csv"), csv, &error);
    QVERIFY2(!py.isNull(), qPrintable(error));
    const QJsonObject leido = py.object();
    QCOMPARE(leido.value(QStringLiteral("delimitadores")).toVariant().toStringList(),
             QStringList{QStringLiteral(";")});
    QCOMPARE(leido.value(QStringLiteral("cabecera")).toVariant().toStringList(),
             (QStringList{QStringLiteral("Motor"), QStringLiteral("Fecha"),
                          QStringLiteral("Temperatura"), QStringLiteral("Alarma"),
                          QStringLiteral("Hora"), QStringLiteral("Id"), QStringLiteral("Estacion"),
                          QStringLiteral("Instante")}));
    const QJsonArray filas = leido.value(QStringLiteral("filas")).toArray();
    const QJsonArray enUtc = leido.value(QStringLiteral("utc")).toArray();
    QCOMPARE(filas.size(), 3 * kRondas);
    QMap<QString, int> vistas;
    QStringList instantes;
    for (qsizetype k = 0; k < filas.size(); ++k) {
        const QStringList f = filas.at(k).toVariant().toStringList();
        QCOMPARE(f.size(), 8);
        const qint64 id = f.at(5).toLongLong();
        QCOMPARE(f.at(6), estacionDe(id));
        const Estacion* e = nullptr;
        for (const Estacion& x : kEstaciones)
            if (f.at(6) == QLatin1String(x.nombre))
                e = &x;
        QVERIFY(e);
        const int i = vistas[f.at(6)]++;
        // Fecha and Hora as the station wrote them.
        const Registro r = fila(*e, i);
        QCOMPARE(f.mid(0, 5), (QStringList{r.Motor, r.Fecha, r.Temperatura, r.Alarma, r.Hora}));
        if (instantePorId_.contains(id)) {
            // No commit time: the instant the date and time give.
            QCOMPARE(f.at(7), instantePorId_.value(id));
        } else {
            // The commit's, in Madrid's winter offset, the same instant Python reads.
            QVERIFY2(f.at(7).endsWith(QLatin1String("+01:00")), qPrintable(f.at(7)));
            const QDateTime t = QDateTime::fromString(f.at(7), Qt::ISODate);
            QVERIFY(t >= antes_ && t <= despues_);
            QCOMPARE(QDateTime::fromString(enUtc.at(k).toString(), Qt::ISODate), t);
        }
        instantes << f.at(7);
    }
    QCOMPARE(instantePorId_.last(), QStringLiteral("2027-01-05T00:10:00+01:00"));

    // LibreOffice in its default locale, and in the stations' Spanish.
    const QString perfil = dir.filePath(QStringLiteral("perfil"));
    const auto libreoffice = [&](const QString& filtro, const QString& salida) {
        QProcess p;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("HOME"), perfil);
        p.setProcessEnvironment(entorno);
        p.start(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=file://") + perfil,
                 QStringLiteral("--headless"), QStringLiteral("--infilter=") + filtro,
                 QStringLiteral("--convert-to"), QStringLiteral("fods"), QStringLiteral("--outdir"),
                 dir.filePath(salida), csv});
        return p.waitForFinished(180000) && p.exitCode() == 0;
    };
    QVERIFY(libreoffice(QStringLiteral("CSV:59,34,76,1"), QStringLiteral("defecto")));
    QVERIFY(libreoffice(QStringLiteral("CSV:59,34,76,1,,1034"), QStringLiteral("es")));
    // Each cell as LibreOffice took it: its type and its value.
    for (const char* carpeta : {"defecto", "es"}) {
        const QJsonDocument lo
            = python(QStringLiteral("fods"),
                     dir.filePath(QLatin1String(carpeta) + QStringLiteral("/planta.fods")), &error);
        QVERIFY2(!lo.isNull(), qPrintable(error));
        const QJsonArray hoja = lo.array();
        QVERIFY(hoja.size() >= 1 + 3 * kRondas);
        for (qsizetype k = 0; k < filas.size(); ++k) {
            const QStringList f = filas.at(k).toVariant().toStringList();
            const QJsonArray c = hoja.at(k + 1).toArray();
            const auto celda = [&c](int n) { return c.at(n).toVariant().toStringList(); };
            // The time of day, as a time.
            const QTime hora = QTime::fromString(f.at(4), QStringLiteral("HH:mm:ss"));
            QCOMPARE(celda(4), (QStringList{QStringLiteral("time"),
                                            hora.toString(QStringLiteral("'PT'HH'H'mm'M'ss'S'"))}));
            // The instant: as its exact text (an offset is not a date to this
            // LibreOffice), or as the date and time it says, never another.
            const QStringList instante = celda(7);
            if (instante.at(0) == QLatin1String("date"))
                QCOMPARE(instante.at(1), f.at(7).left(19));
            else
                QCOMPARE(instante, (QStringList{QStringLiteral("string"), f.at(7)}));
            if (qstrcmp(carpeta, "es") == 0) {
                // Read as the stations write it, the date is the day they meant.
                const QDate fecha = QDate::fromString(f.at(1), QStringLiteral("dd/MM/yyyy"));
                QCOMPARE(celda(1),
                         (QStringList{QStringLiteral("date"), fecha.toString(Qt::ISODate)}));
            }
        }
    }
}

// The grid window of a server store (its filter a line taller) and the chart
// with its station chooser: the lines printing writes stand where nothing else is.
void TestPlanta::impresionSinSolapes()
{
    QTemporaryDir dir;
    pruebas::DialogoPdf dialogo(dir.filePath(QStringLiteral("impreso.pdf")));
    basestation::frmTabla tabla(url());
    tabla.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tabla));
    tabla.findChild<QPushButton*>(QStringLiteral("cmdImprime"))->click();
    bool tinta = false;
    QCOMPARE(pruebas::bajoLasLineas(&tabla, &tinta), QStringList());
    QVERIFY(tinta);
    QCOMPARE(pruebas::paginasPdf(dir.filePath(QStringLiteral("impreso.pdf"))), 1);

    basestation::frmGrafico grafico(url());
    grafico.setAttribute(Qt::WA_DeleteOnClose, false);
    grafico.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grafico));
    grafico.findChild<QAction*>(QStringLiteral("MnuImprimir"))->trigger();
    QCOMPARE(pruebas::bajoLasLineas(&grafico, &tinta), QStringList());
    QVERIFY(tinta);
}

QTEST_MAIN(TestPlanta)
#include "test_planta.moc"
