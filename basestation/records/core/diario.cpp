/*
 * Keeps rows that the record file refused in text journals and gives them back later in batches,
 * in order. explorar() scans the candidate places once and notes in leidos_ how many rows each
 * journal holds and where its last whole line ends. siguientes() resumes from those notes, while
 * agregar() extends the newest journal or starts one in a free place. The notes are byte offsets
 * and row numbers, so they must change together with the file, and only after the bytes are on
 * disk. explorar() has to run before siguientes() can find journals left by an earlier run.
 */
#include "basestation/records/core/diario.h"
#include "basestation/records/core/basededatos.h"
#include "basestation/records/core/servidor.h"
#include "shell/sistema/plataforma.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QUuid>

#include <algorithm>

namespace basestation {

namespace {

const QByteArray kArchivo = QByteArrayLiteral("# archivo: ");
// explorarUno() finds the journal's identifier and creation time by these exact prefixes, so
// changing one leaves existing journals without that value.
const QByteArray kDiario = QByteArrayLiteral("# diario: ");
const QByteArray kCreado = QByteArrayLiteral("# creado: ");
const QString kSufijo = QStringLiteral("-pendientes.txt");

// Each line that is not a row starts with #, which is how esComentario() tells the two apart.
QByteArray cabecera(const QString& archivo, const QString& id)
{
    return QByteArrayLiteral(
               "# basestation: registros que no se pudieron escribir en el archivo de "
               "registros.\n"
               "# Al volver a arrancar, el programa los escribe en él, cada uno una vez, y "
               "borra este archivo.\n")
           + kArchivo + rutaVisible(archivo).toUtf8() + '\n' + kDiario + id.toUtf8() + '\n'
           + kCreado + QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toUtf8() + '\n'
           + QByteArrayLiteral(
               "# Una línea por registro: número, Motor, Fecha, Temperatura, Alarma y Hora, "
               "separados por\n"
               "# tabuladores. Dentro de un campo, \\t, \\n, \\r y \\\\ son un tabulador, un "
               "salto de línea,\n"
               "# un retorno y una barra invertida; \\uXXXX es otro carácter de control.\n");
}

bool esControl(char16_t u) { return u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0); }

QByteArray escapar(const QString& campo)
{
    QString texto;
    texto.reserve(campo.size());
    for (qsizetype i = 0; i < campo.size(); ++i) {
        const char16_t u = campo.at(i).unicode();
        // A whole pair is copied as two units here, so the default case below sees only lone
        // halves.
        const bool alto = QChar::isHighSurrogate(u) && i + 1 < campo.size()
                          && QChar::isLowSurrogate(campo.at(i + 1).unicode());
        if (alto) {
            texto += campo.at(i);
            texto += campo.at(++i);
            continue;
        }
        switch (u) {
        case u'\\':
            texto += QStringLiteral("\\\\");
            break;
        case u'\t':
            texto += QStringLiteral("\\t");
            break;
        case u'\n':
            texto += QStringLiteral("\\n");
            break;
        case u'\r':
            texto += QStringLiteral("\\r");
            break;
        default:
            // A half of a pair alone cannot be written in UTF-8.
            if (esControl(u) || QChar::isSurrogate(u))
                texto
                    += QStringLiteral("\\u")
                       + QString::number(uint(u), 16).rightJustified(4, QLatin1Char('0')).toUpper();
            else
                texto += campo.at(i);
        }
    }
    return texto.toUtf8();
}

// The inverse of escapar(). Invalid UTF-8, an unknown escape or a cut one makes it fail, and campo
// may then hold the part read so far.
bool desescapar(const QByteArray& bytes, QString* campo)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = utf8(bytes);
    if (utf8.hasError())
        return false;
    campo->clear();
    campo->reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('\\')) {
            *campo += c;
            continue;
        }
        // A backslash as the last character has nothing to escape.
        if (++i >= texto.size())
            return false;
        switch (texto.at(i).unicode()) {
        case u'\\':
            *campo += QLatin1Char('\\');
            break;
        case u't':
            *campo += QLatin1Char('\t');
            break;
        case u'n':
            *campo += QLatin1Char('\n');
            break;
        case u'r':
            *campo += QLatin1Char('\r');
            break;
        case u'u': {
            const QString cifras = texto.mid(i + 1, 4);
            const bool hex
                = cifras.size() == 4 && std::all_of(cifras.begin(), cifras.end(), [](QChar d) {
                      return d.isDigit()
                             || (d.toLower() >= QLatin1Char('a')
                                 && d.toLower() <= QLatin1Char('f'));
                  });
            if (!hex)
                return false;
            *campo += QChar(char16_t(cifras.toUInt(nullptr, 16)));
            // Goes to the last hex digit; the loop's own increment then leaves the escape.
            i += 4;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// What the system keeps of a folder's entries reaches the disk too: a file
// made or removed there survives a power cut.
bool sincronizarCarpeta(const QString& ruta)
{
    return shell::sistema::carpetaADisco(QFileInfo(ruta).absolutePath());
}

// flush() first passes Qt's buffer to the system; without it the sync would miss bytes still held
// in the process.
bool aDisco(QFile& f) { return f.flush() && shell::sistema::aDisco(f.handle()); }

} // namespace

DiarioRegistros::DiarioRegistros(const QString& rutaArchivo) : archivo_(rutaArchivo) { }

// In order of preference: beside the record file, in the application's data folder, in the
// temporary folder. The same list serves for searching and for creating, so a journal made in one
// run is found by the next only while these names stay the same.
QStringList DiarioRegistros::lugares() const
{
    // A server has no folder of its own here, and its password stays out of
    // every name.
    const bool servidor = esServidor(archivo_);
    const QString nombre = servidor ? QStringLiteral("servidor") : QFileInfo(archivo_).fileName();
    // The hash keeps apart two record files with the same name in different folders, since their
    // journals may meet in one data or temporary folder.
    const QString huella = QString::fromLatin1(
        QCryptographicHash::hash((servidor ? rutaVisible(archivo_) : archivo_).toUtf8(),
                                 QCryptographicHash::Sha1)
            .toHex()
            .left(8));
    const QString propio = nombre + QLatin1Char('-') + huella + kSufijo;
    QStringList lugares;
    if (!servidor)
        lugares << archivo_ + kSufijo;
    const QString datos = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!datos.isEmpty())
        lugares << QDir(datos).filePath(propio);
    lugares << QDir(QDir::tempPath()).filePath(QStringLiteral("basestation-") + propio);
    // A place listed twice would be scanned twice, and its rows would be loaded twice.
    lugares.removeDuplicates();
    return lugares;
}

