/*
 * Turns the SQL script embedded for a database engine into single statements and runs them to
 * create the schema. The script is read from the resources, the blocks meant for other Qt drivers
 * are dropped, and the rest is cut into statements, in that order. Creation then takes one of two
 * paths, as the dialect says: one transaction for everything, or statement by statement, skipping
 * objects that exist. The list of table names comes from the SQLite script alone, without a
 * connection.
 */
#include "appserver/Schema.h"

#include "data/Connection.h"
#include "platform/Exception.h"

#include <QFile>
#include <QRegularExpression>

// Stays outside the namespaces: Q_INIT_RESOURCE declares a global function and does not link from
// inside one.
static void InitSchemaResources()
{
    // The resources live in the runtime library; registering them again is
    // harmless.
    Q_INIT_RESOURCE(schema);
}

namespace {

QString ResourceOf(TDbmsType type)
{
    const TDialect *dialect = TDialect::For(type);
    return dialect ? QStringLiteral(":/appserver/schema/%1.sql").arg(dialect->SchemaName()) : QString();
}

} // namespace

// An engine without a dialect and a resource that cannot be read both give an empty string, which
// Create reports as an error and TableNames turns into an empty list.
QString TSchema::Script(TDbmsType type)
{
    InitSchemaResources();
    const QString path = ResourceOf(type);
    if (path.isEmpty())
        return QString();
    QFile f(path);
    if (!f.exists() || !f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QStringList TSchema::Statements(const QString &script)
{
    // A block (PL/SQL, or a function body between $$) holds ';' of its own
    // and ends at a line holding only '/'.
    static const QRegularExpression blockStart(QStringLiteral("^(BEGIN|DECLARE)\\b"), QRegularExpression::CaseInsensitiveOption);
    QStringList statements;
    QString current;
    bool inBlock = false;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // The cut pays no heed to quotes, so a script must keep "--" out of its string literals.
        const qsizetype comment = line.indexOf(QLatin1String("--"));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (line == QLatin1String("/")) {
            if (!current.trimmed().isEmpty())
                statements << current.trimmed();
            current.clear();
            inBlock = false;
            continue;
        }
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        current += line;
        // Once set, this holds until the "/" line, so a block keeps its inner and final
        // semicolons.
        inBlock = inBlock || blockStart.match(line).hasMatch() || line.contains(QLatin1String("$$"));
        // Only a semicolon at the end of a line separates: "A;" then "B;" gives "A" and "B", while
        // "A; B;" on one line stays one statement, "A; B".
        if (!inBlock && line.endsWith(QLatin1Char(';'))) {
            current.chop(1);
            statements << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QString TSchema::ForQtDriver(const QString &script, const QString &qtDriver)
{
    // The lazy match ends at the first {fi}, so blocks cannot nest. For QPSQL, "a{IF QPSQL}b{fi}c"
    // becomes "abc"; for another driver, "ac".
    static const QRegularExpression block(QStringLiteral("\\{IF\\s+(\\w+)\\}(.*?)\\{fi\\}"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype copied = 0;
    auto it = block.globalMatch(script);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(script).mid(copied, m.capturedStart() - copied);
        if (m.captured(1).compare(qtDriver, Qt::CaseInsensitive) == 0)
            out += m.captured(2);
        copied = m.capturedEnd();
    }
    out += QStringView(script).mid(copied);
    return out;
}

QStringList TSchema::TableNames()
{
    // The anchor matches only at the start of a statement, which works because Statements has
    // already removed comments and leading blanks.
    static const QRegularExpression create(QStringLiteral("^CREATE TABLE IF NOT EXISTS (\\w+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QStringList names;
    for (const QString &s : Statements(Script(TDbmsType::Sqlite))) {
        const auto m = create.match(s);
        if (m.hasMatch())
            names << m.captured(1);
    }
    return names;
}

void TSchema::Create(TConnection &connection)
{
    const QString script = Script(connection.DbmsType());
    if (script.isEmpty())
        throw EDatabaseError(
            QStringLiteral("No schema script for the database driver '%1' (SQLITE, PG, MSSQL or ORA)").arg(connection.DriverName()));
    const TDialect &dialect = connection.Dialect();
    const QStringList statements = Statements(ForQtDriver(script, dialect.QtDriver()));
    connection.Open();
    if (!dialect.SchemaInOneTransaction()) {
        // Each definition commits by itself; one whose object exists is
        // what a second run finds.
        try {
            for (const QString &statement : dialect.SchemaPreamble() + statements) {
                // Caught per statement, so an existing object does not stop those after it;
                // another error ends the run and is passed on with the prefix.
                try {
                    connection.ExecSQLText(statement);
                } catch (const EDatabaseObjectExists &) {
                }
            }
        } catch (Exception &e) {
            e.Prefix(QStringLiteral("Cannot create the schema: "));
            throw;
        }
        return;
    }
    // Inside a caller's transaction nothing is committed or rolled back here; after an error that
    // is left to the caller.
    const bool own = !connection.InTransaction();
    if (own)
        connection.StartTransaction();
    try {
        for (const QString &statement : dialect.SchemaPreamble())
            connection.ExecSQL(statement);
        for (const QString &statement : statements)
            connection.ExecSQL(statement);
        if (own)
            connection.Commit();
    } catch (Exception &e) {
        if (own) {
            try {
                connection.Rollback();
            } catch (const Exception &) {
                // The first failure is the one worth reporting.
            }
        }
        e.Prefix(QStringLiteral("Cannot create the schema: "));
        throw;
    }
}
