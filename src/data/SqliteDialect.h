#pragma once

#include "data/Dialect.h"

// SQLite, embedded: the database is a file, opened by Qt's QSQLITE.
class TSqliteDialect final : public TDialect
{
public:
    // The helper threads the sorter of a large GROUP BY may use besides the
    // caller's: one fewer than the machine's processors, at most four.
    // SQLite itself caps them at eight; 10,000,000 movements grouped on 15
    // processors took 0.58 of the time with four, and eight were slower.
    static constexpr int MaxSorterThreads = 4;
    // The page cache of that session, in KiB as a negative cache_size.
    static constexpr int SorterRunCacheKiB = -1000;
    static int SorterThreads(int processors);

    TDbmsType Type() const override { return TDbmsType::Sqlite; }
    QString QtDriver() const override { return QStringLiteral("QSQLITE"); }
    bool Embedded() const override { return true; }

    void Configure(QSqlDatabase &db, const TConnectTarget &target) const override;
    QSqlError SetUpSession(QSqlDatabase &db, const TServerTimeouts &timeouts) const override;
    QStringList LargeReadSessionStatements() const override;

    QString BeginStatement() const override;
    QVariant BindBoolean(bool value) const override { return QVariant(value ? 1 : 0); }
    bool ReadRemainingRows(QSqlQuery &query, const QSqlDatabase &db, TRowStore &store, QSqlError &error) const override;

    bool IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const override;

    QString SchemaName() const override { return QStringLiteral("sqlite"); }
    QString ServerClockStatement() const override;
};
