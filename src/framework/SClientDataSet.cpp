/*
 * Keeps the statement as lines; each change goes through SetSQL, which closes the dataset before
 * parsing the parameters again.
 */
#include "framework/SClientDataSet.h"

void SClientDataSet::SetSQL(const QStringList &lines)
{
    Close();
    m_sql = lines;
    m_params.ParseSQL(CommandText());
}

void SClientDataSet::AddSQL(const QString &line)
{
    QStringList lines = m_sql;
    lines << line;
    SetSQL(lines);
}

QString SClientDataSet::CommandText() const
{
    QString text;
    for (const QString &line : m_sql)
        text += line + QStringLiteral("\r\n");
    return text;
}

void SClientDataSet::SetCommandText(const QString &text)
{
    // Text ending in CR LF splits into a last empty piece, which would come back from CommandText
    // as an extra blank line.
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    SetSQL(lines);
}
