// Appends through GuardarRegistro against a plain SQLite loop with the same settings,
// makes large record files for the viewers' benchmarks, and times the binding on them.
//
//   bench_registros [--filas N] [--bloque B] [--carpeta DIR] [--variado] [--solo simple|guardar]
//                   [--conservar]
//
// Each run starts from new files unless --conservar: then the files of the
// folder are kept from run to run and appended to, as a logger keeps its file
// open, and the plain loop's WAL keeps the size it reached (persistent WAL: a
// fresh WAL grows with every commit, an append and a metadata flush each).
//   bench_registros --crear RUTA [--filas N]      (N defaults to 1,000,000)
//   bench_registros --navegar RUTA

#include "basestation/records/core/almacen.h"
#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/sentencias.h"
#include "basestation/records/enlace.h"
#include "basestation/records/guardarregistro.h"
#include "protocol/telegrama.h"
#include "shell/aplicacion.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTime>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using basestation::Campo;
using basestation::EnlaceRegistros;

// What a station window shows and its binding, without the window around it.
class Ventana final {
public:
    // Binds one box to each of the five fields. The boxes are members of this object, so the
    // pointers given to enlace_ stay valid for as long as it lives.
    explicit Ventana(const QString& ruta) : enlace_(ruta)
    {
        enlace_.enlazar(Campo::Motor, &mot_);
        enlace_.enlazar(Campo::Fecha, &fecha2_);
        enlace_.enlazar(Campo::Temperatura, &temperatura_);
        enlace_.enlazar(Campo::Alarma, &temp_);
        enlace_.enlazar(Campo::Hora, &hora2_);
        // As in the station windows, whose bound boxes are never shown.
        for (QLineEdit* oculto : {&mot_, &fecha2_, &temperatura_, &temp_, &hora2_})
            shell::cajaOculta(oculto);
    }
    // The texts the window would be showing. ConGuardarRegistro overwrites all five before each
    // save, so these starting values do not reach its rows.
    QString lista = QStringLiteral("Motor2"), fecha1 = QStringLiteral("21/12/2003"), temperatura,
            alarma = QStringLiteral("Activada"), hora = QStringLiteral("10:11:12");

    EnlaceRegistros& enlace() { return enlace_; }
    basestation::Registro registro() const
    {
        return basestation::registroMostrado(lista, fecha1, temperatura, alarma, hora);
    }

private:
    // Order matters: members are destroyed in reverse, so enlace_ goes first, while the boxes it
    // was bound to still exist.
    QLineEdit mot_, fecha2_, temperatura_, temp_, hora2_;
    EnlaceRegistros enlace_;
};

// Processor time of this process so far (user and system), in seconds.
double tiempoDeProcesador()
{
    // RUSAGE_SELF adds up all threads of the process, so work done on a background thread counts
    // too. Seconds and microseconds are summed apart: 1.6 s user and 0.7 s system give 1 + 1300000
    // / 1e6 = 2.3.
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_utime.tv_sec + uso.ru_stime.tv_sec
           + (uso.ru_utime.tv_usec + uso.ru_stime.tv_usec) / 1e6;
}

// Running totals for one side; medirBloque adds each block to them.
struct Medida {
    double segundos = 0;
    double procesador = 0; // seconds of processor time
};

// Ends the process with status 1, so the helpers below need no error result and their callers can
// take success for granted.
[[noreturn]] void fallar(sqlite3* db, const char* que)
{
    std::fprintf(stderr, "%s: %s\n", que, db ? sqlite3_errmsg(db) : "?");
    std::exit(1);
}

void ejecutar(sqlite3* db, const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fallar(db, sql);
}

// The caller owns the statement and must finalize it before closing db.
sqlite3_stmt* preparar(sqlite3* db, const char* sql)
{
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        fallar(db, sql);
    return s;
}

