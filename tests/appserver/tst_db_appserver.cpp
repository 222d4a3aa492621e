// The application server VNmPlSol.VNmPlSolDmr on a real database: the
// schema, the providers, the late-bound methods and their failures.

#include "appserver/Schema.h"
#include "appserver/VNmPlSolDmr.h"
#include "data/Connection.h"
#include "data/PostgreSqlDialect.h"
#include "data/RowStore.h"
#include "data/SqliteDialect.h"
#include "framework/SDCOMConnection.h"
#include "platform/Exception.h"
#include "support/TestSuite.h"

#include <QThread>
#include <QtTest>
#include <memory>

// Exercises the application server through its public calls, GetRecords and Invoke, against
// whichever database engine the test suite is set up for. For each test a new root, a direct
// connection and a server are built; the tests put rows in through the direct connection and read
// them, or change them, through the server's own. Failures are expected either as an
// EDatabaseError or, for the late-bound methods, as a result of 1 with a message. The declaration
// here lets Variant be a column of the data tables.
Q_DECLARE_METATYPE(Variant)

namespace {

// Runs a statement with values bound to its parameters in order.
void Exec(TConnection &c, const QString &sql, const QList<Variant> &values = {})
{
    // ParseSQL finds the parameters in the text, and the values go to them by position, not by
    // name: for ":C, :N, :T, :P" the first value goes to :C and the last to :P. A list in another
    // order would bind without complaint here.
    TParams p;
    p.ParseSQL(sql);
    for (int i = 0; i < values.size(); ++i)
        p[i].SetValue(values[i]);
    c.ExecSQL(sql, p);
}

// The statement must answer a row, as a COUNT(*) does, since only its first cell is read.
int64_t CountOf(TConnection &c, const QString &sql)
{
    return c.OpenSQL(sql).rows.at(0).at(0).AsInt64();
}

// Builds the array Variant in which EjecutarSQL and DiviPol take their arguments. An empty list
// gives an array without elements, which is a case of its own and not the same as an empty
// Variant.
Variant Array(const QList<Variant> &items)
{
    return Variant(std::vector<Variant>(items.begin(), items.end()));
}

// Four parameters in the order company, session, user, program; the requests in ejecutarSql_data
// list their values in that order after the statement. User and program are compared trimmed at
// the right and in upper case on both sides, so "admin  " matches ADMIN.
const QString CleanupStatement = QStringLiteral(
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ");

} // namespace

// Qt Test calls init and cleanup around every data row as well as every plain test. The exact row
// counts expected below depend on this: a row starts with the two companies of init and without
// what an earlier one inserted.
class TstAppServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void schemaTwiceIsHarmless();
    void schemaHasEveryTable_data();
    void schemaHasEveryTable();
    void logRowsAreNumberedByTheDatabase();
    void sequenceControlIsUniquePerCompanyAndTable();
    void movementsByDateReadTheirIndex_data();
    void movementsByDateReadTheirIndex();
    void serverSessionIsSetForLargeReads_data();
    void serverSessionIsSetForLargeReads();
    void groupedReadSizesTheServersMemory_data();
    void groupedReadSizesTheServersMemory();

    void serverIsFoundByProgId();
    void providersRunTheClientsStatement_data();
    void providersRunTheClientsStatement();
    void providerBindsDates();
    void unknownProviderIsNamed();
    void rejectedStatementCarriesDatabaseMessage();
    void logProviderProgramCondition_data();
    void logProviderProgramCondition();

    void buscarFechaServidorIsNow();
    void ejecutarSql_data();
    void ejecutarSql();
    void diviPol_data();
    void diviPol();
    void unknownMethodIsNamed();

    void badAliasNamesAliasAndFile();
    void badLoginNeverShowsPassword();

private:
    std::unique_ptr<IAppServer> Server(const QString &password);
    void SeedLog();

    // The order matters: members are destroyed in reverse, so the server goes first, then the
    // direct connection, and the root they were both configured from goes last.
    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<TConnection> m_db;
    std::unique_ptr<IAppServer> m_server;
};

// Only the password varies; alias and user come from the root. init passes the right one, and
// badLoginNeverShowsPassword a wrong one, for which the creation itself must throw.
std::unique_ptr<IAppServer> TstAppServer::Server(const QString &password)
{
    TServerLogin login;
    login.alias = m_root->Alias();
    login.userName = m_root->User();
    login.password = password;
    return TServerRegistry::Create(QLatin1String(TVNmPlSolDmr::ProgId), login);
}

void TstAppServer::init()
{
    VALTIQ_REQUIRE_DATABASE();
    m_root = std::make_unique<TestSuite::Root>();
    m_db = std::make_unique<TConnection>();
    m_root->Configure(*m_db);
    // The tables have to exist before the companies are inserted and before any test uses the
    // server.
    TSchema::Create(*m_db);
    // Two companies with different names let a test tell which row a bound code selected, and the
    // Ñ and Í show whether text outside ASCII survives the way to the database and back.
    Exec(*m_db, QStringLiteral("INSERT INTO gn_empre (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (:C, :N, :T, :P)"),
         {int16_t(1), QStringLiteral("COMPAÑÍA UNO"), QStringLiteral("900123456-8"), int16_t(169)});
    Exec(*m_db, QStringLiteral("INSERT INTO gn_empre (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) VALUES (:C, :N, :T, :P)"),
         {int16_t(2), QStringLiteral("COMPAÑÍA DOS"), QStringLiteral("830045678-1"), int16_t(169)});
    m_server = Server(m_root->Password());
}

// The server and the connection are let go before the root. Resetting an empty pointer does
// nothing, so this also works when init ended early.
void TstAppServer::cleanup()
{
    m_server.reset();
    m_db.reset();
    m_root.reset();
}

