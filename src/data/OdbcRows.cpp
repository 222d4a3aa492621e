#include "data/OdbcRows.h"

#include "data/Odbc.h"
#include "data/RowStore.h"
#include "platform/DateTime.h"

#include <QDateTime>
#include <QSqlQuery>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <sql.h>
#include <sqlext.h>

namespace {

// SQL Server's own types, beyond ODBC's.
constexpr SQLSMALLINT SqlSsTime2 = -154;
constexpr SQLSMALLINT SqlSsTimestampOffset = -155;
constexpr SQLSMALLINT SqlSsXml = -152;

enum class TReadAs { Text, Integer, BigInt, Double, Date, Time, Moment, Bytes };

TReadAs ReadAsOf(SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: return TReadAs::Integer;
    case SQL_BIGINT: return TReadAs::BigInt;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC: return TReadAs::Double;
    // Drivers answer with the names of ODBC 2 as well as those of ODBC 3.
    case SQL_DATE:
    case SQL_TYPE_DATE: return TReadAs::Date;
    case SQL_TIME:
    case SQL_TYPE_TIME:
    case SqlSsTime2: return TReadAs::Time;
    case SQL_TIMESTAMP:
    case SQL_TYPE_TIMESTAMP: return TReadAs::Moment;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return TReadAs::Bytes;
    case SqlSsTimestampOffset:
    case SqlSsXml:
    default: return TReadAs::Text;
    }
}

// How a result's column reads, and its declared size (in characters for a
// text); a column the driver cannot describe reads as a text of no size.
struct TColumnShape
{
    TReadAs readAs = TReadAs::Text;
    SQLULEN size = 0;
    bool described = false;
};

TColumnShape ShapeOf(SQLHSTMT statement, SQLUSMALLINT column)
{
    SQLSMALLINT type = SQL_UNKNOWN_TYPE, nameLength = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeColW(statement, column, nullptr, 0, &nameLength, &type, &size, &digits, &nullable)))
        return {};
    return {ReadAsOf(type), size, true};
}

// A timestamp as the server keeps it, without a zone: read as written, not
// through the local time of this machine (where a time that a change of the
// clocks skips would move). The fraction is in nanoseconds; the runtime
// keeps milliseconds.
TDateTime MomentOf(const SQL_TIMESTAMP_STRUCT &t)
{
    return ComposeDateTime(EncodeDate(t.year, t.month, t.day),
                           EncodeTime(t.hour, t.minute, t.second, int(t.fraction / 1000000)));
}

QSqlError ReadFailure(const QSqlQuery &query, const QString &what)
{
    QString message;
    for (const Odbc::TDiagnostic &d : Odbc::Diagnostics(QSqlDatabase(), &query))
        message += (message.isEmpty() ? QString() : QStringLiteral(" ")) + d.message;
    return QSqlError(what, message, QSqlError::StatementError);
}

class TOdbcRowReader final : public TRowReader
{
public:
    TOdbcRowReader(QSqlQuery &query, SQLHSTMT statement) : m_query(query), m_statement(statement)
    {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(statement, &columns);
        for (SQLUSMALLINT c = 1; c <= columns; ++c)
            m_readAs.push_back(ShapeOf(statement, c).readAs);
    }

    Variant Value(int column) override
    {
        if (column < 0 || size_t(column) >= m_readAs.size())
            return Variant::Null();
        const auto c = static_cast<SQLUSMALLINT>(column + 1);
        switch (m_readAs[size_t(column)]) {
        case TReadAs::Integer: return Fixed<SQLINTEGER>(c, SQL_C_SLONG, [](SQLINTEGER v) { return Variant(int32_t(v)); });
        case TReadAs::BigInt: return Fixed<SQLBIGINT>(c, SQL_C_SBIGINT, [](SQLBIGINT v) { return Variant(int64_t(v)); });
        case TReadAs::Double: return Fixed<SQLDOUBLE>(c, SQL_C_DOUBLE, [](SQLDOUBLE v) { return Variant(double(v)); });
        case TReadAs::Date:
            return Fixed<SQL_DATE_STRUCT>(c, SQL_C_DATE, [](const SQL_DATE_STRUCT &d) {
                return Variant::FromQVariant(QDate(d.year, d.month, d.day));
            });
        case TReadAs::Time:
            return Fixed<SQL_TIME_STRUCT>(c, SQL_C_TIME, [](const SQL_TIME_STRUCT &t) {
                return Variant::FromQVariant(QTime(t.hour, t.minute, t.second));
            });
        case TReadAs::Moment:
            return Fixed<SQL_TIMESTAMP_STRUCT>(c, SQL_C_TIMESTAMP,
                                               [](const SQL_TIMESTAMP_STRUCT &t) { return Variant::FromDate(MomentOf(t)); });
        case TReadAs::Bytes: return Pieces(c, SQL_C_BINARY);
        case TReadAs::Text: return Pieces(c, SQL_C_WCHAR);
        }
        return Variant::Null();
    }

