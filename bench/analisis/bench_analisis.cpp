// The chart, the grid's filter and the export on record files of 1,000, 1,000,000
// and 10,000,000 rows: opening "Gráfico de Temperaturas", a zoom's redraw, a row
// that arrives while it is open, the resident memory with it open; the filter for
// a range of 1,000 rows and for half the file; the export of every row. Meanwhile
// a writer of its own appends rows with no wait on locks at all, and counts how
// often the file refused it (the station store gives up after 40 ms).
//
//   bench_analisis [--carpeta DIR] [--generador RUTA] [--sin-diez] [--veces N]
//   bench_analisis --medir RUTA [--veces N] [--captura PNG]   (one file, in this process)
//   bench_analisis --medir-servidor URL   (a server's table: the chart opened, two
//                                          filters, the export; bench/servidor/ingest_servidor)
//
// The files are made once with bench_registros --crear and kept in DIR (default:
// bench-analisis in the temporary folder); the 10,000,000-row one takes a while.
// The days the filters ask for are read from the file; a filter, an export or a
// chart that found no row fails the measurement.

#include "../medicion.h"

#include "basestation/analisis/elegirarchivo.h"
#include "basestation/analisis/grafico/frmgrafico.h"
#include "basestation/analisis/lienzografico.h"
#include "basestation/records/core/almacen.h"
#include "basestation/tabla/frmtabla.h"
#include "shell/aplicacion.h"
#include "shell/avisos.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using medicion::ms;
using medicion::residenteMb;

