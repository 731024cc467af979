#pragma once
// The notice of a station window about its serial line: why it cannot be used
// (with what that means for the window) while it is not open, and when it came
// back. Hidden while the line works from the start.

#include "shell/serie/lineaserie.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>

namespace shell {

class AvisoLinea : public QLabel {
    Q_OBJECT
public:
    // consecuencia: what the window cannot do meanwhile, e.g. "No se recibirán datos";
    // categoria: the window's, where the notice is also logged.
    AvisoLinea(LineaSerie* linea, const QString& consecuencia, const QLoggingCategory& categoria,
               QWidget* parent = nullptr);

private slots:
    void linea_estadoCambiado();

private:
    QPointer<LineaSerie> linea_;
    QString consecuencia_;
    const QLoggingCategory& categoria_;
    bool fallo_ = false;
    QString dispositivoFallido_;
};

} // namespace shell