// Five log rows that differ in one respect at a time. Company 1, session 77 has three of them, two
// for VNMPLSOL and one for OTRO; the remaining two belong to another session and another company.
// The expected texts and counts of the log and EjecutarSQL tests are worked out from these rows,
// so a change here changes them too.
void TstAppServer::SeedLog()
{
    // RMT_ERRO is left out because the database assigns it. User and date each appear under two
    // parameter names, and Exec binds by position, so their values are given twice.
    const QString insert = QStringLiteral(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
        "RMT_THRD, TXT_ERRO) VALUES (:U, :H, 'A', :E, :L, :U2, :P, :F, 0, :T)");
    const Variant now = Variant::FromDate(Now());
    struct Row
    {
        int16_t company;
        int32_t session;
        const char *program, *text;
    };
    const Row rows[] = {
        {1, 77, "VNMPLSOL", "primero"}, {1, 77, "OTRO", "de otro programa"}, {1, 78, "VNMPLSOL", "otra sesión"},
        {2, 77, "VNMPLSOL", "otra empresa"}, {1, 77, "VNMPLSOL", "segundo"},
    };
    for (const Row &r : rows)
        Exec(*m_db, insert,
             {QStringLiteral("ADMIN"), now, r.company, r.session, QStringLiteral("ADMIN"), QString::fromLatin1(r.program),
              now, QString::fromUtf8(r.text)});
}

// init has already created the schema, so these are the second and third runs. The counts of 1 and
// 2 show that a repeated run neither empties a table nor adds rows.
void TstAppServer::schemaTwiceIsHarmless()
{
    Exec(*m_db, QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES ('VNMPLSOL')"));
    TSchema::Create(*m_db);
    TSchema::Create(*m_db);
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM GN_PROGR")), 1);
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM gn_empre")), 2);
}

void TstAppServer::schemaHasEveryTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("columns");
    // The columns the module's statements name, in the order given.
    QTest::newRow("nm_ncmov") << "nm_ncmov"
                              << "COD_CONT,FEC_PROC,COD_IPRO,CAM_RELA,COD_CONC,COD_CUEN,SUB_CUE1,SUB_CUE2,SUB_CUE3,"
                                 "SUB_CUE4,SUB_CUE5,TIP_CONT,TIP_REGI,VAL_TRAN,NAT_TRAN,COD_CCOS,COD_TERC,OBS_ERVA,"
                                 "COD_CLAV,MAN_SCME,NRO_DOCU,FEC_DOCU,EST_MOVI,CCO_RELA,COD_TREL,CAM_ADI1,CAM_ADI2,"
                                 "CAM_ADI3,CAM_ADI4,CAM_ADI5,CAM_ADI6,CAM_ADI7,CAM_ADI8,CAM_ADI9,CAM_AD10,COD_TCXP";
    QTest::newRow("nm_ncmco") << "nm_ncmco"
                              << "ACT_USUA,ACT_HORA,ACT_ESTA,COD_EMPR,COD_CONT,COD_CUEN,SUB_CUE1,SUB_CUE2,SUB_CUE3,"
                                 "SUB_CUE4,SUB_CUE5,NOM_CUEN,NAT_CUEN,MAN_CCOS,MAN_TERC,TIP_TERC,NIT_TERC,COD_CLAV,"
                                 "MAN_BASE,TIP_EMBA,OBS_ACUM";
    QTest::newRow("nm_nccon") << "nm_nccon" << "NOM_CONT,CAM_RELA,COD_EMPR,COD_CONT";
    QTest::newRow("gn_terce") << "gn_terce" << "cod_empr,cod_terc,dig_veri,tip_terc,nom_terc";
    QTest::newRow("nm_tnomi") << "nm_tnomi" << "cod_empr,cod_tnom,nom_tnom";
    QTest::newRow("gn_ccost") << "gn_ccost" << "cod_empr,cod_ccos,nom_ccos";
    QTest::newRow("nm_gacon") << "nm_gacon" << "cod_empr,cod_gast,nom_gast";
    QTest::newRow("nm_ctaco") << "nm_ctaco" << "cod_empr,cod_cuen,man_terc";
    QTest::newRow("GN_DLOGE") << "GN_DLOGE"
                              << "ACT_USUA,ACT_HORA,ACT_ESTA,COD_EMPR,RMT_LOGP,COD_USUA,COD_PROG,FEC_PROC,RMT_ERRO,"
                                 "RMT_THRD,TXT_ERRO";
    QTest::newRow("GN_PROGR") << "GN_PROGR" << "COD_PROG";
    QTest::newRow("GN_LOGPR") << "GN_LOGPR" << "COD_EMPR,RMT_LOGP,COD_USUA,COD_PROG";
    QTest::newRow("GN_RGPRO") << "GN_RGPRO" << "COD_EMPR,RMT_IPRO,COD_USUA,COD_PROG";
    QTest::newRow("GN_DLOGF") << "GN_DLOGF"
                              << "ACT_USUA,ACT_HORA,ACT_ESTA,COD_EMPR,RMT_LOGP,COD_USUA,COD_PROG,FEC_PROC,RMT_FLAG,"
                                 "TXT_FLAG";
    QTest::newRow("GN_CORMT") << "GN_CORMT" << "COD_EMPR,NOM_TABL,RMT_MAXI";
    QTest::newRow("gn_paise") << "gn_paise" << "cod_pais,nom_pais,abr_pais,ind_pais,cod_mone,act_usua,act_hora,act_esta";
    QTest::newRow("gn_divip") << "gn_divip" << "cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio";
    QTest::newRow("gn_empre") << "gn_empre" << "COD_EMPR,NOM_EMPR,NIT_EMPR,PAI_EMPR,BMP_REPO";
}