    QSqlError LastError() const override { return m_error; }

private:
    template <typename T, typename Make> Variant Fixed(SQLUSMALLINT column, SQLSMALLINT cType, Make make)
    {
        T value{};
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(m_statement, column, cType, &value, sizeof(value), &indicator);
        if (!SQL_SUCCEEDED(r)) {
            Failed(column);
            return Variant::Null();
        }
        return indicator == SQL_NULL_DATA ? Variant::Null() : make(value);
    }

    // A text (as UTF-16) or binary value, piece by piece: a piece that
    // fills the buffer is followed by more, whatever length the driver
    // announced, until it answers SQL_SUCCESS or SQL_NO_DATA.
    Variant Pieces(SQLUSMALLINT column, SQLSMALLINT cType)
    {
        const bool text = cType == SQL_C_WCHAR;
        // A text piece ends in a NUL the driver adds.
        const SQLLEN terminator = text ? SQLLEN(sizeof(SQLWCHAR)) : 0;
        QByteArray value;
        bool any = false;
        for (;;) {
            SQLLEN indicator = 0;
            const SQLRETURN r = SQLGetData(m_statement, column, cType, m_buffer.data(), SQLLEN(m_buffer.size()), &indicator);
            if (r == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(r)) {
                Failed(column);
                return Variant::Null();
            }
            if (indicator == SQL_NULL_DATA)
                return Variant::Null();
            any = true;
            const SQLLEN room = SQLLEN(m_buffer.size()) - terminator;
            const bool full = indicator == SQL_NO_TOTAL || indicator > room;
            value.append(m_buffer.data(), full ? room : indicator);
            if (r == SQL_SUCCESS || !full)
                break;
        }
        if (!text)
            return Variant::FromBytes(value);
        if (!any)
            return Variant(QString());
        return Variant(QString::fromUtf16(reinterpret_cast<const char16_t *>(value.constData()),
                                          value.size() / qsizetype(sizeof(char16_t))));
    }

    void Failed(SQLUSMALLINT column)
    {
        if (!m_error.isValid())
            m_error = ReadFailure(m_query, QStringLiteral("QODBC: Unable to read column %1").arg(column));
    }

    QSqlQuery &m_query;
    SQLHSTMT m_statement;
    std::vector<TReadAs> m_readAs;
    QByteArray m_buffer = QByteArray(32 * 1024, Qt::Uninitialized);
    QSqlError m_error;
};

// The rest of a result in blocks of rows, each column bound to an array of
// its values: one fetch a block instead of one SQLGetData a value, each of
// which takes the driver manager's and the driver's locks. Texts come as
// UTF-16 in buffers of twice the column's declared length; a result with a
// column whose length is not declared, or is long, or that holds binary
// data, is left to SQLGetData and its pieces.
class TOdbcBlockReader
{
public:
    static constexpr SQLULEN kRows = 256;
    static constexpr SQLULEN kLongestBoundText = 4000;

    TOdbcBlockReader(const QSqlQuery &query, SQLHSTMT statement) : m_query(query), m_statement(statement) {}
    TOdbcBlockReader(const TOdbcBlockReader &) = delete;
    TOdbcBlockReader &operator=(const TOdbcBlockReader &) = delete;
    // The statement goes back to one row a fetch and no bound column, as
    // Qt's driver fetches, for its next execution.
    ~TOdbcBlockReader()
    {
        if (!m_bound)
            return;
        SQLFreeStmt(m_statement, SQL_UNBIND);
        SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
        SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }

