#pragma once

#include "data/DataSet.h"
#include "data/Params.h"
#include "data/RemoteServer.h"

// A dataset fed by a provider of an application server, or created in
// memory from its field definitions.
class TClientDataSet : public TDataSet
{
    Q_OBJECT
public:
    explicit TClientDataSet(QObject *owner = nullptr) : TDataSet(owner) {}

    const QString &ProviderName() const { return m_providerName; }
    void SetProviderName(const QString &name) { m_providerName = name; }
    TCustomRemoteServer *RemoteServer() const { return m_remoteServer; }
    void SetRemoteServer(TCustomRemoteServer *server) { m_remoteServer = server; }
    virtual QString CommandText() const { return m_commandText; }
    virtual void SetCommandText(const QString &text);
    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }

    // An empty, open dataset with the declared fields.
    void CreateDataSet();
    // Removes every row, keeping the dataset open.
    void EmptyDataSet();
    // The rows as an XML data packet, and loading one (the dataset opens with
    // the packet's fields and rows).
    QString XMLData() const;
    void SetXMLData(const QString &xml);

protected:
    TDataPacket FetchPacket() override;

    TParams m_params;

private:
    QString m_providerName;
    TCustomRemoteServer *m_remoteServer = nullptr;
    QString m_commandText;
    bool m_createInMemory = false;
};
