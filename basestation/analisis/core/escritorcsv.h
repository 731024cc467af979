#pragma once
// Rows as CSV for a spreadsheet set to Spanish: UTF-8 with a byte order mark,
// fields separated by ";", lines ending in CR LF, every field but an empty one
// or a plain number quoted (its quotes doubled).
//
// A field that begins with "=", "+", "-", "@", a tab or a CR, and is not a plain
// number, is written with an apostrophe in front, so that no spreadsheet takes it
// for a formula (the telegram text is written by whoever sends it). "-5" stays a
// number; "=1+2" is written '=1+2 and shows as that text.

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>

namespace basestation {

class EscritorCsv {
public:
    static constexpr char kSeparador = ';';

    // The byte order mark and the header line.
    void empezar(const QStringList& columnas);
    // One field of the current line (UTF-8).
    void campo(QByteArrayView texto);
    void terminarFila();

    // What is written so far and not taken yet.
    QByteArray& bufer() { return bufer_; }

    // A field as it goes into the file, guard and quotes included.
    static QByteArray escrito(QByteArrayView texto);

private:
    static void agregar(QByteArray& destino, QByteArrayView texto);
    QByteArray bufer_;
    bool primero_ = true;
};

} // namespace basestation
