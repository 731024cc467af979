#pragma once
// A small writer of Access (Jet 3 and Jet 4) files for the tests: one user table
// of text fields and its rows, nothing else (no index, no memo, no deleted row).
// The layout: page 0 the database definition, page 1 the tables' page usage
// maps, page 2 the catalog's definition (MSysObjects), then its data page, then
// the table's definition and its data pages. Rows go into data pages in order.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pruebas {

struct CampoJet {
    QString nombre;
    quint8 tipo = 0x0a; // text; 0x04 a long integer (written as zero), for a field of another type
    quint16 largo = 255;
};

// A row: one value per field, std::nullopt for NULL.
using FilaJet = QList<std::optional<QString>>;

struct OpcionesJet {
    int version = 4;              // 3 or 4
    quint16 paginaCodigos = 1252; // the header's code page: Jet 3 text is in it
    bool comprimir = true;        // Jet 4: compressed where that is shorter
    QString tabla = QStringLiteral("Registros");
    QList<CampoJet> campos = camposRegistros();
    QStringList otrasTablas;   // further empty user tables, before the table
    quint32 claveCifrado = 0;  // the database key of an encrypted file (pages not encrypted here)
    quint8 byteVersion = 0xff; // written at 0x14 instead of the version's, when not 0xff

    static QList<CampoJet> camposRegistros();
};

struct ArchivoJet {
    QByteArray bytes;
    QList<int> paginasDatos; // the table's data pages, in order
    int tamanoPagina = 0;
};

ArchivoJet escribirJet(const OpcionesJet& opciones, const QList<FilaJet>& filas);
// The same into a file; false when it cannot be written.
bool guardarJet(const QString& ruta, const ArchivoJet& archivo);

// Rows with the five fields of Registros: Motor1..3, a date, the number, an alarm, a time.
QList<FilaJet> filasDePrueba(int cuantas, int desde = 0);

} // namespace pruebas
