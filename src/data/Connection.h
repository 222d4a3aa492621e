#pragma once

#include "data/DataPacket.h"
#include "data/Dialect.h"
#include "data/Params.h"
#include "data/SqlDialect.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <chrono>
#include <functional>
#include <list>
#include <memory>

class QSqlError;
class TStatementWatchdog;

// A direct connection to a database on Qt Sql. Driver names are the suite's:
// "SQLITE" (embedded, Database is the file), "PG" (PostgreSQL), "MSSQL" (SQL
// Server through ODBC, OdbcDriver names the ODBC driver) and "ORA" (Oracle,
// where Qt has its driver). Statements may carry blocks "{IF MSSQL} ... {fi}"
// kept only for that driver. Values always travel as bound parameters.
// What differs between the engines is asked of the engine's TDialect.
class TConnection : public QObject
{
    Q_OBJECT
public:
    explicit TConnection(QObject *owner = nullptr);
    ~TConnection() override;

    const QString &DriverName() const { return m_driverName; }
    // The engine is decided here, once, from the name.
    void SetDriverName(const QString &name)
    {
        m_driverName = name;
        m_dbmsType = SqlDialect::DbmsTypeOf(name);
    }
    TDbmsType DbmsType() const { return m_dbmsType; }
    // The engine's dialect; EDatabaseError for a driver name of no engine.
    const TDialect &Dialect() const;
    QString Database, Server, UserName, OdbcDriver;
    // Oracle: the service name or the SID the server is reached by.
    QString ServiceName, SID;
    // The Qt driver that carries the dialect, empty for the engine's own.
    // Only QPSQL for Oracle's dialect, and only in the tests (see
    // TDialect::For).
    QString QtDriver;
    // SQL Server: Encrypt and TrustServerCertificate of Microsoft's driver 18
    // (FreeTDS takes Encrypt as its encryption level); empty: the driver's own.
    QString Encrypt, TrustServerCertificate;
    // PostgreSQL: TLS mode and certificate files; empty: libpq's defaults.
    TPgTls PgTls;
    int Port = 0;
    // SQLite: whether Open creates a database file that does not exist. A
    // connection through an alias never does (only valtiq-db creates one),
    // so a mistyped file name is reported instead of answered by an empty
    // database.
    bool CreateMissingFile = true;
    TServerTimeouts Timeouts;
    // Where the settings above come from, for the messages of a failed
    // connect: "del alias 'X' en .../Conexiones.ini".
    QString SettingsOrigin;
    // Held in memory only; never part of a message.
    void SetPassword(const QString &password) { m_password = password; }

    // Runs after every successful connect, with the connection.
    std::function<void(TConnection &)> AfterConnect;

    void Open();
    void Close();
    bool Connected() const;
    void SetConnected(bool c) { c ? Open() : Close(); }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // Runs a statement that returns no rows; the number of rows affected.
    int ExecSQL(const QString &sql, const TParams &params = TParams());
    // Runs a statement as it is written, without reading parameters in it
    // or resolving conditional blocks: a definition whose body uses ':' for
    // names of its own (an Oracle trigger's :NEW).
    void ExecSQLText(const QString &sql);
    // Runs a statement and reads all its rows.
    TDataPacket OpenSQL(const QString &sql, const TParams &params = TParams());
    // The same rows held by column (the packet's store), a few bytes a cell,
    // for results a dataset keeps.
    TDataPacket OpenSQLByColumn(const QString &sql, const TParams &params = TParams());

    // Sets the session up for the large read of `sql` with `params` that is
    // about to run (the export's grouped query), as the dialect sizes it
    // from the engine's estimate of what it reads; nothing where the
    // dialect has no such settings or the estimate fails.
    void SizeSessionForLargeRead(const QString &sql, const TParams &params);

    // The statement as this driver runs it: conditional blocks resolved.
    QString Prepare(const QString &sql) const;
    static QString ResolveConditionalBlocks(const QString &sql, TDbmsType dbmsType);
    static QString ResolveConditionalBlocks(const QString &sql, const QString &driverName)
    {
        return ResolveConditionalBlocks(sql, SqlDialect::DbmsTypeOf(driverName));
    }

    QSqlDatabase SqlDatabase() const;

private:
    TDataPacket Read(const QString &sql, const TParams &params, bool byColumn);
    struct Statement;
    Statement &Prepared(const QString &sql, const TParams &params);
    void Bind(Statement &st, const TParams &params);
    // A parameter's value as the driver is to bind it.
    QVariant BoundValue(const TParam *p) const;
    bool Run(Statement &st, const TParams &params);
    // EDatabaseUnavailable, after closing the connection so that the next
    // use connects again, when the database itself failed; otherwise
    // EDatabaseError. The message is the database's.
    // `query` is the statement that failed, still holding the driver's
    // diagnostics; it is finished here.
    [[noreturn]] void Fail(const QString &what, const QSqlError &error, QSqlQuery *query = nullptr);
    // Drops the prepared statement of `query` from those kept.
    void Forget(const QSqlQuery *query);
    // The watchdog's action for a call on this connection (running `query`).
    std::function<void()> Interrupter(const QSqlQuery *query = nullptr) const;
    std::chrono::milliseconds WatchdogLimit() const;
    std::chrono::milliseconds ConnectWatchdogLimit() const;

    QString m_driverName = QStringLiteral("SQLITE");
    TDbmsType m_dbmsType = TDbmsType::Sqlite;
    QString m_password;
    QString m_connectionName;
    bool m_inTransaction = false;
    // Recently prepared statements by text: a statement run again for each
    // row of a long run is prepared once.
    std::list<std::unique_ptr<Statement>> m_statements;
    QHash<QString, Statement *> m_byText;
    std::unique_ptr<TStatementWatchdog> m_watchdog;
};
