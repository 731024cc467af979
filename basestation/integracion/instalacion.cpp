/*
 * Gives this installation a lasting random id, read from the user's settings or made and stored on
 * the first call.
 */
#include "basestation/integracion/instalacion.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSettings>
#include <QUuid>

Q_DECLARE_LOGGING_CATEGORY(lcIntegracion)

namespace basestation::integracion {

QString idInstalacion()
{
    const QString organizacion = QCoreApplication::organizationName().isEmpty()
                                     ? QStringLiteral("Calimbra")
                                     : QCoreApplication::organizationName();
    QSettings ajustes(organizacion, QCoreApplication::applicationName());
    const QString clave = QStringLiteral("instalacion/id");
    const QString guardado = ajustes.value(clave).toString();
    // A missing entry and a damaged one both parse to the null UUID, so either is replaced below;
    // a valid one is returned exactly as stored.
    if (!QUuid::fromString(guardado).isNull())
        return guardado;
    const QString nuevo = QUuid::createUuid().toString(QUuid::WithoutBraces);
    ajustes.setValue(clave, nuevo);
    // setValue() may leave the write for later; sync() does it now, so that status() tells whether
    // it worked.
    ajustes.sync();
    if (ajustes.status() != QSettings::NoError)
        qCWarning(lcIntegracion).noquote()
            << QStringLiteral("No se puede guardar el identificador de esta instalación en %1; "
                              "en el broker MQTT esta estación será otra en cada arranque.")
                   .arg(ajustes.fileName());
    return nuevo;
}

} // namespace basestation::integracion