// Runs a statement that returns no rows and leaves it ready to run again. A result row would count
// as a failure, since SQLITE_DONE is the one result accepted. The reset keeps the bindings.
void paso(sqlite3* db, sqlite3_stmt* s)
{
    if (sqlite3_step(s) != SQLITE_DONE)
        fallar(db, sqlite3_sql(s));
    sqlite3_reset(s);
}

sqlite3* abrir(const QString& ruta, const char* sincronia)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(ruta).constData(), &db) != SQLITE_OK)
        fallar(db, "open");
    // Set before the first statement, so that the change to WAL and the table creation also wait
    // for another connection's lock.
    sqlite3_busy_timeout(db, basestation::kEsperaBloqueoMs);
    ejecutar(db, "PRAGMA journal_mode=WAL");
    ejecutar(db, sincronia);
    ejecutar(db, basestation::kCrearTablaRegistros);
    return db;
}

// The rows of a run. By default what the station window records from a stream of
// automatic telegrams whose temperature climbs and falls one degree a telegram:
// the motor follows the temperature band, the clock text changes every 50 rows,
// the date is the window's. With variado every field changes on every row.
struct Filas {
    // Makes each row in both forms before any clock starts: QString for GuardarRegistro and UTF-8
    // for the plain loop. The conversion to UTF-8 is thus left out of the plain loop's time. Row i
    // is the same in both vectors.
    Filas(int n, bool variado)
    {
        for (int i = 0; i < n; ++i) {
            const basestation::Registro r = variado ? filaVariada(i) : filaDeTelegrama(i);
            textos.push_back(r);
            bytes.push_back({r.Motor.toUtf8(), r.Fecha.toUtf8(), r.Temperatura.toUtf8(),
                             r.Alarma.toUtf8(), r.Hora.toUtf8()});
        }
    }
    // One second more every cada rows, from 10:00:00: row 125 with cada = 50 gives 10:00:02. QTime
    // wraps round at midnight.
    static QString hora(int i, int cada)
    {
        return QTime(10, 0).addSecs(i / cada).toString(QStringLiteral("HH:mm:ss"));
    }
    static basestation::Registro filaDeTelegrama(int i)
    {
        // A triangle wave of period 60 that climbs from 0 to 30 and comes back: i = 29 gives 29,
        // 30 gives 30, 45 gives 15 and 59 gives 1. The temperatures therefore run from 15 to 45.
        const int vaiven = i % 60 < 30 ? i % 60 : 60 - i % 60;
        const protocolo::Lectura l = protocolo::DecodificarTelegrama(
            protocolo::ComponerAutomatico(std::to_string(15 + vaiven)));
        return {QString::fromLatin1(l.Motor.c_str()), QStringLiteral("21/12/2003"),
                QString::fromLatin1(l.Temperatura.c_str()), QString::fromLatin1(l.Alarma.c_str()),
                hora(i, 50)};
    }
    // Row 61, for example, is Motor2, 20/02/2004, temperature 1, Activada, 10:01:01.
    static basestation::Registro filaVariada(int i)
    {
        return {QStringLiteral("Motor%1").arg(i % 3 + 1),
                QDate(2003, 12, 21).addDays(i).toString(QStringLiteral("dd/MM/yyyy")),
                QString::number(i % 60), QLatin1String(i % 2 ? "Activada" : "Inactivo"),
                hora(i, 1)};
    }
    std::vector<basestation::Registro> textos;
    // The fields in the order Motor, Fecha, Temperatura, Alarma, Hora, which BucleSimple binds to
    // parameters 1 to 5.
    std::vector<std::array<QByteArray, 5>> bytes;
};

qint64 tamano(const QString& ruta)
{
    const QFileInfo i(ruta);
    return i.exists() ? i.size() : 0;
}

