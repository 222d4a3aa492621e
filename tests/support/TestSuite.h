#pragma once

// A throwaway suite root for a test: Version/Textos.ini with pinned regional
// settings, Version/Conexiones.ini with the alias "TEST" pointing at the
// database under test (a SQLite file in the folder, or this test program's
// own database on the PostgreSQL server of the test run, on its Oracle-mode
// engine or on its SQL Server), and VALTIQ_ROOT set to it.
//
// The Oracle rows run Oracle's dialect over Qt's PostgreSQL driver on the
// engine's Oracle port (IvorySQL): the alias carries QtDriver=QPSQL, which
// only VALTIQ_TEST_ORACLE_OVER_QPSQL=1, set here, allows.

#include "data/Connection.h"
#include "platform/FormatSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

namespace TestSuite {

inline QString Driver()
{
    const QString d = qEnvironmentVariable("VALTIQ_TEST_DRIVER");
    return d.isEmpty() ? QStringLiteral("SQLITE") : d.toUpper();
}

inline bool IsPg() { return Driver() == QLatin1String("PG"); }
// Oracle's dialect on the Oracle-mode engine.
inline bool IsOra() { return Driver() == QLatin1String("ORA"); }
inline bool IsMsSql() { return Driver() == QLatin1String("MSSQL"); }
// A database server, not a file.
inline bool IsServer() { return IsPg() || IsOra() || IsMsSql(); }
// The engine underneath is PostgreSQL's: what a test sets up around the
// module (a trigger that makes a statement fail ...) is written for it.
inline bool OnPgEngine() { return IsPg() || IsOra(); }

// True when the database of this run can be used; otherwise the reason.
inline bool Available(QString &why)
{
    if (IsPg() && qEnvironmentVariable("VALTIQ_TEST_PG_PORT").isEmpty()) {
        why = QStringLiteral("no PostgreSQL server for this run (VALTIQ_TEST_PG_PORT is not set)");
        return false;
    }
    if (IsOra() && qEnvironmentVariable("VALTIQ_TEST_ORA_PORT").isEmpty()) {
        why = QStringLiteral("no Oracle-mode engine for this run (VALTIQ_TEST_ORA_PORT is not set)");
        return false;
    }
    if (IsMsSql() && qEnvironmentVariable("VALTIQ_TEST_MSSQL_PORT").isEmpty()) {
        why = QStringLiteral("no SQL Server for this run (VALTIQ_TEST_MSSQL_PORT is not set)");
        return false;
    }
    return true;
}

inline bool InCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }

inline QString PgUser() { return qEnvironmentVariable("VALTIQ_TEST_PG_USER", QStringLiteral("valtiq")); }
inline QString PgPassword() { return qEnvironmentVariable("VALTIQ_TEST_PG_PASSWORD", QStringLiteral("valtiq")); }

inline QString PgHost() { return qEnvironmentVariable("VALTIQ_TEST_PG_HOST", QStringLiteral("127.0.0.1")); }

inline QString OraUser() { return qEnvironmentVariable("VALTIQ_TEST_ORA_USER", QStringLiteral("valtiq")); }
inline QString OraPassword() { return qEnvironmentVariable("VALTIQ_TEST_ORA_PASSWORD"); }
inline QString OraHost() { return qEnvironmentVariable("VALTIQ_TEST_ORA_HOST", QStringLiteral("127.0.0.1")); }

// Points `c` at `database` on the Oracle port of the run's Oracle-mode
// engine: Oracle's dialect, over Qt's PostgreSQL driver. `dialect` false
// gives PostgreSQL's, for what the engine does as PostgreSQL does (making
// and dropping databases).
inline void ConfigureOra(TConnection &c, const QString &database, bool dialect = true)
{
    qputenv("VALTIQ_TEST_ORACLE_OVER_QPSQL", "1");
    c.SetDriverName(dialect ? QStringLiteral("ORA") : QStringLiteral("PG"));
    c.QtDriver = dialect ? QStringLiteral("QPSQL") : QString();
    c.Database = database;
    c.Server = OraHost();
    c.Port = qEnvironmentVariable("VALTIQ_TEST_ORA_PORT").toInt();
    c.UserName = OraUser();
    c.SetPassword(OraPassword());
}