    // False, with no row fetched, when a column cannot be bound.
    bool Bind(int columns)
    {
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            const TColumnShape shape = ShapeOf(m_statement, c);
            if (!shape.described)
                return false;
            Bound column;
            column.readAs = shape.readAs;
            switch (column.readAs) {
            case TReadAs::Integer: column.Fixed<SQLINTEGER>(SQL_C_SLONG); break;
            case TReadAs::BigInt: column.Fixed<SQLBIGINT>(SQL_C_SBIGINT); break;
            case TReadAs::Double: column.Fixed<SQLDOUBLE>(SQL_C_DOUBLE); break;
            case TReadAs::Date: column.Fixed<SQL_DATE_STRUCT>(SQL_C_TYPE_DATE); break;
            case TReadAs::Time: column.Fixed<SQL_TIME_STRUCT>(SQL_C_TYPE_TIME); break;
            case TReadAs::Moment: column.Fixed<SQL_TIMESTAMP_STRUCT>(SQL_C_TYPE_TIMESTAMP); break;
            case TReadAs::Text:
                if (shape.size == 0 || shape.size > kLongestBoundText)
                    return false;
                // The declared length in characters, each of one or two
                // UTF-16 units, and the NUL the driver ends a text with.
                column.Buffer(SQL_C_WCHAR, SQLLEN((2 * shape.size + 1) * sizeof(SQLWCHAR)));
                break;
            case TReadAs::Bytes: return false;
            }
            m_columns.push_back(std::move(column));
        }
        m_status.resize(kRows);
        m_bound = true;
        if (!SetAttribute(SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN) || !SetAttribute(SQL_ATTR_ROW_ARRAY_SIZE, kRows) ||
            !SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROWS_FETCHED_PTR, &m_fetched, 0)) ||
            !SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, SQL_ATTR_ROW_STATUS_PTR, m_status.data(), 0)))
            return false;
        for (size_t c = 0; c < m_columns.size(); ++c) {
            Bound &column = m_columns[c];
            if (!SQL_SUCCEEDED(SQLBindCol(m_statement, SQLUSMALLINT(c + 1), column.cType, column.values.data(),
                                          column.width, column.indicators.data())))
                return false;
        }
        return true;
    }

    // Every row still to come into the store; a failure in `error`.
    void Read(TRowStore &store, QSqlError &error)
    {
        for (;;) {
            // FreeTDS's SQLFetch takes one row a call whatever the block's
            // size, and leaves the count of rows fetched unset.
            const SQLRETURN r = SQLFetchScroll(m_statement, SQL_FETCH_NEXT, 0);
            if (r == SQL_NO_DATA)
                return;
            // A failure after the block's first rows ends the block early
            // and comes as a diagnostic of a fetch that succeeded.
            if (!SQL_SUCCEEDED(r) || (r == SQL_SUCCESS_WITH_INFO && AnyFailure())) {
                error = ReadFailure(m_query, QStringLiteral("QODBC: Unable to fetch next"));
                return;
            }
            for (SQLULEN i = 0; i < m_fetched; ++i) {
                if (m_status[i] == SQL_ROW_ERROR) {
                    error = ReadFailure(m_query, QStringLiteral("QODBC: Unable to fetch next"));
                    return;
                }
                if (!Store(i, store, error))
                    return;
            }
        }
    }