// The condition 1 = 0 selects no rows, yet the database must still resolve every column named, so
// a missing one fails the statement. The field count then has to equal the number of names in the
// list.
void TstAppServer::schemaHasEveryTable()
{
    QFETCH(QString, table);
    QFETCH(QString, columns);
    QVERIFY(TSchema::TableNames().contains(table));
    const TDataPacket p = m_db->OpenSQL(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(columns, table));
    QCOMPARE(p.fields.size(), columns.split(QLatin1Char(',')).size());
}

// The rows are read in the order of the number itself, so the comparison is really about
// distinctness: two equal numbers, or rows left without one, would not be strictly ascending.
void TstAppServer::logRowsAreNumberedByTheDatabase()
{
    SeedLog();
    const TDataPacket p = m_db->OpenSQL(QStringLiteral("SELECT RMT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO"));
    QCOMPARE(p.rows.size(), size_t(5));
    for (size_t i = 1; i < p.rows.size(); ++i)
        QVERIFY(p.rows[i][0].AsInt64() > p.rows[i - 1][0].AsInt64());
}

void TstAppServer::sequenceControlIsUniquePerCompanyAndTable()
{
    // Rows go in without a column list, as the sequence numbers write them.
    Exec(*m_db, QStringLiteral("INSERT INTO GN_CORMT VALUES (:C, UPPER(:T), :M)"),
         {int16_t(1), QStringLiteral("gn_dlogf"), int32_t(1)});
    // The same table for another company is accepted: the company is part of the key.
    Exec(*m_db, QStringLiteral("INSERT INTO GN_CORMT VALUES (:C, UPPER(:T), :M)"),
         {int16_t(2), QStringLiteral("gn_dlogf"), int32_t(1)});
    // UPPER turned the first row's gn_dlogf into GN_DLOGF, so company 1 already has this table.
    // The differing maximum, 5 instead of 1, does not make it another row.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Exec(*m_db, QStringLiteral("INSERT INTO GN_CORMT VALUES (:C, UPPER(:T), :M)"),
                                                  {int16_t(1), QStringLiteral("GN_DLOGF"), int32_t(5)}));
}

void TstAppServer::movementsByDateReadTheirIndex_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("pgPlan");
    QTest::addColumn<QString>("sqlitePlan");

    // The dates are written into the text because the statement is run behind EXPLAIN without any
    // parameters bound.
    const QString range = QStringLiteral(
        "WHERE FEC_PROC >= '2023-01-01 00:00:00'\r\n  AND FEC_PROC <= '2023-01-31 00:00:00' \r\n");
    // The export's grouped statement, as it reaches the database: the
    // covering index answers it alone.
    QTest::newRow("grouped movements")
        << QStringLiteral("select cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela, sum(val_tran) as val_tran\r\n"
                          "from nm_ncmov\r\n") +
               range + QStringLiteral("group by cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela")
        << "Index Only Scan using nm_ncmov_fec_grupo"
        << "USING COVERING INDEX nm_ncmov_fec_grupo (FEC_PROC>? AND FEC_PROC<?)";
    // The grid's whole rows: the date alone, whose entries keep the table's order.
    QTest::newRow("grid rows") << QStringLiteral("SELECT *\r\n  FROM NM_NCMOV\r\n") + range
                               << "using nm_ncmov_fec on" << "USING INDEX nm_ncmov_fec (FEC_PROC>? AND FEC_PROC<?)";
}

