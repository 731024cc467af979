#pragma once
// Fixtures shared by the record tests: direct access to a record file that goes
// around the store, a lock on it as another program would hold, and the steps
// of a binding.

#include "basestation/records/core/cursor.h"
#include "basestation/records/core/escriturasqlite.h"
#include "tests/common/archivoregistros.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <vector>

namespace pruebas {

// Row i of a made-up table: Motor "M<i>", the others derived from it.
basestation::Registro filaNumero(int i);

// Creates the file with the table and rows 1..n: in WAL, as the program makes
// its files, or with a plain rollback journal, as another program could have
// left it. The writer's first look turns such a file into WAL, and no reader
// gets in meanwhile (long, on a busy disk): only the cases about it start so.
void crearArchivo(const QString& ruta, int n, bool conTabla = true, bool wal = true);
// Runs one statement on the file through a connection of its own.
bool ejecutarEnArchivo(const QString& ruta, const QString& sql);
// The first column of every row sql gives, as text.
QStringList consultarEnArchivo(const QString& ruta, const QString& sql);

// Asks the file, through a connection of its own, to empty its log: a reader
// that holds the log keeps it busy (reported at once, not waited for).
struct Punto {
    bool ocupado = true;
    qint64 tamanoLog = -1;
};
Punto vaciarLog(const QString& ruta);

// Sets or clears the immutable flag of a file or folder (false where the file
// system does not let it): nothing in it can be changed, made or removed.
bool ponerInmutable(const QString& ruta, bool si);

// Drops every store and binding connection whose deletion is pending.
void soltarPendientes();
// Until the store of the binding's file has its writer's answer for every row
// handed over (written, or waiting because the file refused them).
void esperarEscritor(basestation::CursorRegistros& cursor);

// The store's writing into the file, held on the writer's thread while the test
// wants: each batch held waits there until soltar(). It notes the size of each
// batch it wrote and whether any ran on the test's own thread.
class EscrituraRetenida final : public basestation::Escritura {
public:
    explicit EscrituraRetenida(const QString& ruta);

    void retener();
    void soltar();
    // A batch waits in the writer now (false after 10 s without one).
    bool hayRetenido();
    std::vector<int> lotes();
    bool enHiloDePrueba();

    basestation::Escritos escribir(const basestation::Lote& lote) override;
    basestation::Borrado borrar(qint64 id, const basestation::IdentidadArchivo& esperada) override;
    void olvidarDiario(const QString& diario) override;
    bool rechazoSinHuella() const override { return real_.rechazoSinHuella(); }
    void cerrar() override;

private:
    basestation::EscrituraSqlite real_;
    Qt::HANDLE hiloPrueba_;
    std::mutex candado_;
    std::condition_variable cambio_;
    bool retener_ = false;
    bool retenido_ = false;
    bool enHiloDePrueba_ = false;
    std::vector<int> lotes_;
};

// Holds the write lock of a record file, as another program would.
class Cerrojo {
public:
    virtual ~Cerrojo() = default;
    virtual bool cerrar() = 0;
    virtual void abrir() = 0;
};

class CerrojoConexion final : public Cerrojo {
public:
    explicit CerrojoConexion(const QString& ruta) : ruta_(ruta) { }
    ~CerrojoConexion() override { abrir(); }
    bool cerrar() override;
    void abrir() override;

private:
    QString ruta_;
};

// The sqlite3 program (false from cerrar() without it).
class CerrojoProceso final : public Cerrojo {
public:
    explicit CerrojoProceso(const QString& ruta) : ruta_(ruta) { }
    ~CerrojoProceso() override;
    bool cerrar() override;
    void abrir() override;

private:
    QString ruta_;
    QProcess sqlite_;
};

// The two ways between the program and SQLite: columns via (ViaSqlite) and
// camino, the end of the debug line a connection on that way gives.
void tablaDeVias();
// The line camino of the next connection named prefijo must come (debug
// messages of the store are on until the test's cleanup resets the rules).
void esperarVia(const QString& prefijo, const QString& camino);

// Steps of a binding: F first, L last, N next, P previous, D delete.
void darPaso(basestation::CursorRegistros& cursor, QChar paso);
// Tables of steps: rows at the start, the steps, and after each step
// "M<i>@<position>" or "-" for no current row, whether Reposition was emitted
// ("s") or not ("n"), and the rows left at the end.
void tablaDePasos();

} // namespace pruebas

Q_DECLARE_METATYPE(basestation::ViaSqlite)
