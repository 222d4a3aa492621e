#include "data/SqliteRows.h"

#include "data/DriverHandle.h"
#include "data/RowStore.h"
#include "platform/Variant.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>
#include <string>
#include <string_view>

namespace {

sqlite3_stmt *Statement(const QSqlQuery &query)
{
    return query.result() ? DriverHandle<sqlite3_stmt>(query.result()->handle(), "sqlite3_stmt*") : nullptr;
}

bool IsAscii(std::string_view bytes)
{
    for (const char b : bytes)
        if (static_cast<unsigned char>(b) >= 0x80)
            return false;
    return true;
}

void StoreText(sqlite3_value *value, int column, TRowStore &store, int row)
{
    const std::string_view utf8(reinterpret_cast<const char *>(sqlite3_value_text(value)),
                                static_cast<size_t>(sqlite3_value_bytes(value)));
    if (store.SetKnownText(row, column, utf8))
        return;
    if (IsAscii(utf8)) {
        store.SetText(row, column, QString::fromLatin1(utf8.data(), static_cast<qsizetype>(utf8.size())), utf8);
        return;
    }
    // Other texts are decoded by SQLite itself, as the driver has it decode
    // them; that may move the UTF-8 form, so its bytes are kept first.
    const std::string bytes(utf8);
    store.SetText(row, column,
                  QString(static_cast<const QChar *>(sqlite3_value_text16(value)),
                          sqlite3_value_bytes16(value) / qsizetype(sizeof(QChar))),
                  bytes);
}

// Each value through the column's own sqlite3_value: one call to reach it
// instead of one per question asked (its type, its text, its length). Only
// the connection's own thread reads the statement, as SQLite asks of a
// value so taken.
void StoreValue(sqlite3_stmt *stmt, int column, TRowStore &store, int row)
{
    sqlite3_value *value = sqlite3_column_value(stmt, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER: store.SetInt64(row, column, static_cast<int64_t>(sqlite3_value_int64(value))); break;
    case SQLITE_FLOAT: store.SetDouble(row, column, sqlite3_value_double(value)); break;
    case SQLITE_NULL: break; // a new row's cells are null
    case SQLITE_BLOB:
        store.SetValue(row, column,
                       Variant::FromBytes(QByteArray(static_cast<const char *>(sqlite3_value_blob(value)),
                                                     sqlite3_value_bytes(value))));
        break;
    default: StoreText(value, column, store, row);
    }
}

} // namespace

bool ReadSqliteRows(const QSqlQuery &query, TRowStore &store, QSqlError &error)
{
    sqlite3_stmt *stmt = Statement(query);
    if (!stmt)
        return false;
    const int columns = std::min(sqlite3_column_count(stmt), store.ColumnCount());
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const int row = store.AppendRow();
        for (int c = 0; c < columns; ++c)
            StoreValue(stmt, c, store, row);
    }
    if (rc == SQLITE_DONE)
        return true;
    // A generic failure tells its real code and message once reset.
    if (rc == SQLITE_ERROR || rc == SQLITE_CONSTRAINT)
        rc = sqlite3_reset(stmt);
    error = QSqlError(QCoreApplication::translate("QSQLiteResult", "Unable to fetch row"),
                      QString(static_cast<const QChar *>(sqlite3_errmsg16(sqlite3_db_handle(stmt)))), QSqlError::ConnectionError,
                      QString::number(rc));
    return true;
}
