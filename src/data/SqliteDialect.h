#pragma once

#include "data/Dialect.h"

// SQLite, embedded: the database is a file, opened by Qt's QSQLITE.
class TSqliteDialect final : public TDialect
{
public:
    TDbmsType Type() const override { return TDbmsType::Sqlite; }
    QString QtDriver() const override { return QStringLiteral("QSQLITE"); }
    bool Embedded() const override { return true; }

    void Configure(QSqlDatabase &db, const TConnectTarget &target) const override;
    QSqlError SetUpSession(QSqlDatabase &db, const TServerTimeouts &timeouts) const override;

    QString BeginStatement() const override;
    QVariant BindBoolean(bool value) const override { return QVariant(value ? 1 : 0); }
    bool ReadRemainingRows(QSqlQuery &query, const QSqlDatabase &db, TRowStore &store, QSqlError &error) const override;

    bool IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const override;

    QString SchemaName() const override { return QStringLiteral("sqlite"); }
    QString ServerClockStatement() const override;
};