// Each engine gets its own proof. PostgreSQL and SQLite are asked for the plan, which must contain
// the row's expected text; on SQL Server the definition of the index is read from the catalog.
void TstAppServer::movementsByDateReadTheirIndex()
{
    if (TestSuite::IsOra())
        QSKIP("the Oracle-mode engine plans as PostgreSQL does: Oracle's plans are not checked here");
    QFETCH(QString, statement);
    QFETCH(QString, pgPlan);
    QFETCH(QString, sqlitePlan);
    QStringList plan;
    if (TestSuite::IsPg()) {
        // PostgreSQL weighs an index-only read by the share of the table
        // known to be all visible: a few rows of the month with their
        // remarks, vacuumed, as the server's own upkeep leaves a table. The
        // rows' commit is flushed first, or the vacuum cannot mark them yet.
        // A table this small is read by a scan or a bitmap anyway; without
        // those choices the plan shows which index answers the statement.
        Exec(*m_db, QStringLiteral("SET synchronous_commit = on"));
        // Day offsets run from 0 to 39, so each occurs 50 times in 2000 rows. Offsets 0 to 30 fall
        // in January, which puts 1550 rows in the range and 450 after it. The 200-character remark
        // makes the table's rows much wider than the index entries.
        Exec(*m_db, QStringLiteral("INSERT INTO nm_ncmov (COD_CONT, FEC_PROC, NAT_TRAN, COD_CUEN, VAL_TRAN, OBS_ERVA) "
                                   "SELECT i % 7, TIMESTAMP '2023-01-01' + (i % 40) * INTERVAL '1 day', 'D', "
                                   "'5105' || (i % 13), i, repeat('x', 200) FROM generate_series(1, 2000) AS i"));
        // A snapshot still open in the database (an automatic analyze of
        // another of its tables, say) keeps the vacuum from marking the new
        // rows all visible; the vacuum runs again once that snapshot is gone.
        bool allVisible = false;
        // The first attempt runs at once and each later one waits 50 ms, so the loop gives up
        // after about ten seconds of waiting.
        for (int attempt = 0; attempt < 200 && !allVisible; ++attempt) {
            if (attempt > 0)
                QThread::msleep(50);
            Exec(*m_db, QStringLiteral("VACUUM ANALYZE nm_ncmov"));
            // The catalog holds the page count and the all-visible page count as the vacuum left
            // them; the case expression turns their comparison into 1 or 0, read as text.
            allVisible = m_db->OpenSQL(QStringLiteral("SELECT CASE WHEN relallvisible >= relpages THEN 1 ELSE 0 END "
                                                      "FROM pg_class WHERE oid = 'nm_ncmov'::regclass"))
                             .rows.at(0)
                             .at(0)
                             .ToString() == QLatin1String("1");
        }
        QVERIFY2(allVisible, "the vacuum never marked the movements all visible");
        Exec(*m_db, QStringLiteral("RESET synchronous_commit"));
        Exec(*m_db, QStringLiteral("SET enable_seqscan = off"));
        Exec(*m_db, QStringLiteral("SET enable_bitmapscan = off"));
        // PostgreSQL answers EXPLAIN with one row for each line of the plan, the text in its
        // single column.
        for (const TRow &row : m_db->OpenSQL(QStringLiteral("EXPLAIN ") + statement).rows)
            plan << row.at(0).ToString();
        // Both choices are restored before the plan is checked, because a failing check returns
        // from the function at once.
        Exec(*m_db, QStringLiteral("RESET enable_seqscan"));
        Exec(*m_db, QStringLiteral("RESET enable_bitmapscan"));
        QVERIFY2(plan.join(u'\n').contains(pgPlan), qPrintable(plan.join(u'\n')));
    } else if (TestSuite::IsMsSql()) {
        // Babelfish plans with PostgreSQL's planner and shows no plan of SQL
        // Server's: the index is checked instead, its columns in order.
        const TDataPacket p = m_db->OpenSQL(QStringLiteral(
            "SELECT c.name FROM sys.indexes i"
            " JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"
            " JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id"
            " WHERE i.object_id = OBJECT_ID('nm_ncmov') AND i.name LIKE 'nm_ncmov_fec_grupo%' ORDER BY ic.key_ordinal"));
        // The date comes first because the statement selects a range of it, then the six grouping
        // columns, and last the amount that is summed. With all eight in the index the statement
        // needs nothing from the table.
        QStringList columns;
        for (const TRow &row : p.rows)
            columns << row.at(0).ToString().toUpper();
        QCOMPARE(columns, (QStringList{QStringLiteral("FEC_PROC"), QStringLiteral("COD_CONT"), QStringLiteral("NAT_TRAN"),
                                       QStringLiteral("COD_CUEN"), QStringLiteral("COD_TERC"), QStringLiteral("CCO_RELA"),
                                       QStringLiteral("CAM_RELA"), QStringLiteral("VAL_TRAN")}));
    } else {
        // SQLite's query plan has four columns, id, parent, an unused one and the detail; the
        // readable text is the fourth, hence index 3.
        for (const TRow &row : m_db->OpenSQL(QStringLiteral("EXPLAIN QUERY PLAN ") + statement).rows)
            plan << row.at(3).ToString();
        QVERIFY2(plan.join(u'\n').contains(sqlitePlan), qPrintable(plan.join(u'\n')));
    }
}

// The expected values come from the dialects' own constants and functions, so tuning one of them
// needs no change here. What is tested is that the setting reaches the session.
void TstAppServer::serverSessionIsSetForLargeReads_data()
{
    QTest::addColumn<bool>("pg");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("PostgreSQL reads the covering index")
        << true << "SHOW random_page_cost" << TPostgreSqlDialect::LargeReadRandomPageCost;
    QTest::newRow("SQLite sorts with helper threads")
        << false << "PRAGMA threads" << QString::number(TSqliteDialect::SorterThreads(QThread::idealThreadCount()));
    QTest::newRow("SQLite sorts in small runs")
        << false << "PRAGMA cache_size" << QString::number(TSqliteDialect::SorterRunCacheKiB);
}

void TstAppServer::serverSessionIsSetForLargeReads()
{
    QFETCH(bool, pg);
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    // A row runs only on the engine it was written for: on SQLite the PostgreSQL row has pg true
    // against IsPg false and is skipped.
    if (TestSuite::IsOra() || TestSuite::IsMsSql() || pg != TestSuite::IsPg())
        QSKIP("a setting of another engine's sessions");
    // Through the server's own connection, as the export's statements run.
    const TDataPacket p = m_server->GetRecords(QStringLiteral("DtsPTemporal"), statement, TParams());
    QCOMPARE(p.rows.at(0).at(0).ToString(), expected);
}

void TstAppServer::groupedReadSizesTheServersMemory_data()
{
    QTest::addColumn<int>("movements");
    // How many of the movements lie in the queried range. Each of them becomes a group of its own,
    // so this is also the number of groups expected.
    QTest::addColumn<int>("inRange");
    // A range of a few movements keeps the server's default; a larger one
    // gets room for as many groups as it has movements.
    QTest::newRow("a few movements") << 200 << 10;
    QTest::newRow("a month of 60,000") << 60000 << 60000;
}