inline QString MsSqlUser() { return qEnvironmentVariable("VALTIQ_TEST_MSSQL_USER", QStringLiteral("valtiq")); }
inline QString MsSqlPassword() { return qEnvironmentVariable("VALTIQ_TEST_MSSQL_PASSWORD"); }
inline QString MsSqlHost() { return qEnvironmentVariable("VALTIQ_TEST_MSSQL_HOST", QStringLiteral("127.0.0.1")); }

// Points `c` at `database` on the SQL Server of the test run.
inline void ConfigureMsSql(TConnection &c, const QString &database)
{
    c.SetDriverName(QStringLiteral("MSSQL"));
    c.Database = database;
    c.Server = MsSqlHost();
    c.Port = qEnvironmentVariable("VALTIQ_TEST_MSSQL_PORT").toInt();
    c.OdbcDriver = qEnvironmentVariable("VALTIQ_TEST_MSSQL_ODBC_DRIVER");
    c.UserName = MsSqlUser();
    c.SetPassword(MsSqlPassword());
}

// The login of the database under test (none for a SQLite file).
inline QString User()
{
    return IsPg() ? PgUser() : IsOra() ? OraUser() : IsMsSql() ? MsSqlUser() : QStringLiteral("ADMIN");
}
inline QString Password() { return IsPg() ? PgPassword() : IsOra() ? OraPassword() : IsMsSql() ? MsSqlPassword() : QString(); }

// Points `c` at `database` on the server of the test run.
inline void ConfigurePg(TConnection &c, const QString &database)
{
    c.SetDriverName(QStringLiteral("PG"));
    c.Database = database;
    c.Server = PgHost();
    c.Port = qEnvironmentVariable("VALTIQ_TEST_PG_PORT").toInt();
    c.UserName = PgUser();
    c.SetPassword(PgPassword());
}

// Statements on the database the test run's cluster was made with, the one
// every test program's own database is created from.
inline void OnPgMaintenanceDatabase(const QString &sql)
{
    TConnection c;
    if (IsOra())
        ConfigureOra(c, qEnvironmentVariable("VALTIQ_TEST_ORA_DB", QStringLiteral("valtiq")), false);
    else if (IsMsSql())
        ConfigureMsSql(c, qEnvironmentVariable("VALTIQ_TEST_MSSQL_DB", QStringLiteral("master")));
    else
        ConfigurePg(c, qEnvironmentVariable("VALTIQ_TEST_PG_DB", QStringLiteral("valtiq_test")));
    c.ExecSQL(sql);
}

// This test program's own database on the server, created on first use and
// dropped when the program ends: test programs run side by side, and none
// can empty or see another's tables. Named after the program and its process.
inline const QString &PgDatabase()
{
    static const QString name = [] {
        QString program = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toLower();
        program.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
        const QString db = QStringLiteral("t_%1_%2").arg(program.left(40)).arg(QCoreApplication::applicationPid());
        OnPgMaintenanceDatabase(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(db));
        OnPgMaintenanceDatabase(QStringLiteral("CREATE DATABASE %1").arg(db));
        // Runs while the application object goes away, before the SQL
        // drivers do; connections still open on it are closed by the server.
        qAddPostRoutine([] {
            try {
                OnPgMaintenanceDatabase(IsMsSql() ? QStringLiteral("DROP DATABASE IF EXISTS %1").arg(PgDatabase())
                                                  : QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(PgDatabase()));
            } catch (...) {
                // The cluster goes at the end of the test run anyway.
            }
        });
        return db;
    }();
    return name;
}

inline void WriteFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(text.toUtf8());
}

inline const char *PinnedRegionalSettings()
{
    return "[ConfiguracionRegional]\n"
           "DecimalSeparator=.\n"
           "ThousandSeparator=,\n"
           "DateSeparator=/\n"
           "TimeSeparator=:\n"
           "ShortDateFormat=dd/mm/yyyy\n"
           "LongTimeFormat=hh:nn:ss\n"
           "ShortMonthNames=ene,feb,mar,abr,may,jun,jul,ago,sep,oct,nov,dic\n"
           "LongMonthNames=enero,febrero,marzo,abril,mayo,junio,julio,agosto,septiembre,octubre,noviembre,diciembre\n";
}

