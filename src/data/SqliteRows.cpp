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

void StoreText(sqlite3_stmt *stmt, int column, TRowStore &store, int row)
{
    const std::string_view utf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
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
                  QString(static_cast<const QChar *>(sqlite3_column_text16(stmt, column)),
                          sqlite3_column_bytes16(stmt, column) / qsizetype(sizeof(QChar))),
                  bytes);
}

void StoreValue(sqlite3_stmt *stmt, int column, TRowStore &store, int row)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: store.SetValue(row, column, Variant(static_cast<int64_t>(sqlite3_column_int64(stmt, column)))); break;
    case SQLITE_FLOAT: store.SetValue(row, column, Variant(sqlite3_column_double(stmt, column))); break;
    case SQLITE_NULL: store.SetValue(row, column, Variant::Null()); break;
    case SQLITE_BLOB:
        store.SetValue(row, column,
                       Variant::FromBytes(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)),
                                                     sqlite3_column_bytes(stmt, column))));
        break;
    default: StoreText(stmt, column, store, row);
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