// The memory setting is lowered in the server's session, a grouped read is run there, and the
// setting is read back to see what the read made of it.
void TstAppServer::groupedReadSizesTheServersMemory()
{
    QFETCH(int, movements);
    QFETCH(int, inRange);
    if (!TestSuite::IsPg())
        QSKIP("PostgreSQL's work_mem");
    // The movements in range on the 31st, the others on the 1st.
    Exec(*m_db, QStringLiteral("INSERT INTO nm_ncmov (FEC_PROC, COD_CONT, NAT_TRAN, COD_CUEN, COD_TERC, VAL_TRAN) "
                               "SELECT CASE WHEN g <= :N THEN TIMESTAMP '2023-01-31' ELSE TIMESTAMP '2023-01-01' END, "
                               "1, 'D', '2505', g, 1 FROM generate_series(1, :M) g"),
         {int32_t(inRange), int32_t(movements)});
    // Fresh statistics let the planner estimate the range closely; the bounds checked at the end
    // allow it an error of only a tenth.
    Exec(*m_db, QStringLiteral("ANALYZE nm_ncmov"));
    Variant data, error;
    // The request is an array with the statement alone, as it has no parameters. It goes through
    // the server so that the 1 MB applies to the session that later runs the read, and not to the
    // direct connection.
    Variant request = Array({QStringLiteral("SET work_mem = '1MB'")});
    QCOMPARE(m_server->Invoke(QStringLiteral("EjecutarSQL"), {&request, &data, &error}).AsInteger(), 0);

    const QString sql = QStringLiteral(
        "select cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela, sum(val_tran) as val_tran\r\n"
        "from nm_ncmov\r\nWHERE FEC_PROC >= :FECINIC\r\n  AND FEC_PROC <= :FECFINA \r\n\r\n"
        "group by cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela");
    TParams params;
    params.ParseSQL(sql);
    // The range begins on the 15th, so the movements dated the 1st stay outside it and only those
    // of the 31st are grouped.
    params.ParamByName(QStringLiteral("FECINIC")).SetAsDateTime(EncodeDate(2023, 1, 15));
    params.ParamByName(QStringLiteral("FECFINA")).SetAsDateTime(EncodeDate(2023, 1, 31));
    const TDataPacket groups = m_server->GetRecordsForDataSet(QStringLiteral("DtsPData"), sql, params);
    // COD_TERC is the running number g, different in every movement, so no two fall into one
    // group: 10 movements give 10 rows, and 60000 give 60000.
    QCOMPARE(groups.store->RowCount(), inRange);

    // Asked through the same server because the setting belongs to a session; the direct
    // connection would answer with its own. pg_settings gives work_mem as a plain number of
    // kilobytes, where SHOW would add a unit.
    const TDataPacket p = m_server->GetRecords(
        QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT setting::bigint FROM pg_settings WHERE name = 'work_mem'"),
        TParams());
    const qint64 kib = p.rows.at(0).at(0).AsInt64();
    // The planner's estimate of the range, within a tenth of the truth.
    QVERIFY2(kib >= TPostgreSqlDialect::LargeReadWorkMemKiB(inRange * 0.9) &&
                 kib <= TPostgreSqlDialect::LargeReadWorkMemKiB(inRange * 1.1),
             qPrintable(QString::number(kib)));
}

void TstAppServer::serverIsFoundByProgId()
{
    QVERIFY(TServerRegistry::IsRegistered(QLatin1String(TVNmPlSolDmr::ProgId)));
    QCOMPARE(TServerRegistry::ClassGuid(QLatin1String(TVNmPlSolDmr::ProgId)), QLatin1String(TVNmPlSolDmr::ClassGuid));
    // The process form's connection finds it by name and checks its class.
    SDCOMConnection connection;
    // Both names are set before the call: the program name finds the server, and the class
    // identifier is what it is checked against. The login is the same as the one init uses.
    connection.ServerName = QLatin1String(TVNmPlSolDmr::ProgId);
    connection.ServerGUID = QLatin1String(TVNmPlSolDmr::ClassGuid);
    connection.SetLogin({m_root->Alias(), m_root->User(), m_root->Password(), QString()});
    const Variant now = connection.Call(QStringLiteral("BuscarFechaServidor"));
    QCOMPARE(now.kind(), Variant::Kind::Date);
}

// The list comes from the server class, so a provider added there is covered without a change
// here. The extra row shows that the name is matched regardless of letter case.
void TstAppServer::providersRunTheClientsStatement_data()
{
    QTest::addColumn<QString>("provider");
    for (const QString &name : TVNmPlSolDmr::PassThroughProviders())
        QTest::newRow(qPrintable(name)) << name;
    QTest::newRow("name in other letter case") << QStringLiteral("dtspdata");
}

void TstAppServer::providersRunTheClientsStatement()
{
    QFETCH(QString, provider);
    const QString sql = QStringLiteral("SELECT NOM_EMPR, NIT_EMPR\r\nFROM gn_empre\r\nWHERE COD_EMPR = :CODEMPR\r\n");
    TParams params;
    params.ParseSQL(sql);
    // Company 2 is asked for first, so a server that ignored the parameter and answered with the
    // first row would be likely to show the wrong name.
    params.ParamByName(QStringLiteral("CODEMPR")).SetAsSmallInt(2);
    const TDataPacket p = m_server->GetRecords(provider, sql, params);
    QCOMPARE(p.rows.size(), size_t(1));
    QCOMPARE(p.fields.size(), 2);
    QCOMPARE(p.rows[0][0].ToString(), QStringLiteral("COMPAÑÍA DOS"));
    QCOMPARE(p.rows[0][1].ToString(), QStringLiteral("830045678-1"));
    // The same provider with another value answers another row.
    params.ParamByName(QStringLiteral("CODEMPR")).SetAsSmallInt(1);
    QCOMPARE(m_server->GetRecords(provider, sql, params).rows.at(0).at(0).ToString(), QStringLiteral("COMPAÑÍA UNO"));
}

