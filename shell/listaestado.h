#pragma once
// The status list of the Internet station windows: lines only ever appended,
// one text line each, the view following the last one.
//
// QListView lays out every row again whenever a row is added, and scrolling to
// the end forces that layout at once: with thousands of lines each addition
// cost more than the telegram it reported. Here the layout is held back to at
// most one per frame, none at all while the list is not visible, and the
// scroll to the end follows it. The items are there at once.

#include "shell/limitecuadro.h"

#include <QListWidget>

namespace shell {

class ListaEstado : public QListWidget {
    Q_OBJECT
public:
    explicit ListaEstado(QWidget* parent = nullptr);

    // Appends one line and brings the end of the list into view.
    void agregar(const QString& linea);

    void doItemsLayout() override;

protected:
    void paintEvent(QPaintEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void timerEvent(QTimerEvent* evento) override;

private:
    void distribuir();

    LimiteCuadro cuadro_;
    qint64 costoMs_ = 0;
    bool porDistribuir_ = false;
    bool alFinal_ = false;
};

} // namespace shell
