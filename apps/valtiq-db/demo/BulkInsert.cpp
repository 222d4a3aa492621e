#include "demo/BulkInsert.h"

#include "data/Connection.h"
#include "platform/Exception.h"

#include <QSqlError>
#include <algorithm>

namespace {
// SQLite builds before 3.32 allow 999 parameters in one statement; keeping
// under it suits every engine.
constexpr int MaxParameters = 999;
// An embedded database gains nothing from long statements (the cost is in
// binding each value); a server saves a round trip per row.
constexpr int MaxRowsEmbedded = 20;
constexpr int MaxRowsServer = 100;
} // namespace

TBulkInsert::TBulkInsert(TConnection &connection, const QString &table, const QStringList &columns)
    : m_connection(connection), m_table(table), m_columns(columns)
{
    const bool embedded = connection.Dialect().Embedded();
    m_rowsPerStatement = std::clamp(MaxParameters / static_cast<int>(std::max<qsizetype>(columns.size(), 1)), 1,
                                    embedded ? MaxRowsEmbedded : MaxRowsServer);
    m_pending.reserve(size_t(m_rowsPerStatement * columns.size()));
}

TBulkInsert::~TBulkInsert() = default;

QVariant TBulkInsert::Moment(const TConnection &connection, TDateTime value)
{
    return connection.Dialect().BindMoment(DateTimeToQDateTime(value));
}

QString TBulkInsert::Statement(int rows) const
{
    QString one = QStringLiteral("(");
    for (qsizetype c = 0; c < m_columns.size(); ++c)
        one += c ? QStringLiteral(", ?") : QStringLiteral("?");
    one += QLatin1Char(')');
    QStringList values;
    for (int r = 0; r < rows; ++r)
        values << one;
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, m_columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
}

void TBulkInsert::Add(QVariantList row)
{
    if (row.size() != m_columns.size())
        throw EDatabaseError(
            QStringLiteral("%1: a row of %2 values for %3 columns").arg(m_table).arg(row.size()).arg(m_columns.size()));
    for (QVariant &v : row)
        m_pending.push_back(std::move(v));
    if (qsizetype(m_pending.size()) >= m_rowsPerStatement * m_columns.size())
        Write(m_rowsPerStatement);
}

void TBulkInsert::Flush()
{
    if (!m_pending.empty())
        Write(static_cast<int>(qsizetype(m_pending.size()) / m_columns.size()));
}

void TBulkInsert::Write(int rows)
{
    QSqlQuery partial(m_connection.SqlDatabase());
    QSqlQuery *q = &partial;
    if (rows == m_rowsPerStatement) {
        if (!m_full) {
            m_full = std::make_unique<QSqlQuery>(m_connection.SqlDatabase());
            if (!m_full->prepare(Statement(rows))) {
                const QString error = m_full->lastError().text();
                m_full.reset();
                throw EDatabaseError(QStringLiteral("Cannot insert into %1: %2").arg(m_table, error.trimmed()));
            }
        }
        q = m_full.get();
    } else if (!partial.prepare(Statement(rows))) {
        throw EDatabaseError(QStringLiteral("Cannot insert into %1: %2").arg(m_table, partial.lastError().text().trimmed()));
    }
    for (size_t i = 0; i < m_pending.size(); ++i)
        q->bindValue(static_cast<int>(i), m_pending[i]);
    if (!q->exec())
        throw EDatabaseError(QStringLiteral("Cannot insert into %1: %2").arg(m_table, q->lastError().text().trimmed()));
    q->finish();
    m_count += rows;
    m_pending.clear();
}
