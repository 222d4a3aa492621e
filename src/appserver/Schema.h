#pragma once

#include "data/SqlDialect.h"

#include <QString>
#include <QStringList>

class TConnection;

// The tables of the module and of the suite masters it reads, for the
// engines the suite runs on (SQLite, PostgreSQL, SQL Server, Oracle).
// Creating is idempotent: tables and indexes that exist are left as they
// are, with their rows.
class TSchema
{
public:
    // Creates what is missing, in one transaction where the engine's
    // definitions are transactional. EDatabaseError for a driver without a
    // script, or with the database's message.
    static void Create(TConnection &connection);

    // The script of an engine; empty when there is none.
    static QString Script(TDbmsType type);
    // The statements of a script: comments removed, split at the ';' that
    // ends a line, or, for a block of PL/SQL or a function body, at the
    // line holding only '/'.
    static QStringList Statements(const QString &script);
    // The script with its blocks {IF <Qt driver>} ... {fi} kept for
    // `qtDriver` and dropped for any other.
    static QString ForQtDriver(const QString &script, const QString &qtDriver);

    // Every table the schema creates, in the order of the script.
    static QStringList TableNames();
};