// The two key columns are written only for a key that is not empty; leerLinea() tells the two
// shapes apart by the number of columns.
QByteArray DiarioRegistros::linea(qint64 numero, const Registro& fila, const ClaveEnvio& clave)
{
    QByteArray texto = QByteArray::number(numero);
    for (int c = 0; c < kCampos; ++c)
        texto += '\t' + escapar(fila.campo(static_cast<Campo>(c)));
    if (!clave.vacia())
        texto += '\t' + escapar(clave.arranque) + '\t' + QByteArray::number(clave.secuencia);
    return texto;
}

bool DiarioRegistros::leerLinea(const QByteArray& linea, qint64* numero, Registro* fila,
                                ClaveEnvio* clave)
{
    const QList<QByteArray> partes = linea.split('\t');
    // Number, fields, then arranque and secuencia: with five fields a line has 6 parts without a
    // key and 8 with one.
    const bool conClave = partes.size() == kCampos + 3;
    if (partes.size() != kCampos + 1 && !conClave)
        return false;
    bool bien = false;
    *numero = partes.first().toLongLong(&bien);
    if (!bien || *numero <= 0)
        return false;
    for (int c = 0; c < kCampos; ++c) {
        if (!desescapar(partes.at(c + 1), &fila->campo(static_cast<Campo>(c))))
            return false;
    }
    ClaveEnvio leida;
    if (conClave) {
        leida.secuencia = partes.last().toLongLong(&bien);
        // linea() never writes an empty key, so one found here means a damaged line.
        if (!bien || !desescapar(partes.at(kCampos + 1), &leida.arranque) || leida.vacia())
            return false;
    }
    if (clave)
        *clave = leida;
    return true;
}

