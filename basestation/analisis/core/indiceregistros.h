#pragma once
// The rows of one record file as TablaInstantes, shared by the chart and the
// grid's filter of this process, kept up to date without reading the file again:
// a row this process appends is read alone by its id, rows another program
// appended are read when noticed, and the file is read afresh only when rows
// went missing behind our back.
//
// It only reads, through readers of the records core of its own
// (lecturaregistros.h): it never takes the file's write lock and never makes a
// writer wait (the log lets readers and the writer work side by side). On a
// server rows of other stations are found by looking, as those of another
// program are in a file.

#include "basestation/analisis/core/lectorfilas.h"
#include "basestation/analisis/core/tablainstantes.h"
#include "basestation/records/core/lecturaregistros.h"

#include <QObject>
#include <QString>

#include <optional>

namespace basestation {

class IndiceRegistros : public QObject {
    Q_OBJECT
public:
    // The index of the file at ruta, made on first use; each tomar() needs a soltar().
    static IndiceRegistros* tomar(const QString& ruta);
    void soltar();

    explicit IndiceRegistros(const QString& ruta, QObject* parent = nullptr);
    ~IndiceRegistros() override;

    const QString& ruta() const { return ruta_; }
    const TablaInstantes& tabla() const { return tabla_; }
    const LectorFilas& lector() const { return lector_; }
    bool cargado() const { return cargado_; }
    // Times the whole file has been read (the first time included).
    int lecturasCompletas() const { return lecturas_; }
    // Why the last reading failed ("" when it did not).
    const QString& error() const { return error_; }
    // The text of a failed read of the records, which the operator may see.
    QString noSeLee(const QString& motivo) const;

    // Reads the whole file the first time, and brings the rows up to date after.
    // completo also counts the rows, which notices rows another program deleted
    // in the middle of the file (a walk over the table; the rest costs nothing).
    bool sincronizar(bool completo = false);
    // This process has appended row id (read with any appended before it).
    void filaAgregada(qint64 id);
    // This process has deleted row id.
    void filaBorrada(qint64 id);

    // Threads that read a large file at once (tests and benchmarks may set it).
    static void fijarHilos(int hilos);

signals:
    void cambiado();

private:
    bool abrir();
    bool cargar();
    bool leerNuevas();
    int revisar(bool completo);
    std::optional<quint64> firmaDe(qint64 id);
    // Notes why the reading failed: motivo, or else what the reader said.
    bool fallar(const QString& motivo = QString());

    QString ruta_;
    LectorFilas lector_;
    TablaInstantes tabla_;
    LecturaRegistros lectura_;
    bool nuevasPedidas_ = false;
    bool cargado_ = false;
    qint64 versionDatos_ = -1;   // of the file, when last looked at
    qint64 versionContada_ = -1; // when its rows were last counted
    quint64 firmaUltima_ = 0;
    QString error_;
    int lecturas_ = 0;
};

} // namespace basestation
