#include "data/SqliteFunctions.h"

#include "platform/Exception.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace {

void Chr(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const sqlite3_int64 code = sqlite3_value_int64(argv[0]);
    if (code < 0 || code > 0x10FFFF) {
        sqlite3_result_null(context);
        return;
    }
    const char32_t ucs4 = static_cast<char32_t>(code);
    const QByteArray utf8 = QString::fromUcs4(&ucs4, 1).toUtf8();
    sqlite3_result_text(context, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
}

} // namespace

void RegisterSqliteFunctions(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    sqlite3 *raw = *static_cast<sqlite3 *const *>(handle.data());
    if (!raw)
        return;
    if (sqlite3_create_function(raw, "CHR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Chr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("Cannot add the SQL function CHR: %1").arg(QString::fromUtf8(sqlite3_errmsg(raw))));
}
