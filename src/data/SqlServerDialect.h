#pragma once

#include "data/Dialect.h"
#include "data/Odbc.h"

// SQL Server, through Qt's QODBC on an ODBC driver: Microsoft's (ODBC
// Driver 18 or 17 for SQL Server) or FreeTDS (Debian's tdsodbc).
class TSqlServerDialect final : public TDialect
{
public:
    TDbmsType Type() const override { return TDbmsType::MsSqlServer; }
    QString QtDriver() const override { return QStringLiteral("QODBC"); }

    void Configure(QSqlDatabase &db, const TConnectTarget &target) const override;
    // FreeTDS waits without limit for a server that takes the connection and
    // never answers the login, whatever its login timeout: the socket it
    // opened is shut down.
    std::function<void()> ConnectInterrupter(const TConnectTarget &target) const override;
    // Notes the socket the connect opened, which the watchdog shuts down.
    QSqlError SetUpSession(QSqlDatabase &db, const TServerTimeouts &timeouts) const override;
    QStringList DayFirstDateStatements() const override;

    bool RunsUnpreparedStatements() const override { return false; }
    void LimitStatement(QSqlQuery &query, const TServerTimeouts &timeouts) const override;
    std::function<void()> Interrupter(const QSqlDatabase &db, const QSqlQuery *query) const override;
    // With XACT_ABORT off (the default) a failed statement leaves the
    // transaction going; a savepoint would not help where it does not: an
    // error that dooms the transaction takes its savepoints with it.
    bool FailedStatementAbortsTransaction() const override { return false; }
    QString SavepointStatement(const QString &name) const override { return QStringLiteral("SAVE TRANSACTION ") + name; }
    QString ReleaseSavepointStatement(const QString &) const override { return QString(); }
    QString RollbackToSavepointStatement(const QString &name) const override
    {
        return QStringLiteral("ROLLBACK TRANSACTION ") + name;
    }

    // Rows through OPENJSON: the engine then parses one text instead of a
    // statement of many placeholders each time (docs/data-access.md).
    QString JsonRowsInsertStatement(const QString &table, const QStringList &columns,
                                    const QList<QMetaType> &types) const override;

    QVariant BindMoment(const QDateTime &moment) const override;
    QVariant BindNull(TFieldType declared) const override;
    std::unique_ptr<TRowReader> RowReader(QSqlQuery &query) const override;
    bool ReadRemainingRows(QSqlQuery &query, const QSqlDatabase &db, TRowStore &store, QSqlError &error) const override;

    bool IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const override;
    // ODBC's "timeout expired" (HYT00): the statement's SQL_ATTR_QUERY_TIMEOUT
    // ran out, whether the server then answered the cancel or not.
    bool IsOverTheStatementLimit(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const override;
    TConnectFailure ConnectFailureOf(const QSqlError &error) const override;

    QString SchemaName() const override { return QStringLiteral("sqlserver"); }
    QStringList StatisticsStatements(const QString &table) const override;
    QStringList EmptyTablesStatements(const QStringList &tables) const override;
    QString ServerClockStatement() const override { return QStringLiteral("SELECT GETDATE()"); }

    // The ODBC connection string of `target` among the drivers `installed`,
    // login included, ending in ';'. The driver is target.odbcDriver, else
    // Microsoft's 18, else its 17, else FreeTDS. EDatabaseError when none of
    // them is installed, or the one named is not.
    static QString ConnectionString(const TConnectTarget &target, const QList<Odbc::TDriver> &installed);
    // Whether these diagnostics tell of a database that cannot go on.
    static bool DiagnosticsOfTheDatabase(const QList<Odbc::TDiagnostic> &diagnostics);
};
