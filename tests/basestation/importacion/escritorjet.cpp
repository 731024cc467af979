/*
 * Builds a whole Jet file in memory, as one run of equal pages where a page's number is its
 * position. Page numbers are handed out first, because the catalog rows, the data pages and the
 * usage maps all refer to them. Rows are encoded one by one, packed into data pages, and the pages
 * are then joined in exactly the order they were numbered in. The helpers at the top turn numbers
 * and text into bytes, low byte first. What differs between Jet 3 and Jet 4 is taken from Formato
 * or chosen on its jet4 flag.
 */
#include "escritorjet.h"

#include <QFile>
#include <QTime>

#include <iconv.h>

#include <array>
#include <cstring>
#include <stdexcept>

namespace pruebas {

namespace {

constexpr quint8 kTexto = 0x0a;
constexpr quint8 kEnteroLargo = 0x04;
constexpr quint8 kEntero = 0x03;
constexpr quint8 kOle = 0x0b;

struct Formato {
    bool jet4 = true;
    int pagina = 4096;
    int cabeceraDatos = 14; // data page header up to the first row offset
    int anchoCuenta = 2;    // num_cols and the var table entries in a row
};

// Only 3 selects Jet 3; any other version gets the defaults of Formato, which are those of Jet 4.
Formato formatoDe(int version)
{
    if (version == 3)
        return {false, 2048, 10, 1};
    return {};
}

// Overwrites bytes already in b, low byte first: 0x409 in two bytes becomes 09 04. The range must
// lie within b, and higher bytes of valor that do not fit are dropped without notice.
void poner(QByteArray& b, int donde, quint64 valor, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[donde + i] = char((valor >> (8 * i)) & 0xff);
}

QByteArray entero(quint64 valor, int bytes)
{
    QByteArray b(bytes, '\0');
    poner(b, 0, valor, bytes);
    return b;
}

// Works in place, and the same key applied twice gives the data back. The key must not be empty,
// since its size is a divisor.
void rc4(const QByteArray& clave, char* datos, int largo)
{
    std::array<quint8, 256> s{};
    for (int i = 0; i < 256; ++i)
        s[size_t(i)] = quint8(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[size_t(i)] + quint8(clave[i % clave.size()])) & 0xff;
        std::swap(s[size_t(i)], s[size_t(j)]);
    }
    for (int n = 0, i = 0, j = 0; n < largo; ++n) {
        i = (i + 1) & 0xff;
        j = (j + s[size_t(i)]) & 0xff;
        std::swap(s[size_t(i)], s[size_t(j)]);
        datos[n] = char(quint8(datos[n]) ^ s[size_t((s[size_t(i)] + s[size_t(j)]) & 0xff)]);
    }
}

// Converts by way of UTF-8 with iconv and throws when the code page is unknown or lacks a
// character, so no row is written with a replaced letter.
QByteArray enPaginaDeCodigos(const QString& texto, quint16 pagina)
{
    const QByteArray nombre = "CP" + QByteArray::number(pagina);
    iconv_t c = iconv_open(nombre.constData(), "UTF-8");
    if (c == iconv_t(-1))
        throw std::runtime_error("código de página desconocido");
    QByteArray entrada = texto.toUtf8();
    // Room for four bytes per UTF-8 byte, so the conversion need not be resumed; the unused rest
    // is cut off below.
    QByteArray salida(entrada.size() * 4 + 4, '\0');
    char* de = entrada.data();
    char* a = salida.data();
    size_t quedan = size_t(entrada.size());
    size_t sitio = size_t(salida.size());
    const size_t r = iconv(c, &de, &quedan, &a, &sitio);
    // Closed before the result is looked at, so the throw does not leak the descriptor.
    iconv_close(c);
    if (r == size_t(-1))
        throw std::runtime_error("texto que la página de códigos no tiene");
    salida.truncate(int(a - salida.data()));
    return salida;
}

QByteArray ucs2(const QString& texto)
{
    QByteArray b;
    for (QChar c : texto)
        b += entero(c.unicode(), 2);
    return b;
}

// Jet 4's compressed form: FF FE, then one byte per character whose high byte is
// zero; a zero byte switches to two bytes per character and back. Not for text
// with a character whose low byte is zero, and only when it is shorter.
QByteArray comprimido(const QString& texto)
{
    QByteArray b("\xff\xfe", 2);
    bool corto = true;
    for (QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u & 0xff) == 0)
            return {};
        const bool cabe = u < 0x100;
        // "€5" shows both switches: FF FE, 00, AC 20, 00, 35. That is 7 bytes against 4 in plain
        // UCS-2, so texto() would not use it.
        if (cabe != corto) {
            b += '\0';
            corto = cabe;
        }
        if (corto)
            b += char(u);
        else
            b += entero(u, 2);
    }
    return b;
}

