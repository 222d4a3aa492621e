/*
 * Calls the ODBC C API beneath Qt's SQL classes. Queries and connections are first reduced to raw
 * handles, null when there is none to use, and the diagnostics, timeout and cancel calls take a
 * null handle as nothing to do. Listing drivers needs no connection: it allocates an environment
 * of its own and frees it before returning. Wide text from the driver manager becomes QString
 * through one helper.
 */
#include "data/Odbc.h"

#include "data/DriverHandle.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>

namespace Odbc {

namespace {

QString FromSqlWChar(const SQLWCHAR *text, qsizetype length)
{
    static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "ODBC's wide characters are UTF-16 here");
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), length);
}

void AppendDiagnostics(SQLSMALLINT type, SQLHANDLE handle, QList<TDiagnostic> &out)
{
    if (!handle)
        return;
    // Records are numbered from 1; the first call that does not succeed, normally SQL_NO_DATA past
    // the last record, ends the loop.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLWCHAR message[SQL_MAX_MESSAGE_LENGTH] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRecW(type, handle, i, state, &native, message, SQL_MAX_MESSAGE_LENGTH, &length);
        if (!SQL_SUCCEEDED(r))
            return;
        TDiagnostic d;
        d.state = FromSqlWChar(state, SQL_SQLSTATE_SIZE);
        d.native = native;
        // The reported length is that of the whole message even when it was cut to fit, so it is
        // clamped to the 511 units the buffer holds before its NUL.
        d.message = FromSqlWChar(message, std::clamp<qsizetype>(length, 0, SQL_MAX_MESSAGE_LENGTH - 1));
        out << d;
    }
}

} // namespace

void *StatementHandle(const QSqlQuery &query)
{
    const QSqlResult *result = query.result();
    return result ? DriverHandle<void>(result->handle(), "SQLHANDLE", "void*") : nullptr;
}

void *ConnectionHandle(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.driver())
        return nullptr;
    return DriverHandle<void>(db.driver()->handle(), "SQLHANDLE", "void*");
}

QList<TDiagnostic> Diagnostics(const QSqlDatabase &db, const QSqlQuery *query)
{
    QList<TDiagnostic> out;
    if (query)
        AppendDiagnostics(SQL_HANDLE_STMT, StatementHandle(*query), out);
    // An invalid connection yields a null handle and adds nothing, so a caller may pass a default
    // QSqlDatabase to get the statement's records alone.
    AppendDiagnostics(SQL_HANDLE_DBC, ConnectionHandle(db), out);
    return out;
}

QList<TDriver> InstalledDrivers()
{
    QList<TDriver> drivers;
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return drivers;
    // The version must be set before SQLDriversW, which otherwise fails with a sequence error.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLWCHAR name[512];
    SQLWCHAR attributes[2048];
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDriversW(env, direction, name, 512, &nameLength, attributes, 2048, &attributesLength))) {
        direction = SQL_FETCH_NEXT;
        TDriver d;
        d.name = FromSqlWChar(name, std::clamp<qsizetype>(nameLength, 0, 511));
        // Attributes come as "key=value" texts, each ended by a NUL.
        const QString all = FromSqlWChar(attributes, std::clamp<qsizetype>(attributesLength, 0, 2047));
        // "Driver=/lib/x.so" gives "/lib/x.so": the prefix is 7 characters long.
        for (const QString &pair : all.split(QChar(0), Qt::SkipEmptyParts))
            if (pair.startsWith(QLatin1String("Driver="), Qt::CaseInsensitive))
                d.library = pair.mid(7);
        drivers << d;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return drivers;
}

QString Braced(const QString &value)
{
    QString escaped = value;
    // For example, a}b becomes {a}}b}.
    escaped.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

bool SetQueryTimeout(void *statement, int seconds)
{
    // The attribute is an integer, so the seconds travel in the pointer argument itself, not
    // behind it.
    return statement && SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_QUERY_TIMEOUT,
                                                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(seconds)), 0));
}

void Cancel(void *statement)
{
    if (statement)
        SQLCancel(statement);
}

} // namespace Odbc
