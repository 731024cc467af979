#pragma once
// The record binding's visible face: a caption between first/previous and
// next/last arrows. It owns the data-access object.
//
// The caption changes with every saved row, also where nobody sees it (the
// station windows keep the bar below their visible area). The bar places its
// children itself, at fixed sizes, so that a new caption repaints the caption
// and lays nothing out.

#include <QWidget>

class QLabel;
class QResizeEvent;

namespace basestation {

class EnlaceRegistros;

class BarraEnlace : public QWidget {
    Q_OBJECT
public:
    explicit BarraEnlace(const QString& caption, QWidget* parent = nullptr);
    BarraEnlace(const QString& caption, const QString& ruta, QWidget* parent = nullptr);

    EnlaceRegistros& Recordset() { return *enlace_; }
    QString Caption() const;
    void setCaption(const QString& caption);
    // The arrows and the whole caption (the caption alone gives way when squeezed).
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void avanzar();
    void retroceder();
    void colocar(const QSize& tamano);

    EnlaceRegistros* enlace_ = nullptr;
    QLabel* etiqueta_ = nullptr;
    QWidget* flechas_[4] = {};
};

} // namespace basestation
