#pragma once
// Records message boxes and beeps instead of showing them; installed for the
// life of the object.

#include "shell/avisos.h"

#include <QHash>
#include <QList>
#include <QString>

namespace pruebas {

struct Aviso {
    QString texto;
    shell::Icono icono;
    QString titulo;
    bool bloqueante = true; // false: shown with avisar()
};

class AvisosGrabados final : public shell::Avisos {
public:
    AvisosGrabados();
    ~AvisosGrabados() override;

    void mensaje(QWidget* padre, const QString& texto, shell::Icono icono,
                 const QString& titulo) override;
    void avisar(QWidget* padre, const QString& texto, const QString& titulo) override;
    void actualizar(const QString& titulo, const QString& texto) override;
    void beep() override;

    QList<Aviso> avisos;
    // The last text given by actualizar, by title.
    QHash<QString, QString> actualizados;
    int beeps = 0;
};

} // namespace pruebas
