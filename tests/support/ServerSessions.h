#pragma once

// The server sessions of a program under test, and what a test does to
// them: ends one on the server, or stops the server process serving it, as
// a crashed or frozen server would. On the PostgreSQL engines a client's
// sessions are found by the name it gives (PGAPPNAME); on SQL Server by the
// client's process id, which its drivers send at login. The servers of the
// test run are on this machine, so their processes can be stopped.

#include "support/TestSuite.h"

#include "data/Connection.h"
#include "data/Params.h"

#include <QFile>
#include <QHash>
#include <QList>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/types.h>

namespace ServerSessions {

// The sessions on the server of the client process `pid`, or (PostgreSQL's
// engines) of the client named `appName`; never `watcher`'s own.
inline QList<qint64> OfClient(TConnection &watcher, const QString &appName, qint64 pid)
{
    TParams p;
    QString sql;
    if (TestSuite::IsMsSql()) {
        // Babelfish keeps a row with no session for a client that has gone.
        p.Add(TParam(QStringLiteral("P"))).SetAsInteger(static_cast<int32_t>(pid));
        sql = QStringLiteral("SELECT session_id FROM sys.dm_exec_sessions WHERE host_process_id = :P "
                             "AND session_id IS NOT NULL AND session_id <> @@SPID");
    } else {
        watcher.OpenSQL(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
        p.Add(TParam(QStringLiteral("A"))).SetAsString(appName);
        sql = QStringLiteral("SELECT pid FROM pg_stat_activity WHERE application_name = :A AND pid <> pg_backend_pid()");
    }
    QList<qint64> sessions;
    for (const TRow &r : watcher.OpenSQL(sql, p).rows)
        sessions << r.at(0).AsInt64();
    return sessions;
}

// `watcher`'s own session.
inline qint64 Own(TConnection &watcher)
{
    return watcher
        .OpenSQL(TestSuite::IsMsSql() ? QStringLiteral("SELECT @@SPID") : QStringLiteral("SELECT pg_backend_pid()"))
        .rows.at(0).at(0).AsInt64();
}

// Ends `session` on the server, as an administrator does; its client finds
// the connection gone at its next call.
inline void End(TConnection &watcher, qint64 session)
{
    if (TestSuite::IsMsSql()) {
        // KILL takes no parameter; the number comes from the server itself.
        watcher.ExecSQL(QStringLiteral("KILL %1").arg(session));
        return;
    }
    TParams p;
    p.Add(TParam(QStringLiteral("P"))).SetAsInteger(static_cast<int32_t>(session));
    watcher.OpenSQL(QStringLiteral("SELECT pg_terminate_backend(:P)"), p);
}

// The process on this machine that serves `session`, or 0 when there is
// none (a SQL Server elsewhere). On the PostgreSQL engines a session is
// its process; Babelfish numbers a session by its process, which SQL
// Server does not (a process running `postgres` is asked for).
inline pid_t ProcessOf(qint64 session)
{
    if (session <= 0)
        return 0;
    if (TestSuite::IsMsSql()) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(session));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readAll().startsWith("postgres"))
            return 0;
    }
    return static_cast<pid_t>(session);
}

// Stops the processes of sessions and, whatever the test found, lets them
// go on and ends their sessions when it goes out of scope, so nothing is
// left frozen on the server.
class Freezer
{
public:
    explicit Freezer(TConnection &watcher) : m_watcher(watcher) {}
    ~Freezer()
    {
        for (auto it = m_stopped.cbegin(); it != m_stopped.cend(); ++it) {
            try {
                End(m_watcher, it.key());
            } catch (...) {
                // It may be gone already; it goes on and ends below anyway.
            }
            ::kill(it.value(), SIGCONT);
        }
    }
    Freezer(const Freezer &) = delete;
    Freezer &operator=(const Freezer &) = delete;

    // Stops the server process of `session`; the reason when it cannot.
    QString Stop(qint64 session)
    {
        const pid_t pid = ProcessOf(session);
        if (pid == 0)
            return QStringLiteral("the session %1 has no server process on this machine").arg(session);
        if (::kill(pid, SIGSTOP) != 0)
            return QStringLiteral("cannot stop the server process %1: %2").arg(pid).arg(std::strerror(errno));
        m_stopped.insert(session, pid);
        return QString();
    }

private:
    TConnection &m_watcher;
    QHash<qint64, pid_t> m_stopped;
};

// Locks a table in a transaction of `db` opened for it, so that another
// session's read of it waits until Release, or the end of the scope.
class TableLock
{
public:
    TableLock(TConnection &db, const QString &table) : m_db(db)
    {
        m_db.StartTransaction();
        if (TestSuite::IsMsSql()) {
            // A change of the table's columns is held until the transaction
            // ends and keeps every reader out, on SQL Server and on Babelfish
            // alike: row locks would not (Babelfish's readers pass them) and
            // Babelfish drops table hints such as TABLOCKX.
            m_db.ExecSQL(QStringLiteral("ALTER TABLE %1 ADD valtiq_lock INT NULL").arg(table));
            return;
        }
        m_db.ExecSQL(QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(table));
    }
    ~TableLock()
    {
        try {
            Release();
        } catch (...) {
            // The test has failed already; the server ends the transaction
            // with the connection.
        }
    }
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;

    void Release()
    {
        if (m_db.InTransaction())
            m_db.Rollback();
    }

private:
    TConnection &m_db;
};

} // namespace ServerSessions
