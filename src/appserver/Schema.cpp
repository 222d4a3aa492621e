#include "appserver/Schema.h"

#include "data/Connection.h"
#include "platform/Exception.h"

#include <QFile>
#include <QRegularExpression>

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
    QStringList statements;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (QString line : lines) {
        const qsizetype comment = line.indexOf(QLatin1String("--"));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        if (!current.isEmpty())
            current += QLatin1Char('\n');
        current += line;
        if (line.endsWith(QLatin1Char(';'))) {
            current.chop(1);
            statements << current.trimmed();
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

QStringList TSchema::TableNames()
{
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
            QStringLiteral("No schema script for the database driver '%1' (SQLITE, PG or MSSQL)").arg(connection.DriverName()));
    connection.Open();
    const bool own = !connection.InTransaction();
    if (own)
        connection.StartTransaction();
    try {
        for (const QString &statement : connection.Dialect().SchemaPreamble())
            connection.ExecSQL(statement);
        for (const QString &statement : Statements(script))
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
