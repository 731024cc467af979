/*
 * Reads the table Registros of an Access file through libmdb, one row at a time, as UTF-8 text.
 * abrir runs its steps in a fixed order, each relying on the one before: the raw bytes give
 * version and page size, these choose the text conversion, the conversion makes table and column
 * names readable, and the table found gets its columns bound to buffers. A step that fails leaves
 * its reason in motivo_ and closes the file. After that siguiente copies the buffers into a
 * Registro for each row fetched, and faltan compares the rows read with the number the table
 * declares.
 */
#include "basestation/importacion/lectoraccess.h"
#include "basestation/records/core/archivoaccess.h"
#include "basestation/records/core/basededatos.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <array>
#include <vector>

#if !MDBTOOLS_H_HAVE_ICONV_H
#error "libmdb built without iconv: its text could not be read as UTF-8"
#endif

namespace basestation {

namespace {

// Offset, within the first bytes of the file, of the byte that comprobarBytes uses to tell the Jet
// versions apart.
constexpr int kVersionJet = 0x14;
// What iconv_open returns on failure. It is const and not constexpr because a reinterpret_cast is
// not allowed in a constant expression.
const iconv_t kSinConversion = reinterpret_cast<iconv_t>(-1);
// Enough for a memo field of 65,535 characters written as UTF-8.
constexpr size_t kTamanoMemo = 256 * 1024;

} // namespace

// Holds the libmdb handles together with the buffers libmdb writes into, so that one reset of mdb_
// releases everything. Once enlazarCampos has bound them, the vectors must not be resized or
// replaced: libmdb keeps their addresses.
struct LectorAccess::Libmdb {
    MdbHandle* mdb = nullptr;
    MdbTableDef* tabla = nullptr;
    std::array<std::vector<char>, kCampos> datos;
    std::array<int, kCampos> largos{};