// The plain loop: prepared BEGIN, INSERT and COMMIT, one row per transaction.
class BucleSimple {
public:
    BucleSimple(const QString& ruta, bool conservar)
        : db_(abrir(ruta, "PRAGMA synchronous=FULL")), empezar_(preparar(db_, "BEGIN")),
          insertar_(preparar(db_, basestation::kInsertarRegistro)),
          confirmar_(preparar(db_, "COMMIT"))
    {
        // The WAL stays at its size when the connection closes, as it stays
        // while a logger runs; the next run overwrites it from its start.
        int persistir = conservar ? 1 : 0;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persistir);
    }
    ~BucleSimple()
    {
        sqlite3_finalize(empezar_);
        sqlite3_finalize(insertar_);
        sqlite3_finalize(confirmar_);
        sqlite3_close(db_);
    }
    void escribir(const Filas& filas, int desde, int n)
    {
        for (int i = desde; i < desde + n; ++i) {
            paso(db_, empezar_);
            for (int c = 0; c < 5; ++c) {
                const QByteArray& b = filas.bytes[size_t(i)][size_t(c)];
                sqlite3_bind_text(insertar_, c + 1, b.constData(), int(b.size()), SQLITE_STATIC);
            }
            paso(db_, insertar_);
            paso(db_, confirmar_);
        }
    }

private:
    sqlite3* db_;
    sqlite3_stmt* empezar_;
    sqlite3_stmt* insertar_;
    sqlite3_stmt* confirmar_;
};

class ConGuardarRegistro {
public:
    explicit ConGuardarRegistro(const QString& ruta) : ventana_(ruta), antes_(filas()) { }
    void escribir(const Filas& filas, int desde, int n)
    {
        for (int i = desde; i < desde + n; ++i) {
            const basestation::Registro& r = filas.textos[size_t(i)];
            ventana_.lista = r.Motor;
            ventana_.fecha1 = r.Fecha;
            ventana_.temperatura = r.Temperatura;
            ventana_.alarma = r.Alarma;
            ventana_.hora = r.Hora;
            basestation::GuardarRegistro(ventana_.enlace(), ventana_.registro());
            // Each row waited for until its commit returned, as one telegram at a time.
            ventana_.enlace().almacen()->esperar();
        }
    }
    bool completo(int escritas)
    {
        return ventana_.enlace().filasPendientes() == 0 && filas() == antes_ + escritas;
    }

private:
    qint64 filas() { return ventana_.enlace().RecordCount(); }

    Ventana ventana_;
    qint64 antes_;
};

// Times one block and adds it to m. Processor time is read outside the wall-clock interval, so
// reading it does not lengthen the measured seconds.
template <typename Lado>
void medirBloque(Lado& lado, const Filas& filas, int desde, int n, Medida& m)
{
    const double cpu = tiempoDeProcesador();
    QElapsedTimer reloj;
    reloj.start();
    lado.escribir(filas, desde, n);
    m.segundos += reloj.nsecsElapsed() / 1e9;
    m.procesador += tiempoDeProcesador() - cpu;
}

// For 5000 rows in 2.5 s with 0.5 s of processor time this prints 2000 filas/s and 100.0 us.
void informar(const char* que, const Medida& m, double filas)
{
    std::printf("%-18s %8.0f filas/s  %7.1f us de procesador por fila\n", que, filas / m.segundos,
                m.procesador / filas * 1e6);
}

