#include "apoyo.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace pruebas {

VentanaPrueba::VentanaPrueba(const QString& ruta)
    : ventana_(std::make_unique<QWidget>()), mot_(new QLineEdit(ventana_.get())),
      fecha2_(new QLineEdit(ventana_.get())), temp_(new QLineEdit(ventana_.get())),
      alarma_(new QLineEdit(ventana_.get())), hora2_(new QLineEdit(ventana_.get())),
      enlace_(new basestation::EnlaceRegistros(ruta, ventana_.get()))
{
    using basestation::Campo;
    enlace_->enlazar(Campo::Motor, mot_);
    enlace_->enlazar(Campo::Fecha, fecha2_);
    enlace_->enlazar(Campo::Temperatura, temp_);
    enlace_->enlazar(Campo::Alarma, alarma_);
    enlace_->enlazar(Campo::Hora, hora2_);
}

void VentanaPrueba::mostrar(const basestation::Registro& r)
{
    lista = r.Motor;
    fecha1 = r.Fecha;
    temperatura = r.Temperatura;
    alarma = r.Alarma;
    hora = r.Hora;
}

basestation::Registro VentanaPrueba::enCajas() const
{
    return {mot_->text(), fecha2_->text(), temp_->text(), alarma_->text(), hora2_->text()};
}

basestation::Registro filaNumero(int i)
{
    const QString n = QString::number(i);
    return {QStringLiteral("M") + n, QStringLiteral("F") + n, QStringLiteral("T") + n,
            QStringLiteral("A") + n, QStringLiteral("H") + n};
}

namespace {

// A plain connection of the test, without the store's settings.
class Directa {
public:
    explicit Directa(const QString& ruta)
        : nombre_(QStringLiteral("prueba-directa-%1").arg(++contador_))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombre_);
        db_.setDatabaseName(ruta);
        db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db_.open())
            qWarning() << "no se abre" << ruta << db_.lastError().text();
    }
    ~Directa()
    {
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(nombre_);
    }
    QSqlDatabase& db() { return db_; }

private:
    static inline int contador_ = 0;
    QString nombre_;
    QSqlDatabase db_;
};

} // namespace

void crearArchivo(const QString& ruta, int n, bool conTabla)
{
    Directa d(ruta);
    QSqlQuery q(d.db());
    if (!conTabla) {
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE Otra (x TEXT)")));
        return;
    }
    QVERIFY2(q.exec(QStringLiteral("CREATE TABLE Registros (Motor TEXT, Fecha TEXT, "
                                   "Temperatura TEXT, Alarma TEXT, Hora TEXT)")),
             qPrintable(q.lastError().text()));
    QVERIFY(d.db().transaction());
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO Registros VALUES (?, ?, ?, ?, ?)")));
    for (int i = 1; i <= n; ++i) {
        const basestation::Registro r = filaNumero(i);
        q.bindValue(0, r.Motor);
        q.bindValue(1, r.Fecha);
        q.bindValue(2, r.Temperatura);
        q.bindValue(3, r.Alarma);
        q.bindValue(4, r.Hora);
        QVERIFY(q.exec());
    }
    QVERIFY(d.db().commit());
}

QList<basestation::Registro> filasEnArchivo(const QString& ruta)
{
    QList<basestation::Registro> filas;
    // Looking must not make the file.
    if (!QFileInfo(ruta).isFile())
        return filas;
    Directa d(ruta);
    QSqlQuery q(d.db());
    if (!q.exec(QStringLiteral(
            "SELECT Motor, Fecha, Temperatura, Alarma, Hora FROM Registros ORDER BY rowid")))
        return filas;
    while (q.next())
        filas.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                      q.value(3).toString(), q.value(4).toString()});
    return filas;
}

bool ejecutarEnArchivo(const QString& ruta, const QString& sql)
{
    Directa d(ruta);
    QSqlQuery q(d.db());
    return q.exec(sql);
}

void soltarPendientes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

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