private:
    struct Bound
    {
        TReadAs readAs = TReadAs::Text;
        SQLSMALLINT cType = SQL_C_WCHAR;
        SQLLEN width = 0; // bytes a value
        std::vector<uint64_t> values;
        std::vector<SQLLEN> indicators;

        template <typename T> void Fixed(SQLSMALLINT type) { Buffer(type, SQLLEN(sizeof(T))); }
        void Buffer(SQLSMALLINT type, SQLLEN bytes)
        {
            cType = type;
            width = bytes;
            values.resize((size_t(bytes) * kRows + sizeof(uint64_t) - 1) / sizeof(uint64_t));
            indicators.resize(kRows);
        }
        template <typename T> const T &At(SQLULEN row) const
        {
            return reinterpret_cast<const T *>(values.data())[row];
        }
        const char16_t *TextAt(SQLULEN row) const
        {
            return reinterpret_cast<const char16_t *>(reinterpret_cast<const char *>(values.data()) + row * size_t(width));
        }
    };

    // A diagnostic of the statement beyond a warning (class 01).
    bool AnyFailure() const
    {
        for (const Odbc::TDiagnostic &d : Odbc::Diagnostics(QSqlDatabase(), &m_query))
            if (!d.state.startsWith(QLatin1String("01")))
                return true;
        return false;
    }

    bool SetAttribute(SQLINTEGER attribute, SQLULEN value)
    {
        return SQL_SUCCEEDED(SQLSetStmtAttr(m_statement, attribute, reinterpret_cast<SQLPOINTER>(value), 0));
    }

    bool Store(SQLULEN i, TRowStore &store, QSqlError &error)
    {
        const int row = store.AppendRow();
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const Bound &column = m_columns[c];
            const SQLLEN indicator = column.indicators[i];
            // A new row's cells are null already.
            if (indicator == SQL_NULL_DATA)
                continue;
            const int col = int(c);
            switch (column.readAs) {
            case TReadAs::Integer: store.SetInt32(row, col, int32_t(column.At<SQLINTEGER>(i))); break;
            case TReadAs::BigInt: store.SetInt64(row, col, int64_t(column.At<SQLBIGINT>(i))); break;
            case TReadAs::Double: store.SetDouble(row, col, double(column.At<SQLDOUBLE>(i))); break;
            case TReadAs::Date: {
                const auto &d = column.At<SQL_DATE_STRUCT>(i);
                store.SetDate(row, col, EncodeDate(d.year, d.month, d.day));
                break;
            }
            case TReadAs::Time: {
                const auto &t = column.At<SQL_TIME_STRUCT>(i);
                store.SetDate(row, col, EncodeTime(t.hour, t.minute, t.second, 0));
                break;
            }
            case TReadAs::Moment: store.SetDate(row, col, MomentOf(column.At<SQL_TIMESTAMP_STRUCT>(i))); break;
            case TReadAs::Text:
                // Longer than its buffer, the text would be cut short.
                if (indicator == SQL_NO_TOTAL || indicator > column.width - SQLLEN(sizeof(SQLWCHAR))) {
                    error = QSqlError(QStringLiteral("QODBC: Unable to read column %1").arg(c + 1),
                                      QStringLiteral("The value is longer than the column's declared length"),
                                      QSqlError::StatementError);
                    return false;
                }
                StoreText(std::u16string_view(column.TextAt(i), size_t(indicator) / sizeof(char16_t)), store, row, col);
                break;
            case TReadAs::Bytes: break; // never bound
            }
        }
        return true;
    }

    // A text by its UTF-8 bytes, as the store finds the texts it keeps.
    void StoreText(std::u16string_view text, TRowStore &store, int row, int column)
    {
        m_utf8.clear();
        bool ascii = true;
        for (const char16_t unit : text) {
            if (unit >= 0x80) {
                ascii = false;
                break;
            }
            m_utf8.push_back(char(unit));
        }
        if (ascii) {
            if (!store.SetKnownText(row, column, m_utf8))
                store.SetText(row, column, QString::fromLatin1(m_utf8.data(), qsizetype(m_utf8.size())), m_utf8);
            return;
        }
        const QString decoded = QString::fromUtf16(text.data(), qsizetype(text.size()));
        const QByteArray utf8 = decoded.toUtf8();
        const std::string_view bytes(utf8.constData(), size_t(utf8.size()));
        if (!store.SetKnownText(row, column, bytes))
            store.SetText(row, column, decoded, bytes);
    }

    const QSqlQuery &m_query;
    SQLHSTMT m_statement;
    std::vector<Bound> m_columns;
    std::vector<SQLUSMALLINT> m_status;
    SQLULEN m_fetched = 0;
    bool m_bound = false;
    std::string m_utf8;
};

} // namespace

std::unique_ptr<TRowReader> OdbcRowReader(QSqlQuery &query)
{
    void *statement = Odbc::StatementHandle(query);
    if (!statement)
        return nullptr;
    return std::make_unique<TOdbcRowReader>(query, statement);
}

bool ReadOdbcRows(const QSqlQuery &query, TRowStore &store, QSqlError &error)
{
    void *statement = Odbc::StatementHandle(query);
    if (!statement)
        return false;
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement, &columns);
    TOdbcBlockReader reader(query, statement);
    if (!reader.Bind(std::min(int(columns), store.ColumnCount())))
        return false;
    reader.Read(store, error);
    return true;
}
