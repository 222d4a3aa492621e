/*
 * Keeps a table of server factories keyed by ProgID in lower case and passes a client's calls on
 * to its server, counting them. Create needs a Register for the same ProgID first; registering one
 * again replaces the earlier entry.
 */
#include "data/RemoteServer.h"

#include "platform/Exception.h"

#include <QHash>

namespace {

struct Entry
{
    QString guid;
    TServerRegistry::Factory factory;
};

QHash<QString, Entry> &Servers()
{
    // Made on first use, so registrations run from static initialisers of other files find it
    // ready.
    static QHash<QString, Entry> servers;
    return servers;
}

} // namespace

void TServerRegistry::Register(const QString &progId, const QString &classGuid, Factory factory)
{
    Servers().insert(progId.toLower(), Entry{classGuid, std::move(factory)});
}

bool TServerRegistry::IsRegistered(const QString &progId)
{
    return Servers().contains(progId.toLower());
}

std::unique_ptr<IAppServer> TServerRegistry::Create(const QString &progId, const TServerLogin &login)
{
    const auto it = Servers().constFind(progId.toLower());
    if (it == Servers().constEnd())
        throw EDatabaseError(QStringLiteral("Application server '%1' is not registered").arg(progId));
    return it->factory(login);
}

QString TServerRegistry::ClassGuid(const QString &progId)
{
    // An unknown ProgID yields an empty GUID rather than an error.
    return Servers().value(progId.toLower()).guid;
}

TDataPacket TCustomRemoteServer::GetRecords(const QString &providerName, const QString &commandText, const TParams &params)
{
    // Fetched before counting: a connection that fails to open counts no round trip, while a call
    // that fails on the server does.
    IAppServer &server = AppServer();
    ++m_roundTrips;
    return server.GetRecords(providerName, commandText, params);
}

TDataPacket TCustomRemoteServer::GetRecordsForDataSet(const QString &providerName, const QString &commandText,
                                                      const TParams &params)
{
    IAppServer &server = AppServer();
    ++m_roundTrips;
    return server.GetRecordsForDataSet(providerName, commandText, params);
}

Variant TCustomRemoteServer::Call(const QString &method, QList<Variant *> args)
{
    IAppServer &server = AppServer();
    ++m_roundTrips;
    return server.Invoke(method, args);
}