// The place of a column in a row. A fixed column uses desplazamientoFijo and a variable one
// indiceVariable; the other of the two stays 0. Every type except text and OLE counts as fixed,
// and is four bytes wide unless it is kEntero.
struct Columna {
    QString nombre;
    quint8 tipo = kTexto;
    quint16 largo = 255;
    int numero = 0;
    int indiceVariable = 0;
    int desplazamientoFijo = 0;
    bool fija() const { return tipo != kTexto && tipo != kOle; }
    int anchoFijo() const { return tipo == kEntero ? 2 : 4; }
};

// What the catalog and the definition page need to know of a table. filaMapaUsadas is a row of
// page 1, and the row after it holds the table's second map.
struct Tabla {
    QString nombre;
    QList<Columna> columnas;
    bool sistema = false;
    int paginaDefinicion = 0;
    QList<int> paginas; // data pages
    int filas = 0;
    int filaMapaUsadas = 0;
};

// Fixed columns are packed one behind the other and variable ones counted apart. For the catalog
// this gives Id at 0, ParentId at 4, Type at 8 and Flags at 10, with Name as variable 0 and LvProp
// as variable 1.
QList<Columna> columnasDe(const QList<CampoJet>& campos)
{
    QList<Columna> columnas;
    int variables = 0;
    int fijo = 0;
    for (const CampoJet& campo : campos) {
        Columna c{campo.nombre, campo.tipo, campo.largo, int(columnas.size()), 0, 0};
        if (c.fija()) {
            c.desplazamientoFijo = fijo;
            fijo += c.anchoFijo();
        } else {
            c.indiceVariable = variables++;
        }
        columnas << c;
    }
    return columnas;
}

// Holds the options and the catalog while one file is built. escribir() is the entry: it fills in
// catalogo_, which filaCatalogo() depends on.
class Escritor {
public:
    explicit Escritor(const OpcionesJet& o) : o_(o), f_(formatoDe(o.version)) { }

    QByteArray texto(const QString& t) const
    {
        if (!f_.jet4)
            return enPaginaDeCodigos(t, o_.paginaCodigos);
        // An empty result from comprimido() means the text cannot be compressed. An empty text
        // compresses to the two mark bytes, which is longer than nothing, so it is stored with no
        // bytes at all.
        const QByteArray corto = o_.comprimir ? comprimido(t) : QByteArray();
        const QByteArray largo = ucs2(t);
        return !corto.isEmpty() && corto.size() < largo.size() ? corto : largo;
    }

