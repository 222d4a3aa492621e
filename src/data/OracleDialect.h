#pragma once

#include "data/Dialect.h"

// Oracle, through Qt's QOCI where that driver is installed. What QOCI does
// not offer is said where it matters: it cannot stop a call from another
// thread (no handle of the service context, no call timeout), so the
// watchdog has no action here and the limits of a call are Oracle Net's.
class TOracleDialect : public TDialect
{
public:
    TDbmsType Type() const override { return TDbmsType::Oracle; }
    QString QtDriver() const override { return QStringLiteral("QOCI"); }

    // With a server, the connect descriptor is written here (service name,
    // SID, or the database taken as the SID as QOCI reads it) with the
    // connect limit; without one, the database is handed to Oracle's client
    // as it is: a net service name, an Easy Connect //host:port/service or a
    // descriptor.
    void Configure(QSqlDatabase &db, const TConnectTarget &target) const override;
    QStringList DayFirstDateStatements() const override;

    // Oracle has no RELEASE SAVEPOINT; a savepoint ends with its transaction.
    QString ReleaseSavepointStatement(const QString &) const override { return QString(); }
    bool InsertsManyRowsAtOnce() const override { return false; }

    // A moment travels as its text and becomes a DATE in the statement:
    // QOCI binds a date-time as a zoned timestamp, against which a DATE
    // column is converted (its index then cannot serve a range) and which a
    // session zone given as an offset shifts across a change of time.
    QString MomentPlaceholder() const override;
    QVariant BindMoment(const QDateTime &moment) const override;
    QVariant BindNull(TFieldType declared) const override;

    bool IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const override;
    TConnectFailure ConnectFailureOf(const QSqlError &error) const override;
    bool IsObjectThatExists(const QSqlError &error) const override;
    bool IsValueTooLong(const QSqlError &error) const override;

    QString SchemaName() const override { return QStringLiteral("oracle"); }
    bool SchemaInOneTransaction() const override { return false; }
    QStringList StatisticsStatements(const QString &table) const override;
    QString ServerClockStatement() const override { return QStringLiteral("SELECT SYSDATE FROM DUAL"); }

    // The descriptor Configure writes for a target with a server.
    static QString ConnectDescriptor(const TConnectTarget &target);
    // The text form of a moment that MomentPlaceholder reads, to the second.
    static QString MomentText(const QDateTime &moment);
};