// Calls seguir with each whole line, without its line feed, and the offset of the byte after it.
// When seguir returns false the walk stops early, which is no failure; false comes back only when
// opening, seeking or reading fails.
bool DiarioRegistros::recorrer(const QString& ruta, qint64 desde,
                               const std::function<bool(const QByteArray&, qint64)>& seguir)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(desde))
        return false;
    // A last line without its line feed was being written when the program
    // stopped: it is no row, and the next append goes in its place.
    while (!f.atEnd()) {
        QByteArray linea = f.readLine();
        if (!linea.endsWith('\n'))
            break;
        linea.chop(1);
        if (!seguir(linea, f.pos()))
            break;
    }
    return f.error() == QFileDevice::NoError;
}

namespace {

bool esComentario(const QByteArray& linea)
{
    return linea.startsWith('#') || linea.trimmed().isEmpty();
}

// Numbers go up: a row's mark in the record file is its number.
bool filaDe(const QByteArray& linea, qint64 anterior, FilaEntregada* fila)
{
    // With anterior 5, a line numbered 5 or 3 is refused. fila may be partly filled when this
    // returns false.
    return DiarioRegistros::leerLinea(linea, &fila->linea, &fila->registro, &fila->clave)
           && fila->linea > anterior;
}

} // namespace

bool DiarioRegistros::explorarUno(const QString& ruta)
{
    Leido leido;
    leido.ruta = ruta;
    const bool bien = recorrer(ruta, 0, [&leido](const QByteArray& linea, qint64 fin) {
        // Set for comments and unreadable lines too, so that agregarA() appends after them; only
        // an unfinished last line stays beyond fin.
        leido.fin = fin;
        if (linea.startsWith(kDiario))
            leido.id = QString::fromUtf8(linea.mid(kDiario.size())).trimmed();
        else if (linea.startsWith(kCreado))
            leido.creado = QString::fromUtf8(linea.mid(kCreado.size())).trimmed();
        if (esComentario(linea))
            return true;
        FilaEntregada fila;
        if (filaDe(linea, leido.ultima, &fila)) {
            leido.ultima = fila.linea;
            ++leido.filas;
        } else {
            // A damaged line is counted and passed over, so the rows after it are still recovered.
            ++leido.ilegibles;
        }
        return true;
    });
    if (!bien)
        return false;
    // A journal without an identifier gets one from its path, the same at every start while it
    // stays there.
    if (leido.id.isEmpty()) {
        leido.id = QStringLiteral("sin-id-")
                   + QString::fromLatin1(
                       QCryptographicHash::hash(ruta.toUtf8(), QCryptographicHash::Sha1).toHex());
    }
    // A journal that failed to read never enters leidos_; agregar() finds its file in place and
    // leaves it alone.
    leidos_.push_back(leido);
    return true;
}

// Forgets the read positions as well, so rows loaded before are handed out again by the next
// siguientes().
void DiarioRegistros::explorar()
{
    leidos_.clear();
    for (const QString& lugar : lugares()) {
        if (QFileInfo::exists(lugar))
            explorarUno(lugar);
    }
    // The times are UTC in one fixed format, so comparing them as text orders them by time.
    // Journals without a time come first, and the newest ends up last, where agregar() looks for
    // it.
    std::stable_sort(leidos_.begin(), leidos_.end(),
                     [](const Leido& a, const Leido& b) { return a.creado < b.creado; });
}

// Hands out at most maximo rows, the oldest journal first, and remembers where it stopped. With
// 250 rows waiting and a maximo of 100, three calls give 100, 100 and 50.
std::vector<FilaEntregada> DiarioRegistros::siguientes(size_t maximo)
{
    std::vector<FilaEntregada> filas;
    for (Leido& l : leidos_) {
        if (filas.size() >= maximo)
            break;
        // A journal whose file has been removed is passed over, even if some of its rows were
        // never loaded.
        if (l.cargadas >= l.filas || !QFileInfo::exists(l.ruta))
            continue;
        const bool bien = recorrer(l.ruta, l.desde, [&](const QByteArray& linea, qint64 fin) {
            // Lines beyond the noted end are not counted in filas, so they are not loaded either.
            if (fin > l.fin)
                return false;
            FilaEntregada fila;
            if (!esComentario(linea) && filaDe(linea, l.ultimaCargada, &fila)) {
                fila.diario = l.id;
                l.ultimaCargada = fila.linea;
                ++l.cargadas;
                filas.push_back(std::move(fila));
            }
            // Moves past comments and refused lines as well, so the next batch does not read them
            // again.
            l.desde = fin;
            return filas.size() < maximo && l.cargadas < l.filas;
        });
        if (!bien) {
            // A later journal's rows do not overtake this one's.
            motivo_ = QStringLiteral("no se pudo leer %1").arg(QDir::toNativeSeparators(l.ruta));
            break;
        }
    }
    return filas;
}

