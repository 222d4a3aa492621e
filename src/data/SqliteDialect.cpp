#include "data/SqliteDialect.h"

#include "data/SqliteFunctions.h"
#include "data/SqliteRows.h"
#include "platform/Exception.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

void TSqliteDialect::Configure(QSqlDatabase &db, const TConnectTarget &target) const
{
    if (!target.createMissingFile && !QFileInfo::exists(target.database))
        throw EDatabaseError(
            QStringLiteral("El archivo de base de datos %1 no existe; créelo con valtiq-db init").arg(target.database));
    db.setDatabaseName(target.database);
}

QSqlError TSqliteDialect::SetUpSession(QSqlDatabase &db, const TServerTimeouts &) const
{
    QSqlQuery pragma(db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    WaitForLocksOften(db, std::chrono::seconds(10));
    RegisterSqliteFunctions(db);
    return QSqlError();
}

int TSqliteDialect::SorterThreads(int processors)
{
    return std::clamp(processors - 1, 0, MaxSorterThreads);
}

QStringList TSqliteDialect::LargeReadSessionStatements() const
{
    // A grouped month of movements is sorted in runs that the helpers sort
    // and merge side by side. Each run is held in memory up to the page
    // cache's size: at 1 MB, SQLite's smallest run, there are more of them
    // to share out, and the helpers' runs take no more memory than one
    // thread's did with the default 2 MB.
    return {QStringLiteral("PRAGMA threads = %1").arg(SorterThreads(QThread::idealThreadCount())),
            QStringLiteral("PRAGMA cache_size = %1").arg(SorterRunCacheKiB)};
}

QString TSqliteDialect::BeginStatement() const
{
    // The write lock is taken at the start, waiting for its turn: a
    // transaction begun as a read cannot take it later while another
    // session writes, and would fail at once.
    return QStringLiteral("BEGIN IMMEDIATE");
}

bool TSqliteDialect::ReadRemainingRows(QSqlQuery &query, const QSqlDatabase &, TRowStore &store, QSqlError &error) const
{
    return ReadSqliteRows(query, store, error);
}

bool TSqliteDialect::IsFailureOfTheDatabase(const QSqlError &error, const QSqlDatabase &, const QSqlQuery *) const
{
    // Qt's SQLite driver gives every failed fetch the kind of a connection
    // error, so only the result code counts: out of memory, input-output
    // error, corrupt image, disk full, cannot open, not a database.
    bool ok = false;
    const int primary = error.nativeErrorCode().toInt(&ok) & 0xff;
    return ok && (primary == 7 || primary == 10 || primary == 11 || primary == 13 || primary == 14 || primary == 26);
}

QString TSqliteDialect::ServerClockStatement() const
{
    return QStringLiteral("SELECT strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
}
