/*
 * Runs a statement's text with its parameters on a connection and turns rows appended to its open
 * result into INSERT statements. With cached updates on, the row hooks keep a pending list in step
 * with the held rows, by position: appending adds an entry, editing replaces its values, deleting
 * drops it and shifts the later ones. ApplyUpdates builds one parameterised INSERT from the field
 * definitions and hands it to InsertPending, which runs it for the pending rows. Edits and
 * deletions of rows that came from the database write nothing back.
 */
#include "data/Query.h"

#include "platform/Exception.h"

#include <QRegularExpression>

void TQuery::SetSQL(const QStringList &lines)
{
    Close();
    m_sql = lines;
    m_params.ParseSQL(Text());
}

void TQuery::AddSQL(const QString &line)
{
    // Goes through SetSQL, so each added line closes the result and parses the whole text again.
    QStringList lines = m_sql;
    lines << line;
    SetSQL(lines);
}

QString TQuery::Text() const
{
    return m_sql.join(QStringLiteral("\r\n"));
}

void TQuery::RequireConnection() const
{
    if (!m_connection)
        Fail(QStringLiteral("No connection"));
}

TDataPacket TQuery::FetchPacket()
{
    RequireConnection();
    // Pending entries point at rows of the result being replaced, so they go before the new one is
    // read, even if that read then fails.
    m_pending.clear();
    return m_connection->OpenSQLByColumn(Text(), m_params);
}

int TQuery::ExecSQL()
{
    RequireConnection();
    m_rowsAffected = m_connection->ExecSQL(Text(), m_params);
    return m_rowsAffected;
}

void TQuery::RowAppended(int stored, const TRow &row)
{
    if (m_cachedUpdates)
        m_pending.push_back(PendingRow{stored, row});
}

void TQuery::RowModified(int stored, const TRow &row)
{
    // An appended row edited before it is applied goes in with its new values.
    for (auto &p : m_pending)
        if (p.stored == stored)
            p.values = row;
}

void TQuery::RowDeleted(int stored, const TRow &)
{
    // An appended row deleted before it is applied never reaches the table.
    std::erase_if(m_pending, [stored](const PendingRow &p) { return p.stored == stored; });
    // Rows held after the deleted one move up by one: with entries at 10, 11 and 12, deleting 11
    // leaves 10 and 11.
    for (auto &p : m_pending)
        if (p.stored > stored)
            --p.stored;
}

QString TQuery::UpdateTableName() const
{
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // The first FROM decides: SELECT * FROM main.items i gives main.items, without the alias.
    const auto m = from.match(Text());
    return m.hasMatch() ? m.captured(1) : QString();
}

int TQuery::ApplyUpdates(int maxErrors)
{
    RequireConnection();
    if (m_pending.empty())
        return 0;
    const QString table = UpdateTableName();
    if (table.isEmpty())
        Fail(QStringLiteral("Cannot tell the table to update"));
    const TFieldDefs &defs = ActiveFieldDefs();
    QStringList columns, values;
    TParams params;
    std::vector<int> written;
    for (int i = 0; i < defs.size(); ++i) {
        if (defs[i].generated || defs[i].type == TFieldType::AutoInc)
            continue;
        // With fields Id (auto-increment), Name and Qty, written becomes 1, 2 and the columns
        // Name, Qty pair with :P1, :P2.
        written.push_back(i);
        columns << defs[i].name;
        const QString name = QStringLiteral("P%1").arg(written.size());
        values << QLatin1Char(':') + name;
        params.Add(TParam(name, defs[i].type));
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));

    std::vector<bool> inserted(m_pending.size(), false);
    if (m_connection->InTransaction())
        return InsertPending(insert, params, written, maxErrors, inserted);

    m_connection->StartTransaction();
    int failed = 0;
    try {
        failed = InsertPending(insert, params, written, maxErrors, inserted);
        m_connection->Commit();
    } catch (...) {
        // A failing rollback is swallowed so the caller gets the error that led to it.
        try {
            m_connection->Rollback();
        } catch (const Exception &) {}
        throw;
    }
    std::vector<PendingRow> left;
    for (size_t k = 0; k < m_pending.size(); ++k)
        if (!inserted[k])
            left.push_back(std::move(m_pending[k]));
    m_pending = std::move(left);
    return failed;
}

int TQuery::InsertPending(const QString &insert, TParams &params, const std::vector<int> &written, int maxErrors,
                          std::vector<bool> &inserted)
{
    // Where a failed statement spoils the transaction, a savepoint around
    // each row keeps the others.
    const TDialect &dialect = m_connection->Dialect();
    const bool savepoints = dialect.FailedStatementAbortsTransaction();
    const QString savepoint = QStringLiteral("valtiq_apply_row");
    const QString release = dialect.ReleaseSavepointStatement(savepoint);
    int failed = 0;
    m_applyError.clear();
    for (size_t r = 0; r < m_pending.size(); ++r) {
        const TRow &row = m_pending[r].values;
        for (size_t k = 0; k < written.size(); ++k)
            params[static_cast<int>(k)].SetValue(row[static_cast<size_t>(written[k])]);
        try {
            if (savepoints)
                m_connection->ExecSQL(dialect.SavepointStatement(savepoint));
            m_connection->ExecSQL(insert, params);
            if (savepoints && !release.isEmpty())
                m_connection->ExecSQL(release);
            inserted[r] = true;
        } catch (const EDatabaseError &e) {
            if (m_applyError.isEmpty())
                m_applyError = e.Message();
            // Done before the limit is checked, so even when the failure is raised, a caller's own
            // transaction stays usable with the rows inserted before.
            if (savepoints)
                m_connection->ExecSQL(dialect.RollbackToSavepointStatement(savepoint));
            ++failed;
            // With maxErrors 2 the third failure raises; with 0 the first does.
            if (maxErrors >= 0 && failed > maxErrors)
                throw;
        }
    }
    return failed;
}
