// Opening a station window (frmControl, which counts the rows for its position
// caption), the record grid and ">I" of the record browser on logs of 1,000,
// 1,000,000 and 10,000,000 rows (the big ones also with 100 rows deleted here
// and there), and the program's resident memory with the grid open and
// scrolled to its end.
//
//   bench_visores [--carpeta DIR] [--generador RUTA] [--veces N]
//   bench_visores --medir RUTA [--veces N]        (one log, in this process)
//
// The logs are made once with bench_registros --crear (or the --generador given)
// and kept in DIR (default: bench-visores in the temporary folder) for later runs.

#include "../medicion.h"

#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/servidor.h"
#include "basestation/records/enlace.h"
#include "basestation/records/frmregistros.h"
#include "basestation/records/grillaregistros.h"
#include "basestation/serial/frmcontrol.h"
#include "basestation/tabla/frmtabla.h"
#include "shell/aplicacion.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using medicion::ms;
using medicion::residenteMb;

// Lets the event loop run until the widget has painted once more.
class Pintado : public QObject {
public:
    explicit Pintado(QWidget* w) : w_(w) { w->installEventFilter(this); }
    ~Pintado() override { w_->removeEventFilter(this); }
    void esperar()
    {
        hecho_ = false;
        QElapsedTimer limite;
        limite.start();
        while (!hecho_ && limite.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            hecho_ = true;
        return false;
    }

private:
    QWidget* w_;
    bool hecho_ = false;
};

double mediana(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QTableView* grilla(QWidget* v) { return v->findChild<QTableView*>(QStringLiteral("fgrTabla")); }

// Construct + show + first paint of the grid window; optionally to its last row.
double abrirTabla(const QString& ruta, std::unique_ptr<basestation::frmTabla>* quedarse = nullptr,
                  double* bajar = nullptr, double* mitad = nullptr)
{
    QElapsedTimer t;
    t.start();
    auto v = std::make_unique<basestation::frmTabla>(ruta);
    Pintado pintado(grilla(v.get())->viewport());
    v->show();
    pintado.esperar();
    const double abrir = ms(t);
    if (bajar) {
        t.restart();
        auto* g = v->findChild<basestation::GrillaRegistros*>(QStringLiteral("grilla"));
        const int filas
            = v->findChild<QAbstractItemModel*>(QStringLiteral("modeloTabla"))->rowCount();
        g->irA(filas - 1);
        pintado.esperar();
        *bajar = ms(t);
        // With gaps, the middle page's first id is walked to from the nearest page known.
        t.restart();
        g->irA(filas / 2);
        pintado.esperar();
        *mitad = ms(t);
    }
    if (quedarse)
        *quedarse = std::move(v);
    return abrir;
}

// Construct + show + first paint of a station window on the log of
// BASESTATION_DB; its store lets go of the file when it closes.
double abrirEstacion()
{
    QElapsedTimer t;
    t.start();
    double abrir = 0;
    {
        basestation::frmControl estacion;
        Pintado pintado(&estacion);
        estacion.show();
        pintado.esperar();
        abrir = ms(t);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return abrir;
}

int medir(const QString& ruta, int veces)
{
    // Fonts, style and plugins are loaded once per program: not the log's cost.
    {
        // Beside the file measured, or in the temporary folder for a server.
        const QString tibio = basestation::esServidor(ruta)
                                  ? QDir::temp().filePath(QStringLiteral("bench-visores.tibio"))
                                  : ruta + QStringLiteral(".tibio");
        QFile::remove(tibio);
        qputenv("BASESTATION_DB", QFile::encodeName(tibio));
        abrirEstacion();
        abrirTabla(tibio);
        basestation::frmRegistros b(tibio);
        QCoreApplication::processEvents();
        QFile::remove(tibio);
        QFile::remove(tibio + QStringLiteral("-wal"));
        QFile::remove(tibio + QStringLiteral("-shm"));
    }

    // Each opening of a station window counts the rows afresh: its store goes
    // with it.
    qputenv("BASESTATION_DB", QFile::encodeName(ruta));
    std::vector<double> estaciones;
    for (int i = 0; i < veces; ++i)
        estaciones.push_back(abrirEstacion());

    // The grid and the browser are opened from a station window, whose binding
    // has counted the rows already to show its position.
    QElapsedTimer reloj;
    reloj.start();
    basestation::EnlaceRegistros estacion(ruta);
    const qint64 cuenta = estacion.RecordCount();
    const double contar = ms(reloj);

    std::vector<double> aperturas;
    for (int i = 0; i < veces; ++i)
        aperturas.push_back(abrirTabla(ruta));
    std::unique_ptr<basestation::frmTabla> abierta;
    double bajar = 0, mitad = 0;
    aperturas.push_back(abrirTabla(ruta, &abierta, &bajar, &mitad));
    const int filasGrilla
        = abierta->findChild<QAbstractItemModel*>(QStringLiteral("modeloTabla"))->rowCount();
    const double rssTabla = residenteMb();

    // The browser beside the open grid, as in the running program.
    std::vector<double> activaciones, ultimos;
    QString etiqueta;
    for (int i = 0; i < veces; ++i) {
        basestation::frmRegistros b(ruta);
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        QMetaObject::invokeMethod(&b, "Form_Activate");
        activaciones.push_back(ms(t));
        auto* ultimo = b.findChild<QPushButton*>(QStringLiteral("cmdUltimo"));
        t.restart();
        ultimo->click();
        ultimos.push_back(ms(t));
        etiqueta = b.findChild<QLabel*>(QStringLiteral("lblRegistros"))->text();
    }
    const double rssTotal = residenteMb();
    if (cuenta != filasGrilla)
        return 1;
    std::printf("RESULTADO estacion=%.3f estacion1=%.3f contar=%.3f filas=%d abrir=%.3f "
                "abrir1=%.3f bajar=%.3f mitad=%.3f activar=%.3f "
                "activar1=%.3f "
                "ultimo=%.3f rssTabla=%.1f rssTotal=%.1f etiqueta=\"%s\"\n",
                mediana(estaciones), estaciones.front(), contar, filasGrilla, mediana(aperturas),
                aperturas.front(), bajar, mitad, mediana(activaciones), activaciones.front(),
                mediana(ultimos), rssTabla, rssTotal, qPrintable(etiqueta));
    return 0;
}

bool filasDe(const QString& ruta, qint64* filas)
{
    if (!QFileInfo::exists(ruta))
        return false;
    basestation::ConexionRegistros conexion(QStringLiteral("bench"));
    if (!conexion.abrir(ruta, basestation::Apertura::Lectura))
        return false;
    QSqlQuery q(conexion.db());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM Registros")) || !q.next())
        return false;
    *filas = q.value(0).toLongLong();
    return true;
}

bool ejecutar(const QString& ruta, const QString& sql)
{
    basestation::ConexionRegistros conexion(QStringLiteral("bench"));
    return conexion.abrir(ruta, basestation::Apertura::Escritura) && conexion.ejecutar(sql);
}

bool preparar(const QString& generador, const QString& ruta, int filas)
{
    qint64 hay = -1;
    if (filasDe(ruta, &hay) && hay == filas)
        return true;
    std::printf("creando %s (%d filas) con %s\n", qPrintable(QDir::toNativeSeparators(ruta)), filas,
                qPrintable(QDir::toNativeSeparators(generador)));
    std::fflush(stdout);
    const int rc
        = QProcess::execute(generador, {QStringLiteral("--crear"), ruta, QStringLiteral("--filas"),
                                        QString::number(filas)});
    return rc == 0 && filasDe(ruta, &hay) && hay == filas;
}

struct Fila {
    QString nombre;
    QHash<QString, QString> v;
    double num(const char* k) const { return v.value(QLatin1String(k)).toDouble(); }
};

bool correr(const QString& ruta, int veces, Fila* fila)
{
    QProcess hijo;
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    entorno.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    hijo.setProcessEnvironment(entorno);
    hijo.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--medir"), ruta, QStringLiteral("--veces"), QString::number(veces)});
    if (!hijo.waitForFinished(600000))
        return false;
    for (const QByteArray& linea : hijo.readAllStandardOutput().split('\n')) {
        if (!linea.startsWith("RESULTADO "))
            continue;
        const QString texto = QString::fromUtf8(linea.mid(10));
        const int comilla = texto.indexOf(QLatin1String("etiqueta=\""));
        for (const QString& par : texto.left(comilla).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            fila->v.insert(par.section(QLatin1Char('='), 0, 0), par.section(QLatin1Char('='), 1));
        fila->v.insert(QStringLiteral("etiqueta"), texto.mid(comilla + 10).chopped(1));
        return true;
    }
    std::fprintf(stderr, "%s", hijo.readAllStandardError().constData());
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The station window says in its list that there is no serial line, and opens.
    qputenv("BASESTATION_COM1", "/nonexistent/bench-visores-com1");
    QApplication app(argc, argv);
    shell::prepararAplicacion(app, "bench_visores");
    const QStringList args = app.arguments();
    const auto opcion = [&](const char* nombre, const QString& predeterminado) {
        const int i = args.indexOf(QLatin1String(nombre));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : predeterminado;
    };
    const int veces = std::max(1, opcion("--veces", QStringLiteral("5")).toInt());
    if (args.contains(QLatin1String("--medir")))
        return medir(opcion("--medir", QString()), veces);

    const QString carpeta
        = opcion("--carpeta", QDir::temp().filePath(QStringLiteral("bench-visores")));
    const QString generador = opcion("--generador", QStringLiteral(GENERADOR_REGISTROS));
    QDir().mkpath(carpeta);
    struct Archivo {
        QString nombre, ruta;
        int filas;
        bool huecos; // the same log after the operator deleted 100 rows here and there
    };
    const auto en
        = [&](const char* nombre) { return QDir(carpeta).filePath(QLatin1String(nombre)); };
    const std::vector<Archivo> archivos{
        {QStringLiteral("1.000"), en("mil.mdb"), 1000, false},
        {QStringLiteral("1.000.000"), en("millon.mdb"), 1000000, false},
        {QStringLiteral("1.000.000 con 100 huecos"), en("millon-huecos.mdb"), 1000000, true},
        {QStringLiteral("10.000.000"), en("diezmillones.mdb"), 10000000, false},
        {QStringLiteral("10.000.000 con 100 huecos"), en("diezmillones-huecos.mdb"), 10000000,
         true},
    };
    for (size_t i = 0; i < archivos.size(); ++i) {
        const Archivo& a = archivos[i];
        if (!a.huecos) {
            if (!preparar(generador, a.ruta, a.filas)) {
                std::fprintf(stderr, "no se pudo preparar %s\n", qPrintable(a.ruta));
                return 1;
            }
            continue;
        }
        // Every filas/100-th row, from the middle of the first block on.
        qint64 hay = -1;
        const int cada = a.filas / 100;
        if (filasDe(a.ruta, &hay) && hay == a.filas - 100)
            continue;
        QFile::remove(a.ruta);
        if (!QFile::copy(archivos[i - 1].ruta, a.ruta)
            || !ejecutar(a.ruta, QStringLiteral("DELETE FROM Registros WHERE rowid % %1 = %2")
                                     .arg(cada)
                                     .arg(cada / 2))) {
            std::fprintf(stderr, "no se pudo preparar %s\n", qPrintable(a.ruta));
            return 1;
        }
    }

    std::vector<Fila> filas;
    for (const Archivo& a : archivos) {
        filas.push_back({a.nombre, {}});
        if (!correr(a.ruta, veces, &filas.back())) {
            std::fprintf(stderr, "falló la medida de %s\n", qPrintable(a.ruta));
            return 1;
        }
    }

    std::printf(
        "\nmediana de %d veces (la primera entre paréntesis), en ms; memoria residente en MB\n",
        veces);
    std::printf("%-26s %18s %8s %18s %10s %10s %20s %8s %10s %12s  %s\n", "filas", "abrir estación",
                "contar", "abrir frmTabla", "al final", "a la mitad", "activar frmRegistros", ">I",
                "RSS tabla", "RSS + visor", "etiqueta tras >I");
    for (const Fila& f : filas) {
        std::printf(
            "%-26s %8.1f (%7.1f) %8.1f %8.1f (%7.1f) %10.1f %10.1f %9.1f (%8.1f) %8.2f %10.1f "
            "%12.1f  \"%s\"\n",
            qPrintable(f.nombre), f.num("estacion"), f.num("estacion1"), f.num("contar"),
            f.num("abrir"), f.num("abrir1"), f.num("bajar"), f.num("mitad"), f.num("activar"),
            f.num("activar1"), f.num("ultimo"), f.num("rssTabla"), f.num("rssTotal"),
            qPrintable(f.v.value(QStringLiteral("etiqueta"))));
    }
    const Fila& a = filas[0];
    const Fila& b = filas[1];
    const Fila& diez = filas[3];
    const Fila& diezHuecos = filas[4];
    const double razonAbrir = b.num("abrir") / a.num("abrir");
    const double razonUltimo = b.num("ultimo") / a.num("ultimo");
    std::printf("\nrazón 1.000.000 / 1.000: abrir frmTabla %.2f, >I %.2f\n", razonAbrir,
                razonUltimo);
    const bool tiempos = b.num("abrir") <= 300 && b.num("ultimo") <= 300 && a.num("abrir") <= 300
                         && a.num("ultimo") <= 300;
    const bool razones = razonAbrir <= 2 && razonUltimo <= 2;
    const bool memoria = b.num("rssTabla") < 200 && b.num("rssTotal") < 200;
    std::printf("objetivos: cada uno <= 300 ms %s; crecimiento <= 2x %s; < 200 MB residentes %s\n",
                tiempos ? "sí" : "NO", razones ? "sí" : "NO", memoria ? "sí" : "NO");
    // The first opening of each is a cold one: its count is not known yet.
    const bool grillaDiez = diezHuecos.num("abrir1") < 100 && diezHuecos.num("abrir") < 100;
    const bool memoriaDiez = diez.num("rssTabla") < 60 && diezHuecos.num("rssTabla") < 60;
    const bool estacionDiez = diez.num("estacion1") < 100 && diez.num("estacion") < 100
                              && diezHuecos.num("estacion1") < 100;
    std::printf("10.000.000: abrir frmTabla con huecos < 100 ms %s; RSS con la tabla abierta < 60 "
                "MB %s; abrir la estación < 100 ms %s\n",
                grillaDiez ? "sí" : "NO", memoriaDiez ? "sí" : "NO", estacionDiez ? "sí" : "NO");
    return tiempos && razones && memoria && grillaDiez && memoriaDiez && estacionDiez ? 0 : 2;
}
