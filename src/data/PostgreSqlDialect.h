#pragma once

#include "data/Dialect.h"

// PostgreSQL, through Qt's QPSQL on libpq.
class TPostgreSqlDialect final : public TDialect
{
public:
    // The memory of a session that groups large numbers of rows: the
    // export's grouped query has one group for about five movements; with
    // PostgreSQL's default 4 MB the server sorts them on disk, with this
    // much for that session alone it groups them in a hash table.
    static constexpr const char *LargeReadWorkMem = "32MB";

    TDbmsType Type() const override { return TDbmsType::PostgreSql; }
    QString QtDriver() const override { return QStringLiteral("QPSQL"); }

    void Configure(QSqlDatabase &db, const TConnectTarget &target) const override;
    QSqlError SetUpSession(QSqlDatabase &db, const TServerTimeouts &timeouts) const override;
    QStringList LargeReadSessionStatements() const override;

    std::function<void()> Interrupter(const QSqlDatabase &db, const QSqlQuery *query) const override;
    bool FailedStatementAbortsTransaction() const override { return true; }
    bool ReadRemainingRows(QSqlQuery &query, const QSqlDatabase &db, TRowStore &store, QSqlError &error) const override;

    bool IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const override;
    TConnectFailure ConnectFailureOf(const QSqlError &error) const override;

    QString SchemaName() const override { return QStringLiteral("postgresql"); }
    QStringList SchemaPreamble() const override;
    QStringList EmptyTablesStatements(const QStringList &tables) const override;
    QString ServerClockStatement() const override { return QStringLiteral("SELECT LOCALTIMESTAMP(3)"); }
};
