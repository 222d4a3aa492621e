#pragma once

#include <QString>

// The database engine behind a connection, decided once from its driver
// name so that code branches on the engine and not on how its name is
// spelt. The suite's driver names are "SQLITE", "PG", "MSSQL" and "ORA".
enum class TDbmsType { Unknown, Sqlite, PostgreSql, MsSqlServer, Oracle };

namespace SqlDialect {

// The engine of a driver name, letter case ignored: "pg" opens PostgreSQL
// as "PG" does. Unknown for any other name.
TDbmsType DbmsTypeOf(const QString &driverName);

// The engine of a driver name written exactly as the suite writes it,
// letter case included: "mssql" is Unknown here. The stored log statements
// tell SQL Server and Oracle apart by this exact spelling.
TDbmsType ExactDbmsTypeOf(const QString &driverName);

// The suite's driver name of an engine ("SQLITE", "PG", "MSSQL", "ORA");
// empty for Unknown.
QString DriverName(TDbmsType type);

// The name of an engine in a conditional block "{IF name}": the suite's
// driver names, letter case ignored.
inline TDbmsType BlockDbmsType(const QString &blockName)
{
    return DbmsTypeOf(blockName);
}

} // namespace SqlDialect
