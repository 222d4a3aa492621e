/*
 * Turns a failed connection attempt into an exception whose type tells the caller what went wrong
 * and whose text tells the user what to check. The dialect classifies the driver's error, and
 * Raise words the message from the connection's settings and adds the driver's text at the end.
 */
#include "data/ConnectFailure.h"

#include "data/Connection.h"
#include "data/Dialect.h"
#include "platform/Exception.h"

#include <QSqlError>

namespace ConnectFailure {

namespace {

// With Database "nomina", Server "srv" and Port 5432 this gives "nomina en srv:5432". A Port of 0
// drops the number, and an empty Server leaves just the database.
QString Where(const TConnection &c)
{
    if (c.Server.isEmpty())
        return c.Database;
    return c.Port > 0 ? QStringLiteral("%1 en %2:%3").arg(c.Database, c.Server).arg(c.Port)
                      : QStringLiteral("%1 en %2").arg(c.Database, c.Server);
}

QString Origin(const TConnection &c)
{
    return c.SettingsOrigin.isEmpty() ? QStringLiteral("de la conexión") : c.SettingsOrigin;
}

} // namespace

// TConnection::Open calls this after Close, so it works from the connection's settings and the
// error passed in, not from a live handle.
void Raise(const TConnection &c, const QSqlError &error)
{
    const QString detail = QStringLiteral("\nDetalle: %1").arg(error.text().trimmed());
    switch (c.Dialect().ConnectFailureOf(error)) {
    case TConnectFailure::LoginRefused:
        throw EDatabaseLoginRefused(
            QStringLiteral("El servidor de base de datos rechazó el usuario «%1» o su contraseña (base de datos %2). "
                           "Verifique la contraseña, con sus mayúsculas y minúsculas, y vuelva a intentarlo; si no la "
                           "recuerda, pida al administrador que la restablezca.")
                .arg(c.UserName, Where(c)) +
            detail);
    case TConnectFailure::ServerUnreachable:
        throw EDatabaseUnavailable(
            QStringLiteral("No se pudo conectar con el servidor de base de datos (base de datos %1). Verifique que el "
                           "servidor esté encendido y acepte conexiones, que este equipo llegue a él por la red, y que "
                           "Server y Port %2 sean los correctos.")
                .arg(Where(c), Origin(c)) +
            detail);
    // Leaves the switch for the general error below, which keeps the function from returning.
    case TConnectFailure::Other: break;
    }
    throw EDatabaseError(QStringLiteral("No se pudo abrir la base de datos %1. Verifique que exista con ese nombre "
                                        "(Database %2) y que el usuario «%3» tenga permiso para usarla.")
                             .arg(Where(c), Origin(c), c.UserName) +
                         detail);
}

} // namespace ConnectFailure
