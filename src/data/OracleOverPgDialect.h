#pragma once

#include "data/OracleDialect.h"

// Oracle's dialect carried over Qt's PostgreSQL driver, to an engine that
// speaks Oracle's SQL on a PostgreSQL connection (IvorySQL's Oracle port):
// the engine the tests run every Oracle statement on, where there is neither
// an Oracle server nor QOCI. Everything Oracle's dialect decides (the
// statements, the binds, the schema, the session set-up) stays as it is;
// what belongs to the connection (connecting, the statement limit and the
// watchdog, the rows as libpq hands them, failures by SQLSTATE) is
// PostgreSQL's. Offered only while VALTIQ_TEST_ORACLE_OVER_QPSQL=1.
class TOracleOverPgDialect final : public TOracleDialect
{
public:
    QString QtDriver() const override { return QStringLiteral("QPSQL"); }

    void Configure(QSqlDatabase &db, const TConnectTarget &target) const override;
    // PostgreSQL's limits, and dates written in full: this engine hands a
    // DATE over as text in the session's format, where QOCI reads it whole.
    QSqlError SetUpSession(QSqlDatabase &db, const TServerTimeouts &timeouts) const override;

    std::function<void()> Interrupter(const QSqlDatabase &db, const QSqlQuery *query) const override;
    // The engine has no statement-level rollback.
    bool FailedStatementAbortsTransaction() const override { return true; }
    QString ReleaseSavepointStatement(const QString &name) const override;

    // NUMBER and DATE come as text; they are read as QOCI reads them, as a
    // double and a moment.
    std::unique_ptr<TRowReader> RowReader(QSqlQuery &query) const override;

    bool IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const override;
    TConnectFailure ConnectFailureOf(const QSqlError &error) const override;
    bool IsObjectThatExists(const QSqlError &error) const override;
    bool IsValueTooLong(const QSqlError &error) const override;

    QStringList StatisticsStatements(const QString &table) const override;

private:
    static const TDialect &Transport();
};
