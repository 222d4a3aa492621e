/*
 * Creates the application server on first use and owns it until disconnection; AppServer connects
 * on demand.
 */
#include "framework/SDCOMConnection.h"

#include "platform/Exception.h"

SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::SetLogin(const TServerLogin &login)
{
    // The login is read only when the server is created, so an open connection is dropped for the
    // new one to count.
    SetConnected(false);
    m_login = login;
}

void SDCOMConnection::SetConnected(bool connected)
{
    if (!connected) {
        m_server.reset();
        return;
    }
    if (m_server)
        return;
    if (ServerName.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no application server named").arg(objectName()));
    // Compared only when a GUID is set and the name is registered; a registered class without a
    // GUID passes.
    if (!ServerGUID.isEmpty() && TServerRegistry::IsRegistered(ServerName)) {
        const QString guid = TServerRegistry::ClassGuid(ServerName);
        if (!guid.isEmpty() && guid.compare(ServerGUID, Qt::CaseInsensitive) != 0)
            throw EDatabaseError(
                QStringLiteral("Application server '%1' has class %2, not %3").arg(ServerName, guid, ServerGUID));
    }
    TServerLogin login = m_login;
    if (login.serverHost.isEmpty())
        login.serverHost = ComputerName;
    m_server = TServerRegistry::Create(ServerName, login);
}

IAppServer &SDCOMConnection::AppServer()
{
    // Raises when it cannot connect; the reference it returns lasts until the next disconnection
    // or SetLogin.
    SetConnected(true);
    return *m_server;
}
