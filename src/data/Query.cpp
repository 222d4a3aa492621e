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
    m_pending.clear();
    return m_connection->OpenSQL(Text(), m_params);
}

int TQuery::ExecSQL()
{
    RequireConnection();
    m_rowsAffected = m_connection->ExecSQL(Text(), m_params);
    return m_rowsAffected;
}

void TQuery::RowAppended(const TRow &row)
{
    if (m_cachedUpdates)
        m_pending.push_back(row);
}

QString TQuery::UpdateTableName() const
{
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+([A-Za-z_][A-Za-z0-9_.]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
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
        if (defs[i].generated)
            continue;
        written.push_back(i);
        columns << defs[i].name;
        const QString name = QStringLiteral("P%1").arg(written.size());
        values << QLatin1Char(':') + name;
        params.Add(TParam(name, defs[i].type));
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    int failed = 0;
    for (const TRow &row : m_pending) {
        for (size_t k = 0; k < written.size(); ++k)
            params[static_cast<int>(k)].SetValue(row[static_cast<size_t>(written[k])]);
        try {
            m_connection->ExecSQL(insert, params);
        } catch (const EDatabaseError &) {
            ++failed;
            if (maxErrors >= 0 && failed > maxErrors)
                throw;
        }
    }
    // Rows stay pending until CommitUpdates, as a change log does; the count
    // of failures tells the caller whether to commit.
    return failed;
}
