#pragma once
// The one writer of a record file in this process: every binding of the file
// appends and deletes through it, so rows keep their order and a row the file
// refuses now waits in memory, in order, until the file takes it.
// Internal to the record library; windows use EnlaceRegistros.

#include "basestation/records/enlace.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

#include <deque>
#include <optional>

class QSqlError;
struct sqlite3;
struct sqlite3_stmt;

namespace basestation {

class AlmacenRegistros : public QObject {
    Q_OBJECT
public:
    // The store of the file at ruta, made on first use; each tomar() needs a soltar().
    static AlmacenRegistros* tomar(const QString& ruta);
    void soltar();

    static QString clave(const QString& ruta);
    const QString& ruta() const { return ruta_; }

    // The file is open and has the table (tries to make it so when it is not yet).
    bool listo();

    // Appends now and gives the new row's id, or keeps the row behind those
    // already waiting and gives -1.
    qint64 agregar(const Registro& registro);
    // Deletes one stored row; on refusal says why in *motivo.
    bool borrar(qint64 id, QString* motivo);

    // Stored rows (those waiting in memory are not counted).
    qint64 cuenta();
    // The count as last known, without asking the file; -1 when unknown.
    qint64 cuentaConocida() const { return cuenta_; }
    quint64 generacionConocida() const { return generacion_; }
    // Stored rows that come before the row id (in append order).
    qint64 contarAntes(qint64 id);
    // Changes whenever another process changed the file: counts and positions
    // worked out before no longer hold.
    quint64 generacion();

    int pendientes() const { return static_cast<int>(cola_.size()); }
    // Writes what is waiting, in order, as far as the file allows (the timer's job).
    void reintentar();

    static constexpr int kReintentoMs = 500;

signals:
    void filaAgregada(qint64 id);
    void filaBorrada(qint64 id);

private:
    explicit AlmacenRegistros(const QString& ruta);
    ~AlmacenRegistros() override;

    bool preparar();
    qint64 escribir(const Registro& registro);
    void cerrar();
    void anotarFallo(const QString& motivo);
    void anotarFallo(const QSqlError& error);
    void empezarEpisodio();
    void terminarEpisodio();
    void liberarSiLibre();
    void ultimoIntento();

    QString ruta_;
    QString conexion_;
    QSqlDatabase db_;
    // The append runs on the driver's own handle: Qt's binding layer costs more
    // per row than the rest of a save, the sync to disk aside.
    sqlite3* sqlite_ = nullptr;
    sqlite3_stmt* insertar_ = nullptr;
    std::optional<QSqlQuery> version_;
    int usuarios_ = 0;

    std::deque<Registro> cola_;
    QTimer reintento_;
    QString motivo_;
    bool enFallo_ = false;
    int escritosEnFallo_ = 0;

    qint64 cuenta_ = -1;
    qint64 version_datos_ = -1;
    quint64 generacion_ = 0;
};

} // namespace basestation