    // One row: the count of columns, the fixed ones, the variable ones, then
    // (end of data, the variable ones' offsets from the last to the first, their
    // count) and the null mask.
    QByteArray fila(const QList<Columna>& columnas, const QList<std::optional<QByteArray>>& valores)
    {
        // Needs one value per column. In Jet 4 two text columns with "AB" and NULL give 02 00, 41
        // 00 42 00, end 06 00, offsets 06 00 and 02 00, count 02 00, mask 01.
        const int a = f_.anchoCuenta;
        QByteArray b = entero(quint64(columnas.size()), a);
        int anchoFijo = 0;
        int variables = 0;
        for (const Columna& c : columnas) {
            if (c.fija())
                anchoFijo = std::max(anchoFijo, c.desplazamientoFijo + c.anchoFijo());
            else
                ++variables;
        }
        QByteArray fijos(anchoFijo, '\0');
        QByteArray mascara((columnas.size() + 7) / 8, '\0');
        QList<int> inicios(variables, 0);
        QByteArray datos;
        for (int i = 0; i < columnas.size(); ++i) {
            const Columna& c = columnas[i];
            // A set bit means there is a value. An empty text sets it too, which is all that tells
            // it from NULL, as both have no bytes. Column 9 is bit 1 of byte 1.
            if (valores[i])
                mascara[c.numero / 8] = char(quint8(mascara[c.numero / 8]) | (1 << (c.numero % 8)));
            if (c.fija()) {
                if (valores[i])
                    fijos.replace(c.desplazamientoFijo, c.anchoFijo(),
                                  valores[i]->left(c.anchoFijo()));
                continue;
            }
            // Offsets count from the start of the row, so the column count and the fixed area are
            // included. A NULL column gets one as well: its length is the distance to the next
            // offset, here zero.
            inicios[c.indiceVariable] = a + anchoFijo + int(datos.size());
            if (valores[i])
                datos += *valores[i];
        }
        b += fijos + datos;
        if (variables > 0) {
            // Taken before the trailer is added, as it marks the end of the last variable value.
            const int fin = int(b.size());
            b += entero(quint64(fin), a);
            for (int v = variables - 1; v >= 0; --v)
                b += entero(quint64(inicios[v]), a);
            b += entero(quint64(variables), a);
        }
        b += mascara;
        // Jet 3 keeps these offsets in one byte, and entero() would cut 256 down to 0 without a
        // word.
        if (!f_.jet4 && b.size() > 256)
            throw std::runtime_error("fila de Jet 3 de más de 256 bytes");
        return b;
    }

    // The values follow the order of catalogo_.columnas, set in escribir(). The Id is the number
    // of the table's definition page, which leads a reader from the name to the table.
    QByteArray filaCatalogo(const Tabla& t)
    {
        return fila(catalogo_.columnas,
                    {entero(quint64(t.paginaDefinicion), 4), entero(0, 4), texto(t.nombre),
                     entero(1, 2), entero(t.sistema ? 0x80000002u : 0u, 4), std::nullopt});
    }

    // Data pages holding filas, the first one numbered primera.
    QList<QByteArray> paginasDatos(int definicion, const QList<QByteArray>& filas)
    {
        // Offsets grow from the header upwards while rows fill the page from its end downwards. In
        // Jet 4 rows of 100 and 50 bytes start at 3996 and 3946, and the free space is 3946 - 18 =
        // 3928.
        QList<QByteArray> paginas;
        QList<QByteArray> enPagina;
        int ocupado = f_.cabeceraDatos;
        // Writes out the rows gathered so far as one page and resets the state for the next.
        const auto cerrar = [&] {
            QByteArray p(f_.pagina, '\0');
            p[0] = 0x01;
            p[1] = 0x01;
            poner(p, 4, quint64(definicion), 4);
            const int cuenta = f_.jet4 ? 12 : 8;
            poner(p, cuenta, quint64(enPagina.size()), 2);
            int fin = f_.pagina;
            for (int i = 0; i < enPagina.size(); ++i) {
                fin -= int(enPagina[i].size());
                p.replace(fin, enPagina[i].size(), enPagina[i]);
                poner(p, cuenta + 2 + 2 * i, quint64(fin), 2);
            }
            poner(p, 2, quint64(fin - (cuenta + 2 + 2 * int(enPagina.size()))), 2);
            paginas << p;
            enPagina.clear();
            ocupado = f_.cabeceraDatos;
        };
        for (const QByteArray& fila : filas) {
            // Each row costs its own bytes and two more for its offset. The page is closed before
            // the row that would not fit, so rows keep their order and are never split.
            if (ocupado + 2 + fila.size() > f_.pagina || enPagina.size() >= 250)
                cerrar();
            enPagina << fila;
            ocupado += 2 + int(fila.size());
        }
        // Without rows there is still one empty page, so the result is never empty and a table
        // with no rows has a data page too.
        if (!enPagina.isEmpty() || paginas.isEmpty())
            cerrar();
        return paginas;
    }

    // The length counts bytes, not characters: "Motor" is 0A 00 and ten bytes in Jet 4, 05 and
    // five bytes in Jet 3. Names are not compressed, whatever the options say.
    QByteArray nombreColumna(const QString& nombre) const
    {
        const QByteArray t = f_.jet4 ? ucs2(nombre) : enPaginaDeCodigos(nombre, o_.paginaCodigos);
        return entero(quint64(t.size()), f_.jet4 ? 2 : 1) + t;
    }

