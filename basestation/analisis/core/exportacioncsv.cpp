/*
 * Pulls the filtered rows from the query one at a time, builds them as CSV in memory and hands
 * that memory to the device whenever about a mebibyte has gathered. The query's error is looked at
 * again after the loop, since the loop ends the same way on a failure as after the last row. Only
 * the final path sets bien, so a result holds success, a cancellation or an error text.
 */
#include "basestation/analisis/core/exportacioncsv.h"
#include "basestation/analisis/core/consultaregistros.h"
#include "basestation/analisis/core/escritorcsv.h"

#include <QIODevice>

namespace basestation {

namespace {

constexpr qsizetype kBloque = 1 << 20;

// A short write counts as a failure too, since the count is compared with the whole size. The
// buffer is emptied either way, so no block is sent twice.
bool vaciar(EscritorCsv& csv, QIODevice& destino)
{
    QByteArray& b = csv.bufer();
    const bool bien = destino.write(b) == b.size();
    b.clear();
    return bien;
}

} // namespace

ResultadoExportacion escribirCsv(ConsultaRegistros& consulta, const FiltroRegistros& filtro,
                                 std::optional<qint64> hastaId, QIODevice& destino,
                                 const std::function<bool(qint64)>& seguir)
{
    ResultadoExportacion r;
    if (!consulta.empezar(filtro, hastaId)) {
        r.error = consulta.error();
        return r;
    }
    const int columnas = int(consulta.columnas().size());
    EscritorCsv csv;
    // After the table's columns, the instant that no spreadsheet misreads.
    csv.empezar(consulta.columnas() + QStringList{QStringLiteral("Instante")});
    while (consulta.siguiente()) {
        for (int c = 0; c < columnas; ++c) {
            const std::string_view campo = consulta.campo(c);
            csv.campo(QByteArrayView(campo.data(), qsizetype(campo.size())));
        }
        csv.campo(consulta.instante().toUtf8());
        csv.terminarFila();
        ++r.filas;
        if (csv.bufer().size() >= kBloque && !vaciar(csv, destino)) {
            consulta.terminar();
            r.error = destino.errorString();
            return r;
        }
        // An empty seguir means nobody is asked. On a cancel the blocks already sent stay in
        // destino, and the rows still in the buffer are dropped.
        if (r.filas % kFilasPorAvance == 0 && seguir && !seguir(r.filas)) {
            consulta.terminar();
            r.cancelada = true;
            return r;
        }
    }
    if (!consulta.error().isEmpty()) {
        r.error = consulta.error();
        return r;
    }
    // Sends what is left below one block; when no row passed, that is the mark and the header
    // line.
    if (!vaciar(csv, destino)) {
        r.error = destino.errorString();
        return r;
    }
    r.bien = true;
    return r;
}

} // namespace basestation
