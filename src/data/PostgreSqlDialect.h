#pragma once

#include "data/Dialect.h"

// PostgreSQL, through Qt's QPSQL on libpq.
class TPostgreSqlDialect final : public TDialect
{
public:
    // Memory for the hash of a large grouped read, sized to the range it
    // reads: a group of the export's grouped query holds about 176 bytes
    // in the hash (36,881 kB for 215,976 groups), a range has at most one
    // group a movement, and the hash may take twice `work_mem`
    // (hash_mem_multiplier), so the planner's estimate of the movements
    // read times 88 bytes keeps every group in memory. At least the
    // server's default 4 MB, at most 1 GB. It is the server's, taken only
    // while a hash or sort runs, as far as it needs.
    static constexpr qint64 LargeReadWorkMemBytesPerRow = 88;
    static constexpr qint64 LargeReadWorkMemMinKiB = 4 * 1024;
    static constexpr qint64 LargeReadWorkMemMaxKiB = 1024 * 1024;
    static qint64 LargeReadWorkMemKiB(double rows);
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
    QStringList LargeReadStatementsFor(const QSqlDatabase &db, const QString &sql,
                                       const std::vector<std::optional<QByteArray>> &values) const override;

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
