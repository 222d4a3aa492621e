/*
 * Looks engines up in one table in both directions, from name to engine and back, so the two
 * always agree on spelling.
 */
#include "data/SqlDialect.h"

namespace SqlDialect {

namespace {

struct Engine
{
    TDbmsType type;
    const char *driverName;
};

// An engine added to TDbmsType needs a row here, or its name yields Unknown.
constexpr Engine Engines[] = {
    {TDbmsType::Sqlite, "SQLITE"},
    {TDbmsType::PostgreSql, "PG"},
    {TDbmsType::MsSqlServer, "MSSQL"},
    {TDbmsType::Oracle, "ORA"},
};

// "pg" matches "PG" only when cs ignores case; an empty name matches no row.
TDbmsType Find(const QString &driverName, Qt::CaseSensitivity cs)
{
    for (const Engine &e : Engines)
        if (driverName.compare(QLatin1String(e.driverName), cs) == 0)
            return e.type;
    return TDbmsType::Unknown;
}

} // namespace

TDbmsType DbmsTypeOf(const QString &driverName)
{
    return Find(driverName, Qt::CaseInsensitive);
}

TDbmsType ExactDbmsTypeOf(const QString &driverName)
{
    return Find(driverName, Qt::CaseSensitive);
}

QString DriverName(TDbmsType type)
{
    for (const Engine &e : Engines)
        if (e.type == type)
            return QString::fromLatin1(e.driverName);
    // Reached for Unknown, which has no row.
    return QString();
}

} // namespace SqlDialect