// Four movements sit on either side of the two bounds: 31 January and 1 March must stay out, 1 and
// 29 February must come in. A date shifted by one day, or a bound treated as exclusive, changes
// the result.
void TstAppServer::providerBindsDates()
{
    const QString insert = QStringLiteral("INSERT INTO nm_ncmov (COD_CONT, FEC_PROC, COD_CUEN, VAL_TRAN, NAT_TRAN) "
                                          "VALUES (1, :F, :C, 10.5, 'D')");
    Exec(*m_db, insert, {Variant::FromDate(EncodeDate(2024, 1, 31)), QStringLiteral("ENERO")});
    Exec(*m_db, insert, {Variant::FromDate(EncodeDate(2024, 2, 1)), QStringLiteral("FEBRERO-1")});
    Exec(*m_db, insert, {Variant::FromDate(EncodeDate(2024, 2, 29)), QStringLiteral("FEBRERO-29")});
    Exec(*m_db, insert, {Variant::FromDate(EncodeDate(2024, 3, 1)), QStringLiteral("MARZO")});
    const QString sql = QStringLiteral("SELECT *\r\n  FROM NM_NCMOV\r\nWHERE FEC_PROC >= :FECINIC\r\n  AND FEC_PROC <= :FECFINA \r\n");
    TParams params;
    params.ParseSQL(sql);
    params.ParamByName(QStringLiteral("FECINIC")).SetAsDateTime(EncodeDate(2024, 2, 1));
    params.ParamByName(QStringLiteral("FECFINA")).SetAsDateTime(EncodeDate(2024, 2, 29));
    const TDataPacket p = m_server->GetRecords(QStringLiteral("DtsPNmNcmov"), sql, params);
    // The statement selects every column, so the account's position is looked up by name and not
    // assumed.
    const int account = IndexOfField(p.fields, QStringLiteral("COD_CUEN"));
    QStringList accounts;
    for (const TRow &r : p.rows)
        accounts << r[size_t(account)].ToString();
    // The statement has no ORDER BY, so the rows may come in any order.
    accounts.sort();
    QCOMPARE(accounts, QStringList({QStringLiteral("FEBRERO-1"), QStringLiteral("FEBRERO-29")}));
    // The same 36 columns that schemaHasEveryTable_data lists for nm_ncmov.
    QCOMPARE(p.fields.size(), 36);
}

// QFAIL returns from the test, so a provider that answers is reported as a failure; otherwise the
// exception must quote the name that was asked for.
void TstAppServer::unknownProviderIsNamed()
{
    try {
        m_server->GetRecords(QStringLiteral("DtsPNoExiste"), QStringLiteral("SELECT 1"), TParams());
        QFAIL("an unknown provider answered");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("DtsPNoExiste")), qPrintable(e.Message()));
    }
}

void TstAppServer::rejectedStatementCarriesDatabaseMessage()
{
    // The database's message names the column it does not know.
    try {
        // The provider is a valid one here, so the error can only come from running the statement,
        // and the message has to pass through the server with the column's name intact.
        m_server->GetRecords(QStringLiteral("DtsPData"), QStringLiteral("SELECT no_such_column FROM nm_ncmov"), TParams());
        QFAIL("a statement the database rejects answered");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("no_such_column")), qPrintable(e.Message()));
    }
}

void TstAppServer::logProviderProgramCondition_data()
{
    // Tells a parameter that is absent from one that is present but null. Both, like a text of
    // blanks, mean no condition on the program, and all three rows of the session are expected.
    QTest::addColumn<bool>("sendProgram");
    QTest::addColumn<Variant>("program");
    QTest::addColumn<QStringList>("texts");
    const QStringList all = {QStringLiteral("primero"), QStringLiteral("de otro programa"), QStringLiteral("segundo")};
    const QStringList ours = {QStringLiteral("primero"), QStringLiteral("segundo")};
    QTest::newRow("sent without a value") << true << Variant::Null() << all;
    QTest::newRow("not sent at all") << false << Variant::Null() << all;
    QTest::newRow("blank text") << true << Variant(QStringLiteral("   ")) << all;
    QTest::newRow("program in another case") << true << Variant(QStringLiteral("vnmplsol")) << ours;
    QTest::newRow("another program") << true << Variant(QStringLiteral("OTRO")) << QStringList{QStringLiteral("de otro programa")};
    QTest::newRow("program without rows") << true << Variant(QStringLiteral("NADA")) << QStringList();
}

// The company and session parameters are constant, so the rows of company 2 and of session 78 must
// be missing in every case; only the program condition varies.
void TstAppServer::logProviderProgramCondition()
{
    QFETCH(bool, sendProgram);
    QFETCH(Variant, program);
    QFETCH(QStringList, texts);
    SeedLog();
    TParams params;
    params.Add(TParam(QStringLiteral("PSM_COD_EMPR"), TFieldType::SmallInt)).SetAsSmallInt(1);
    params.Add(TParam(QStringLiteral("PIN_RMT_LOGP"), TFieldType::Integer)).SetAsInteger(77);
    if (sendProgram)
        params.Add(TParam(QStringLiteral("PST_COD_PROG"), TFieldType::String)).SetValue(program);
    // The client's text plays no part: the provider has a statement of its own.
    const TDataPacket p = m_server->GetRecords(QStringLiteral("DtsPGnDloge"), QStringLiteral("SELECT 1"), params);
    QStringList names;
    for (const TFieldDef &f : p.fields)
        names << f.name.toUpper();
    // The checks below read the cells by position, 0 and 1 for company and session, 5 for RMT_ERRO
    // and 6 for the text, so the order of the columns is fixed here first.
    QCOMPARE(names, QStringList({QStringLiteral("COD_EMPR"), QStringLiteral("RMT_LOGP"), QStringLiteral("COD_USUA"),
                                 QStringLiteral("COD_PROG"), QStringLiteral("FEC_PROC"), QStringLiteral("RMT_ERRO"),
                                 QStringLiteral("TXT_ERRO")}));
    QStringList got;
    // Starts below any number the database is expected to assign, so the first row passes the
    // comparison too.
    int64_t last = -1;
    for (const TRow &r : p.rows) {
        QCOMPARE(r[0].AsInt64(), 1);
        QCOMPARE(r[1].AsInt64(), 77);
        QVERIFY2(r[5].AsInt64() > last, "rows are in the order of RMT_ERRO");
        last = r[5].AsInt64();
        got << r[6].ToString();
    }
    // Compared unsorted: the numbers rise in the order SeedLog inserted the rows, so the texts
    // must follow that order.
    QCOMPARE(got, texts);
}

