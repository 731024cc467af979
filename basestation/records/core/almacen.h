#pragma once
// The one writer of a record file in this process: every binding of the file
// appends and deletes through it, so rows keep their order and a row the file
// refuses now waits in memory, in order, until the file takes it. It says what
// happened through its signals; it shows nothing.

#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/cursor.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

namespace basestation {

class AlmacenRegistros : public QObject {
    Q_OBJECT
public:
    // The store of the file at ruta that this process shares, made on first use;
    // each tomar() needs a soltar(). It lives on while rows wait.
    static AlmacenRegistros* tomar(const QString& ruta);
    void soltar();

    // A store of the caller's own, outside the shared ones (what still waits
    // when it is destroyed is not written); via says how rows reach the file
    // (see SqliteDirecto).
    explicit AlmacenRegistros(const QString& ruta, QObject* parent = nullptr,
                              ViaSqlite via = ViaSqlite::Directa);
    ~AlmacenRegistros() override;

    static QString clave(const QString& ruta);
    const QString& ruta() const { return ruta_; }

    // The file is open and has the table (tries to make it so when it is not yet).
    // The first try of all that fails begins a fault, as a refused append does.
    bool listo();

    // Appends now and gives the new row's id, or keeps the row behind those
    // already waiting and gives -1.
    qint64 agregar(const Registro& registro);
    // Deletes one stored row; a refusal is told by borradoRechazado as well.
    bool borrar(qint64 id);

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

    // Between falloEmpezado and falloTerminado.
    bool enFallo() const { return enFallo_; }
    // Why the file refused last.
    const QString& motivo() const { return conexion_.motivo(); }

    static constexpr int kReintentoMs = 500;

signals:
    void filaAgregada(qint64 id);
    // The same, with the row as stored.
    void registroAgregado(qint64 id, const basestation::Registro& registro);
    void filaBorrada(qint64 id);
    void borradoRechazado(qint64 id, const QString& motivo);
    // The file refused a row (or could not be opened): rows wait from now on.
    void falloEmpezado(const QString& motivo, int pendientes);
    // The file takes rows again; the escritos rows that waited are written, in order.
    void falloTerminado(int escritos);

private:
    // How a row reaches the file (almacen.cpp): the queue, its order and the
    // retries above it do not know.
    class Escritura;

    bool preparar();
    qint64 escribir(const Registro& registro);
    bool rechazarBorrado(qint64 id);
    void empezarFallo();
    void terminarFallo();
    void liberarSiLibre();
    void ultimoIntento();

    QString ruta_;
    ConexionRegistros conexion_;
    std::unique_ptr<Escritura> escritura_;
    bool compartido_ = false;
    int usuarios_ = 0;
    bool probado_ = false;

    std::deque<Registro> cola_;
    QTimer reintento_;
    bool enFallo_ = false;
    int escritosEnFallo_ = 0;

    qint64 cuenta_ = -1;
    qint64 version_datos_ = -1;
    quint64 generacion_ = 0;
};

} // namespace basestation
