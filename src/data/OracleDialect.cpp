#include "data/OracleDialect.h"

#include "data/TypedNull.h"

#include <QDateTime>
#include <QSqlDatabase>

void TOracleDialect::Configure(QSqlDatabase &db, const TConnectTarget &target) const
{
    NameServerDatabase(db, target);
}

QStringList TOracleDialect::DayFirstDateStatements() const
{
    return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
}

QVariant TOracleDialect::BindMoment(const QDateTime &moment) const
{
    return moment;
}

QVariant TOracleDialect::BindNull(TFieldType declared) const
{
    return TypedNull(declared);
}

bool TOracleDialect::IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &, const QSqlQuery *) const
{
    // ORA- numbers of a lost or stopping server: end of file on the channel
    // (3113), not connected (3114), lost contact (3135), session killed (28),
    // shutdown in progress (1089, 1092), not available (1034), cancelled by
    // the statement's limit (1013), and the listener's 12xxx.
    if (error.type() == QSqlError::ConnectionError)
        return true;
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    static const int codes[] = {28, 1013, 1034, 1089, 1092, 3113, 3114, 3135};
    for (int c : codes)
        if (code == c)
            return true;
    return code >= 12150 && code < 12700;
}

QStringList TOracleDialect::StatisticsStatements(const QString &table) const
{
    return {QStringLiteral("BEGIN DBMS_STATS.GATHER_TABLE_STATS(USER, '%1'); END;").arg(table.toUpper())};
}
