#pragma once
// The writing into the SQLite record file, on the writer's thread: a batch is
// one transaction (BEGIN IMMEDIATE ... COMMIT with synchronous=FULL), and before
// each one the path must still name the file that is open.

#include "basestation/records/core/escritura.h"

#include <map>

namespace basestation {

// The table that keeps which lines of a spill journal are in the file already,
// written in the same commit as those rows. It exists only while a journal is
// being replayed; Registros never changes for it.
inline constexpr const char* kCrearDiarios = "CREATE TABLE IF NOT EXISTS DiariosRecuperados "
                                             "(Diario TEXT PRIMARY KEY, Ultima INTEGER NOT NULL)";

class EscrituraSqlite final : public Escritura {
public:
    // via says whether the append uses SQLite's own API (see SqliteDirecto).
    explicit EscrituraSqlite(const QString& ruta, ViaSqlite via = ViaSqlite::Directa);
    ~EscrituraSqlite() override;

    Escritos escribir(const Lote& lote) override;
    Borrado borrar(qint64 id, const IdentidadArchivo& esperada) override;
    void olvidarDiario(const QString& diario) override;
    // A transaction refused is rolled back.
    bool rechazoSinHuella() const override { return true; }
    void cerrar() override;

private:
    enum class Estado { Abierta, Cambiado, Fallo };
    // Open on the file the process uses; reabierta when it was opened again
    // after it had been open before (others may have written meanwhile).
    Estado preparar(const IdentidadArchivo& esperada, bool* reabierta);
    bool ejecutar(const char* sql);
    qint64 versionDatos();
    bool insertar(const Registro& fila, qint64* id);
    // The last line of each journal, and the last row of each imported file
    // (importaciones.h), that the file holds.
    struct Marcas {
        std::map<QString, qint64> diarios;
        std::map<QString, qint64> importadas;
    };
    bool leerMarcas(const Lote& lote, Marcas* hechas);
    bool escribirMarcas(const Marcas& ultimas);
    Escritos fallo(Escritos respuesta);

    QString ruta_;
    ConexionRegistros conexion_;
    IdentidadArchivo abierta_;
    bool abiertaAntes_ = false;
    // The file whose whole content was last found sound: looked at once.
    IdentidadArchivo comprobada_;
    qint64 version_ = -1;
};

} // namespace basestation
