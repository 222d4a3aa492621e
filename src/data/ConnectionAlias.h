#pragma once

#include "data/Connection.h"
#include "data/Dialect.h"

#include <QString>

// Connection aliases of the suite: Version/Conexiones.ini under the suite
// root holds one section per alias with Driver (SQLITE, PG, MSSQL, ORA),
// Database, Server, Port and, for SQL Server, OdbcDriver, Encrypt and
// TrustServerCertificate, for PostgreSQL SSLMode, SSLRootCert, SSLCert,
// SSLKey and SSLCrl, for Oracle ServiceName or SID (docs/oracle.md).
// QtDriver=QPSQL carries Oracle's dialect to the tests' Oracle-mode engine
// and is refused unless VALTIQ_TEST_ORACLE_OVER_QPSQL=1. A relative SQLite
// file or certificate file is taken under the suite root. User and password
// never live there: they come from the session.
struct TConnectionAlias
{
    QString name;
    QString file; // the settings file it was read from
    QString driver; // the suite's spelling, upper case
    TDbmsType dbmsType = TDbmsType::Unknown;
    QString qtDriver;
    // Where the alias goes: its keys, ConnectTimeout, StatementTimeout and
    // KeepAliveIdle among them. No login: userName and password stay empty,
    // and a SQLite file that does not exist is not created.
    TConnectTarget target;

    // EDatabaseError naming the alias and the settings file when the alias
    // is missing or names an unknown driver.
    static TConnectionAlias Read(const QString &alias, const QString &iniPath = QString());
    // Sets driver, database, server and port of a connection, and where
    // they come from; a SQLite file that does not exist is then refused,
    // not created.
    void ApplyTo(TConnection &connection) const;
};