    // Writes the fixed part, then one entry per column, then all the names in the same order. The
    // whole has to fit in one page.
    QByteArray definicion(const Tabla& t, int filaMapa)
    {
        QByteArray p(f_.pagina, '\0');
        p[0] = 0x02;
        p[1] = 0x01;
        if (!f_.jet4) {
            p[2] = 'V';
            p[3] = 'C';
        }
        int variables = 0;
        for (const Columna& c : t.columnas)
            variables += c.fija() ? 0 : 1;
        const int n = int(t.columnas.size());
        const int filas = f_.jet4 ? 16 : 12;
        poner(p, filas, quint64(t.filas), 4);
        const int tipo = f_.jet4 ? 40 : 20;
        p[tipo] = char(t.sistema ? 0x53 : 0x4e);
        poner(p, tipo + 1, quint64(n), 2); // max_cols
        poner(p, tipo + 3, quint64(variables), 2);
        poner(p, tipo + 5, quint64(n), 2);
        // No index; the page usage maps are rows of page 1.
        poner(p, tipo + 15, quint64((1 << 8) | filaMapa), 4);
        poner(p, tipo + 19, quint64((1 << 8) | (filaMapa + 1)), 4);
        int donde = tipo + 23;
        const int ancho = f_.jet4 ? 25 : 18;
        for (const Columna& c : t.columnas) {
            QByteArray e(ancho, '\0');
            e[0] = char(c.tipo);
            const int base = f_.jet4 ? 4 : 0;
            poner(e, base + 1, quint64(c.numero), 2);
            poner(e, base + 3, quint64(c.indiceVariable), 2);
            poner(e, base + 5, quint64(c.numero), 2);
            poner(e, base + 7, 0x409, 2); // sort order "General"
            // Jet 3 text is in a code page, so each variable column carries it; it must be the one
            // texto() encodes with.
            if (!f_.jet4 && !c.fija())
                poner(e, 9, o_.paginaCodigos, 2);
            const int banderas = f_.jet4 ? 15 : 13;
            e[banderas] = char(c.fija() ? 0x03 : 0x02);
            if (f_.jet4 && !c.fija())
                e[16] = char(o_.comprimir ? 0x01 : 0x00);
            poner(e, ancho - 4, quint64(c.desplazamientoFijo), 2);
            // The declared length is in bytes, so 255 characters of Jet 4 text are declared as
            // 510.
            const int largo = c.fija() ? c.anchoFijo() : (f_.jet4 ? 2 * c.largo : c.largo);
            poner(e, ancho - 2, quint64(largo), 2);
            p.replace(donde, ancho, e);
            donde += ancho;
        }
        for (const Columna& c : t.columnas) {
            const QByteArray nombre = nombreColumna(c.nombre);
            p.replace(donde, nombre.size(), nombre);
            donde += int(nombre.size());
        }
        poner(p, donde, 0xffff, 2);
        donde += 2;
        // Counted from byte 8 and including the end mark just written, hence after donde has moved
        // past it.
        poner(p, 8, quint64(donde - 8), 4); // tdef_len
        if (f_.jet4)
            poner(p, 2, quint64(f_.pagina - donde - 8), 2);
        return p;
    }

    // Fills page 0 in clear and then masks a stretch of it with RC4. The fields from 0x18 on must
    // be set before that step, while the signature and the version byte at 0x14 stay readable.
    QByteArray cabecera(int paginas)
    {
        Q_UNUSED(paginas);
        QByteArray p(f_.pagina, '\0');
        p[1] = 0x01;
        p.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
        p[0x14] = char(o_.byteVersion != 0xff ? o_.byteVersion : (f_.jet4 ? 1 : 0));
        poner(p, f_.jet4 ? 0x6e : 0x3a, 0x409, 2);
        poner(p, 0x3c, o_.paginaCodigos, 2);
        poner(p, 0x3e, o_.claveCifrado, 4);
        if (f_.jet4) {
            const double creado = 40000.5;
            quint64 bits = 0;
            // Copies the bit pattern of the double; a cast would turn it into the integer 40000.
            // The value is fixed, so the same input gives the same bytes.
            std::memcpy(&bits, &creado, sizeof(bits));
            poner(p, 0x72, bits, 8);
        }
        rc4(QByteArray("\xc7\xda\x39\x6b", 4), p.data() + 0x18, f_.jet4 ? 128 : 126);
        return p;
    }

