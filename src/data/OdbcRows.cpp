#include "data/OdbcRows.h"

#include "data/Odbc.h"

#include <QDateTime>
#include <QSqlQuery>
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

class TOdbcRowReader final : public TRowReader
{
public:
    TOdbcRowReader(QSqlQuery &query, SQLHSTMT statement) : m_query(query), m_statement(statement)
    {
        SQLSMALLINT columns = 0;
        SQLNumResultCols(statement, &columns);
        for (SQLUSMALLINT c = 1; c <= columns; ++c) {
            SQLSMALLINT type = SQL_UNKNOWN_TYPE, nameLength = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            SQLDescribeColW(statement, c, nullptr, 0, &nameLength, &type, &size, &digits, &nullable);
            m_readAs.push_back(ReadAsOf(type));
        }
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
            return Fixed<SQL_TIMESTAMP_STRUCT>(c, SQL_C_TIMESTAMP, [](const SQL_TIMESTAMP_STRUCT &t) {
                // The fraction is in nanoseconds; the runtime keeps milliseconds.
                return Variant::FromQVariant(QDateTime(QDate(t.year, t.month, t.day),
                                                       QTime(t.hour, t.minute, t.second, int(t.fraction / 1000000))));
            });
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
        if (m_error.isValid())
            return;
        QString message;
        for (const Odbc::TDiagnostic &d : Odbc::Diagnostics(QSqlDatabase(), &m_query))
            message += (message.isEmpty() ? QString() : QStringLiteral(" ")) + d.message;
        m_error = QSqlError(QStringLiteral("QODBC: Unable to read column %1").arg(column), message,
                            QSqlError::StatementError);
    }

    QSqlQuery &m_query;
    SQLHSTMT m_statement;
    std::vector<TReadAs> m_readAs;
    QByteArray m_buffer = QByteArray(32 * 1024, Qt::Uninitialized);
    QSqlError m_error;
};

} // namespace

std::unique_ptr<TRowReader> OdbcRowReader(QSqlQuery &query)
{
    void *statement = Odbc::StatementHandle(query);
    if (!statement)
        return nullptr;
    return std::make_unique<TOdbcRowReader>(query, statement);
}
