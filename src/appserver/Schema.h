#pragma once

#include "data/SqlDialect.h"

#include <QString>
#include <QStringList>

class TConnection;

// The tables of the module and of the suite masters it reads, for the
// engines the suite runs its demo and tests on (SQLite and PostgreSQL).
// Creating is idempotent: tables and indexes that exist are left as they
// are, with their rows.
class TSchema
{
public:
    // Creates what is missing, in one transaction. EDatabaseError for a
    // driver without a script, or with the database's message.
    static void Create(TConnection &connection);

    // The script of an engine (SQLite, PostgreSQL); empty when there is none.
    static QString Script(TDbmsType type);
    // The statements of a script: comments removed, split at the ';' that
    // ends a line.
    static QStringList Statements(const QString &script);

    // Every table the schema creates, in the order of the script.
    static QStringList TableNames();
};
