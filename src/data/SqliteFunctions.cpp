#include "data/SqliteFunctions.h"

#include "data/DriverHandle.h"
#include "platform/Exception.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <cstdint>
#include <sqlite3.h>
#include <thread>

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

// The busy handler: `limitMs` is the wait allowed, `attempt` counts the
// tries of the one statement that waits (0 on its first). A thread waits for
// one statement at a time, so the start of its wait is kept per thread.
int RetryOften(void *limitMs, int attempt)
{
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point since;
    const Clock::time_point now = Clock::now();
    if (attempt == 0)
        since = now;
    if (now - since >= std::chrono::milliseconds(reinterpret_cast<std::intptr_t>(limitMs)))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

sqlite3 *RawHandle(QSqlDatabase &db)
{
    return DriverHandle<sqlite3>(db.driver()->handle(), "sqlite3*");
}

} // namespace

void WaitForLocksOften(QSqlDatabase &db, std::chrono::milliseconds limit)
{
    if (sqlite3 *raw = RawHandle(db))
        sqlite3_busy_handler(raw, RetryOften, reinterpret_cast<void *>(static_cast<std::intptr_t>(limit.count())));
}

void RegisterSqliteFunctions(QSqlDatabase &db)
{
    sqlite3 *raw = RawHandle(db);
    if (!raw)
        return;
    if (sqlite3_create_function(raw, "CHR", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, Chr, nullptr, nullptr) != SQLITE_OK)
        throw EDatabaseError(QStringLiteral("Cannot add the SQL function CHR: %1").arg(QString::fromUtf8(sqlite3_errmsg(raw))));
}
