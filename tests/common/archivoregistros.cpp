/*
 * Reads a record file back through SQLite for tests, apart from the store that writes it. Both
 * readers pass a lambda to conArchivo, which waits for the store, opens the file, runs the lambda
 * and drops the connection. If the file is missing or does not open, the lambda never runs and the
 * reader returns its initial value. Registro also gets the equality and text form that QCOMPARE
 * uses.
 */
#include "archivoregistros.h"

#include "basestation/records/core/almacen.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <functional>

namespace pruebas {

namespace {

// Runs leer on a read-only connection of its own, which goes when it is done.
void conArchivo(const QString& ruta, const std::function<void(QSqlDatabase&)>& leer)
{
    // What this process handed to the store's writer is in the file first.
    basestation::AlmacenRegistros* almacen = basestation::AlmacenRegistros::tomar(ruta);
    almacen->esperar();
    almacen->soltar();
    if (!QFileInfo(ruta).isFile())
        return;
    static int numero = 0;
    // addDatabase replaces a connection already registered under the same name, so each call takes
    // a fresh one: lector-1, then lector-2.
    const QString nombre = QStringLiteral("lector-%1").arg(++numero);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre);
        db.setDatabaseName(ruta);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
        if (db.open())
            leer(db);
    }
    // The block above has ended db's life by now; removing a connection while a handle to it
    // exists makes Qt warn and breaks its queries.
    QSqlDatabase::removeDatabase(nombre);
}

} // namespace

QString ArchivosDePrueba::nuevo()
{
    const QString ruta = carpeta_.filePath(QStringLiteral("registros%1.mdb").arg(++numero_));
    qputenv("BASESTATION_DB", ruta.toLocal8Bit());
    return ruta;
}

QList<basestation::Registro> filasEnArchivo(const QString& ruta)
{
    QList<basestation::Registro> filas;
    conArchivo(ruta, [&filas](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(QStringLiteral(
            "SELECT Motor, Fecha, Temperatura, Alarma, Hora FROM Registros ORDER BY rowid"));
        while (q.next())
            filas.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                          q.value(3).toString(), q.value(4).toString()});
    });
    return filas;
}

qint64 contarEnArchivo(const QString& ruta)
{
    // Stays -1 if the lambda never runs or the query fails, which tells an unreadable table from
    // an empty one (0).
    qint64 n = -1;
    conArchivo(ruta, [&n](QSqlDatabase& db) {
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT count(*) FROM Registros")) && q.next())
            n = q.value(0).toLongLong();
    });
    return n;
}

} // namespace pruebas

namespace basestation {

bool operator==(const Registro& a, const Registro& b)
{
    return a.Motor == b.Motor && a.Fecha == b.Fecha && a.Temperatura == b.Temperatura
           && a.Alarma == b.Alarma && a.Hora == b.Hora;
}

char* toString(const Registro& r)
{
    return QTest::toString(
        QStringLiteral("{%1|%2|%3|%4|%5}").arg(r.Motor, r.Fecha, r.Temperatura, r.Alarma, r.Hora));
}

} // namespace basestation
