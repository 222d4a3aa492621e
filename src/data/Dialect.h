#pragma once

#include "data/FieldTypes.h"
#include "data/SqlDialect.h"
#include "platform/Variant.h"

#include <QByteArray>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDateTime;
class QSqlDatabase;
class QSqlQuery;
class TRowStore;

// How long a server connection waits, in seconds; 0 waits without limit.
// A server that does not answer within them ends the call with
// EDatabaseUnavailable instead of holding the run for ever.
struct TServerTimeouts
{
    int connect = 15;       // to open the connection
    int statement = 600;    // for one statement, its rows included
    int keepAliveIdle = 60; // of silence before TCP asks whether the peer is there
};

// Why a connection could not be opened, as far as its engine tells.
enum class TConnectFailure {
    LoginRefused,      // the server answered and refused the user or the password
    ServerUnreachable, // no server answered: down, wrong host or port, no network
    Other,             // the server answered and refused something else (no such database...)
};

// PostgreSQL's TLS: libpq's sslmode and the files of the certificates, each
// empty for libpq's own default.
struct TPgTls
{
    QString mode;     // sslmode: disable, allow, prefer, require, verify-ca, verify-full
    QString rootCert; // sslrootcert: the authority that signed the server's certificate
    QString cert;     // sslcert: the client's certificate
    QString key;      // sslkey: its private key
    QString crl;      // sslcrl: certificates the authority revoked
};

// Where a connection goes and as whom: what TConnection holds, handed to its
// dialect when it connects, and the keys an alias names (TConnectionAlias),
// there without the login.
struct TConnectTarget
{
    QString database; // SQLite: the file
    // SQLite: whether a file that does not exist is created.
    bool createMissingFile = true;
    QString server;
    int port = 0; // 0: the engine's default
    QString userName;
    QString password;
    // SQL Server: the ODBC driver (empty: the one installed) and the
    // encryption settings of Microsoft's driver 18 (empty: the driver's own).
    QString odbcDriver;
    QString encrypt;
    QString trustServerCertificate;
    TPgTls pgTls;
    // Oracle: the database's service name, or the instance's SID, reached
    // on `server`; at most one of them.
    QString serviceName;
    QString sid;
    TServerTimeouts timeouts;
};

// The values of the current row of an executed query, column by column in
// increasing order.
class TRowReader
{
public:
    virtual ~TRowReader() = default;
    virtual Variant Value(int column) = 0;
    // The first read that failed since the reader was made, or none.
    virtual QSqlError LastError() const { return QSqlError(); }
};

// Everything in which the database engines the suite runs on differ, one
// subclass per engine (SqliteDialect, PostgreSqlDialect, SqlServerDialect,
// OracleDialect), so that the connection and the layers above it ask the
// engine's object instead of branching on the engine. A new engine is one
// new subclass, registered in For().
//
// The objects hold no state: one instance per engine serves every connection.
class TDialect
{
public:
    virtual ~TDialect() = default;

    // The dialect of an engine; null for Unknown.
    static const TDialect *For(TDbmsType type);
    // The dialect of an engine reached through the Qt driver `qtDriver`
    // instead of its own (empty: its own). Only Oracle's dialect over QPSQL,
    // on an engine with an Oracle mode, exists besides the engines' own, and
    // only while VALTIQ_TEST_ORACLE_OVER_QPSQL=1; null for any other pair.
    static const TDialect *For(TDbmsType type, const QString &qtDriver);
    // Whether the environment allows Oracle's dialect over QPSQL.
    static bool OracleOverQpsqlAllowed();

    virtual TDbmsType Type() const = 0;
    // The suite's name of the engine ("SQLITE", "PG", "MSSQL", "ORA").
    QString DriverName() const { return SqlDialect::DriverName(Type()); }
    // The Qt Sql driver that opens it.
    virtual QString QtDriver() const = 0;
    // An engine in the process (a file), not a server.
    virtual bool Embedded() const { return false; }

    // ---- connecting

    // Names database, server, login and the driver's options (the login
    // timeout among them) on `db`, which is not open yet. EDatabaseError for
    // a target this engine cannot reach (an ODBC driver not installed ...).
    virtual void Configure(QSqlDatabase &db, const TConnectTarget &target) const = 0;
    // What the watchdog runs when a connect to `target` has not come back
    // in time; empty where the driver's own login timeout ends it.
    virtual std::function<void()> ConnectInterrupter(const TConnectTarget &target) const;
    // Set-up of a session just opened, before any statement of the caller:
    // the statement limit where the engine keeps it per session, functions
    // an embedded engine lacks. A failure is returned, not thrown.
    virtual QSqlError SetUpSession(QSqlDatabase &db, const TServerTimeouts &timeouts) const;
    // The statements that make a session read dates day first, which the
    // suite's own connection runs after connecting; none where the engine
    // has no such setting.
    virtual QStringList DayFirstDateStatements() const { return {}; }
    // Settings of a session that groups large numbers of rows (the
    // application server's), run after it connects.
    virtual QStringList LargeReadSessionStatements() const { return {}; }
    // Settings of the session for one large read about to run, sized to
    // the engine's estimate of what it reads: `sql` with numbered
    // placeholders ($1, $2 ... in order), `values` their texts (none for a
    // null). None where the engine needs none or cannot estimate it.
    virtual QStringList LargeReadStatementsFor(const QSqlDatabase &db, const QString &sql,
                                               const std::vector<std::optional<QByteArray>> &values) const
    {
        (void)db, (void)sql, (void)values;
        return {};
    }

    // ---- statements

