/*
 * Carries most of the connection-facing calls of the dialect over to the PostgreSQL dialect that
 * Transport returns, and answers the rest here. Session set-up and row reading belong together:
 * SetUpSession fixes the text form of dates, and the row reader turns that text back into moments.
 * The reader goes by the column types of the libpq result, so numbers, dates and blobs that arrive
 * as text leave as doubles, moments and bytes. Text it cannot convert is passed on unchanged.
 */
#include "data/OracleOverPgDialect.h"

#include "data/DataPacket.h"
#include "data/DriverHandle.h"
#include "platform/DateTime.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>
#include <optional>
#include <vector>

namespace {

// The engine's Oracle types by the object ids its catalog gives them.
enum class OraColumn { Number, Date, Blob, Other };

// A type id not listed falls to Other, whose values leave the reader as the driver gave them.
OraColumn OraColumnOf(Oid type)
{
    switch (type) {
    case 9520:                         // number
    case 9522:                         // binary_float
    case 9524: return OraColumn::Number; // binary_double
    case 9508: return OraColumn::Date;   // date
    case 9526: return OraColumn::Blob;   // blob
    default: return OraColumn::Other;
    }
}

// The session writes dates as 'YYYY-MM-DD HH24:MI:SS' (set up at connect);
// a session of the suite's own connection writes them day first, without
// the time ('DD/MM/YYYY').
Variant DateValue(const QString &text)
{
    // ISO is tried first; "03/04/2024" fails it and is then read as 3 April. Text that fits
    // neither form stays text instead of becoming a null.
    if (const std::optional<TDateTime> iso = PlainIsoMoment(text))
        return Variant::FromDate(*iso);
    const QDate dayFirst = QDate::fromString(text, QStringLiteral("dd/MM/yyyy"));
    if (dayFirst.isValid())
        return Variant::FromDate(EncodeDate(dayFirst.year(), dayFirst.month(), dayFirst.day()));
    return Variant(text);
}

class TOraOverPgRowReader final : public TRowReader
{
public:
    explicit TOraOverPgRowReader(QSqlQuery &query) : m_query(query) {}

    Variant Value(int column) override
    {
        const QVariant value = m_query.value(column);
        // Only text needs converting: a null, or a value the driver has already typed, goes on
        // without a look at the column's type.
        if (value.isNull() || value.typeId() != QMetaType::QString)
            return Variant::FromQVariant(value);
        switch (Kind(column)) {
        case OraColumn::Number: {
            bool ok = false;
            // "12.50" becomes 12.5. Digits beyond a double's precision are lost, and text that is
            // no number is kept as text.
            const double d = value.toString().toDouble(&ok);
            return ok ? Variant(d) : Variant::FromQVariant(value);
        }
        case OraColumn::Date: return DateValue(value.toString());
        case OraColumn::Blob: {
            const QString text = value.toString();
            // The hex form of binary output: "\x4142" loses its two-character prefix and becomes
            // the bytes 0x41 0x42.
            if (text.startsWith(QLatin1String("\\x")))
                return Variant::FromBytes(QByteArray::fromHex(text.mid(2).toLatin1()));
            return Variant::FromQVariant(value);
        }
        case OraColumn::Other: break;
        }
        return Variant::FromQVariant(value);
    }

private:
    OraColumn Kind(int column)
    {
        // The types are read once, at the first text value, and kept for the reader's life; a
        // reader therefore serves one result set, not a query run again with other columns.
        if (m_kinds.empty()) {
            const PGresult *result =
                m_query.result() ? DriverHandle<PGresult>(m_query.result()->handle(), "pg_result*", "PGresult*") : nullptr;
            const int columns = result ? PQnfields(result) : 0;
            // At least one entry is stored even without a result, so the list is no longer empty
            // and the lookup is not repeated for each value.
            m_kinds.assign(static_cast<size_t>(std::max(columns, 1)), OraColumn::Other);
            for (int c = 0; c < columns; ++c)
                m_kinds[static_cast<size_t>(c)] = OraColumnOf(PQftype(result, c));
        }
        return column < static_cast<int>(m_kinds.size()) ? m_kinds[static_cast<size_t>(column)] : OraColumn::Other;
    }

    // Held by reference: the query must outlive the reader.
    QSqlQuery &m_query;
    std::vector<OraColumn> m_kinds;
};

} // namespace

const TDialect &TOracleOverPgDialect::Transport()
{
    return *TDialect::For(TDbmsType::PostgreSql);
}

void TOracleOverPgDialect::Configure(QSqlDatabase &db, const TConnectTarget &target) const
{
    Transport().Configure(db, target);
}

QSqlError TOracleOverPgDialect::SetUpSession(QSqlDatabase &db, const TServerTimeouts &timeouts) const
{
    // The limits come first, and a failure there ends the set-up before the date format is
    // touched; the caller gets the first error.
    const QSqlError limit = Transport().SetUpSession(db, timeouts);
    if (limit.type() != QSqlError::NoError)
        return limit;
    QSqlQuery format(db);
    if (!format.exec(QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'")))
        return format.lastError();
    return QSqlError();
}

std::function<void()> TOracleOverPgDialect::Interrupter(const QSqlDatabase &db, const QSqlQuery *query) const
{
    return Transport().Interrupter(db, query);
}

QString TOracleOverPgDialect::ReleaseSavepointStatement(const QString &name) const
{
    return Transport().ReleaseSavepointStatement(name);
}

std::unique_ptr<TRowReader> TOracleOverPgDialect::RowReader(QSqlQuery &query) const
{
    return std::make_unique<TOraOverPgRowReader>(query);
}

bool TOracleOverPgDialect::IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &db, const QSqlQuery *query) const
{
    return Transport().IsFailureOfTheDatabase(error, db, query);
}

TConnectFailure TOracleOverPgDialect::ConnectFailureOf(const QSqlError &error) const
{
    return Transport().ConnectFailureOf(error);
}

// The whole SQLSTATE is compared, as class 42 also holds syntax errors and undefined tables.
bool TOracleOverPgDialect::IsObjectThatExists(const QSqlError &error) const
{
    // duplicate_table (42P07, relations and indexes), duplicate_object.
    const QString state = error.nativeErrorCode();
    return state == QLatin1String("42P07") || state == QLatin1String("42710");
}

bool TOracleOverPgDialect::IsValueTooLong(const QSqlError &error) const
{
    // string_data_right_truncation.
    return error.nativeErrorCode() == QLatin1String("22001");
}

QStringList TOracleOverPgDialect::StatisticsStatements(const QString &table) const
{
    return Transport().StatisticsStatements(table);
}
