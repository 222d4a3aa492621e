#pragma once

#include "data/DataPacket.h"
#include "data/Params.h"
#include "platform/Exception.h"
#include "platform/Variant.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// A late-bound call named a method the application server does not offer:
// a caller that can do without it may take another way.
VALTIQ_EXCEPTION(EMethodNotFound, EDatabaseError);

// What a client sees of an application server: providers that answer rows
// for a statement text with its parameters, and methods called late-bound by
// name with their arguments passed by reference.
class IAppServer
{
public:
    virtual ~IAppServer() = default;
    virtual TDataPacket GetRecords(const QString &providerName, const QString &commandText, const TParams &params) = 0;
    // The same rows for a dataset to keep; a server may hand them over held
    // by column (the packet's store) rather than as rows of variants.
    virtual TDataPacket GetRecordsForDataSet(const QString &providerName, const QString &commandText, const TParams &params)
    {
        return GetRecords(providerName, commandText, params);
    }
    // EMethodNotFound naming the method when the server has none of that name.
    virtual Variant Invoke(const QString &method, QList<Variant *> args) = 0;
};

// Who asks for a server: the session's connection settings. The password
// is held only as long as the connection lives and never written anywhere.
struct TServerLogin
{
    QString alias;
    QString userName;
    QString password;
    QString serverHost;
};

// Application servers known to the runtime, by ProgID; a remote-server
// connection finds its server here, as a client finds a registered server.
class TServerRegistry
{
public:
    using Factory = std::function<std::unique_ptr<IAppServer>(const TServerLogin &)>;
    static void Register(const QString &progId, const QString &classGuid, Factory factory);
    static bool IsRegistered(const QString &progId);
    // EDatabaseError when no server has that ProgID.
    static std::unique_ptr<IAppServer> Create(const QString &progId, const TServerLogin &login);
    static QString ClassGuid(const QString &progId);
};

// The client side of a connection to an application server. Every call that
// reaches the server counts one round trip.
class TCustomRemoteServer : public QObject
{
    Q_OBJECT
public:
    explicit TCustomRemoteServer(QObject *owner = nullptr) : QObject(owner) {}

    virtual bool Connected() const = 0;
    virtual void SetConnected(bool connected) = 0;
    // Connects on first use.
    virtual IAppServer &AppServer() = 0;

    TDataPacket GetRecords(const QString &providerName, const QString &commandText, const TParams &params);
    TDataPacket GetRecordsForDataSet(const QString &providerName, const QString &commandText, const TParams &params);
    // A late-bound call: `AppServer.Method(args...)`; arguments by reference.
    Variant Call(const QString &method, QList<Variant *> args = {});

    qint64 RoundTrips() const { return m_roundTrips; }
    void ResetRoundTrips() { m_roundTrips = 0; }

private:
    qint64 m_roundTrips = 0;
};