using basestation::LienzoGrafico;

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double maximo(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Lets the event loop run until the widget has painted once more.
bool esperarPintado(const LienzoGrafico* lienzo, int antes)
{
    QElapsedTimer limite;
    limite.start();
    while (lienzo->pintados() == antes && limite.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return lienzo->pintados() != antes;
}

// Message boxes are counted, not shown.
class SinCuadros final : public shell::Avisos {
public:
    void mensaje(QWidget*, const QString& t, shell::Icono, const QString&) override { ultimo = t; }
    void avisar(QWidget*, const QString& t, const QString&) override { ultimo = t; }
    void actualizar(const QString&, const QString& t) override { ultimo = t; }
    void beep() override { }
    QString ultimo;
};

// Another writer of the file, as a station window is one: appends a row every
// few milliseconds without any wait on a lock, and counts the refusals.
class Escritor {
public:
    Escritor(const QString& ruta, const QByteArray& fecha)
        : ruta_(QFile::encodeName(ruta)), fecha_(fecha)
    {
        hilo_ = std::thread([this] { correr(); });
    }
    ~Escritor() { parar(); }
    void parar()
    {
        fin_ = true;
        if (hilo_.joinable())
            hilo_.join();
    }
    int escritas() const { return escritas_; }
    int rechazadas() const { return rechazadas_; }
    double peorMs() const { return peor_; }
    qint64 primerId() const { return primerId_; }

private:
    void correr()
    {
        sqlite3* db = nullptr;
        sqlite3_open(ruta_.constData(), &db);
        sqlite3_busy_timeout(db, 0);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db,
                           "INSERT INTO Registros (Motor, Fecha, Temperatura, Alarma, Hora) "
                           "VALUES ('Motor1', ?, '25', 'Activada', '23:59:59')",
                           -1, &s, nullptr);
        sqlite3_bind_text(s, 1, fecha_.constData(), int(fecha_.size()), SQLITE_STATIC);
        while (!fin_) {
            QElapsedTimer t;
            t.start();
            const int rc = sqlite3_step(s);
            sqlite3_reset(s);
            peor_ = std::max(peor_, ms(t));
            if (rc == SQLITE_DONE) {
                if (primerId_ < 0)
                    primerId_ = sqlite3_last_insert_rowid(db);
                ++escritas_;
            } else {
                ++rechazadas_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    QByteArray ruta_, fecha_;
    std::thread hilo_;
    std::atomic<bool> fin_{false};
    std::atomic<int> escritas_{0}, rechazadas_{0};
    std::atomic<qint64> primerId_{-1};
    double peor_ = 0;
};

bool ejecutar(const QString& ruta, const char* sql)
{
    sqlite3* db = nullptr;
    bool bien = sqlite3_open(QFile::encodeName(ruta).constData(), &db) == SQLITE_OK;
    sqlite3_busy_timeout(db, 5000);
    bien = bien && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return bien;
}

// The first column of the first row; parametro, when given, bound to the one "?".
QByteArray texto(const QString& ruta, const char* sql, std::optional<qint64> parametro = {})
{
    sqlite3* db = nullptr;
    QByteArray v;
    if (sqlite3_open_v2(QFile::encodeName(ruta).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK
            && (!parametro || sqlite3_bind_int64(s, 1, *parametro) == SQLITE_OK)
            && sqlite3_step(s) == SQLITE_ROW)
            v = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return v;
}

qint64 entero(const QString& ruta, const char* sql)
{
    sqlite3* db = nullptr;
    qint64 v = -1;
    if (sqlite3_open_v2(QFile::encodeName(ruta).constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            v = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return v;
}

struct Filtrado {
    double primera = 0, despues = 0;
    qint64 filas = 0;
};

// The days the filters ask for, from the file: unDia, the second date in the
// file's order (its first full day; the first date in a file of one day), and
// from primero, the first date, to mitad, that of the middle row (half of a
// file written day after day). Empty texts when the file has no row.
struct Dias {
    QString primero, unDia, mitad;
};

Dias diasDelArchivo(const QString& ruta)
{
    const char* primera = "SELECT Fecha FROM Registros ORDER BY rowid LIMIT 1";
    const qint64 filas = entero(ruta, "SELECT count(*) FROM Registros");
    Dias d;
    d.primero = QString::fromUtf8(texto(ruta, primera));
    d.unDia = QString::fromUtf8(
        texto(ruta, "SELECT Fecha FROM Registros WHERE Fecha <> (SELECT Fecha FROM Registros "
                    "ORDER BY rowid LIMIT 1) ORDER BY rowid LIMIT 1"));
    if (d.unDia.isEmpty())
        d.unDia = d.primero;
    d.mitad = QString::fromUtf8(texto(ruta,
                                      "SELECT Fecha FROM Registros ORDER BY rowid LIMIT 1 OFFSET ?",
                                      std::max<qint64>(filas / 2 - 1, 0)));
    return d;
}

// What a measurement found: false, and said, when it found no row.
bool encontro(const char* que, qint64 filas)
{
    if (filas > 0)
        return true;
    std::fprintf(stderr, "%s no encontró ninguna fila: la medida no vale\n", que);
    return false;
}

// One filter of the grid's panel, applied twice (the first may read the index).
Filtrado filtrar(basestation::frmTabla& tabla, const QString& desde, const QString& hasta,
                 const QString& alarma, const QString& gradosDesde, const QString& gradosHasta)
{
    const auto caja = [&](const char* n) { return tabla.findChild<QLineEdit*>(QLatin1String(n)); };
    caja("txtDesde")->setText(desde);
    caja("txtHasta")->setText(hasta);
    caja("txtGradosDesde")->setText(gradosDesde);
    caja("txtGradosHasta")->setText(gradosHasta);
    tabla.findChild<QComboBox*>(QStringLiteral("cboAlarmaFiltro"))->setEditText(alarma);
    auto* filtrar = tabla.findChild<QPushButton*>(QStringLiteral("cmdFiltrar"));
    Filtrado f;
    for (double* destino : {&f.primera, &f.despues}) {
        QElapsedTimer t;
        t.start();
        filtrar->click();
        *destino = ms(t);
    }
    f.filas = tabla.findChild<QAbstractItemModel*>(QStringLiteral("modeloTabla"))->rowCount();
    return f;
}

// Every row of the grid's table to CSV in salida, through "Exportar..."; the ms it
// took, and *mb the size of the file.
double exportarTodas(basestation::frmTabla& tabla, const QTemporaryDir& salida, double* mb)
{
    const QString csv = salida.filePath(QStringLiteral("registros.csv"));
    basestation::instalarElegirArchivo(
        [&](QWidget*, const QString&, const QString&, const QString&) { return csv; });
    tabla.findChild<QPushButton*>(QStringLiteral("cmdQuitarFiltro"))->click();
    QElapsedTimer reloj;
    reloj.start();
    tabla.findChild<QPushButton*>(QStringLiteral("cmdExportar"))->click();
    const double exportar = ms(reloj);
    *mb = double(QFileInfo(csv).size()) / 1e6;
    return exportar;
}

// Fonts and style are loaded once per program: not the file's cost.
void calentar()
{
    QTemporaryDir tibio;
    basestation::frmGrafico g(tibio.filePath(QStringLiteral("t.mdb")));
    g.show();
    QCoreApplication::processEvents();
}

// "Gráfico de Temperaturas" of ruta, shown and painted once; *abrir: how long that took.
std::unique_ptr<basestation::frmGrafico> abrirGrafico(const QString& ruta, double* abrir)
{
    QElapsedTimer reloj;
    reloj.start();
    auto grafico = std::make_unique<basestation::frmGrafico>(ruta);
    grafico->resize(1200, 700);
    grafico->show();
    esperarPintado(grafico->findChild<LienzoGrafico*>(QStringLiteral("picGrafico")), 0);
    *abrir = ms(reloj);
    return grafico;
}

int medir(const QString& ruta, int veces, const QString& captura)
{
    SinCuadros cuadros;
    shell::instalarAvisos(&cuadros);
    const qint64 filas = entero(ruta, "SELECT count(*) FROM Registros");
    const qint64 ultimo = entero(ruta, "SELECT max(rowid) FROM Registros");
    // The station windows keep the store open; the chart finds it so.
    basestation::AlmacenRegistros* almacen = basestation::AlmacenRegistros::tomar(ruta);
    almacen->listo();
    calentar();

    // Rows of the other writer and the live ones carry the last date of the file.
    const QByteArray fecha = texto(ruta, "SELECT Fecha FROM Registros ORDER BY rowid DESC LIMIT 1");
    // The writer's latencies with nothing else going on, then in each phase.
    int escritas = 0, rechazadas = 0;
    std::vector<double> peores;
    std::unique_ptr<Escritor> escritor;
    const auto fase = [&](bool otra) {
        if (escritor) {
            escritor->parar();
            escritas += escritor->escritas();
            rechazadas += escritor->rechazadas();
            peores.push_back(escritor->peorMs());
        }
        escritor = otra ? std::make_unique<Escritor>(ruta, fecha) : nullptr;
    };
    fase(true);
    QTest::qWait(2000);
    fase(true);
    double abrir = 0;
    auto grafico = abrirGrafico(ruta, &abrir);
    auto* lienzo = grafico->findChild<LienzoGrafico*>(QStringLiteral("picGrafico"));
    const double rss = residenteMb();

    // Zooms of the wheel into the middle and out again, each drawn at once.
    std::vector<double> redibujos;
    const auto redibujar = [&] {
        QElapsedTimer t;
        t.start();
        lienzo->repaint();
        redibujos.push_back(ms(t));
    };
    for (int v = 0; v < veces; ++v) {
        lienzo->verTodo();
        redibujar();
        const basestation::VistaGrafico vista = lienzo->vista();
        const double medio = vista.t0 + (vista.t1 - vista.t0) * 0.37;
        for (int i = 0; i < 8; ++i) {
            lienzo->acercar(0.5, medio);
            redibujar();
        }
        for (int i = 0; i < 8; ++i) {
            lienzo->acercar(2, medio);
            redibujar();
        }
    }
    lienzo->verTodo();
    lienzo->repaint();
    const qint64 dibujadas = lienzo->decimado().filas;
    if (!captura.isEmpty())
        lienzo->grab().save(captura);

    // Rows recorded while the chart is open: commit to paint. The store writes
    // them: the other writer rests meanwhile, two writers would wait on each other.
    fase(false);
    std::vector<double> vivos;
    for (int i = 0; i < 20; ++i) {
        const int antes = lienzo->pintados();
        almacen->agregar({QStringLiteral("Motor2"), QString::fromUtf8(fecha),
                          QString::number(20 + i % 10), QStringLiteral("Inactivo"),
                          QStringLiteral("23:59:%1").arg(i, 2, 10, QLatin1Char('0'))});
        QElapsedTimer t;
        t.start();
        esperarPintado(lienzo, antes);
        vivos.push_back(ms(t));
    }
    grafico.reset();
    fase(true);

    // The grid and its filter; the index is already read once in this process
    // (as after the chart), so also a first filter in a process of its own below.
    basestation::frmTabla tabla(ruta);
    tabla.show();
    QCoreApplication::processEvents();
    // In the made-up file the second day holds rows 1,001 to 2,000, and the days
    // up to the middle row half of the file.
    const Dias dias = diasDelArchivo(ruta);
    const Filtrado mil = filtrar(tabla, dias.unDia, dias.unDia, {}, {}, {});
    const Filtrado mitadFecha = filtrar(tabla, dias.primero, dias.mitad, {}, {}, {});
    const Filtrado mitadAlarma = filtrar(tabla, {}, {}, QStringLiteral("Activada"), {}, {});
    const Filtrado mitadGrados
        = filtrar(tabla, {}, {}, {}, QStringLiteral("0"), QStringLiteral("29"));

    // Every row of the file to CSV.
    fase(true);
    QTemporaryDir salida(QFileInfo(ruta).absolutePath() + QStringLiteral("/export-XXXXXX"));
    double mbCsv = 0;
    const double exportar = exportarTodas(tabla, salida, &mbCsv);

    fase(false);
    // The bench's own rows go: the file stays the made-up one.
    const QByteArray borrar
        = QByteArrayLiteral("DELETE FROM Registros WHERE rowid > ") + QByteArray::number(ultimo);
    const bool limpio = ejecutar(ruta, borrar.constData());
    almacen->soltar();
    if (!encontro("el gráfico", dibujadas) || !encontro("el filtro de un día", mil.filas)
        || !encontro("el filtro de la mitad por fecha", mitadFecha.filas)
        || !encontro("el filtro por alarma", mitadAlarma.filas)
        || !encontro("el filtro por temperatura", mitadGrados.filas)
        || !encontro("la exportación", mbCsv > 0 ? filas : 0))
        return 1;
    std::printf("RESULTADO filas=%lld abrir=%.1f rss=%.1f zoom=%.2f zoommax=%.2f vivo=%.2f "
                "vivomax=%.2f mil=%.1f milfilas=%lld mitadfecha=%.1f mitadfechafilas=%lld "
                "alarma=%.1f alarmafilas=%lld grados=%.1f gradosfilas=%lld exportar=%.1f csv=%.1f "
                "escritas=%d rechazadas=%d peorsolo=%.1f peorgrafico=%.1f peorfiltro=%.1f "
                "peorexportar=%.1f limpio=%d\n",
                static_cast<long long>(filas), abrir, rss, mediana(redibujos), maximo(redibujos),
                mediana(vivos), maximo(vivos), mil.despues, static_cast<long long>(mil.filas),
                mitadFecha.despues, static_cast<long long>(mitadFecha.filas), mitadAlarma.despues,
                static_cast<long long>(mitadAlarma.filas), mitadGrados.despues,
                static_cast<long long>(mitadGrados.filas), exportar, mbCsv, escritas, rechazadas,
                peores[0], peores[1], peores[2], peores[3], limpio ? 1 : 0);
    return 0;
}

// The chart, the filter and the export on a server's table, as a station of it
// opens them: nothing else writes meanwhile.
int medirServidor(const QString& url)
{
    SinCuadros cuadros;
    shell::instalarAvisos(&cuadros);
    calentar();
    double abrir = 0;
    auto grafico = abrirGrafico(url, &abrir);
    auto* lienzo = grafico->findChild<LienzoGrafico*>(QStringLiteral("picGrafico"));
    const double rss = residenteMb();
    QElapsedTimer reloj;
    reloj.start();
    lienzo->repaint();
    const double redibujo = ms(reloj);
    const qint64 dibujadas = lienzo->decimado().filas;
    grafico.reset();

    basestation::frmTabla tabla(url);
    tabla.show();
    QCoreApplication::processEvents();
    const Filtrado todas = filtrar(tabla, {}, {}, QStringLiteral("Activada"), {}, {});
    const Filtrado grados = filtrar(tabla, {}, {}, {}, QStringLiteral("0"), QStringLiteral("29"));
    QTemporaryDir salida;
    double mbCsv = 0;
    const double exportar = exportarTodas(tabla, salida, &mbCsv);
    if (!encontro("el gráfico", dibujadas) || !encontro("el filtro por alarma", todas.filas)
        || !encontro("el filtro por temperatura", grados.filas)
        || !encontro("la exportación", mbCsv > 0 ? 1 : 0))
        return 1;
    std::printf(
        "RESULTADO abrir=%.1f rss=%.1f redibujo=%.1f alarma=%.1f alarmafilas=%lld "
        "grados=%.1f gradosfilas=%lld exportar=%.1f csv=%.1f aviso=%s\n",
        abrir, rss, redibujo, todas.despues, static_cast<long long>(todas.filas), grados.despues,
        static_cast<long long>(grados.filas), exportar, mbCsv,
        cuadros.ultimo.left(40).replace(QLatin1Char(' '), QLatin1Char('_')).toUtf8().constData());
    return 0;
}

// A first filter in a fresh process: the index is read for it.
int filtrarEnFrio(const QString& ruta)
{
    SinCuadros cuadros;
    shell::instalarAvisos(&cuadros);
    basestation::frmTabla tabla(ruta);
    tabla.show();
    QCoreApplication::processEvents();
    const QString dia = diasDelArchivo(ruta).unDia;
    const Filtrado mil = filtrar(tabla, dia, dia, {}, {}, {});
    if (!encontro("el primer filtro de un día", mil.filas))
        return 1;
    std::printf("RESULTADO frio=%.1f friofilas=%lld\n", mil.primera,
                static_cast<long long>(mil.filas));
    return 0;
}

bool preparar(const QString& generador, const QString& ruta, int filas)
{
    if (entero(ruta, "SELECT count(*) FROM Registros") == filas)
        return true;
    std::printf("creando %s (%d filas)\n", qPrintable(QDir::toNativeSeparators(ruta)), filas);
    std::fflush(stdout);
    return QProcess::execute(generador, {QStringLiteral("--crear"), ruta, QStringLiteral("--filas"),
                                         QString::number(filas)})
               == 0
           && entero(ruta, "SELECT count(*) FROM Registros") == filas;
}

using Valores = QHash<QByteArray, double>;

bool correr(const QStringList& argumentos, Valores* valores)
{
    QProcess hijo;
    hijo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    hijo.start(QCoreApplication::applicationFilePath(), argumentos);
    if (!hijo.waitForFinished(1800000) || hijo.exitStatus() != QProcess::NormalExit
        || hijo.exitCode() != 0)
        return false;
    for (const QByteArray& linea : hijo.readAllStandardOutput().split('\n')) {
        if (!linea.startsWith("RESULTADO "))
            continue;
        for (const QByteArray& par : linea.mid(10).split(' '))
            if (par.contains('='))
                valores->insert(par.split('=').first(), par.split('=').last().toDouble());
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    shell::prepararAplicacion(app, "bench_analisis");
    QCommandLineParser opciones;
    const QCommandLineOption carpetaOpcion(
        QStringLiteral("carpeta"), QStringLiteral("Dónde guardar los archivos de registros."),
        QStringLiteral("DIR"), QDir::temp().filePath(QStringLiteral("bench-analisis")));
    const QCommandLineOption generadorOpcion(
        QStringLiteral("generador"), QStringLiteral("bench_registros a usar."),
        QStringLiteral("RUTA"), QStringLiteral(GENERADOR_REGISTROS));
    const QCommandLineOption sinDiez(QStringLiteral("sin-diez"),
                                     QStringLiteral("Sin el archivo de 10.000.000 de filas."));
    const QCommandLineOption vecesOpcion(QStringLiteral("veces"),
                                         QStringLiteral("Vueltas de zoom por archivo."),
                                         QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption medirOpcion(QStringLiteral("medir"),
                                         QStringLiteral("Mide un archivo en este proceso."),
                                         QStringLiteral("RUTA"));
    const QCommandLineOption frioOpcion(QStringLiteral("frio"),
                                        QStringLiteral("Un primer filtro en este proceso."),
                                        QStringLiteral("RUTA"));
    const QCommandLineOption servidorOpcion(QStringLiteral("medir-servidor"),
                                            QStringLiteral("Mide la tabla de un servidor."),
                                            QStringLiteral("URL"));
    const QCommandLineOption capturaOpcion(QStringLiteral("captura"),
                                           QStringLiteral("Imagen del gráfico al abrirlo."),
                                           QStringLiteral("PNG"));
    opciones.addOptions({carpetaOpcion, generadorOpcion, sinDiez, vecesOpcion, medirOpcion,
                         frioOpcion, capturaOpcion, servidorOpcion});
    opciones.process(app);
    const int veces = std::max(1, opciones.value(vecesOpcion).toInt());
    if (opciones.isSet(medirOpcion))
        return medir(opciones.value(medirOpcion), veces, opciones.value(capturaOpcion));
    if (opciones.isSet(servidorOpcion))
        return medirServidor(opciones.value(servidorOpcion));
    if (opciones.isSet(frioOpcion))
        return filtrarEnFrio(opciones.value(frioOpcion));

    const QString carpeta = opciones.value(carpetaOpcion);
    const QString generador = opciones.value(generadorOpcion);
    QDir().mkpath(carpeta);
    struct Archivo {
        const char* nombre;
        int filas;
    };
    std::vector<Archivo> archivos{{"mil.mdb", 1000}, {"millon.mdb", 1000000}};
    if (!opciones.isSet(sinDiez))
        archivos.push_back({"diez-millones.mdb", 10000000});

    std::vector<Valores> resultados;
    for (const Archivo& a : archivos) {
        const QString ruta = QDir(carpeta).filePath(QLatin1String(a.nombre));
        Valores v;
        if (!preparar(generador, ruta, a.filas)
            || !correr({QStringLiteral("--medir"), ruta, QStringLiteral("--veces"),
                        QString::number(veces)},
                       &v)
            || !correr({QStringLiteral("--frio"), ruta}, &v)) {
            std::fprintf(stderr, "falló la medida de %s\n", qPrintable(ruta));
            return 1;
        }
        resultados.push_back(v);
    }

    std::printf("\nen ms salvo donde se dice; memoria residente en MB; %d veces cada zoom\n",
                veces);
    std::printf("%-12s %8s %6s %12s %14s %12s %14s %16s %14s %14s %10s %18s\n", "filas", "abrir",
                "RSS", "zoom (máx)", "fila viva (máx)", "1.000 filas", "1.000 en frío",
                "mitad por fecha", "mitad alarma", "mitad grados", "exportar",
                "escritor: filas/rech.");
    for (size_t i = 0; i < archivos.size(); ++i) {
        const Valores& v = resultados[i];
        std::printf("%-12d %8.1f %6.0f %5.1f (%4.1f) %7.2f (%5.2f) %5.1f (%5.0f) %6.1f (%5.0f) "
                    "%7.1f (%7.0f) %6.1f (%7.0f) %6.1f (%7.0f) %10.0f %8.0f/%.0f\n",
                    archivos[i].filas, v["abrir"], v["rss"], v["zoom"], v["zoommax"], v["vivo"],
                    v["vivomax"], v["mil"], v["milfilas"], v["frio"], v["friofilas"],
                    v["mitadfecha"], v["mitadfechafilas"], v["alarma"], v["alarmafilas"],
                    v["grados"], v["gradosfilas"], v["exportar"], v["escritas"], v["rechazadas"]);
    }
    std::printf(
        "\nescritor sin esperas: la escritura más lenta, en ms, sin nada más / con el gráfico "
        "/ con el filtro / con la exportación\n");
    for (size_t i = 0; i < archivos.size(); ++i) {
        const Valores& v = resultados[i];
        std::printf("%-12d %8.1f %8.1f %8.1f %8.1f\n", archivos[i].filas, v["peorsolo"],
                    v["peorgrafico"], v["peorfiltro"], v["peorexportar"]);
    }
    const Valores& m = resultados[1];
    std::printf("\nobjetivos en 1.000.000 filas: abrir < 500 ms %s; zoom < 50 ms %s; "
                "RSS < 250 MB %s; filtro de 1.000 < 300 ms %s; de la mitad < 1 s %s; "
                "exportar < 5 s %s; ninguna escritura rechazada %s\n",
                m["abrir"] < 500 ? "sí" : "NO", m["zoommax"] < 50 ? "sí" : "NO",
                m["rss"] < 250 ? "sí" : "NO", std::max(m["mil"], m["frio"]) < 300 ? "sí" : "NO",
                std::max({m["mitadfecha"], m["alarma"], m["grados"]}) < 1000 ? "sí" : "NO",
                m["exportar"] < 5000 ? "sí" : "NO", m["rechazadas"] == 0 ? "sí" : "NO");
    return 0;
}