    ~Libmdb()
    {
        // The table definition refers to the handle, so it is freed first. Either may be null when
        // abrir failed halfway.
        if (tabla)
            mdb_free_tabledef(tabla);
        if (mdb)
            mdb_close(mdb);
    }
};

LectorAccess::LectorAccess() = default;
// Defined here, where Libmdb is a complete type, as deleting the object behind mdb_ requires.
LectorAccess::~LectorAccess() = default;

// Returns false so that a step can refuse with a single return. Closing the file here also makes a
// later siguiente return false.
bool LectorAccess::fallar(const QString& motivo)
{
    motivo_ = motivo;
    mdb_.reset();
    return false;
}

bool LectorAccess::abrir(const QString& ruta)
{
    // The object can be opened again: the previous file is closed and its counts cleared first.
    mdb_.reset();
    ruta_ = QDir::toNativeSeparators(QFileInfo(ruta).absoluteFilePath());
    motivo_.clear();
    filas_ = 0;
    leidas_ = 0;
    if (!comprobarBytes(ruta))
        return false;
    mdb_ = std::make_unique<Libmdb>();
    // An absolute path: libmdb looks for a relative one along MDBPATH.
    mdb_->mdb
        = mdb_open(QFile::encodeName(QFileInfo(ruta).absoluteFilePath()).constData(), MDB_NOFLAGS);
    if (!mdb_->mdb)
        return fallar(
            QStringLiteral("El archivo %1 no se puede leer como archivo de Access.").arg(ruta_));
    // The order matters, and && stops at the first step that fails, with that step's reason kept.
    return prepararTexto() && buscarTabla() && enlazarCampos();
}

// Checks the file with plain reads before libmdb sees it, so that the operator gets an exact
// reason for a missing, empty, foreign, newer or cut file.
bool LectorAccess::comprobarBytes(const QString& ruta)
{
    if (!QFileInfo::exists(ruta))
        return fallar(QStringLiteral("El archivo %1 no existe.").arg(ruta_));
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return fallar(
            QStringLiteral("No se puede abrir el archivo %1: %2.").arg(ruta_, f.errorString()));
    const qint64 tamano = f.size();
    if (tamano == 0)
        return fallar(QStringLiteral("El archivo %1 está vacío.").arg(ruta_));
    const QByteArray inicio = f.read(0x20);
    if (!esArchivoAccess(ruta))
        return fallar(
            QStringLiteral("El archivo %1 no es un archivo de Access (.mdb).").arg(ruta_));
    // Through quint8, as char may be signed: a byte 0x80 is reported as 128, not -128.
    const int jet = quint8(inicio.at(kVersionJet));
    if (jet == 0x00 || jet == 0x01) {
        // The size check below depends on this page size. A Jet 4 file of 1,000,000 bytes is
        // refused, since 244 pages of 4096 leave 576 bytes over; the smallest one accepted has 3 x
        // 4096 = 12,288.
        version_ = jet == 0x00 ? 3 : 4;
        tamanoPagina_ = jet == 0x00 ? 2048 : 4096;
    } else if (jet >= 0x02 && jet <= 0x06) {
        return fallar(
            QStringLiteral("El archivo %1 es de Access 2007 o posterior (.accdb), que no se puede "
                           "importar: guárdelo en Access como base de datos de Access 2000 o "
                           "2002-2003 (.mdb) e impórtelo entonces.")
                .arg(ruta_));
    } else {
        return fallar(QStringLiteral("El archivo %1 es de una versión de Access desconocida "
                                     "(versión %2 del motor Jet): solo se importan Jet 3 "
                                     "(Access 97) y Jet 4 (Access 2000 a 2003).")
                          .arg(ruta_)
                          .arg(jet));
    }
    // Pages 0 to 2 (definition, page maps, catalog) at least, and only whole pages.
    if (tamano % tamanoPagina_ != 0 || tamano < 3 * tamanoPagina_)
        return fallar(QStringLiteral("El archivo %1 está cortado: mide %2 bytes, que no son "
                                     "páginas enteras de %3 bytes de un archivo de Jet %4. "
                                     "Importe una copia completa.")
                          .arg(ruta_)
                          .arg(tamano)
                          .arg(tamanoPagina_)
                          .arg(version_));
    // The header was read from this same handle, so without going back the hash would leave out
    // the first 0x20 bytes.
    f.seek(0);
    QCryptographicHash sha(QCryptographicHash::Sha256);
    if (!sha.addData(&f))
        return fallar(
            QStringLiteral("No se puede leer el archivo %1: %2.").arg(ruta_, f.errorString()));
    // The import builds its row keys from this hash of the content. A renamed or copied file
    // therefore continues an earlier import, while a file with a single byte changed counts as
    // another one.
    huella_ = QString::fromLatin1(sha.result().toHex());
    return true;
}

// Has to run before the catalog is read, since table names, column names and field texts pass
// through these conversions.
bool LectorAccess::prepararTexto()
{
    MdbHandle* mdb = mdb_->mdb;
    // The header's database key is non-zero only when the pages are encrypted.
    if (mdb->f->db_key != 0)
        return fallar(QStringLiteral("El archivo %1 está cifrado: ábralo en Access, descífrelo "
                                     "(Herramientas, Seguridad, Codificar o descodificar base de "
                                     "datos) e impórtelo entonces.")
                          .arg(ruta_));
    paginaCodigos_ = mdb->f->code_page;
    // libmdb opens its conversions from MDBICONV and MDB_JET3_CHARSET: its own
    // are closed, and those of the file's header opened in their place.
    const QByteArray origen
        = version_ == 4 ? QByteArrayLiteral("UCS-2LE")
                        : "CP" + QByteArray::number(paginaCodigos_ ? paginaCodigos_ : 1252);
    // Jet 4 stores text as two-byte Unicode whatever the code page. For Jet 3 the header decides:
    // 1251 gives CP1251, and 0 falls back to CP1252.
    mdb_iconv_close(mdb);
    mdb->iconv_in = iconv_open("UTF-8", origen.constData());
    mdb->iconv_out = iconv_open(origen.constData(), "UTF-8");
    if (mdb->iconv_in == kSinConversion || mdb->iconv_out == kSinConversion)
        return fallar(QStringLiteral("El texto del archivo %1 está en la página de códigos %2, "
                                     "que este sistema no conoce.")
                          .arg(ruta_)
                          .arg(paginaCodigos_));
    return true;
}

bool LectorAccess::buscarTabla()
{
    MdbHandle* mdb = mdb_->mdb;
    if (!mdb_read_catalog(mdb, MDB_TABLE))
        return fallar(QStringLiteral("No se puede leer la lista de tablas del archivo %1: está "
                                     "dañado.")
                          .arg(ruta_));
    const QString buscada = QStringLiteral("Registros");
    MdbCatalogEntry* elegida = nullptr;
    QStringList tablas;
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entrada = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        // System tables are left out of the search and of the list shown to the operator.
        if (entrada->object_type != MDB_TABLE || !mdb_is_user_table(entrada))
            continue;
        const QString nombre = QString::fromUtf8(entrada->object_name);
        tablas << nombre;
        // Access tells names apart without regard to case; the exact one first.
        if (nombre == buscada || (!elegida && nombre.compare(buscada, Qt::CaseInsensitive) == 0))
            elegida = entrada;
    }
    if (!elegida) {
        return fallar(tablas.isEmpty()
                          ? QStringLiteral("El archivo %1 no tiene la tabla Registros: no tiene "
                                           "ninguna tabla.")
                                .arg(ruta_)
                          : QStringLiteral("El archivo %1 no tiene la tabla Registros; sus tablas "
                                           "son: %2.")
                                .arg(ruta_, enumerar(tablas)));
    }
    // Stored in mdb_ at once, so that the definition is freed even if reading its columns fails.
    mdb_->tabla = mdb_read_table(elegida);
    if (!mdb_->tabla || !mdb_read_columns(mdb_->tabla))
        return fallar(QStringLiteral("No se puede leer la definición de la tabla Registros del "
                                     "archivo %1: está dañada.")
                          .arg(ruta_));
    return true;
}

