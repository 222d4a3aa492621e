/*
 * Checks the choices made from an engine's name or from plain numbers, without a database server.
 * Driver names are turned into engines, with and without regard to case, and each engine's name is
 * turned back into the same engine and its dialect. A connection is then given a name and must
 * follow it when it prepares conditional SQL and when it opens. The last two tests feed processor
 * counts and row estimates to static functions of the SQLite and PostgreSQL dialects, so the
 * results do not depend on the machine.
 */
#include "data/Connection.h"
#include "data/PostgreSqlDialect.h"
#include "data/SqlDialect.h"
#include "data/SqliteDialect.h"

#include <QtTest>

// Lets the enum travel through QVariant, which the data columns and QFETCH need.
Q_DECLARE_METATYPE(TDbmsType)

// The engine a driver name stands for, decided once when the name is set.
class TstSqlDialect : public QObject
{
    Q_OBJECT

private slots:
    void engineOfDriverName_data();
    void engineOfDriverName();
    void driverNameOfEngineReadsBack_data();
    void driverNameOfEngineReadsBack();
    void connectionFollowsItsDriverName();
    void sqliteSorterThreadsFollowTheProcessors_data();
    void sqliteSorterThreadsFollowTheProcessors();
    void pgWorkMemFollowsTheRowsRead_data();
    void pgWorkMemFollowsTheRowsRead();
};

void TstSqlDialect::engineOfDriverName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<TDbmsType>("anyCase");
    QTest::addColumn<TDbmsType>("exact");

    QTest::newRow("SQLITE") << "SQLITE" << TDbmsType::Sqlite << TDbmsType::Sqlite;
    QTest::newRow("PG") << "PG" << TDbmsType::PostgreSql << TDbmsType::PostgreSql;
    QTest::newRow("MSSQL") << "MSSQL" << TDbmsType::MsSqlServer << TDbmsType::MsSqlServer;
    QTest::newRow("ORA") << "ORA" << TDbmsType::Oracle << TDbmsType::Oracle;
    // The two lookups part here: the first ignores case, the second takes only the exact spelling
    // and answers Unknown.
    QTest::newRow("mssql in lower case") << "mssql" << TDbmsType::MsSqlServer << TDbmsType::Unknown;
    QTest::newRow("Ora mixed case") << "Ora" << TDbmsType::Oracle << TDbmsType::Unknown;
    QTest::newRow("pg in lower case") << "pg" << TDbmsType::PostgreSql << TDbmsType::Unknown;
    QTest::newRow("a longer name") << "MSSQLX" << TDbmsType::Unknown << TDbmsType::Unknown;
    // Names are not trimmed: a leading blank makes the name unknown to both lookups.
    QTest::newRow("blank around") << " PG" << TDbmsType::Unknown << TDbmsType::Unknown;
    QTest::newRow("empty") << "" << TDbmsType::Unknown << TDbmsType::Unknown;
}

void TstSqlDialect::engineOfDriverName()
{
    QFETCH(QString, name);
    QFETCH(TDbmsType, anyCase);
    QFETCH(TDbmsType, exact);
    QCOMPARE(SqlDialect::DbmsTypeOf(name), anyCase);
    QCOMPARE(SqlDialect::ExactDbmsTypeOf(name), exact);
}

void TstSqlDialect::driverNameOfEngineReadsBack_data()
{
    QTest::addColumn<TDbmsType>("type");
    QTest::addColumn<QString>("qtDriver");
    QTest::newRow("SQLite") << TDbmsType::Sqlite << "QSQLITE";
    QTest::newRow("PostgreSQL") << TDbmsType::PostgreSql << "QPSQL";
    QTest::newRow("SQL Server") << TDbmsType::MsSqlServer << "QODBC";
    QTest::newRow("Oracle") << TDbmsType::Oracle << "QOCI";
}

