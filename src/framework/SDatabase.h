#pragma once

#include "data/Connection.h"

// The suite's connection component.
class SDatabase : public TConnection
{
    Q_OBJECT
public:
    explicit SDatabase(QObject *owner = nullptr) : TConnection(owner)
    {
        SetDriverName(SqlDialect::DriverName(TDbmsType::MsSqlServer));
    }

    bool STransac = false;
    int SIsolationLevel = 0;

    // Takes driver, database and server of a connection alias and the
    // session's login.
    void ConnectAlias(const QString &alias, const QString &userName, const QString &password);
};