bool LectorAccess::enlazarCampos()
{
    MdbTableDef* tabla = mdb_->tabla;
    std::array<int, kCampos> columnas;
    // -1 means not found, as 0 is a valid column index.
    columnas.fill(-1);
    QStringList faltan;
    QStringList otroTipo;
    bool memo = false;
    for (int c = 0; c < kCampos; ++c) {
        const QString nombre = QLatin1String(kNombresCampos[size_t(c)]);
        // Runs through all columns without stopping at a match: a name equal but for case is taken
        // only while nothing is found, and an exact one replaces it.
        for (guint i = 0; i < tabla->num_cols; ++i) {
            const auto* columna = static_cast<MdbColumn*>(g_ptr_array_index(tabla->columns, i));
            const QString suyo = QString::fromUtf8(columna->name);
            if (suyo == nombre
                || (columnas[size_t(c)] < 0 && suyo.compare(nombre, Qt::CaseInsensitive) == 0))
                columnas[size_t(c)] = int(i);
        }
        // Missing and wrongly typed fields are gathered over the whole loop, so that one message
        // names them all; missing ones are reported first.
        if (columnas[size_t(c)] < 0) {
            faltan << nombre;
            continue;
        }
        const auto* columna = static_cast<MdbColumn*>(
            g_ptr_array_index(tabla->columns, guint(columnas[size_t(c)])));
        if (columna->col_type != MDB_TEXT && columna->col_type != MDB_MEMO)
            otroTipo << nombre;
        memo = memo || columna->col_type == MDB_MEMO;
    }
    if (!faltan.isEmpty())
        return fallar((faltan.size() == 1
                           ? QStringLiteral("A la tabla Registros del archivo %1 le falta el "
                                            "campo %2.")
                           : QStringLiteral("A la tabla Registros del archivo %1 le faltan los "
                                            "campos %2."))
                          .arg(ruta_, enumerar(faltan)));
    if (!otroTipo.isEmpty())
        return fallar((otroTipo.size() == 1
                           ? QStringLiteral("En la tabla Registros del archivo %1 el campo %2 no "
                                            "es de texto: su contenido no se puede importar tal "
                                            "como está guardado.")
                           : QStringLiteral("En la tabla Registros del archivo %1 los campos %2 "
                                            "no son de texto: su contenido no se puede importar "
                                            "tal como está guardado."))
                          .arg(ruta_, enumerar(otroTipo)));
    // Must come before the buffers are made, because their length is taken from bind_size. Without
    // a memo field libmdb's own smaller size stays.
    if (memo)
        mdb_set_bind_size(mdb_->mdb, kTamanoMemo);
    for (int c = 0; c < kCampos; ++c) {
        mdb_->datos[size_t(c)].assign(mdb_->mdb->bind_size + 1, '\0');
        // libmdb numbers bound columns from 1, while columnas holds indexes from 0.
        mdb_bind_column(tabla, columnas[size_t(c)] + 1, mdb_->datos[size_t(c)].data(),
                        &mdb_->largos[size_t(c)]);
    }
    // The count written in the table definition, not one obtained by reading; faltan relies on
    // that difference.
    filas_ = tabla->num_rows;
    mdb_rewind_table(tabla);
    return true;
}

// False means no more rows, whether the table ended, pages could not be read or no file is open;
// faltan tells the first two apart.
bool LectorAccess::siguiente(Registro* registro)
{
    if (!mdb_ || !mdb_->tabla || !mdb_fetch_row(mdb_->tabla))
        return false;
    ++leidas_;
    // The buffers are overwritten by the next fetch, so the text is copied out here, using the
    // length libmdb reported.
    for (int c = 0; c < kCampos; ++c)
        registro->campo(static_cast<Campo>(c))
            = QString::fromUtf8(mdb_->datos[size_t(c)].data(), mdb_->largos[size_t(c)]);
    return true;
}

// Meaningful once siguiente has returned false; earlier, rows not yet reached would count as lost.
// With 1000 rows declared and 990 read it reports 10. Rows an import passes over count as read
// too, since they also go through siguiente.
QString LectorAccess::faltan() const
{
    if (leidas_ >= filas_)
        return QString();
    return QStringLiteral("%1 de las %2 filas de la tabla Registros del archivo %3 no se pudieron "
                          "leer: el archivo tiene páginas dañadas.")
        .arg(filas_ - leidas_)
        .arg(filas_)
        .arg(ruta_);
}

} // namespace basestation
