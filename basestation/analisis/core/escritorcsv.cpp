#include "basestation/analisis/core/escritorcsv.h"
#include "basestation/analisis/core/lectorfilas.h"

namespace basestation {

namespace {

bool pareceFormula(QByteArrayView texto)
{
    if (texto.isEmpty())
        return false;
    const char c = texto.front();
    // A plain number ("-5", "+25") runs nothing, and stays a number.
    if (c == '+' || c == '-')
        return !leerGrados(std::string_view(texto.data(), size_t(texto.size())));
    return c == '=' || c == '@' || c == '\t' || c == '\r';
}

} // namespace

void EscritorCsv::agregar(QByteArray& destino, QByteArrayView texto)
{
    const bool formula = pareceFormula(texto);
    // Every text but a plain number in quotes: a reader that guesses the
    // delimiter (Python's csv.Sniffer) finds it from them in any sample, where
    // counting characters lets a letter of "Motor" win over a cut last line.
    bool comillas
        = !texto.isEmpty() && !leerGrados(std::string_view(texto.data(), size_t(texto.size())));
    for (char c : texto) {
        if (c == kSeparador || c == '"' || c == '\r' || c == '\n') {
            comillas = true;
            break;
        }
    }
    if (comillas)
        destino += '"';
    if (formula)
        destino += '\'';
    if (comillas) {
        for (char c : texto) {
            if (c == '"')
                destino += '"';
            destino += c;
        }
        destino += '"';
    } else {
        destino.append(texto.data(), texto.size());
    }
}

QByteArray EscritorCsv::escrito(QByteArrayView texto)
{
    QByteArray b;
    agregar(b, texto);
    return b;
}

void EscritorCsv::empezar(const QStringList& columnas)
{
    bufer_ += "\xEF\xBB\xBF";
    for (const QString& c : columnas)
        campo(c.toUtf8());
    terminarFila();
}

void EscritorCsv::campo(QByteArrayView texto)
{
    if (!primero_)
        bufer_ += kSeparador;
    primero_ = false;
    agregar(bufer_, texto);
}

void EscritorCsv::terminarFila()
{
    bufer_ += "\r\n";
    primero_ = true;
}

} // namespace basestation
