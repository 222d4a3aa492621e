#pragma once

#include "data/Dialect.h"

// PostgreSQL, through Qt's QPSQL on libpq.
class TPostgreSqlDialect final : public TDialect
{
public:
    // The settings of a session that groups large numbers of rows (the
    // export's grouped query: one group for about five movements).
    // Memory for a sort or hash: the hash of a grouped month holds about
    // 160 bytes a group and may take twice this (hash_mem_multiplier), so
    // this leaves room for about 3,000,000 groups, a month of 15,000,000
    // movements, in memory. It is the server's, taken only while a hash or
    // sort runs, as far as it needs.
    static constexpr const char *LargeReadWorkMem = "256MB";
    // The cost of a page read out of order, against 1 for one in order: the
    // server's default 4 is that of a spinning disk, and it makes the
    // planner scan the whole table rather than read the date range of the
    // covering index without touching the table.
    static constexpr const char *LargeReadRandomPageCost = "1.1";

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
