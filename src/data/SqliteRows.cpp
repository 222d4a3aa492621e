#include "data/SqliteRows.h"

#include "data/RowStore.h"
#include "platform/Variant.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlResult>

#include <sqlite3.h>

namespace {

sqlite3_stmt *Statement(const QSqlQuery &query)
{
    if (!query.result())
        return nullptr;
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

Variant ColumnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return Variant(static_cast<int64_t>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT: return Variant(sqlite3_column_double(stmt, column));
    case SQLITE_NULL: return Variant::Null();
    case SQLITE_BLOB:
        return Variant::FromBytes(
            QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, column)), sqlite3_column_bytes(stmt, column)));
    default:
        return Variant(QString(static_cast<const QChar *>(sqlite3_column_text16(stmt, column)),
                               sqlite3_column_bytes16(stmt, column) / qsizetype(sizeof(QChar))));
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
            store.SetValue(row, c, ColumnValue(stmt, c));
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