    // Whether a statement without parameters runs as it is, unprepared.
    // PostgreSQL cannot prepare other statements than queries and changes
    // of rows; ODBC sets a statement's limit on its prepared handle, so
    // there every statement is prepared.
    virtual bool RunsUnpreparedStatements() const { return true; }
    // Applies the per-statement limit to a prepared query, where the engine
    // keeps it per statement.
    virtual void LimitStatement(QSqlQuery &query, const TServerTimeouts &timeouts) const;
    // What another thread calls to end a call on `db` (running `query`, if
    // any) that has not come back in time: the statement watchdog's action.
    // Empty when there is nothing it can do.
    virtual std::function<void()> Interrupter(const QSqlDatabase &db, const QSqlQuery *query) const;
    // The statement that begins a transaction; empty for the driver's own.
    virtual QString BeginStatement() const { return {}; }
    // Whether a statement that fails spoils, or may spoil, the transaction
    // it ran in, so that work meant to go on after it runs inside a
    // savepoint.
    virtual bool FailedStatementAbortsTransaction() const { return false; }
    // The statements of a savepoint named `name`: set, release (empty where
    // the engine releases none) and roll back to.
    virtual QString SavepointStatement(const QString &name) const { return QStringLiteral("SAVEPOINT ") + name; }
    virtual QString ReleaseSavepointStatement(const QString &name) const
    {
        return QStringLiteral("RELEASE SAVEPOINT ") + name;
    }
    virtual QString RollbackToSavepointStatement(const QString &name) const
    {
        return QStringLiteral("ROLLBACK TO SAVEPOINT ") + name;
    }

    // Whether one INSERT may carry several rows (VALUES (...), (...)).
    virtual bool InsertsManyRowsAtOnce() const { return true; }
    // An INSERT of many rows that takes them all in its one parameter, a
    // JSON array of rows, each an array of the values of `columns` in their
    // order; `types` holds the type of each column's values (an invalid one
    // where a column holds only NULLs). Empty where the engine has no such
    // form, or gains nothing by it over VALUES lists.
    virtual QString JsonRowsInsertStatement(const QString &table, const QStringList &columns,
                                            const QList<QMetaType> &types) const
    {
        (void)table, (void)columns, (void)types;
        return QString();
    }

    // ---- values

    // The placeholder of a moment parameter in the statement sent, '?' by
    // default: the engine converts the bound value itself.
    virtual QString MomentPlaceholder() const { return QStringLiteral("?"); }
    // A moment as a bound parameter. By default its wall-clock text
    // yyyy-MM-dd HH:mm:ss[.zzz]: a Qt date-time would travel with the
    // machine's zone offset and shift by the difference with the session's.
    virtual QVariant BindMoment(const QDateTime &moment) const;
    virtual QVariant BindBoolean(bool value) const { return QVariant(value); }
    // NULL of a parameter of a declared type. By default typed for texts only.
    virtual QVariant BindNull(TFieldType declared) const;
    // Reads the rows of an executed query through the driver.
    virtual std::unique_ptr<TRowReader> RowReader(QSqlQuery &query) const;
    // Reads the rows after the current one of an executed forward-only
    // query straight from the engine into `store`; false when this engine
    // or query has no such path (the caller then reads them through the
    // driver). A failure of the read sets `error`.
    virtual bool ReadRemainingRows(QSqlQuery &query, const QSqlDatabase &db, TRowStore &store, QSqlError &error) const;

    // ---- failures

    // Whether `error` says the database itself cannot go on (connection
    // lost, server stopping, disk full, timeout), so that the run ends
    // instead of counting it as bad data. `query` is the statement that
    // failed, still holding the driver's diagnostics, or null.
    virtual bool IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const = 0;
    // Whether the driver gave the statement up at the limit it was handed
    // (StatementTimeout), where its message does not say which limit that
    // was. Same arguments as above.
    virtual bool IsOverTheStatementLimit(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const
    {
        (void)error;
        (void)db;
        (void)query;
        return false;
    }
    // What the failure of opening a connection was; Other where the engine
    // has no login and no server (SQLite).
    virtual TConnectFailure ConnectFailureOf(const QSqlError &error) const
    {
        (void)error;
        return TConnectFailure::Other;
    }
    // Whether `error` refuses to create an object (table, index, sequence)
    // because one of that name exists.
    virtual bool IsObjectThatExists(const QSqlError &) const { return false; }
    // Whether `error` refuses a text longer than its column or the engine's
    // texts hold.
    virtual bool IsValueTooLong(const QSqlError &) const { return false; }

    // ---- schema and maintenance

    // The name of the engine's schema script ("sqlite", "postgresql",
    // "sqlserver", "oracle").
    virtual QString SchemaName() const = 0;
    // Run inside the schema's transaction before its statements.
    virtual QStringList SchemaPreamble() const { return {}; }
    // Whether the schema's statements run in one transaction. Where the
    // engine's definitions commit by themselves, each runs on its own and
    // one whose object exists is passed over (IsObjectThatExists).
    virtual bool SchemaInOneTransaction() const { return true; }
    // Fresh planner statistics of a table; none where the engine keeps them
    // itself.
    virtual QStringList StatisticsStatements(const QString &table) const;
    // Empties the tables given, at once where the engine can.
    virtual QStringList EmptyTablesStatements(const QStringList &tables) const;
    // One row, one column: the server's local date and time.
    virtual QString ServerClockStatement() const = 0;

protected:
    TDialect() = default;
    // Database, host, port and login the way Qt's own server drivers take them.
    static void NameServerDatabase(QSqlDatabase &db, const TConnectTarget &target);
};
