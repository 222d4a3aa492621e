/*
 * Hands out the dialect object for an engine and holds the behaviour an engine gets when its
 * subclass overrides nothing. Most defaults here either do nothing or return an empty result,
 * which tells the caller that the engine has no special path.
 */
#include "data/Dialect.h"

#include "data/OracleDialect.h"
#include "data/OracleOverPgDialect.h"
#include "data/PostgreSqlDialect.h"
#include "data/SqlServerDialect.h"
#include "data/SqliteDialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>

const TDialect *TDialect::For(TDbmsType type)
{
    // Built once, on the first call, and kept until the program ends, so callers may hold the
    // pointers but must not delete them.
    static const TSqliteDialect sqlite;
    static const TPostgreSqlDialect postgreSql;
    static const TSqlServerDialect sqlServer;
    static const TOracleDialect oracle;
    switch (type) {
    case TDbmsType::Sqlite: return &sqlite;
    case TDbmsType::PostgreSql: return &postgreSql;
    case TDbmsType::MsSqlServer: return &sqlServer;
    case TDbmsType::Oracle: return &oracle;
    case TDbmsType::Unknown: break;
    }
    return nullptr;
}

bool TDialect::OracleOverQpsqlAllowed()
{
    // Read anew at each call; an unset variable gives an empty text and so counts as not allowed.
    return qEnvironmentVariable("VALTIQ_TEST_ORACLE_OVER_QPSQL") == QLatin1String("1");
}

const TDialect *TDialect::For(TDbmsType type, const QString &qtDriver)
{
    const TDialect *own = For(type);
    // With an empty driver name this also passes on the null of an unknown engine.
    if (qtDriver.isEmpty() || (own && qtDriver.compare(own->QtDriver(), Qt::CaseInsensitive) == 0))
        return own;
    static const TOracleOverPgDialect oracleOverPg;
    if (type == TDbmsType::Oracle && qtDriver.compare(oracleOverPg.QtDriver(), Qt::CaseInsensitive) == 0 &&
        OracleOverQpsqlAllowed())
        return &oracleOverPg;
    return nullptr;
}

void TDialect::NameServerDatabase(QSqlDatabase &db, const TConnectTarget &target)
{
    db.setDatabaseName(target.database);
    db.setHostName(target.server);
    // Port 0 is left unset, so the driver uses its own default.
    if (target.port > 0)
        db.setPort(target.port);
    db.setUserName(target.userName);
    db.setPassword(target.password);
}

std::function<void()> TDialect::ConnectInterrupter(const TConnectTarget &) const
{
    // An empty function throws when called, so callers test it first.
    return {};
}

QSqlError TDialect::SetUpSession(QSqlDatabase &, const TServerTimeouts &) const
{
    return QSqlError();
}

void TDialect::LimitStatement(QSqlQuery &, const TServerTimeouts &) const {}

std::function<void()> TDialect::Interrupter(const QSqlDatabase &, const QSqlQuery *) const
{
    return {};
}

QVariant TDialect::BindMoment(const QDateTime &moment) const
{
    // Milliseconds are written only when there are some: 14:05:09.250 keeps its fraction, while
    // 14:05:09.000 ends at the seconds.
    return moment.toString(moment.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                                : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QVariant TDialect::BindNull(TFieldType declared) const
{
    // The text case is a null that still carries the string type; the other is an invalid QVariant
    // with no type at all.
    return IsTextType(declared) ? QVariant(QMetaType::fromType<QString>()) : QVariant();
}

namespace {

// Reads whichever row the query stands on, so one reader serves row after row as the query
// advances. It keeps a reference, so the query must outlive it.
class TDriverRowReader final : public TRowReader
{
public:
    explicit TDriverRowReader(QSqlQuery &query) : m_query(query) {}
    Variant Value(int column) override { return Variant::FromQVariant(m_query.value(column)); }

private:
    QSqlQuery &m_query;
};

} // namespace

std::unique_ptr<TRowReader> TDialect::RowReader(QSqlQuery &query) const
{
    return std::make_unique<TDriverRowReader>(query);
}

bool TDialect::ReadRemainingRows(QSqlQuery &, const QSqlDatabase &, TRowStore &, QSqlError &) const
{
    return false;
}

QStringList TDialect::StatisticsStatements(const QString &table) const
{
    return {QStringLiteral("ANALYZE ") + table};
}

QStringList TDialect::EmptyTablesStatements(const QStringList &tables) const
{
    QStringList statements;
    // The deletes follow the order of the list, so where foreign keys are enforced, referencing
    // tables must come before those they refer to.
    for (const QString &table : tables)
        statements << QStringLiteral("DELETE FROM ") + table;
    return statements;
}
