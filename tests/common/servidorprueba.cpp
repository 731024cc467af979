/*
 * Runs a PostgreSQL server for tests through a Python script, one process per action, with the
 * temporary folder as the argument that ties the runs together. The constructor keeps the URL that
 * the script prints; the destructor asks the script to remove the cluster. The actions go through
 * correr, which blocks until the script ends or its time runs out and leaves the reason of a
 * failure in error_.
 */
#include "servidorprueba.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace pruebas {

namespace {

const QString kGuion = QStringLiteral(ESTACIONES_FUENTES "/tests/servicios/servidorpg.py");

} // namespace

ServidorDePrueba::ServidorDePrueba()
{
    QString salida;
    if (carpeta_.isValid() && correr({QStringLiteral("crear"), carpeta_.path()}, &salida))
        url_ = salida.trimmed();
}

ServidorDePrueba::~ServidorDePrueba()
{
    // carpeta_ is destroyed only after this body, so the folder still exists while the script
    // works on it.
    if (carpeta_.isValid())
        correr({QStringLiteral("borrar"), carpeta_.path()});
}

QString ServidorDePrueba::clave() { return QStringLiteral("clave-de-prueba-7Qx"); }

QString ServidorDePrueba::url(const QString& usuario, const QString& clave,
                              const QString& base) const
{
    // The port is known only from the stored URL, where ":5433/" after the host gives 5433.
    const QRegularExpression puerto(QStringLiteral("@127\\.0\\.0\\.1:(\\d+)/"));
    const QString numero = puerto.match(url_).captured(1);
    const QString credencial = clave.isEmpty() ? usuario : usuario + QLatin1Char(':') + clave;
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(credencial, numero, base);
}

bool ServidorDePrueba::parar() { return correr({QStringLiteral("parar"), carpeta_.path()}); }

bool ServidorDePrueba::arrancar() { return correr({QStringLiteral("arrancar"), carpeta_.path()}); }

QList<QStringList> ServidorDePrueba::sql(const QString& texto, const QString& base)
{
    QString salida;
    QList<QStringList> filas;
    if (!correr({QStringLiteral("sql"), carpeta_.path(), base, texto}, &salida)) {
        QTest::qFail(qPrintable(QStringLiteral("psql: ") + error_), __FILE__, __LINE__);
        return filas;
    }
    // Output "1|a" and "2|b" on two lines gives two rows of two fields; empty lines are dropped.
    for (const QString& linea : salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        filas << linea.split(QLatin1Char('|'));
    return filas;
}

bool ServidorDePrueba::correr(const QStringList& argumentos, QString* salida)
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{kGuion} + argumentos);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        error_ = QStringLiteral("servidorpg.py no terminó");
        return false;
    }
    // Filled before the exit check, so it may hold partial output on failure; callers use it only
    // on true.
    if (salida)
        *salida = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        error_ = QString::fromUtf8(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

} // namespace pruebas