std::vector<FilaEntregada> DiarioRegistros::leer()
{
    explorar();
    return siguientes(SIZE_MAX);
}

// Goes by the notes from the scan and from later appends, without reading the files again.
qint64 DiarioRegistros::sinCargar() const
{
    qint64 filas = 0;
    for (const Leido& l : leidos_) {
        if (l.cargadas < l.filas && QFileInfo::exists(l.ruta))
            filas += l.filas - l.cargadas;
    }
    return filas;
}

// The pointer goes into leidos_: it holds only until explorar() clears the vector or crearEn()
// adds to it.
const DiarioRegistros::Leido* DiarioRegistros::leido(const QString& id) const
{
    for (const Leido& l : leidos_) {
        if (l.id == id)
            return QFileInfo::exists(l.ruta) ? &l : nullptr;
    }
    return nullptr;
}

// Returns the path of the journal that took the rows, or an empty string when there were none or
// no place accepted them. The first enMemoria rows stay with the caller, so they count as loaded
// and siguientes() does not return them.
QString DiarioRegistros::agregar(const std::vector<Registro>& filas, size_t enMemoria, QString* id,
                                 qint64* primera, const std::vector<ClaveEnvio>& claves)
{
    if (filas.empty())
        return QString();
    const Leido* destino = nullptr;
    // Only the newest journal is extended: rows added to an older one would be loaded before
    // earlier rows of the newer one.
    if (!leidos_.empty() && QFileInfo::exists(leidos_.back().ruta)
        && agregarA(leidos_.back(), filas, claves, enMemoria))
        destino = &leidos_.back();
    for (const QString& lugar : lugares()) {
        // A journal there that was not read is not this one's to append to.
        if (!destino && !QFileInfo::exists(lugar) && crearEn(lugar, filas, claves, enMemoria))
            destino = &leidos_.back();
    }
    if (!destino)
        return QString();
    if (id)
        *id = destino->id;
    // Numbers within one call are consecutive: after adding 3 rows that end at 12, the first is 12
    // - 3 + 1 = 10.
    if (primera)
        *primera = destino->ultima - qint64(filas.size()) + 1;
    return destino->ruta;
}

namespace {

// The rows' lines from the number after ultima; hasta gets the bytes up to the
// end of the first enMemoria of them.
QByteArray lineas(const std::vector<Registro>& filas, const std::vector<ClaveEnvio>& claves,
                  qint64 ultima, size_t enMemoria, qint64* hasta)
{
    QByteArray texto;
    for (size_t i = 0; i < filas.size(); ++i) {
        // Measured before row i is added, so it covers exactly the rows before it; for enMemoria 0
        // it gives 0.
        if (i == enMemoria)
            *hasta = texto.size();
        texto += DiarioRegistros::linea(++ultima, filas[i],
                                        i < claves.size() ? claves[i] : ClaveEnvio())
                 + '\n';
    }
    // The loop never reaches enMemoria in this case, and all the text counts.
    if (enMemoria >= filas.size())
        *hasta = texto.size();
    return texto;
}

// enMemoria must not exceed filas. If ultima is 10 and 5 rows come with enMemoria 2, ultima
// becomes 15 and ultimaCargada 12, so loading goes on at row 13.
void contar(DiarioRegistros::Leido& diario, size_t filas, size_t enMemoria, qint64 hasta)
{
    diario.filas += qint64(filas);
    diario.ultima += qint64(filas);
    if (enMemoria == 0)
        return;
    // The read position jumps to hasta, over everything before it, so a nonzero enMemoria requires
    // that the journal's earlier rows are already loaded.
    diario.cargadas += qint64(enMemoria);
    diario.ultimaCargada = diario.ultima - qint64(filas - enMemoria);
    diario.desde = hasta;
}

} // namespace

