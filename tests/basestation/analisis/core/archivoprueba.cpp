/*
 * Makes SQLite record files with known contents for the tests, and reads CSV files back through
 * Python. Rows are first built in memory as FilaConocida, partly with the values a correct reading
 * should give, and escribirArchivo then stores only their texts and ids. The generators use no
 * clock and no varying seed, so each run gives the same rows.
 */
#include "archivoprueba.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QTime>

#include <sqlite3.h>

#include <cmath>
#include <tuple>

namespace pruebas {

std::vector<FilaConocida> filasConocidas()
{
    // Instants are seconds counted from Julian day 0 at midnight, so t % 86400 is the second of
    // the day.
    const qint64 d21 = QDate(2003, 12, 21).toJulianDay() * 86400;
    std::vector<FilaConocida> filas;
    for (int i = 0; i < 300; ++i) {
        FilaConocida f;
        f.id = i + 1;
        f.Motor = QStringLiteral("Motor%1").arg(i % 3 + 1);
        // Row 0 is at 22:00, row 120 at 00:00 of the 22nd and row 199 at 01:19, all dated the
        // 21st. Row 200 starts at 08:00 and row 299 ends at 09:39.
        const qint64 t
            = i < 200 ? d21 + 22 * 3600 + i * 60 : d21 + 86400 + 8 * 3600 + (i - 200) * 60;
        f.Fecha = i < 200 ? QStringLiteral("21/12/2003") : QStringLiteral("22/12/2003");
        f.Hora = QTime(0, 0).addSecs(int(t % 86400)).toString(QStringLiteral("HH:mm:ss"));
        f.instante = t;
        f.Temperatura = QString::number(15 + i % 20);
        f.grados = 15 + i % 20;
        f.Alarma = i % 5 == 0 ? QStringLiteral("Inactivo") : QStringLiteral("Activada");
        filas.push_back(f);
    }
    // From here single rows are spoiled. Where a text becomes unreadable its expected value is
    // reset with it; the two must stay in step. Index 7 is the row with id 8.
    filas[7].Fecha = QStringLiteral("31/02/2003");
    filas[7].instante.reset();
    filas[13].Hora = QStringLiteral("25:00:00");
    filas[13].instante.reset();
    filas[150].Hora = QStringLiteral("1:30");
    filas[150].instante.reset();
    filas[21].Temperatura = QStringLiteral("caliente");
    filas[21].grados.reset();
    filas[250].Temperatura = QString();
    filas[250].grados.reset();
    filas[33].Motor = QStringLiteral("Motor 1");
    // Texts a spreadsheet must not run, and that a CSV must quote.
    filas[40].Motor = QStringLiteral("=HYPERLINK(\"x\";\"y\")");
    filas[41].Motor = QStringLiteral("a;b");
    filas[42].Motor = QStringLiteral("dos\r\nlíneas");
    // Begins with a minus sign, as a formula may, yet it is a valid number and keeps its expected
    // value.
    filas[43].Temperatura = QStringLiteral("-5");
    filas[43].grados = -5;
    filas[44].Motor = QStringLiteral("@SUMA(A1)");
    return filas;
}

namespace {

sqlite3* abrir(const QString& ruta)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(ruta).constData(), &db) != SQLITE_OK) {
        // SQLite usually hands over a connection even when opening fails, and it has to be closed
        // too.
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to five seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

} // namespace