// Both sides write into files of the same folder, in alternating blocks, so
// that a disk that speeds up or slows down meets both alike.
int comparar(int filas, int bloque, const QString& carpeta, const QString& solo, bool variado,
             bool conservar)
{
    std::printf("%d filas de cada lado (%s), en bloques de %d, en %s (%s)\n", filas,
                variado ? "cada campo cambia en cada fila" : "telegramas automáticos", bloque,
                qPrintable(QDir::toNativeSeparators(carpeta)),
                conservar ? "archivos conservados" : "archivos nuevos");
    const Filas datos(filas, variado);
    const QDir dir(carpeta);
    const QString rutaSimple = dir.filePath(QStringLiteral("simple.mdb"));
    for (const char* nombre : {"simple.mdb", "guardar.mdb"}) {
        for (const char* sufijo : {"", "-wal", "-shm"})
            if (!conservar)
                QFile::remove(dir.filePath(QLatin1String(nombre) + QLatin1String(sufijo)));
    }
    const bool conSimple = solo != QLatin1String("guardar");
    const bool conGuardar = solo != QLatin1String("simple");
    const qint64 walAntes = tamano(rutaSimple + QStringLiteral("-wal"));
    std::unique_ptr<BucleSimple> simple;
    std::unique_ptr<ConGuardarRegistro> guardar;
    if (conSimple)
        simple = std::make_unique<BucleSimple>(rutaSimple, conservar);
    if (conGuardar)
        guardar = std::make_unique<ConGuardarRegistro>(dir.filePath(QStringLiteral("guardar.mdb")));
    Medida ms, mg;
    for (int desde = 0, b = 0; desde < filas; desde += bloque, ++b) {
        const int n = std::min(bloque, filas - desde);
        if (b % 2 == 0 && conSimple)
            medirBloque(*simple, datos, desde, n, ms);
        if (conGuardar)
            medirBloque(*guardar, datos, desde, n, mg);
        if (b % 2 == 1 && conSimple)
            medirBloque(*simple, datos, desde, n, ms);
    }
    if (conGuardar && !guardar->completo(filas)) {
        std::fprintf(stderr, "GuardarRegistro no escribió todas las filas\n");
        return 1;
    }
    std::printf("WAL, synchronous=FULL, una fila por transacción:\n");
    if (conSimple) {
        informar("bucle simple", ms, filas);
        std::printf("WAL del bucle simple: %lld KiB al empezar, %lld KiB al terminar\n",
                    static_cast<long long>(walAntes / 1024),
                    static_cast<long long>(tamano(rutaSimple + QStringLiteral("-wal")) / 1024));
    }
    if (conGuardar)
        informar("GuardarRegistro", mg, filas);
    if (conSimple && conGuardar)
        std::printf("razón GuardarRegistro / bucle simple: %.3f\n", ms.segundos / mg.segundos);
    return 0;
}

// Replaces whatever is at ruta with a file of filas rows whose contents depend on the row number
// alone, so two files of the same size hold the same data.
int crear(const QString& ruta, int filas)
{
    QFile::remove(ruta);
    QFile::remove(ruta + QStringLiteral("-wal"));
    QFile::remove(ruta + QStringLiteral("-shm"));
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QElapsedTimer reloj;
    reloj.start();
    // One transaction and no syncs while filling: it is a made-up file.
    sqlite3* db = abrir(ruta, "PRAGMA synchronous=OFF");
    sqlite3_stmt* insertar = preparar(db, basestation::kInsertarRegistro);
    static const char* const motores[] = {"Motor1", "Motor2", "Motor3"};
    static const char* const alarmas[] = {"Activada", "Inactivo"};
    const QDate inicio(2003, 12, 21);
    ejecutar(db, "BEGIN");
    for (int i = 0; i < filas; ++i) {
        // A thousand rows share each date: row 2500 falls on 23/12/2003.
        const QByteArray fecha
            = inicio.addDays(i / 1000).toString(QStringLiteral("dd/MM/yyyy")).toLatin1();
        // Rows are 7 s apart and the clock starts again after a day: row 12343 is at 86401 s,
        // which becomes 00:00:01.
        const QByteArray hora
            = QTime(0, 0).addSecs(i * 7 % 86400).toString(QStringLiteral("HH:mm:ss")).toLatin1();
        const QByteArray temperatura = QByteArray::number(i % 60);
        sqlite3_bind_text(insertar, 1, motores[i % 3], -1, SQLITE_STATIC);
        // These texts die at the end of each turn while the bindings outlast the reset, so SQLite
        // is told to copy them. The motor and alarm literals live for the whole run and need no
        // copy.
        sqlite3_bind_text(insertar, 2, fecha.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertar, 3, temperatura.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertar, 4, alarmas[i % 2], -1, SQLITE_STATIC);
        sqlite3_bind_text(insertar, 5, hora.constData(), -1, SQLITE_TRANSIENT);
        paso(db, insertar);
    }
    ejecutar(db, "COMMIT");
    sqlite3_finalize(insertar);
    sqlite3_close(db);
    std::printf("%s: %d filas en %.2f s\n", qPrintable(QDir::toNativeSeparators(ruta)), filas,
                reloj.nsecsElapsed() / 1e9);
    return 0;
}