// The notes in diario change only after the text has reached the disk; on failure they still
// describe the file as it was before.
bool DiarioRegistros::agregarA(Leido& diario, const std::vector<Registro>& filas,
                               const std::vector<ClaveEnvio>& claves, size_t enMemoria)
{
    QFile f(diario.ruta);
    // Cuts off whatever lies after the last whole line, so the new rows do not run on from an
    // unfinished one.
    bool bien = f.open(QIODevice::ReadWrite) && (f.size() == diario.fin || f.resize(diario.fin))
                && f.seek(diario.fin);
    qint64 hasta = 0;
    const QByteArray texto = lineas(filas, claves, diario.ultima, enMemoria, &hasta);
    bien = bien && f.write(texto) == texto.size() && aDisco(f);
    if (!bien) {
        motivo_ = QStringLiteral("no se pudo escribir en %1 (%2)")
                      .arg(QDir::toNativeSeparators(diario.ruta), f.errorString());
        // What went in halfway comes out again.
        if (f.isOpen() && f.resize(diario.fin))
            aDisco(f);
        return false;
    }
    // Must come before fin advances: hasta counts from the start of the new text, which begins at
    // the old fin.
    contar(diario, filas.size(), enMemoria, diario.fin + hasta);
    diario.fin += texto.size();
    return true;
}

bool DiarioRegistros::crearEn(const QString& ruta, const std::vector<Registro>& filas,
                              const std::vector<ClaveEnvio>& claves, size_t enMemoria)
{
    Leido nuevo;
    nuevo.ruta = ruta;
    nuevo.propio = true;
    nuevo.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    nuevo.creado = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QByteArray texto = cabecera(archivo_, nuevo.id);
    // Loading starts right after the header, in bytes, not characters.
    nuevo.desde = texto.size();
    qint64 hasta = 0;
    texto += lineas(filas, claves, 0, enMemoria, &hasta);
    QFile f(ruta);
    // Without HOME the data folder lies under the root, where no folder is made.
    const QString sinCarpeta = prepararCarpeta(ruta);
    // NewOnly refuses a file that already exists, even one that appeared after agregar() looked.
    // The folder is synced too, because a new file's name is kept there.
    const bool bien = sinCarpeta.isEmpty() && f.open(QIODevice::WriteOnly | QIODevice::NewOnly)
                      && f.write(texto) == texto.size() && aDisco(f) && sincronizarCarpeta(ruta);
    if (!bien) {
        motivo_ = QStringLiteral("no se pudo escribir en %1 (%2)")
                      .arg(QDir::toNativeSeparators(ruta),
                           sinCarpeta.isEmpty() ? f.errorString() : sinCarpeta);
        // An open file here is one that this call created, so removing it cannot delete another
        // journal.
        if (f.isOpen()) {
            f.close();
            f.remove();
        }
        return false;
    }
    // When enMemoria is 0 this leaves desde at the end of the header, and all the rows remain to
    // be loaded.
    contar(nuevo, filas.size(), enMemoria, nuevo.desde + hasta);
    nuevo.fin = texto.size();
    leidos_.push_back(nuevo);
    return true;
}

// Goes by whether the file is still there, not by what remove() returns, so a journal that was
// already gone counts as removed.
bool DiarioRegistros::quitar(const QString& ruta)
{
    QFile::remove(ruta);
    if (QFileInfo::exists(ruta))
        return false;
    sincronizarCarpeta(ruta);
    return true;
}

// datos.db-pendientes.txt becomes datos.db-no-leido- plus the local time and .txt. That name is
// not among lugares(), so the set-aside file is not scanned again and its old place is free for a
// new journal.
QString DiarioRegistros::nombreApartado(const QString& ruta)
{
    QString destino = ruta;
    if (destino.endsWith(kSufijo))
        destino.chop(kSufijo.size());
    return destino
           + QStringLiteral("-no-leido-%1.txt")
                 .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

bool DiarioRegistros::apartar(const QString& ruta, const QString& destino)
{
    // QFile::rename() does not overwrite: if destino exists this fails and the journal stays where
    // it was.
    if (!QFile::rename(ruta, destino))
        return false;
    sincronizarCarpeta(destino);
    return true;
}

} // namespace basestation