    // One table's map of used pages: the pages in a bitmap within the row, or,
    // when they are too many for it, in pages of their own (added at the end).
    QByteArray mapa(const QList<int>& paginas, QList<QByteArray>* paginasMapa, int siguiente)
    {
        // A map without pages never touches paginasMapa, which is why callers may pass nullptr
        // with an empty list.
        if (paginas.isEmpty())
            return QByteArray(1, '\0') + entero(0, 4) + QByteArray(1, '\0');
        const int primera = paginas.first();
        // The page numbers must be in ascending order, as the first and last set the span. Pages
        // 5, 6 and 13 take two bytes, and the row is 00, 05 00 00 00, 03 01.
        const int bytes = (paginas.last() - primera) / 8 + 1;
        if (5 + bytes <= f_.pagina / 4) {
            QByteArray m
                = QByteArray(1, '\0') + entero(quint64(primera), 4) + QByteArray(bytes, '\0');
            for (int p : paginas)
                m[5 + (p - primera) / 8]
                    = char(quint8(m[5 + (p - primera) / 8]) | (1 << ((p - primera) % 8)));
            return m;
        }
        // Here bits count from page 0, not from the first page in use. A Jet 4 map page covers
        // 4092 * 8 = 32736 pages, so page 40000 is bit 7264 of the second one.
        const int cubre = (f_.pagina - 4) * 8;
        QByteArray m(1, '\x01');
        const int cuantas = paginas.last() / cubre + 1;
        for (int i = 0; i < cuantas; ++i) {
            QByteArray mp(f_.pagina, '\0');
            mp[0] = 0x05;
            mp[1] = 0x01;
            for (int p : paginas) {
                if (p / cubre == i)
                    mp[4 + (p % cubre) / 8]
                        = char(quint8(mp[4 + (p % cubre) / 8]) | (1 << (p % 8)));
            }
            // The number this map page will have in the file. It is read before the page is added,
            // and as all tables share the list, the numbers run on from one table to the next.
            m += entero(quint64(siguiente + paginasMapa->size()), 4);
            *paginasMapa << mp;
        }
        return m;
    }

