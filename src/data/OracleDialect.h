#pragma once

#include "data/Dialect.h"

// Oracle, through Qt's QOCI where that driver is installed.
class TOracleDialect final : public TDialect
{
public:
    TDbmsType Type() const override { return TDbmsType::Oracle; }
    QString QtDriver() const override { return QStringLiteral("QOCI"); }

    void Configure(QSqlDatabase &db, const TConnectTarget &target) const override;
    QStringList DayFirstDateStatements() const override;

    // Oracle has no RELEASE SAVEPOINT; a savepoint ends with its transaction.
    QString ReleaseSavepointStatement(const QString &) const override { return QString(); }
    QVariant BindMoment(const QDateTime &moment) const override;
    QVariant BindNull(TFieldType declared) const override;

    bool IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const override;

    QString SchemaName() const override { return QStringLiteral("oracle"); }
    QStringList StatisticsStatements(const QString &table) const override;
    QString ServerClockStatement() const override { return QStringLiteral("SELECT SYSDATE FROM DUAL"); }
};