bool escribirArchivo(const QString& ruta, const std::vector<FilaConocida>& filas)
{
    sqlite3* db = abrir(ruta);
    if (!db)
        return false;
    bool bien = sqlite3_exec(db,
                             "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS Registros (Motor "
                             "TEXT, Fecha TEXT, Temperatura TEXT, Alarma TEXT, Hora TEXT); BEGIN",
                             nullptr, nullptr, nullptr)
                == SQLITE_OK;
    sqlite3_stmt* s = nullptr;
    bien = bien
           && sqlite3_prepare_v2(db,
                                 "INSERT INTO Registros (rowid, Motor, Fecha, Temperatura, Alarma, "
                                 "Hora) VALUES (?, ?, ?, ?, ?, ?)",
                                 -1, &s, nullptr)
                  == SQLITE_OK;
    for (const FilaConocida& f : filas) {
        if (!bien)
            break;
        // The id is written as the rowid, so a repeated one makes the step fail and ends the loop.
        sqlite3_bind_int64(s, 1, f.id);
        // Same order as the text columns of the INSERT. Parameters count from 1 and the first is
        // the id, so text c goes to c + 2.
        const QString* textos[] = {&f.Motor, &f.Fecha, &f.Temperatura, &f.Alarma, &f.Hora};
        for (int c = 0; c < 5; ++c) {
            const QByteArray b = textos[c]->toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, because b is gone before the step
            // runs.
            sqlite3_bind_text(s, c + 2, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        }
        bien = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
    }
    // Finalized before closing, since sqlite3_close refuses while a statement is alive. After a
    // failure there is no COMMIT, and closing rolls the rows back.
    sqlite3_finalize(s);
    bien = bien && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return bien;
}

bool ejecutar(const QString& ruta, const QString& sql)
{
    sqlite3* db = abrir(ruta);
    const bool bien
        = db && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Closing a null connection does nothing, so a failed abrir needs no case of its own.
    sqlite3_close(db);
    return bien;
}

bool archivoGrande(const QString& ruta, int n)
{
    std::vector<FilaConocida> filas;
    filas.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        FilaConocida f;
        f.id = i + 1;
        f.Motor = QStringLiteral("Motor%1").arg(i % 3 + 1);
        // Each date holds 10000 rows, 8 seconds apart: the last is at 79992 s, 22:13:12, so the
        // time never runs past midnight. Row 10000 opens the next date at 00:00:00.
        f.Fecha = QDate(2003, 12, 21).addDays(i / 10000).toString(QStringLiteral("dd/MM/yyyy"));
        f.Hora = QTime(0, 0).addSecs(i % 10000 * 8).toString(QStringLiteral("HH:mm:ss"));
        f.Temperatura = QString::number(i % 40);
        f.Alarma = i % 2 ? QStringLiteral("Activada") : QStringLiteral("Inactivo");
        filas.push_back(f);
    }
    return escribirArchivo(ruta, filas);
}

bool archivoDeDias(const QString& ruta)
{
    const qint64 d21 = QDate(2003, 12, 21).toJulianDay() * 86400;
    const qint64 desde = d21 + 18 * 3600, cambio = d21 + 2 * 86400 + 8 * 3600;
    const qint64 hasta = d21 + 3 * 86400 + 9 * 3600 + 59 * 60;
    // The fixed seed repeats the same noise in every run.
    QRandomGenerator azar(21);
    std::vector<FilaConocida> filas;
    QString motor = QStringLiteral("Motor2");
    for (qint64 t = desde; t <= hasta; t += 60) {
        FilaConocida f;
        f.id = qint64(filas.size()) + 1;
        const double hora = double(t % 86400) / 3600;
        // The curve peaks at 15:00 with 34.0 and bottoms at 03:00 with 21.0; the noise adds from
        // -1.00 to +0.98.
        const double grados
            = 27.5 + 6.5 * std::sin((hora - 9) / 24 * 2 * M_PI) + (azar.bounded(100) - 50) / 50.0;
        const QString texto = QString::number(grados, 'f', 1);
        // A value outside every band, such as 25.95 or 20.5, leaves motor as the previous row had
        // it, which is why it is declared outside the loop.
        for (const auto& [bajo, alto, nombre] :
             {std::tuple(21.0, 25.9, "Motor1"), std::tuple(26.0, 30.9, "Motor2"),
              std::tuple(31.0, 35.9, "Motor3")})
            if (grados >= bajo && grados <= alto)
                motor = QLatin1String(nombre);
        f.Motor = motor;
        f.Temperatura = texto;
        f.Fecha = t < cambio ? QStringLiteral("21/12/2003") : QStringLiteral("23/12/2003");
        f.Hora = QTime(0, 0).addSecs(int(t % 86400)).toString(QStringLiteral("HH:mm:ss"));
        f.Alarma
            = hora >= 1 && hora < 3.5 ? QStringLiteral("Inactivo") : QStringLiteral("Activada");
        f.instante = t;
        filas.push_back(f);
    }
    filas.front().Temperatura.clear();
    // The loop makes 3840 rows, so the index exists; it is the row of 10:40 on the 22nd.
    filas[1000].Fecha = QStringLiteral("xx/12/2003");
    return escribirArchivo(ruta, filas);
}

QList<QStringList> leerCsvConPython(const QString& csv)
{
    QProcess python;
    python.start(QStringLiteral(PYTHON), {QStringLiteral(LEER_CSV), csv});
    // False also when Python could not be started. The empty list returned then looks the same as
    // that of an empty CSV.
    if (!python.waitForFinished(30000) || python.exitCode() != 0) {
        qWarning() << python.readAllStandardError();
        return {};
    }
    QList<QStringList> filas;
    // The script's output is taken as a JSON array of arrays of strings; output that does not
    // parse gives no rows.
    for (const QJsonValue& fila : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList campos;
        for (const QJsonValue& campo : fila.toArray())
            campos << campo.toString();
        filas << campos;
    }
    return filas;
}

} // namespace pruebas