    // Numbers the pages, encodes the rows, and only then writes catalog, maps and definitions,
    // which need the numbers and the row count.
    ArchivoJet escribir(const QList<FilaJet>& filas)
    {
        catalogo_.nombre = QStringLiteral("MSysObjects");
        catalogo_.sistema = true;
        catalogo_.paginaDefinicion = 2;
        catalogo_.columnas = columnasDe({{QStringLiteral("Id"), kEnteroLargo, 4},
                                         {QStringLiteral("ParentId"), kEnteroLargo, 4},
                                         {QStringLiteral("Name"), kTexto, 255},
                                         {QStringLiteral("Type"), kEntero, 2},
                                         {QStringLiteral("Flags"), kEnteroLargo, 4},
                                         {QStringLiteral("LvProp"), kOle, 0}});
        catalogo_.paginas = {3};

        QList<Tabla> tablas;
        // Pages 0 to 3 are the header, the maps and the catalog's two. Each other table takes one
        // page for its definition; with two of them the main table is defined on page 6 and its
        // data starts on page 7.
        int pagina = 4;
        for (const QString& otra : o_.otrasTablas)
            tablas << Tabla{otra, columnasDe(o_.campos), false, pagina++, {}, 0, 0};
        Tabla principal{o_.tabla, columnasDe(o_.campos), false, pagina++, {}, int(filas.size()), 0};

        QList<QByteArray> filasPrincipal;
        filasPrincipal.reserve(filas.size());
        for (const FilaJet& f : filas) {
            QList<std::optional<QByteArray>> valores;
            for (int i = 0; i < principal.columnas.size(); ++i) {
                // A row shorter than the field list is filled up with NULL, and values beyond it
                // are ignored.
                const std::optional<QString> v = i < f.size() ? f[i] : std::nullopt;
                if (!v)
                    valores << std::nullopt;
                else if (principal.columnas[i].fija())
                    valores << entero(quint64(v->toLongLong()), principal.columnas[i].anchoFijo());
                else
                    valores << texto(*v);
            }
            filasPrincipal << fila(principal.columnas, valores);
        }
        const QList<QByteArray> datos = paginasDatos(principal.paginaDefinicion, filasPrincipal);
        for (int i = 0; i < datos.size(); ++i)
            principal.paginas << pagina + i;
        tablas << principal;

        // The catalog: the tables, and itself as a system table.
        catalogo_.filas = int(tablas.size()) + 1;
        QList<QByteArray> filasCatalogo{filaCatalogo(catalogo_)};
        for (const Tabla& t : tablas)
            filasCatalogo << filaCatalogo(t);

        // The first number after all the data, where the separate map pages begin.
        const int paginasTotal = pagina + int(datos.size());
        QList<QByteArray> paginasMapa;
        // Each table adds two rows, the used pages and an empty map. The catalog has rows 0 and 1,
        // the first user table 2 and 3, matching the pair that definicion() points to.
        QList<QByteArray> mapas{mapa(catalogo_.paginas, &paginasMapa, paginasTotal),
                                mapa({}, nullptr, 0)};
        for (Tabla& t : tablas) {
            t.filaMapaUsadas = int(mapas.size());
            mapas << mapa(t.paginas, &paginasMapa, paginasTotal) << mapa({}, nullptr, 0);
        }

        // The order of joining must repeat the numbering above, or every stored page number points
        // to the wrong page. Only the first page of the maps and of the catalog rows is taken, so
        // each set has to fit in one page.
        QByteArray b = cabecera(paginasTotal);
        b += paginasDatos(0, mapas).first();
        b += definicion(catalogo_, 0);
        b += paginasDatos(2, filasCatalogo).first();
        for (const Tabla& t : tablas) {
            b += definicion(t, t.filaMapaUsadas);
            if (t.paginaDefinicion == principal.paginaDefinicion) {
                for (const QByteArray& d : datos)
                    b += d;
            }
        }
        for (const QByteArray& m : paginasMapa)
            b += m;
        return {b, principal.paginas, f_.pagina};
    }

private:
    OpcionesJet o_;
    Formato f_;
    Tabla catalogo_;
};

} // namespace

// Each field takes the defaults of CampoJet, text of 255. The order is the one filasDePrueba()
// fills its rows in.
QList<CampoJet> OpcionesJet::camposRegistros()
{
    QList<CampoJet> campos;
    for (const char* nombre : {"Motor", "Fecha", "Temperatura", "Alarma", "Hora"})
        campos << CampoJet{QLatin1String(nombre)};
    return campos;
}

// A new Escritor for each file, so nothing is carried over. Throws std::runtime_error for a Jet 3
// row that is too long or text outside the code page.
ArchivoJet escribirJet(const OpcionesJet& opciones, const QList<FilaJet>& filas)
{
    return Escritor(opciones).escribir(filas);
}

// The flush is part of the result, because a full disk may show only when the buffered bytes are
// written out.
bool guardarJet(const QString& ruta, const ArchivoJet& archivo)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && f.write(archivo.bytes) == archivo.bytes.size() && f.flush();
}

// Each row follows from its number alone, so a second call with desde set to the end of the first
// continues it. Row 61 is Motor2, temperature 1, Activada, 00:01:01; the day moves on every 86400
// rows and starts again after 28.
QList<FilaJet> filasDePrueba(int cuantas, int desde)
{
    QList<FilaJet> filas;
    filas.reserve(cuantas);
    for (int i = desde; i < desde + cuantas; ++i) {
        const QTime hora = QTime(0, 0).addSecs(i % 86400);
        filas << FilaJet{
            QStringLiteral("Motor%1").arg(i % 3 + 1),
            QStringLiteral("%1/12/2003").arg(i / 86400 % 28 + 1, 2, 10, QLatin1Char('0')),
            QString::number(i % 60),
            i % 2 ? QStringLiteral("Activada") : QStringLiteral("Inactivo"),
            hora.toString(QStringLiteral("HH:mm:ss"))};
    }
    return filas;
}

} // namespace pruebas
