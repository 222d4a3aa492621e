#include "demo/BulkInsert.h"

#include "data/Connection.h"
#include "platform/Exception.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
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
// Rows of one JSON text. 100,000 demo movements on the T-SQL engine took
// 12.4 s by 1,000, 12.4 s by 5,000 and 11.8 s by 20,000 rows: past a
// thousand the size hardly matters, and a few thousand keep the text small.
constexpr int MaxRowsJson = 5000;

// A value as JSON: moments as ISO 8601 wall-clock text, which the engine
// reads the same whatever the session's date format.
QJsonValue JsonOf(const QVariant &v)
{
    if (v.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Float:
    case QMetaType::Double: return v.toDouble();
    default: return v.toString();
    }
}

// A JSON text in ASCII: every other character as its \u escape, which JSON
// reads back as the same character. The text then reaches the engine intact
// whatever character set the driver sends a long parameter in.
QString AsciiJson(const QJsonArray &rows)
{
    const QString json = QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact));
    QString out;
    out.reserve(json.size() + json.size() / 8);
    for (QChar ch : json) {
        if (ch.unicode() < 0x80)
            out += ch;
        else
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
    }
    return out;
}

// Whether a row's texts survive a JSON text whole on every engine that reads
// one. The T-SQL engine the tests run on gives a quote, a backslash or a
// control character back as the escape JSON writes it in; SQL Server
// decodes them. Such rows go by VALUES lists.
bool JsonKeepsTexts(const QVariant *row, qsizetype columns)
{
    for (qsizetype c = 0; c < columns; ++c) {
        if (row[c].typeId() != QMetaType::QString)
            continue;
        for (QChar ch : row[c].toString())
            if (ch == QLatin1Char('"') || ch == QLatin1Char('\\') || ch.unicode() < 0x20)
                return false;
    }
    return true;
}
} // namespace

TBulkInsert::TBulkInsert(TConnection &connection, const QString &table, const QStringList &columns)
    : m_connection(connection), m_table(table), m_columns(columns)
{
    const TDialect &dialect = connection.Dialect();
    m_valuesRows = dialect.InsertsManyRowsAtOnce()
                       ? std::clamp(MaxParameters / static_cast<int>(std::max<qsizetype>(columns.size(), 1)), 1,
                                    dialect.Embedded() ? MaxRowsEmbedded : MaxRowsServer)
                       : 1;
    m_json = !dialect.JsonRowsInsertStatement(table, columns, QList<QMetaType>(columns.size())).isEmpty();
    m_batchRows = m_json ? MaxRowsJson : m_valuesRows;
    m_pending.reserve(size_t(m_batchRows * columns.size()));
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
    if (qsizetype(m_pending.size()) >= m_batchRows * m_columns.size())
        WritePending();
}

void TBulkInsert::Flush()
{
    if (!m_pending.empty())
        WritePending();
}

void TBulkInsert::WritePending()
{
    const qsizetype columns = m_columns.size();
    const int rows = static_cast<int>(qsizetype(m_pending.size()) / columns);
    int first = 0; // the first row left for VALUES lists
    if (m_json) {
        // The rows JSON keeps whole first, then the others.
        std::vector<QVariant> ordered, others;
        ordered.reserve(m_pending.size());
        for (int r = 0; r < rows; ++r) {
            const auto row = m_pending.begin() + qsizetype(r) * columns;
            std::vector<QVariant> &to = JsonKeepsTexts(&*row, columns) ? ordered : others;
            to.insert(to.end(), std::make_move_iterator(row), std::make_move_iterator(row + columns));
        }
        const int json = static_cast<int>(qsizetype(ordered.size()) / columns);
        ordered.insert(ordered.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
        m_pending = std::move(ordered);
        if (json > 0 && WriteJson(json))
            first = json;
    }
    for (; first < rows; first += m_valuesRows)
        WriteValues(first, std::min(m_valuesRows, rows - first));
    m_count += rows;
    m_pending.clear();
}

void TBulkInsert::WriteValues(int first, int rows)
{
    // The columns that hold moments in this batch take the dialect's
    // placeholder of a moment.
    const qsizetype columns = m_columns.size();
    const size_t begin = size_t(first * columns), end = size_t((first + rows) * columns);
    QString moments(columns, QLatin1Char('-'));
    for (size_t i = begin; i < end; ++i)
        if (m_pending[i].typeId() == QMetaType::QDateTime)
            moments[qsizetype(i - begin) % columns] = QLatin1Char('m');
    // Forward-only: through ODBC a scrollable statement would run as a
    // server cursor, which some servers take for queries only.
    QSqlQuery partial(m_connection.SqlDatabase());
    partial.setForwardOnly(true);
    QSqlQuery *q = &partial;
    if (rows == m_valuesRows) {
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
    for (size_t i = begin; i < end; ++i)
        q->bindValue(static_cast<int>(i - begin), m_pending[i].typeId() == QMetaType::QDateTime
                                                      ? dialect.BindMoment(m_pending[i].toDateTime())
                                                      : m_pending[i]);
    if (!q->exec())
        throw EDatabaseError(QStringLiteral("Cannot insert into %1: %2").arg(m_table, q->lastError().text().trimmed()));
    q->finish();
}

bool TBulkInsert::WriteJson(int rows)
{
    const qsizetype columns = m_columns.size();
    QList<QMetaType> types(columns);
    for (size_t i = 0; i < size_t(rows * columns); ++i)
        if (!types[qsizetype(i) % columns].isValid())
            types[qsizetype(i) % columns] = m_pending[i].metaType();
    const QString statement = m_connection.Dialect().JsonRowsInsertStatement(m_table, m_columns, types);
    if (statement.isEmpty())
        return false;
    QJsonArray all;
    for (int r = 0; r < rows; ++r) {
        QJsonArray one;
        for (qsizetype c = 0; c < columns; ++c)
            one.append(JsonOf(m_pending[size_t(r * columns + c)]));
        all.append(one);
    }
    QSqlQuery q(m_connection.SqlDatabase());
    q.setForwardOnly(true);
    if (!q.prepare(statement))
        throw EDatabaseError(QStringLiteral("Cannot insert into %1: %2").arg(m_table, q.lastError().text().trimmed()));
    q.bindValue(0, AsciiJson(all));
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("Cannot insert into %1: %2").arg(m_table, q.lastError().text().trimmed()));
    q.finish();
    return true;
}