class Root
{
public:
    explicit Root(const QString &extraTextos = QString())
    {
        m_dir.setAutoRemove(true);
        // First: the settings are read from under the root as it is written.
        qputenv("VALTIQ_ROOT", m_dir.path().toUtf8());
        WriteTextos(QString::fromLatin1(PinnedRegionalSettings()) + extraTextos);
        QString alias = QStringLiteral("[TEST]\n");
        // Without a server the test skips at its check of the database;
        // the root is still made.
        QString why;
        if (IsPg()) {
            alias += QStringLiteral("Driver=PG\nDatabase=%1\nServer=%2\nPort=%3\n")
                         .arg(Available(why) ? PgDatabase() : QString(), PgHost(),
                              qEnvironmentVariable("VALTIQ_TEST_PG_PORT"));
        } else if (IsOra()) {
            // Server, Port and Database name the engine's Oracle port as
            // for a PostgreSQL alias.
            qputenv("VALTIQ_TEST_ORACLE_OVER_QPSQL", "1");
            alias += QStringLiteral("Driver=ORA\nQtDriver=QPSQL\nDatabase=%1\nServer=%2\nPort=%3\n")
                         .arg(Available(why) ? PgDatabase() : QString(), OraHost(),
                              qEnvironmentVariable("VALTIQ_TEST_ORA_PORT"));
        } else if (IsMsSql()) {
            alias += QStringLiteral("Driver=MSSQL\nDatabase=%1\nServer=%2\nPort=%3\n")
                         .arg(Available(why) ? PgDatabase() : QString(), MsSqlHost(),
                              qEnvironmentVariable("VALTIQ_TEST_MSSQL_PORT"));
            const QString odbcDriver = qEnvironmentVariable("VALTIQ_TEST_MSSQL_ODBC_DRIVER");
            if (!odbcDriver.isEmpty())
                alias += QStringLiteral("OdbcDriver=%1\n").arg(odbcDriver);
        } else {
            alias += QStringLiteral("Driver=SQLITE\nDatabase=%1\n").arg(m_dir.filePath(QStringLiteral("test.db")));
        }
        WriteFile(Path(QStringLiteral("Version/Conexiones.ini")), alias);
    }
    ~Root() { qunsetenv("VALTIQ_ROOT"); }

    QString Path(const QString &relative) const { return m_dir.filePath(relative); }
    QString Alias() const { return QStringLiteral("TEST"); }
    QString User() const { return TestSuite::User(); }
    QString Password() const { return TestSuite::Password(); }

    void WriteTextos(const QString &text) const
    {
        WriteFile(Path(QStringLiteral("Version/Textos.ini")), text);
        ReloadFormatSettings();
    }

    // Points a connection at the database under test. On a server the
    // tables of the program's earlier tests are dropped first, so every test
    // starts empty.
    void Configure(TConnection &c, bool clean = true) const;

private:
    QTemporaryDir m_dir;
};

inline void Root::Configure(TConnection &c, bool clean) const
{
    c.Close();
    if (OnPgEngine()) {
        if (IsOra())
            ConfigureOra(c, PgDatabase());
        else
            ConfigurePg(c, PgDatabase());
        if (clean) {
            c.ExecSQL(QStringLiteral("DROP SCHEMA IF EXISTS public CASCADE"));
            c.ExecSQL(QStringLiteral("CREATE SCHEMA public"));
        }
    } else if (IsMsSql()) {
        ConfigureMsSql(c, PgDatabase());
        if (clean) {
            // T-SQL drops no schema with its tables; each table goes, its
            // indexes and triggers with it.
            for (const TRow &row : c.OpenSQL(QStringLiteral("SELECT name FROM sys.views")).rows)
                c.ExecSQL(QStringLiteral("DROP VIEW [%1]").arg(row.at(0).ToString()));
            for (const TRow &row : c.OpenSQL(QStringLiteral("SELECT name FROM sys.tables")).rows)
                c.ExecSQL(QStringLiteral("DROP TABLE [%1]").arg(row.at(0).ToString()));
        }
    } else {
        c.SetDriverName(QStringLiteral("SQLITE"));
        c.Database = m_dir.filePath(QStringLiteral("test.db"));
    }
    c.Open();
}

} // namespace TestSuite

// Skips (locally) or fails (in CI) a database test whose server is missing.
#define VALTIQ_REQUIRE_DATABASE()                                                        \
    do {                                                                                 \
        QString why_;                                                                    \
        if (!TestSuite::Available(why_)) {                                               \
            if (TestSuite::InCi())                                                       \
                QFAIL(qPrintable(why_));                                                 \
            QSKIP(qPrintable(why_));                                                     \
        }                                                                                \
    } while (false)
