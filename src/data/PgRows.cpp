#include "data/PgRows.h"

#include "data/BatchPipe.h"
#include "data/DataPacket.h"
#include "data/DriverHandle.h"
#include "data/RowStore.h"
#include "platform/Variant.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Types by their object ids, as the server names them.
enum class Column { Boolean, Integer, LargeInt, Real, Text, Date, Moment, Other };

Column ColumnOf(Oid type)
{
    switch (type) {
    case 16: return Column::Boolean;
    case 21:                          // int2
    case 23: return Column::Integer;  // int4
    case 20: return Column::LargeInt; // int8
    case 700:                         // float4
    case 701:                         // float8
    case 1700: return Column::Real;   // numeric
    case 18:                          // char
    case 19:                          // name
    case 25:                          // text
    case 1042:                        // bpchar
    case 1043: return Column::Text;   // varchar
    case 1082: return Column::Date;   // date
    case 1114:                        // timestamp
    case 1184: return Column::Moment; // timestamptz
    default: return Column::Other;
    }
}

PGresult *FirstRow(const QSqlQuery &query)
{
    return query.result() ? DriverHandle<PGresult>(query.result()->handle(), "pg_result*", "PGresult*") : nullptr;
}

// A real as the driver reads it: the C locale's number, or the server's
// names of the values that are none. The server writes the shortest text
// that reads back to its value, and from_chars reads it to that value, as
// the driver's conversion does, at a fraction of its cost.
Variant RealValue(const char *text, int length)
{
    double value = 0;
    const auto [end, failure] = std::from_chars(text, text + length, value);
    if (failure == std::errc() && end == text + length)
        return Variant(value);
    if (qstricmp(text, "NaN") == 0)
        return Variant(std::numeric_limits<double>::quiet_NaN());
    if (qstricmp(text, "Infinity") == 0)
        return Variant(std::numeric_limits<double>::infinity());
    if (qstricmp(text, "-Infinity") == 0)
        return Variant(-std::numeric_limits<double>::infinity());
    return Variant::Null();
}

// A date or moment as written by the server. The plain forms are read as
// written; any other (fractions beyond the thousandth, a zone) goes through
// Qt as the driver has it read.
Variant MomentValue(const char *text, Column kind)
{
    const QString written = QString::fromLatin1(text);
    if (const std::optional<TDateTime> plain = PlainIsoMoment(written))
        return Variant::FromDate(*plain);
    if (kind == Column::Date)
        return Variant::FromQVariant(QVariant(QDate::fromString(written, Qt::ISODate)));
    if (written.size() < 10)
        return Variant::FromQVariant(QVariant(QDateTime()));
    QString moment = written;
    const QChar sign = moment[moment.size() - 3];
    if (sign == u'-' || sign == u'+')
        moment += QLatin1String(":00");
    return Variant::FromQVariant(QVariant(QDateTime::fromString(moment, Qt::ISODate).toLocalTime()));
}

// The last moment a column read, by its text: the rows of a range often
// share their date, and then cost a comparison instead of a conversion.
struct LastMoment
{
    bool read = false;
    std::string text;
    Variant value;
};

void StoreMoment(const char *text, int length, Column kind, LastMoment &last, TRowStore &store, int row, int column)
{
    const std::string_view written(text, static_cast<size_t>(length));
    if (!last.read || last.text != written) {
        last.value = MomentValue(text, kind);
        last.text.assign(written);
        last.read = true;
    }
    if (last.value.kind() == Variant::Kind::Date)
        store.SetDate(row, column, last.value.AsDate());
    else
        store.SetValue(row, column, last.value);
}

// A value as libpq gives it: its text, ended by a NUL, and its length; a
// null has no text.
void StoreValue(const char *text, int length, Column kind, LastMoment &moment, TRowStore &store, int row, int column)
{
    // A new row's cells are null already.
    if (!text)
        return;
    switch (kind) {
    case Column::Boolean: store.SetBoolean(row, column, text[0] == 't'); break;
    case Column::Integer: store.SetInt32(row, column, static_cast<int32_t>(atoi(text))); break;
    case Column::LargeInt: {
        // A negative number is a signed one, any other an unsigned one.
        if (text[0] == '-') {
            int64_t value = 0;
            std::from_chars(text, text + length, value);
            store.SetValue(row, column, Variant(value));
        } else {
            uint64_t value = 0;
            std::from_chars(text, text + length, value);
            store.SetValue(row, column, Variant(value));
        }
        break;
    }
    case Column::Real: store.SetValue(row, column, RealValue(text, length)); break;
    case Column::Date:
    case Column::Moment: StoreMoment(text, length, kind, moment, store, row, column); break;
    case Column::Text:
    default: {
        const std::string_view utf8(text, static_cast<size_t>(length));
        if (!store.SetKnownText(row, column, utf8))
            store.SetText(row, column, QString::fromUtf8(text, length), utf8);
        break;
    }
    }
}

QSqlError ResultError(PGconn *connection, const PGresult *result)
{
    QString message = QString::fromUtf8(PQerrorMessage(connection));
    QString code;
    if (result) {
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message += QStringLiteral("(%1)").arg(code);
    }
    return QSqlError(QLatin1String("QPSQL: ") + QCoreApplication::translate("QPSQLResult", "Unable to get result"), message,
                     QSqlError::StatementError, code);
}

