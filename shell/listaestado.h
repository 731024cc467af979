#pragma once
// The status list of the Internet station windows: lines only ever appended,
// one text line each, the view following the last one. It keeps the most
// recent ModeloEstado::kLineas lines, each cut to ModeloEstado::kLargo
// characters with a mark of its length. A line too long for the list shows its
// kept text as a tooltip and goes to standard error too.
//
// QListView lays out every row again whenever a row is added, and scrolling to
// the end forces that layout at once: with thousands of lines each addition
// cost more than the telegram it reported. Here the layout is held back to at
// most one per frame, none at all while the list is not visible, and the
// scroll to the end follows it. The lines are in the model at once.

#include "shell/limitecuadro.h"

#include <QListView>
#include <QLoggingCategory>

#include <vector>

namespace shell {

class ModeloEstado;

class ListaEstado : public QListView {
    Q_OBJECT
public:
    explicit ListaEstado(QWidget* parent = nullptr);

    // The category each line is also logged in: its window's (estaciones.ui until set).
    void registrarEn(const QLoggingCategory& categoria) { categoria_ = &categoria; }
    // Appends one line and brings the end of the list into view.
    void agregar(const QString& linea);
    // Lines held now, and the text of one as the list shows it.
    int count() const;
    QString linea(int fila) const;
    // Whether a line is wider than the list shows it.
    bool larga(const QString& texto) const;

    void doItemsLayout() override;

protected:
    void changeEvent(QEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void timerEvent(QTimerEvent* evento) override;

private:
    void distribuir();

    ModeloEstado* modelo_ = nullptr;
    const QLoggingCategory* categoria_;
    // Advance of each Latin-1 character in the list's font (empty until needed):
    // most lines are told short by adding these up, without laying them out.
    mutable std::vector<int> anchos_;
    LimiteCuadro cuadro_;
    qint64 costoMs_ = 0;
    bool porDistribuir_ = false;
    bool alFinal_ = false;
};

} // namespace shell