void TstSqlDialect::driverNameOfEngineReadsBack()
{
    QFETCH(TDbmsType, type);
    QFETCH(QString, qtDriver);
    const QString name = SqlDialect::DriverName(type);
    QVERIFY(!name.isEmpty());
    // The round trip uses the exact lookup, so DriverName must give the canonical spelling and not
    // merely one that matches without case.
    QCOMPARE(SqlDialect::ExactDbmsTypeOf(name), type);
    const TDialect *dialect = TDialect::For(type);
    QVERIFY(dialect);
    QCOMPARE(dialect->Type(), type);
    QCOMPARE(dialect->DriverName(), name);
    QCOMPARE(dialect->QtDriver(), qtDriver);
}

void TstSqlDialect::connectionFollowsItsDriverName()
{
    TConnection c;
    c.SetDriverName(QStringLiteral("pg"));
    QCOMPARE(c.DbmsType(), TDbmsType::PostgreSql);
    // The name was set as "pg" and the block says PG, yet the block is kept: "A" and "B" remain,
    // and the SQLITE block goes with its markers.
    QCOMPARE(c.Prepare(QStringLiteral("A{IF PG}B{fi}{IF SQLITE}C{fi}")), QStringLiteral("AB"));
    c.SetDriverName(QStringLiteral("FOO"));
    QCOMPARE(c.DbmsType(), TDbmsType::Unknown);
    // Even a block that names FOO is dropped, so an unknown engine matches no block, not even one
    // spelt like its driver name.
    QCOMPARE(c.Prepare(QStringLiteral("A{IF PG}B{fi}{IF FOO}C{fi}")), QStringLiteral("A"));
    // Any exception derived from std::exception will do; what matters is that Open does not return
    // normally for an unknown engine.
    QVERIFY_THROWS_EXCEPTION(std::exception, c.Open());
}

void TstSqlDialect::sqliteSorterThreadsFollowTheProcessors_data()
{
    QTest::addColumn<int>("processors");
    QTest::addColumn<int>("threads");

    // A count of 0 means the number could not be found out, and must give 0 helpers, not -1.
    QTest::newRow("unknown") << 0 << 0;
    QTest::newRow("one: the caller's alone") << 1 << 0;
    // The calling thread sorts too, so the helpers are one fewer than the processors: 2 gives 1
    // and 4 gives 3, up to MaxSorterThreads.
    QTest::newRow("two: one helper") << 2 << 1;
    QTest::newRow("four") << 4 << 3;
    QTest::newRow("many: at most four") << 64 << TSqliteDialect::MaxSorterThreads;
}

void TstSqlDialect::sqliteSorterThreadsFollowTheProcessors()
{
    QFETCH(int, processors);
    QFETCH(int, threads);
    QCOMPARE(TSqliteDialect::SorterThreads(processors), threads);
}

void TstSqlDialect::pgWorkMemFollowsTheRowsRead_data()
{
    QTest::addColumn<double>("rows");
    QTest::addColumn<qint64>("kib");

    // A negative row count stands for no estimate and must end at the minimum, not at a negative
    // size.
    QTest::newRow("no estimate: the server's default") << -1.0 << TPostgreSqlDialect::LargeReadWorkMemMinKiB;
    QTest::newRow("a day: the server's default") << 3500.0 << TPostgreSqlDialect::LargeReadWorkMemMinKiB;
    // 1,000,000 x 88 bytes, rounded up to a whole kB.
    QTest::newRow("a month of a million") << 1e6 << qint64(85938);
    // 10,000,000 x 88 = 880,000,000 bytes, exactly 859375 kB, so nothing is rounded; the row above
    // has 85937.5 and goes up.
    QTest::newRow("ten million") << 1e7 << qint64(859375);
    // 88,000,000,000 bytes would be 85,937,500 kB, about 82 GiB, so the maximum is given instead.
    QTest::newRow("past the ceiling") << 1e9 << TPostgreSqlDialect::LargeReadWorkMemMaxKiB;
}

void TstSqlDialect::pgWorkMemFollowsTheRowsRead()
{
    QFETCH(double, rows);
    QFETCH(qint64, kib);
    QCOMPARE(TPostgreSqlDialect::LargeReadWorkMemKiB(rows), kib);
}

QTEST_GUILESS_MAIN(TstSqlDialect)
#include "tst_sqldialect.moc"