// Rows copied out of libpq's results: each value's length (-1 for a null)
// and its bytes, each ended by a NUL.
struct RowBatch
{
    std::vector<int> lengths;
    std::string bytes;
    int rows = 0;
    void Clear()
    {
        lengths.clear();
        bytes.clear();
        rows = 0;
    }
    void Append(const PGresult *result, int columns)
    {
        for (int c = 0; c < columns; ++c) {
            // A null reads as an empty text: only those are asked about.
            const char *text = PQgetvalue(result, 0, c);
            if (!*text && PQgetisnull(result, 0, c)) {
                lengths.push_back(-1);
                continue;
            }
            const int length = PQgetlength(result, 0, c);
            lengths.push_back(length);
            bytes.append(text, static_cast<size_t>(length) + 1);
        }
        ++rows;
    }
};

// libpq makes a result of every row and frees it; on one thread that is
// cheap, the allocator handing the same memory straight back. So the rows
// are taken from the connection on a thread of their own, which copies each
// row out and frees its result at once, while this thread stores the rows
// of the batch before.
using RowPipe = TBatchPipe<RowBatch>;

// Every result still to come on the connection, each row into a batch of the
// pipe; the connection is left with no result pending, as the driver leaves
// it.
void TakeResults(PGconn *connection, int columns, RowPipe &pipe, QSqlError &error)
{
    bool ended = false;
    std::unique_ptr<RowBatch> batch = pipe.Empty();
    while (PGresult *next = PQgetResult(connection)) {
        const std::unique_ptr<PGresult, void (*)(PGresult *)> result(next, PQclear);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE && !ended && error.type() == QSqlError::NoError) {
            if (batch) {
                batch->Append(result.get(), columns);
                if (batch->rows == RowPipe::kRows) {
                    pipe.Filled(std::move(batch));
                    batch = pipe.Empty();
                }
            }
        } else if (status == PGRES_TUPLES_OK) {
            ended = true;
        } else if (error.type() == QSqlError::NoError && !ended) {
            error = ResultError(connection, result.get());
        }
    }
    if (!ended && error.type() == QSqlError::NoError)
        error = ResultError(connection, nullptr);
    if (batch && batch->rows > 0)
        pipe.Filled(std::move(batch));
}

void ReadIntoPipe(PGconn *connection, int columns, RowPipe &pipe)
{
    QSqlError error;
    try {
        TakeResults(connection, columns, pipe, error);
    } catch (const std::exception &e) {
        // Out of memory, most likely: the read fails, and the connection
        // is still left with nothing pending.
        while (PGresult *rest = PQgetResult(connection))
            PQclear(rest);
        error = QSqlError(QLatin1String("QPSQL: ") + QCoreApplication::translate("QPSQLResult", "Unable to get result"),
                          QString::fromLocal8Bit(e.what()), QSqlError::StatementError);
    }
    pipe.Finish(std::move(error));
}

struct RowReader
{
    const std::vector<Column> &kinds;
    std::vector<LastMoment> moments;
    TRowStore &store;

    void Store(const RowBatch &batch)
    {
        const int columns = static_cast<int>(kinds.size());
        const char *text = batch.bytes.data();
        const int *length = batch.lengths.data();
        for (int r = 0; r < batch.rows; ++r) {
            const int row = store.AppendRow();
            for (int c = 0; c < columns; ++c, ++length) {
                StoreValue(*length < 0 ? nullptr : text, *length, kinds[static_cast<size_t>(c)],
                           moments[static_cast<size_t>(c)], store, row, c);
                if (*length >= 0)
                    text += *length + 1;
            }
        }
    }
};

} // namespace

bool ReadPgRows(const QSqlQuery &query, pg_conn *connection, TRowStore &store, QSqlError &error)
{
    const PGresult *first = FirstRow(query);
    if (!connection || !first || PQresultStatus(first) != PGRES_SINGLE_TUPLE ||
        query.numericalPrecisionPolicy() != QSql::LowPrecisionDouble)
        return false;
    const int columns = std::min(PQnfields(first), store.ColumnCount());
    std::vector<Column> kinds;
    for (int c = 0; c < columns; ++c) {
        kinds.push_back(ColumnOf(PQftype(first, c)));
        if (kinds.back() == Column::Other)
            return false;
    }
    RowReader reader{kinds, std::vector<LastMoment>(static_cast<size_t>(columns)), store};
    // The first rows on this thread, through the same batch as the rest.
    RowBatch firstRows;
    while (firstRows.rows < RowPipe::kRowsOnCaller) {
        const std::unique_ptr<PGresult, void (*)(PGresult *)> result(PQgetResult(connection), PQclear);
        if (!result) {
            error = ResultError(connection, nullptr);
            break;
        }
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE) {
            firstRows.Append(result.get(), columns);
            continue;
        }
        // The end, or a failure: what is left on the connection is drained.
        if (status != PGRES_TUPLES_OK)
            error = ResultError(connection, result.get());
        while (PGresult *rest = PQgetResult(connection))
            PQclear(rest);
        break;
    }
    reader.Store(firstRows);
    if (firstRows.rows < RowPipe::kRowsOnCaller)
        return true;

    const QSqlError failure = RowPipe().Run([&](RowPipe &pipe) { ReadIntoPipe(connection, columns, pipe); },
                                            [&](const RowBatch &batch) { reader.Store(batch); });
    if (failure.type() != QSqlError::NoError)
        error = failure;
    return true;
}
