#pragma once

#include "data/RemoteServer.h"

#include <memory>

// The connection of a process form to its application server, found by its
// ProgID in the runtime's registry and connected with the session's login.
class SDCOMConnection : public TCustomRemoteServer
{
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject *owner = nullptr) : TCustomRemoteServer(owner) {}
    ~SDCOMConnection() override;

    QString ServerName;
    QString ServerGUID;
    QString ComputerName;
    void SetLogin(const TServerLogin &login);

    bool Connected() const override { return m_server != nullptr; }
    void SetConnected(bool connected) override;
    IAppServer &AppServer() override;

private:
    TServerLogin m_login;
    std::unique_ptr<IAppServer> m_server;
};
