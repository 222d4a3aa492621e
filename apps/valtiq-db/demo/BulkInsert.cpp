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
    const TDialect &dialect = connection.Dialect();
    m_rowsPerStatement = dialect.InsertsManyRowsAtOnce()
                             ? std::clamp(MaxParameters / static_cast<int>(std::max<qsizetype>(columns.size(), 1)), 1,
                                          dialect.Embedded() ? MaxRowsEmbedded : MaxRowsServer)
                             : 1;
    m_pending.reserve(size_t(m_rowsPerStatement * columns.size()));
}

TBulkInsert::~TBulkInsert() = default;

QVariant TBulkInsert::Moment(TDateTime value)
{
    return DateTimeToQDateTime(value);
}

QString TBulkInsert::Statement(int rows, const QString &moments) const
{
    const QString momentPlaceholder = m_connection.Dialect().MomentPlaceholder();
    QString one = QStringLiteral("(");
    for (qsizetype c = 0; c < m_columns.size(); ++c) {
        if (c)
            one += QStringLiteral(", ");
        one += moments[c] == QLatin1Char('m') ? momentPlaceholder : QStringLiteral("?");
    }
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
    // The columns that hold moments in this batch take the dialect's
    // placeholder of a moment.
    const qsizetype columns = m_columns.size();
    QString moments(columns, QLatin1Char('-'));
    for (size_t i = 0; i < m_pending.size(); ++i)
        if (m_pending[i].typeId() == QMetaType::QDateTime)
            moments[qsizetype(i) % columns] = QLatin1Char('m');
    // Forward-only: through ODBC a scrollable statement would run as a
    // server cursor, which some servers take for queries only.
    QSqlQuery partial(m_connection.SqlDatabase());
    partial.setForwardOnly(true);
    QSqlQuery *q = &partial;
    if (rows == m_rowsPerStatement) {
        if (!m_full || m_fullMoments != moments) {
            m_fullMoments = moments;
            m_full = std::make_unique<QSqlQuery>(m_connection.SqlDatabase());
            m_full->setForwardOnly(true);
            if (!m_full->prepare(Statement(rows, moments))) {
                const QString error = m_full->lastError().text();
                m_full.reset();
                throw EDatabaseError(QStringLiteral("Cannot insert into %1: %2").arg(m_table, error.trimmed()));
            }
        }
        q = m_full.get();
    } else if (!partial.prepare(Statement(rows, moments))) {
        throw EDatabaseError(QStringLiteral("Cannot insert into %1: %2").arg(m_table, partial.lastError().text().trimmed()));
    }
    const TDialect &dialect = m_connection.Dialect();
    for (size_t i = 0; i < m_pending.size(); ++i)
        q->bindValue(static_cast<int>(i), m_pending[i].typeId() == QMetaType::QDateTime
                                              ? dialect.BindMoment(m_pending[i].toDateTime())
                                              : m_pending[i]);
    if (!q->exec())
        throw EDatabaseError(QStringLiteral("Cannot insert into %1: %2").arg(m_table, q->lastError().text().trimmed()));
    q->finish();
    m_count += rows;
    m_pending.clear();
}