// Times a single call of f and prints its value beside the time, so that a wrong count or position
// shows up in the output.
template <typename F> void medir(const char* que, F&& f)
{
    QElapsedTimer reloj;
    reloj.start();
    const qint64 valor = f();
    std::printf("%-44s %10.3f ms  (%lld)\n", que, reloj.nsecsElapsed() / 1e6,
                static_cast<long long>(valor));
}

// The steps share one binding and its current position, so their order is part of what is
// measured: the first RecordCount finds a binding just made, and the moves start from where the
// step before left it. The file itself is changed, losing one row per run.
int navegar(const QString& ruta)
{
    EnlaceRegistros e(ruta);
    medir("RecordCount (primera vez)", [&] { return e.RecordCount(); });
    medir("RecordCount", [&] { return e.RecordCount(); });
    medir("MoveLast + AbsolutePosition", [&] {
        e.MoveLast();
        return e.AbsolutePosition();
    });
    // The time printed is for the whole thousand moves, not for one.
    medir("1000 x MovePrevious + AbsolutePosition", [&] {
        for (int i = 0; i < 1000; ++i) {
            e.MovePrevious();
            e.AbsolutePosition();
        }
        return e.AbsolutePosition();
    });
    medir("MoveNext + AbsolutePosition", [&] {
        e.MoveNext();
        return e.AbsolutePosition();
    });
    medir("MoveFirst + AbsolutePosition", [&] {
        e.MoveFirst();
        return e.AbsolutePosition();
    });
    // Another program deletes a row: positions must be counted again, around the gap.
    {
        sqlite3* db = abrir(ruta, "PRAGMA synchronous=FULL");
        // OFFSET 1 picks the second row, so in a file made by --crear the rowids go 1, 3, 4 and a
        // rowid no longer equals its position.
        ejecutar(db, "DELETE FROM Registros WHERE rowid = (SELECT rowid FROM Registros "
                     "ORDER BY rowid LIMIT 1 OFFSET 1)");
        sqlite3_close(db);
    }
    medir("RecordCount tras un cambio de otro programa", [&] { return e.RecordCount(); });
    // Goes back to ten rows before the end outside medir, so that the moves are not part of the
    // time below.
    e.MoveLast();
    for (int i = 0; i < 10; ++i)
        e.MovePrevious();
    {
        sqlite3* db = abrir(ruta, "PRAGMA synchronous=FULL");
        // The added row is deleted at once: the file has changed for other connections, yet it
        // holds the same rows as before.
        ejecutar(db, "INSERT INTO Registros (Motor) VALUES ('otro programa')");
        ejecutar(db, "DELETE FROM Registros WHERE Motor = 'otro programa'");
        sqlite3_close(db);
    }
    medir("AbsolutePosition cerca del final, contada", [&] { return e.AbsolutePosition(); });
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto opcion = [&](const char* nombre, const QString& predeterminado) {
        const int i = args.indexOf(QLatin1String(nombre));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : predeterminado;
    };
    if (args.contains(QLatin1String("--crear")))
        return crear(opcion("--crear", QString()),
                     opcion("--filas", QStringLiteral("1000000")).toInt());
    if (args.contains(QLatin1String("--navegar")))
        return navegar(opcion("--navegar", QString()));

    QTemporaryDir temporal(QDir::current().filePath(QStringLiteral("bench-registros-XXXXXX")));
    const QString carpeta = opcion("--carpeta", temporal.path());
    QDir().mkpath(carpeta);
    return comparar(opcion("--filas", QStringLiteral("5000")).toInt(),
                    opcion("--bloque", QStringLiteral("100")).toInt(), carpeta,
                    opcion("--solo", QString()), args.contains(QLatin1String("--variado")),
                    args.contains(QLatin1String("--conservar")));
}