void TstAppServer::buscarFechaServidorIsNow()
{
    const TDateTime before = Now();
    const Variant v = m_server->Invoke(QStringLiteral("BuscarFechaServidor"), {});
    QCOMPARE(v.kind(), Variant::Kind::Date);
    // Dates are counted in days, and a day has 1440 minutes. Two minutes are allowed on either
    // side for a server clock that differs from this machine's.
    const double minute = 1.0 / 1440.0;
    QVERIFY2(v.AsDate() > before - 2 * minute && v.AsDate() < Now() + 2 * minute, qPrintable(v.ToString()));
    // A time of exactly zero suggests that only the date was returned. It is accepted just when
    // the test began within the first minute of the day, where zero may be the real time.
    QVERIFY2(TimeOf(v.AsDate()) != 0.0 || TimeOf(before) < minute, "the answer carries the time of day");
}

void TstAppServer::ejecutarSql_data()
{
    QTest::addColumn<Variant>("request");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("messageHas");
    // Counted from the five rows of SeedLog. The cleanup for VNMPLSOL removes two and leaves 3,
    // the one for OTRO removes one and leaves 4, and a request that matches nothing or fails
    // leaves all 5.
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("log cleanup")
        << Array({CleanupStatement, int16_t(1), int32_t(77), QStringLiteral("ADMIN"), QStringLiteral("VNMPLSOL")}) << 0
        << QString() << 3;
    QTest::newRow("trimmed and upper-cased by the statement")
        << Array({CleanupStatement, int16_t(1), int32_t(77), QStringLiteral("admin  "), QStringLiteral("otro ")}) << 0
        << QString() << 4;
    QTest::newRow("nothing to delete")
        << Array({CleanupStatement, int16_t(9), int32_t(77), QStringLiteral("ADMIN"), QStringLiteral("VNMPLSOL")}) << 0
        << QString() << 5;
    QTest::newRow("table the database does not know")
        << Array({QStringLiteral("DELETE FROM no_such_table_x WHERE COD_EMPR = :E"), int16_t(1)}) << 1
        << QStringLiteral("no_such_table_x") << 5;
    // Two values for the four parameters of the statement: it must be refused as a whole, with no
    // row deleted.
    QTest::newRow("fewer values than parameters")
        << Array({CleanupStatement, int16_t(1), int32_t(77)}) << 1 << QStringLiteral("parameters") << 5;
    // The text would be a valid statement, but it is not wrapped in an array, so it must be
    // rejected and not run.
    QTest::newRow("request without a statement") << Variant(QStringLiteral("DELETE FROM GN_DLOGE")) << 1
                                                 << QStringLiteral("statement") << 5;
}

void TstAppServer::ejecutarSql()
{
    QFETCH(Variant, request);
    QFETCH(int, result);
    QFETCH(QString, messageHas);
    QFETCH(int, rowsLeft);
    SeedLog();
    Variant data;
    // The old text shows that a successful call clears the message and does not merely leave it
    // alone.
    Variant error(QStringLiteral("left from before"));
    const Variant r = m_server->Invoke(QStringLiteral("EjecutarSQL"), {&request, &data, &error});
    QCOMPARE(r.AsInteger(), result);
    if (messageHas.isEmpty())
        QCOMPARE(error.ToString(), QString());
    else
        QVERIFY2(error.ToString().contains(messageHas), qPrintable(error.ToString()));
    QVERIFY(data.IsEmpty());
    // Counted through the direct connection, which sees the server's deletions only once they are
    // committed.
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE")), rowsLeft);
}

