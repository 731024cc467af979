/*
 * Draws the stations held by a Planta as a table, one row each, with a notice below it. Two
 * triggers lead to the same redraw: Planta::cambiada, when a read has ended well or badly, and a
 * one-second timer, which makes the silences grow between reads. mostrar() takes its data from
 * planta_->vista() and adds the time since recibidaMs_, so planta_cambiada() sets that field
 * before it draws. Nothing here writes to the station data. The Planta is used through a plain
 * pointer and must outlive the window.
 */
#include "basestation/integracion/frmplanta.h"
#include "basestation/integracion/planta.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace basestation::integracion {

namespace {

QString textoEnlace(const Enlace& e)
{
    return e.detalle.isEmpty() ? textoEstado(e.estado)
                               : QStringLiteral("%1 (%2)").arg(textoEstado(e.estado), e.detalle);
}

QString textoRegistro(const EstacionPlanta& e)
{
    // An empty object means that no report is known for the station, so the cell gets a dash
    // instead of separators around blanks.
    if (e.registro.isEmpty())
        return QStringLiteral("—");
    const QString cuando
        = QDateTime::fromMSecsSinceEpoch(e.registroMs).toString(QStringLiteral("dd/MM HH:mm:ss"));
    return QStringLiteral("%1 · %2 · %3")
        .arg(e.registro.value(QLatin1String("Temperatura")).toString(),
             e.registro.value(QLatin1String("Motor")).toString(), cuando);
}

} // namespace

frmPlanta::frmPlanta(Planta* planta, QWidget* parent) : QWidget(parent), planta_(planta)
{
    // Closing the window deletes it, so it must be created with new, and a pointer kept elsewhere
    // dangles after the close unless it is guarded.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Planta"));
    crearControles();
    connect(planta_, &Planta::cambiada, this, &frmPlanta::planta_cambiada);
    connect(tmrSilencio, &QTimer::timeout, this, &frmPlanta::tmrSilencio_timeout);
    tmrSilencio->start();
    // Fills the table at once from the view Planta already holds; otherwise it would stay empty
    // until the next cambiada. It also gives recibidaMs_ its first value before the timer can
    // fire.
    planta_cambiada(planta_->vista());
}

void frmPlanta::crearControles()
{
    lblAviso = new QLabel(this);
    lblAviso->setObjectName(QStringLiteral("lblAviso"));
    lblAviso->setWordWrap(true);
    fgrPlanta = new QTableWidget(0, 8, this);
    fgrPlanta->setObjectName(QStringLiteral("fgrPlanta"));
    // The labels stand in the order of the Columna enum, and mostrar() fills its texts in that
    // order too. A new column has to be added in all three places and in the count of 8 above.
    fgrPlanta->setHorizontalHeaderLabels(
        {QStringLiteral("Estación"), QStringLiteral("Situación"), QStringLiteral("Motor"),
         QStringLiteral("Alarma"), QStringLiteral("Temperatura"), QStringLiteral("Línea serie"),
         QStringLiteral("Escucha TCP"), QStringLiteral("Último registro")});
    fgrPlanta->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fgrPlanta->setSelectionBehavior(QAbstractItemView::SelectRows);
    fgrPlanta->verticalHeader()->hide();
    fgrPlanta->horizontalHeader()->setStretchLastSection(true);
    auto* disposicion = new QVBoxLayout(this);
    disposicion->addWidget(fgrPlanta);
    disposicion->addWidget(lblAviso);
    tmrSilencio = new QTimer(this);
    tmrSilencio->setObjectName(QStringLiteral("tmrSilencio"));
    tmrSilencio->setInterval(1000);
    resize(920, 260);
}

// The argument goes unused because mostrar() reads planta_->vista(), which Planta updates before
// it emits the signal.
void frmPlanta::planta_cambiada(const VistaPlanta&)
{
    recibidaMs_ = QDateTime::currentMSecsSinceEpoch();
    mostrar();
    // Fitted to each new list; the silence's column to its longest text, so the
    // seconds counting on never cut it.
    fgrPlanta->resizeColumnsToContents();
    // Measured with the table's own font, so the minimum width follows the desktop's font
    // settings; the 16 pixels leave room around the text.
    const int situacion
        = fgrPlanta->fontMetrics().horizontalAdvance(QStringLiteral("Callada hace 23 h 59 min"))
          + 16;
    fgrPlanta->setColumnWidth(Situacion, qMax(fgrPlanta->columnWidth(Situacion), situacion));
}

void frmPlanta::tmrSilencio_timeout() { mostrar(); }

void frmPlanta::mostrar()
{
    const VistaPlanta& v = planta_->vista();
    const qint64 pasado = QDateTime::currentMSecsSinceEpoch() - recibidaMs_;
    fgrPlanta->setRowCount(int(v.estaciones.size()));
    for (int fila = 0; fila < v.estaciones.size(); ++fila) {
        const EstacionPlanta& e = v.estaciones.at(fila);
        // The silence as the server gave it, plus the time since the last signal: 4000 ms read and
        // 3000 ms gone by give 7000. While leidaMs is 0 no time is added.
        const qint64 silencio = e.silencioMs + (v.leidaMs > 0 ? pasado : 0);
        // The limit itself still counts as in line: with a maximum of 60 s, 60000 ms is not marked
        // and 60001 is. The cast comes before the product so that a large setting cannot overflow
        // an int.
        const bool callada = silencio > qint64(v.silencioMaximoS) * 1000;
        const QString situacion
            = callada ? QStringLiteral("Callada hace %1").arg(textoDuracion(silencio))
                      : QStringLiteral("En línea (hace %1)").arg(textoDuracion(silencio));
        const QStringList textos{e.propia ? e.estacion + QStringLiteral(" (esta)") : e.estacion,
                                 situacion,
                                 e.Motor,
                                 e.Alarma,
                                 e.Temperatura,
                                 textoEnlace(e.serie),
                                 textoEnlace(e.escucha),
                                 textoRegistro(e)};
        for (int columna = 0; columna < textos.size(); ++columna) {
            QTableWidgetItem* item = fgrPlanta->item(fila, columna);
            // Cells are made once and then reused at each tick, which keeps the selection. Rows
            // added by setRowCount() start without items, and setItem() hands each new one to the
            // table, which deletes it when the row goes.
            if (!item) {
                item = new QTableWidgetItem;
                fgrPlanta->setItem(fila, columna, item);
            }
            item->setText(textos.at(columna));
            // Both colours are set on every pass, also for a station in line, so a row that was
            // red goes back to normal when its station is heard again. An empty QBrush restores
            // the default background.
            item->setForeground(callada ? QColor(192, 0, 0) : palette().color(QPalette::Text));
            item->setBackground(callada ? QColor(253, 226, 226) : QBrush());
        }
    }
    QString aviso = QStringLiteral("Se marca «Callada» una estación de la que no se sabe nada "
                                   "desde hace más de %1.")
                        .arg(textoDuracion(qint64(v.silencioMaximoS) * 1000));
    if (!v.error.isEmpty())
        aviso += QStringLiteral("\nNo se puede leer el servidor: %1.").arg(v.error);
    lblAviso->setText(aviso);
}

} // namespace basestation::integracion