void TstAppServer::diviPol_data()
{
    QTest::addColumn<Variant>("codes");
    QTest::addColumn<int>("result");
    // The names expected, one for each code given, from the country down. An empty list means that
    // the row checks only the result and the message.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("messageHas");
    QTest::newRow("country") << Array({int16_t(169)}) << 0 << QStringList{QStringLiteral("COLOMBIA")} << QString();
    QTest::newRow("department") << Array({int16_t(169), int16_t(5)}) << 0
                                << QStringList{QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA")} << QString();
    QTest::newRow("municipality")
        << Array({int16_t(169), int16_t(5), int16_t(1)}) << 0
        << QStringList{QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA"), QStringLiteral("MEDELLÍN")} << QString();
    QTest::newRow("locality")
        << Array({int16_t(169), int16_t(11), int16_t(1), int16_t(2)}) << 0
        << QStringList{QStringLiteral("COLOMBIA"), QStringLiteral("BOGOTÁ D.C."), QStringLiteral("BOGOTÁ"),
                       QStringLiteral("CHAPINERO")}
        << QString();
    QTest::newRow("codes as texts and bytes") << Array({QStringLiteral("169"), uint8_t(5)}) << 0
                                              << QStringList{QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA")}
                                              << QString();
    // The levels that were found keep their names, the missing one reads NO EXISTE, and the
    // message gives the whole path to it.
    QTest::newRow("missing municipality") << Array({int16_t(169), int16_t(5), int16_t(999)}) << 1
                                          << QStringList{QStringLiteral("COLOMBIA"), QStringLiteral("ANTIOQUIA"),
                                                         QStringLiteral("NO EXISTE")}
                                          << QStringLiteral("municipio 999 del departamento 5 del país 169");
    // With the country unknown, the department below it is not found either, but the message is
    // about the country, the first level that failed.
    QTest::newRow("missing country") << Array({int16_t(7), int16_t(5)}) << 1
                                     << QStringList{QStringLiteral("NO EXISTE"), QStringLiteral("NO EXISTE")}
                                     << QStringLiteral("país 7");
    QTest::newRow("a department of code 0 is never found")
        << Array({int16_t(169), uint8_t(0)}) << 1 << QStringList{QStringLiteral("COLOMBIA"), QStringLiteral("NO EXISTE")}
        << QStringLiteral("departamento 0");
    QTest::newRow("country of code 0") << Array({uint8_t(0)}) << 1 << QStringList{QStringLiteral("NO EXISTE")}
                                       << QStringLiteral("país 0");
    QTest::newRow("code that is not a number") << Array({QStringLiteral("abc")}) << 1 << QStringList()
                                               << QStringLiteral("abc");
    QTest::newRow("no codes") << Array({}) << 1 << QStringList() << QStringLiteral("códigos");
}

void TstAppServer::diviPol()
{
    QFETCH(Variant, codes);
    QFETCH(int, result);
    QFETCH(QStringList, names);
    QFETCH(QString, messageHas);
    Exec(*m_db, QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (169, 'COLOMBIA')"));
    // Country 0 really is in the table, so the row "country of code 0" shows that the code itself
    // is refused and not that a row is absent. The division 169, 0 does the same for departments.
    Exec(*m_db, QStringLiteral("INSERT INTO gn_paise (cod_pais, nom_pais) VALUES (0, 'NO APLICA')"));
    const QString division = QStringLiteral("INSERT INTO gn_divip (cod_pais, cod_dpto, cod_mpio, cod_loca, nom_mpio) "
                                            "VALUES (:P, :D, :M, :L, :N)");
    // A level is marked by zeros in the codes below it: 169, 5, 0, 0 is a department, 169, 5, 1, 0
    // a municipality in it and 169, 5, 1, 1 a locality of that municipality.
    const struct
    {
        int16_t p, d, m, l;
        const char *name;
    } divisions[] = {
        {169, 0, 0, 0, "SIN DEPARTAMENTO"}, {169, 5, 0, 0, "ANTIOQUIA"}, {169, 5, 1, 0, "MEDELLÍN"},
        {169, 5, 1, 1, "POPULAR"},          {169, 11, 0, 0, "BOGOTÁ D.C."}, {169, 11, 1, 0, "BOGOTÁ"},
        {169, 11, 1, 2, "CHAPINERO"},
    };
    for (const auto &d : divisions)
        Exec(*m_db, division, {d.p, d.d, d.m, d.l, QString::fromUtf8(d.name)});

    Variant out = Array({});
    Variant error;
    const Variant r = m_server->Invoke(QStringLiteral("DiviPol"), {&codes, &out, &error});
    QCOMPARE(r.AsInteger(), result);
    if (result == 0) {
        QCOMPARE(error.ToString(), QString());
    } else {
        QVERIFY2(error.ToString().contains(messageHas), qPrintable(error.ToString()));
    }
    // The names are checked on failures too, since a partly resolved path still returns what it
    // found.
    if (!names.isEmpty()) {
        QVERIFY(out.IsArray());
        QStringList got;
        for (const Variant &v : out.Elements())
            got << v.ToString();
        QCOMPARE(got, names);
    }
}

void TstAppServer::unknownMethodIsNamed()
{
    try {
        // The method name is looked up at run time, so a wrong one shows only when the call is
        // made, as an exception quoting it.
        m_server->Invoke(QStringLiteral("BorrarTodo"), {});
        QFAIL("an unknown method answered");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("BorrarTodo")), qPrintable(e.Message()));
    }
}

// User and password are right and only the alias is unknown, so the failure is about the alias.
// The message must name both it and the file where aliases are kept.
void TstAppServer::badAliasNamesAliasAndFile()
{
    TServerLogin login{QStringLiteral("SIN_ALIAS"), m_root->User(), m_root->Password(), QString()};
    try {
        TServerRegistry::Create(QLatin1String(TVNmPlSolDmr::ProgId), login);
        QFAIL("a server started on a missing alias");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("SIN_ALIAS")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QLatin1String("Conexiones.ini")), qPrintable(e.Message()));
    }
}

void TstAppServer::badLoginNeverShowsPassword()
{
    if (!TestSuite::IsServer())
        QSKIP("an embedded SQLite file has no login");
    // A distinctive text, so finding it in a message could not be chance.
    const QString secret = QStringLiteral("Wr0ng-S3cret-7781");
    try {
        Server(secret);
        QFAIL("a wrong password was accepted");
    } catch (const EDatabaseError &e) {
        // An empty message would pass the next checks without proving anything.
        QVERIFY(!e.Message().trimmed().isEmpty());
        QVERIFY2(!e.Message().contains(secret), qPrintable(e.Message()));
        // The exception's text can be read in two ways, through Message and through what, and the
        // password must be in neither.
        QVERIFY(!QString::fromUtf8(e.what()).contains(secret));
    }
}

QTEST_GUILESS_MAIN(TstAppServer)
#include "tst_db_appserver.moc"
