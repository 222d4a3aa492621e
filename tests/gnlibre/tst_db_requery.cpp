/*
 * Tests TDtmGnLibre::ReConsultar against a real database, both for a client dataset that fetches
 * through an application server and for a query that reads the connection itself. A fresh fixture
 * creates the tables, the server component and the module for each test; the test then builds a
 * closed dataset, calls ReConsultar one or more times and checks round trips, open and close
 * signals, the current row and the values left in the parameters. The in-process server runs
 * statements on the connection that created the tables, reached through a global pointer, so that
 * pointer must be set before a dataset is opened.
 */
#include "data/RemoteServer.h"
#include "framework/SClientDataSet.h"
#include "framework/SDCOMConnection.h"
#include "framework/SQuery.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "support/TestSuite.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

// Needed so that these types can be columns of the _data tables: addColumn and QFETCH work through
// Qt's meta types.
Q_DECLARE_METATYPE(Variant)
Q_DECLARE_METATYPE(TFieldType)
Q_DECLARE_METATYPE(Variant::Kind)

namespace {

// An application server whose providers run the client's statement on the
// test database, as the module's server does.
class TestAppServer : public IAppServer
{
public:
    // Borrows the connection; the fixture owns it and must keep it alive as long as the server can
    // be called.
    explicit TestAppServer(TConnection *db) : m_db(db) {}
    // The provider name is ignored: what comes back depends on the statement and its parameters
    // alone, so the names the datasets set need no counterpart here.
    TDataPacket GetRecords(const QString &, const QString &commandText, const TParams &params) override
    {
        return m_db->OpenSQL(commandText, params);
    }
    // No server method exists here, so a call to one ends in an error instead of passing
    // unnoticed.
    Variant Invoke(const QString &method, QList<Variant *>) override
    {
        throw EDatabaseError(QStringLiteral("Method '%1' not found").arg(method));
    }

private:
    TConnection *m_db;
};

const QString TestProgId = QStringLiteral("ValtiqTest.ReQueryServer");
// The server factory is registered once, before a connection exists, while the connection is
// replaced for each test. The factory therefore reads this pointer when it runs instead of
// capturing a connection.
TConnection *g_serverDb = nullptr;

} // namespace

// Re-querying a dataset with new parameter values: when it goes back to the
// server and when it does not, how values reach the parameters, and the
// errors.
class TstDbReQuery : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSuite::Root> m_root;
    // Shared by the table setup, the test server and the SQuery tests, so they all see the same
    // rows.
    std::unique_ptr<TConnection> m_db;
    // Counts the round trips that the client dataset tests compare.
    std::unique_ptr<SDCOMConnection> m_server;
    std::unique_ptr<TDtmGnLibre> m_lib;

    // Accounting codes of two companies and a third-party master.
    void CreateTables();
    // QryNmNccon: company and account code; QryGnTerce: company and third party.
    std::unique_ptr<SClientDataSet> AccountCodes();
    std::unique_ptr<SClientDataSet> ThirdParties();
    // Same statement as AccountCodes, but run on m_db without the server.
    std::unique_ptr<SQuery> AccountCodesQuery();
    // The server component is new for each test, so the count starts at zero and tests can compare
    // absolute numbers.
    qint64 Trips() const { return m_server->RoundTrips(); }
    static std::vector<Variant> V(std::initializer_list<Variant> values) { return values; }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void closedDataSetIsOpened();
    void unchangedValuesCostNoRoundTrip();
    void unchangedValuesGoBackToTheFirstRow();
    void forcedReQueryCostsOne();
    void changedValueCostsOne_data();
    void changedValueCostsOne();
    void closedDataSetWithEqualValuesIsOpened();
    void gapKeepsTheParameterAndReQueries_data();
    void gapKeepsTheParameterAndReQueries();
    void emptyListReQueriesWithTheParametersAsTheyAre();
    void unassignedInputParameterStopsBeforeTheServer_data();
    void unassignedInputParameterStopsBeforeTheServer();
    void onlyInputParametersMustHaveAValue();
    void moreValuesThanParametersIsAListError();
    void refusedConversionLeavesTheDataSetClosed();
    void serverErrorReachesTheCaller();
    void emptyResultIsOpenAndEmpty();
    void thirdPartyLoopFetchesOnlyOnChange();

    void assignment_data();
    void assignment();

    void queryUnchangedValuesDoNotReopen();
    void queryForcedAndChangedReopen();
    void queryGapAndErrors();
    void queryEmptyResult();
};

void TstDbReQuery::initTestCase()
{
    // The identifiers must match the ones init gives to the connection component, or the component
    // would not reach this factory. The login is ignored.
    TServerRegistry::Register(TestProgId, QStringLiteral("{6E1B5A2C-0000-4000-8000-00000000A001}"),
                              [](const TServerLogin &) { return std::make_unique<TestAppServer>(g_serverDb); });
}

void TstDbReQuery::init()
{
    VALTIQ_REQUIRE_DATABASE();
    // The root comes first because it configures the connection, and the connection comes before
    // the tables and the server that use it.
    m_root = std::make_unique<TestSuite::Root>();
    m_db = std::make_unique<TConnection>();
    m_root->Configure(*m_db);
    g_serverDb = m_db.get();
    CreateTables();
    m_server = std::make_unique<SDCOMConnection>();
    m_server->setObjectName(QStringLiteral("DCOMCnction"));
    m_server->ServerName = TestProgId;
    m_server->ServerGUID = QStringLiteral("{6E1B5A2C-0000-4000-8000-00000000A001}");
    m_lib = std::make_unique<TDtmGnLibre>();
}

// Releases in the reverse order of init: the module and the server component go before the
// connection they may reach, and the global pointer is cleared before its target is destroyed.
// Datasets are locals of the tests, so they are already gone here.
void TstDbReQuery::cleanup()
{
    m_lib.reset();
    m_server.reset();
    g_serverDb = nullptr;
    m_db.reset();
    m_root.reset();
}

void TstDbReQuery::CreateTables()
{
    m_db->ExecSQL(QStringLiteral("CREATE TABLE nm_nccon (cod_empr INTEGER, cod_cont VARCHAR(10), nom_cont VARCHAR(40))"));
    // Each IF block gives the column type for one database engine. The third-party codes are whole
    // numbers of nine digits, which a double holds exactly, so the equality in the WHERE clause of
    // ThirdParties finds them.
    m_db->ExecSQL(QStringLiteral("CREATE TABLE gn_terce (cod_empr INTEGER, cod_terc {IF SQLITE}REAL{fi}{IF PG}DOUBLE PRECISION{fi}{IF ORA}NUMBER{fi}{IF MSSQL}FLOAT{fi},"
                                 " nom_terc VARCHAR(40))"));
    m_db->StartTransaction(); // one write to disk for all the rows
    // The rows are chosen for the tests: company 1 has NOM01 twice, to give a second row to move
    // to, and company 2 has NOM01 under another name, so that changing only the company changes
    // the result.
    const QList<std::tuple<int, QString, QString>> codes = {
        {1, "NOM01", "Sueldos"}, {1, "NOM01", "Sueldos (segunda fila)"}, {1, "NOM02", "Horas extra"},
        {2, "NOM01", "Sueldos empresa 2"}};
    for (const auto &[empr, cont, nom] : codes) {
        TParams p;
        p.Add(TParam(QStringLiteral("E"))).SetAsInteger(empr);
        p.Add(TParam(QStringLiteral("C"))).SetAsString(cont);
        p.Add(TParam(QStringLiteral("N"))).SetAsString(nom);
        m_db->ExecSQL(QStringLiteral("INSERT INTO nm_nccon VALUES (:E, :C, :N)"), p);
    }
    // Codes 800000001 to 800000005, all in company 1. Other tests rely on there being exactly five
    // rows.
    for (int i = 1; i <= 5; ++i) {
        TParams p;
        p.Add(TParam(QStringLiteral("E"))).SetAsInteger(1);
        p.Add(TParam(QStringLiteral("T"))).SetAsFloat(800000000.0 + i);
        p.Add(TParam(QStringLiteral("N"))).SetAsString(QStringLiteral("Tercero %1").arg(i));
        m_db->ExecSQL(QStringLiteral("INSERT INTO gn_terce VALUES (:E, :T, :N)"), p);
    }
    m_db->Commit();
}

// Returns a closed dataset whose parameters have no values yet. ReConsultar fills them by
// position, so the order in the statement matters: index 0 is the company, index 1 the account
// code. ORDER BY fixes which row is first: "Sueldos" sorts before "Sueldos (segunda fila)".
std::unique_ptr<SClientDataSet> TstDbReQuery::AccountCodes()
{
    auto ds = std::make_unique<SClientDataSet>();
    ds->setObjectName(QStringLiteral("QryNmNccon"));
    ds->SetRemoteServer(m_server.get());
    ds->SetProviderName(QStringLiteral("DtsPNmNccon"));
    ds->SetSQL(QStringList{QStringLiteral("SELECT cod_cont, nom_cont FROM nm_nccon"),
                           QStringLiteral("WHERE cod_empr = :PINCODEMPR AND cod_cont = :PSTCODCONT"),
                           QStringLiteral("ORDER BY nom_cont")});
    return ds;
}

std::unique_ptr<SClientDataSet> TstDbReQuery::ThirdParties()
{
    auto ds = std::make_unique<SClientDataSet>();
    // The object name is part of the error text that the unassigned parameter test expects.
    ds->setObjectName(QStringLiteral("QryGnTerce"));
    ds->SetRemoteServer(m_server.get());
    ds->SetProviderName(QStringLiteral("DtsPGnTerce"));
    ds->SetSQL(QStringList{QStringLiteral("SELECT nom_terc FROM gn_terce"),
                           QStringLiteral("WHERE cod_empr = :PINCODEMPR AND cod_terc = :PEXCODTERC")});
    return ds;
}

// No round trips are counted for this dataset because it bypasses the server; its tests count the
// Opened and Closed signals instead.
std::unique_ptr<SQuery> TstDbReQuery::AccountCodesQuery()
{
    auto q = std::make_unique<SQuery>();
    q->setObjectName(QStringLiteral("QryCuentas"));
    q->SetConnection(m_db.get());
    q->SetSQL(QStringList{QStringLiteral("SELECT cod_cont, nom_cont FROM nm_nccon"),
                          QStringLiteral("WHERE cod_empr = :PINCODEMPR AND cod_cont = :PSTCODCONT"),
                          QStringLiteral("ORDER BY nom_cont")});
    return q;
}

void TstDbReQuery::closedDataSetIsOpened()
{
    auto ds = AccountCodes();
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    // The single trip covers the whole opening; assigning the two values costs nothing extra.
    QCOMPARE(Trips(), 1);
    QVERIFY(ds->Active());
    QCOMPARE(ds->RecordCount(), 2);
    QCOMPARE(ds->RecNo(), 1);
    QCOMPARE(ds->FieldByName(QStringLiteral("nom_cont")).AsString(), QStringLiteral("Sueldos"));
    QCOMPARE(ds->Params()[0].AsInteger(), 1);
    QCOMPARE(ds->Params()[1].AsString(), QStringLiteral("NOM01"));
}

void TstDbReQuery::unchangedValuesCostNoRoundTrip()
{
    auto ds = AccountCodes();
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    // Attached after the first opening, so it sees only what the repeated calls do.
    QSignalSpy closed(ds.get(), &TDataSet::Closed);
    for (int i = 0; i < 10; ++i)
        m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    // Equal by the variant rules is enough: a 16-bit 1, a double 1.0.
    m_lib->ReConsultar(*ds, V({Variant(int16_t(1)), Variant("NOM01")}));
    // Passing false for the last argument gives the same result as leaving it out: equal values do
    // not re-query.
    m_lib->ReConsultar(*ds, V({Variant(1.0), Variant("NOM01")}), false);
    QCOMPARE(Trips(), 1);
    QCOMPARE(closed.count(), 0);
    QVERIFY(ds->Active());
}

void TstDbReQuery::unchangedValuesGoBackToTheFirstRow()
{
    auto ds = AccountCodes();
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    // Leaves the first row on purpose; otherwise the RecNo check at the end would hold even if
    // ReConsultar did not move the cursor.
    ds->Next();
    QCOMPARE(ds->RecNo(), 2);
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    QCOMPARE(Trips(), 1);
    QCOMPARE(ds->RecNo(), 1);
    QCOMPARE(ds->FieldByName(QStringLiteral("nom_cont")).AsString(), QStringLiteral("Sueldos"));
}

void TstDbReQuery::forcedReQueryCostsOne()
{
    auto ds = AccountCodes();
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    QSignalSpy closed(ds.get(), &TDataSet::Closed);
    QSignalSpy opened(ds.get(), &TDataSet::Opened);
    // The values equal the held ones, so only the last argument, true, can cause the second trip.
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}), true);
    QCOMPARE(Trips(), 2);
    // One close and one open: a forced re-query closes the dataset and opens it again once.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(ds->RecNo(), 1);
}

// Each row differs from the starting values 1 and NOM01 in a single position, so a comparison that
// skipped one of the parameters would fail here.
void TstDbReQuery::changedValueCostsOne_data()
{
    QTest::addColumn<Variant>("empr");
    QTest::addColumn<Variant>("cont");
    QTest::addColumn<QString>("expected");

    QTest::newRow("first value") << Variant(2) << Variant("NOM01") << "Sueldos empresa 2";
    QTest::newRow("second value") << Variant(1) << Variant("NOM02") << "Horas extra";
    // The server compares texts by its collation: SQL Server's default one
    // ignores letter case, so there the row is found.
    QTest::newRow("text differs in case") << Variant(1) << Variant("nom01")
                                          << (TestSuite::IsMsSql() ? "Sueldos" : "");
}

void TstDbReQuery::changedValueCostsOne()
{
    QFETCH(Variant, empr);
    QFETCH(Variant, cont);
    QFETCH(QString, expected);
    auto ds = AccountCodes();
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    m_lib->ReConsultar(*ds, V({empr, cont}));
    // Also holds for "nom01": ReConsultar sees it as different from "NOM01" and asks the server,
    // even where the database collation treats both as equal.
    QCOMPARE(Trips(), 2);
    QVERIFY(ds->Active());
    // An empty expected text stands for a result without rows, in which case there is no field
    // value to compare.
    QCOMPARE(ds->IsEmpty(), expected.isEmpty());
    if (!expected.isEmpty())
        QCOMPARE(ds->FieldByName(QStringLiteral("nom_cont")).AsString(), expected);
}

// Equal values are not enough to skip the fetch. The parameters still hold 1 and NOM01 after
// Close, but the dataset has no rows to show, so the second call must fetch.
void TstDbReQuery::closedDataSetWithEqualValuesIsOpened()
{
    auto ds = AccountCodes();
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    ds->Close();
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    QCOMPARE(Trips(), 2);
    QVERIFY(ds->Active());
}

// A gap is a null or an empty variant in the list: it means "leave this parameter alone", not "set
// it to null".
void TstDbReQuery::gapKeepsTheParameterAndReQueries_data()
{
    QTest::addColumn<Variant>("gap");
    QTest::newRow("null") << Variant::Null();
    QTest::newRow("empty") << Variant();
}

void TstDbReQuery::gapKeepsTheParameterAndReQueries()
{
    QFETCH(Variant, gap);
    auto ds = AccountCodes();
    // NOM02 has one row, "Horas extra", so the field check below shows that the second query ran
    // with the kept value.
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM02")}));
    m_lib->ReConsultar(*ds, V({Variant(1), gap}));
    QCOMPARE(Trips(), 2); // a gap always re-queries
    QCOMPARE(ds->Params()[1].AsString(), QStringLiteral("NOM02"));
    QCOMPARE(ds->FieldByName(QStringLiteral("nom_cont")).AsString(), QStringLiteral("Horas extra"));
    // A gap at the first position too: both parameters as they were.
    m_lib->ReConsultar(*ds, V({gap, Variant("NOM02")}));
    QCOMPARE(Trips(), 3);
    // The company was the gap this time and is still 1, so the third trip asked for the same row
    // again.
    QCOMPARE(ds->Params()[0].AsInteger(), 1);
}

void TstDbReQuery::emptyListReQueriesWithTheParametersAsTheyAre()
{
    auto ds = AccountCodes();
    m_lib->ReConsultar(*ds, V({Variant(2), Variant("NOM01")}));
    // An empty list assigns nothing but is not taken as "unchanged": the dataset is fetched again
    // with 2 and NOM01 from the call before.
    m_lib->ReConsultar(*ds, {});
    QCOMPARE(Trips(), 2);
    QCOMPARE(ds->FieldByName(QStringLiteral("nom_cont")).AsString(), QStringLiteral("Sueldos empresa 2"));
}

// Positions count from 1, as in the error text. The dataset is new in each row, so a gap has no
// earlier value to fall back on and the parameter stays unassigned.
void TstDbReQuery::unassignedInputParameterStopsBeforeTheServer_data()
{
    QTest::addColumn<std::vector<Variant>>("values");
    QTest::addColumn<int>("position");

    QTest::newRow("no values") << std::vector<Variant>{} << 1;
    QTest::newRow("only the first") << std::vector<Variant>{Variant(1)} << 2;
    QTest::newRow("a null second") << std::vector<Variant>{Variant(1), Variant::Null()} << 2;
    // The second parameter does get a value here; the error must still name the first.
    QTest::newRow("a gap first") << std::vector<Variant>{Variant(), Variant("NOM01")} << 1;
}

void TstDbReQuery::unassignedInputParameterStopsBeforeTheServer()
{
    QFETCH(std::vector<Variant>, values);
    QFETCH(int, position);
    auto ds = ThirdParties();
    // Caught by hand rather than with the throw macro because the message is checked too. For the
    // list with only 1, the company is filled and the code at index 1 is not, so the text says
    // parameter 2.
    try {
        m_lib->ReConsultar(*ds, values);
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("No se ha asignado el parámetro %1 de la consulta QryGnTerce").arg(position));
    }
    // The missing value is found on the client: no statement was sent and the dataset was not
    // opened.
    QCOMPARE(Trips(), 0);
    QVERIFY(!ds->Active());
}

void TstDbReQuery::onlyInputParametersMustHaveAValue()
{
    auto ds = ThirdParties();
    // OR 1 = 1 makes the second condition true whatever is sent for PRESULT, so the result is the
    // five rows of company 1.
    ds->SetSQL(QStringList{QStringLiteral("SELECT nom_terc FROM gn_terce"),
                           QStringLiteral("WHERE cod_empr = :PINCODEMPR AND (CAST(:PRESULT AS VARCHAR(40)) IS NULL OR 1 = 1)")});
    // As an input parameter PRESULT would stop the call, since the list holds one value. Marked as
    // output it is left out of that check.
    ds->Params()[1].SetParamType(TParamType::Output);
    m_lib->ReConsultar(*ds, V({Variant(1)}));
    QVERIFY(ds->Active());
    QCOMPARE(ds->RecordCount(), 5);
}

void TstDbReQuery::moreValuesThanParametersIsAListError()
{
    auto ds = AccountCodes();
    // Three values for two parameters: the surplus one is refused before the server is asked.
    QVERIFY_THROWS_EXCEPTION(EListError, m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01"), Variant(3)})));
    QCOMPARE(Trips(), 0);
    // Also on an open dataset whose parameters hold the first values.
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    // The first two values match the held ones, so a check that stopped at "nothing changed" would
    // miss the surplus value. The trip count stays at the one made by the opening.
    QVERIFY_THROWS_EXCEPTION(EListError, m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01"), Variant(3)})));
    QCOMPARE(Trips(), 1);
}

void TstDbReQuery::refusedConversionLeavesTheDataSetClosed()
{
    auto ds = AccountCodes();
    // The declared type is what makes "uno" fail: it must become an integer. Without a declared
    // type the text would be stored as it is.
    ds->Params()[0].SetDataType(TFieldType::Integer);
    m_lib->ReConsultar(*ds, V({Variant(1), Variant("NOM01")}));
    QVERIFY_THROWS_EXCEPTION(EVariantError, m_lib->ReConsultar(*ds, V({Variant("uno"), Variant("NOM01")})));
    // The dataset was open from the first call. After the failure it is closed, so the rows of
    // company 1 are not left on show as if they answered the refused request, and no second trip
    // was made.
    QVERIFY(!ds->Active());
    QCOMPARE(Trips(), 1);
}

void TstDbReQuery::serverErrorReachesTheCaller()
{
    auto ds = AccountCodes();
    // The table does not exist, so the statement fails in the database, inside the test server's
    // GetRecords. The error must come out of ReConsultar as an EDatabaseError that still names the
    // table.
    ds->SetSQL(QStringList{QStringLiteral("SELECT * FROM no_existe WHERE cod_empr = :PINCODEMPR")});
    try {
        m_lib->ReConsultar(*ds, V({Variant(1)}));
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("no_existe")), qPrintable(e.Message()));
    }
    QVERIFY(!ds->Active());
}

void TstDbReQuery::emptyResultIsOpenAndEmpty()
{
    auto ds = ThirdParties();
    // No third party has the code 999.
    m_lib->ReConsultar(*ds, V({Variant(1), Variant(999.0)}));
    QVERIFY(ds->Active());
    QVERIFY(ds->IsEmpty());
    QVERIFY(ds->Eof());
    // Unchanged: still no round trip, still empty.
    m_lib->ReConsultar(*ds, V({Variant(1), Variant(999.0)}));
    // An open dataset without rows counts as up to date, so repeating a lookup that found nothing
    // costs no further trip.
    QCOMPARE(Trips(), 1);
    QVERIFY(ds->IsEmpty());
}

void TstDbReQuery::thirdPartyLoopFetchesOnlyOnChange()
{
    // The export walks lines whose third party mostly repeats.
    auto ds = ThirdParties();
    const QList<double> lines = {800000001, 800000001, 800000001, 800000002, 800000002, 800000001, 800000005};
    QStringList names;
    for (double terc : lines) {
        m_lib->ReConsultar(*ds, V({Variant(1), Variant(terc)}));
        names << ds->FieldByName(QStringLiteral("nom_terc")).AsString();
    }
    // The trips happen at the first line, at the change to 800000002, at the return to 800000001
    // and at 800000005. The return costs one because only the last values are compared; earlier
    // results are not kept.
    QCOMPARE(Trips(), 4);
    QCOMPARE(names, (QStringList{"Tercero 1", "Tercero 1", "Tercero 1", "Tercero 2", "Tercero 2", "Tercero 1", "Tercero 5"}));
}

// Each row gives the type declared on the parameter, the value passed in, and the kind and value
// the parameter must hold afterwards.
void TstDbReQuery::assignment_data()
{
    QTest::addColumn<TFieldType>("declared");
    QTest::addColumn<Variant>("value");
    QTest::addColumn<Variant::Kind>("kind");
    QTest::addColumn<Variant>("expected");

    const TDateTime day = EncodeDate(2024, 1, 15);
    // By the declared type.
    QTest::newRow("text from a number") << TFieldType::String << Variant(12) << Variant::Kind::String << Variant("12");
    QTest::newRow("text from a float") << TFieldType::String << Variant(1.5) << Variant::Kind::String << Variant("1.5");
    QTest::newRow("16-bit from a whole-number text") << TFieldType::SmallInt << Variant("12") << Variant::Kind::Int16
                                                     << Variant(int16_t(12));
    // 70000 does not fit in 16 bits: 70000 - 65536 = 4464. The value wraps without an error.
    QTest::newRow("16-bit keeps the low 16 bits") << TFieldType::SmallInt << Variant(70000) << Variant::Kind::Int16
                                                  << Variant(int16_t(4464));
    QTest::newRow("16-bit negative") << TFieldType::SmallInt << Variant(-1) << Variant::Kind::Int16 << Variant(int16_t(-1));
    QTest::newRow("32-bit from a float") << TFieldType::Integer << Variant(7.0) << Variant::Kind::Int32 << Variant(7);
    QTest::newRow("32-bit from a text") << TFieldType::Integer << Variant("42") << Variant::Kind::Int32 << Variant(42);
    // Word values reach 65535, beyond a signed 16-bit integer, but fit in the 32-bit kind used
    // here.
    QTest::newRow("16-bit unsigned as 32-bit") << TFieldType::Word << Variant(int16_t(5)) << Variant::Kind::Int32 << Variant(5);
    QTest::newRow("32-bit unsigned as 32-bit") << TFieldType::LongWord << Variant(uint32_t(9)) << Variant::Kind::Int32 << Variant(9);
    QTest::newRow("8-bit as 32-bit") << TFieldType::ShortInt << Variant("-3") << Variant::Kind::Int32 << Variant(-3);
    QTest::newRow("byte as 32-bit") << TFieldType::Byte << Variant(200) << Variant::Kind::Int32 << Variant(200);
    QTest::newRow("float from an integer") << TFieldType::Float << Variant(3) << Variant::Kind::Double << Variant(3.0);
    QTest::newRow("currency as float") << TFieldType::Currency << Variant("2.5") << Variant::Kind::Double << Variant(2.5);
    // 0.25 is exact in single precision, so widening it to double gives an equal value.
    QTest::newRow("single as float") << TFieldType::Single << Variant(0.25f) << Variant::Kind::Double << Variant(0.25);
    // The text is read with the day first.
    QTest::newRow("date from a text") << TFieldType::Date << Variant("15/01/2024") << Variant::Kind::Date
                                      << Variant::FromDate(day);
    // A date-time is a number of days, so adding 0.5 gives noon of the same day.
    QTest::newRow("date-time from a number") << TFieldType::DateTime << Variant(day + 0.5) << Variant::Kind::Date
                                             << Variant::FromDate(day + 0.5);
    // Declared types outside the table go by the kind of the value.
    QTest::newRow("none, boolean") << TFieldType::Unknown << Variant(true) << Variant::Kind::Boolean << Variant(true);
    QTest::newRow("none, date as date-time") << TFieldType::Unknown << Variant::FromDate(day) << Variant::Kind::Date
                                             << Variant::FromDate(day);
    QTest::newRow("none, 16-bit") << TFieldType::Unknown << Variant(int16_t(-7)) << Variant::Kind::Int16 << Variant(int16_t(-7));
    QTest::newRow("none, 8-bit as 32-bit") << TFieldType::Unknown << Variant(int8_t(-7)) << Variant::Kind::Int32 << Variant(-7);
    QTest::newRow("none, 64-bit unsigned as 32-bit") << TFieldType::Unknown << Variant(uint64_t(123)) << Variant::Kind::Int32
                                                     << Variant(123);
    // 5000000000 is beyond 32 bits, so this row would fail if the value were narrowed as the
    // unsigned one above is.
    QTest::newRow("none, 64-bit signed as it is") << TFieldType::Unknown << Variant(int64_t(5000000000LL))
                                                  << Variant::Kind::Int64 << Variant(int64_t(5000000000LL));
    QTest::newRow("none, currency as float") << TFieldType::Unknown << Variant::FromCurrency(1.25) << Variant::Kind::Double
                                             << Variant(1.25);
    QTest::newRow("none, text") << TFieldType::Unknown << Variant("abc") << Variant::Kind::String << Variant("abc");
    // The declared type has no say here: 5 stays an integer and does not become true.
    QTest::newRow("boolean declared, by kind") << TFieldType::Boolean << Variant(5) << Variant::Kind::Int32 << Variant(5);
    QTest::newRow("BCD declared, by kind") << TFieldType::BCD << Variant(int16_t(2)) << Variant::Kind::Int16
                                           << Variant(int16_t(2));
    QTest::newRow("large integer declared, by kind") << TFieldType::LargeInt << Variant(int64_t(7)) << Variant::Kind::Int64
                                                     << Variant(int64_t(7));
    QTest::newRow("memo declared, by kind") << TFieldType::Memo << Variant(3.5) << Variant::Kind::Double << Variant(3.5);
    QTest::newRow("fixed text declared, by kind") << TFieldType::FixedChar << Variant(8) << Variant::Kind::Int32 << Variant(8);
    QTest::newRow("time declared, date as date-time") << TFieldType::Time << Variant::FromDate(0.5) << Variant::Kind::Date
                                                      << Variant::FromDate(0.5);
}

void TstDbReQuery::assignment()
{
    QFETCH(TFieldType, declared);
    QFETCH(Variant, value);
    QFETCH(Variant::Kind, kind);
    QFETCH(Variant, expected);
    auto ds = std::make_unique<SClientDataSet>();
    ds->setObjectName(QStringLiteral("QryValor"));
    ds->SetRemoteServer(m_server.get());
    ds->SetProviderName(QStringLiteral("DtsPData"));
    // COUNT returns one row in either case: 5, the whole table, when the parameter has a value,
    // and 0 when it arrives as null.
    ds->SetSQL(QStringList{QStringLiteral("SELECT COUNT(*) AS N FROM gn_terce WHERE CAST(:PVALOR AS VARCHAR(40)) IS NOT NULL")});
    // Must come before ReConsultar, which converts the value according to the declared type while
    // assigning it.
    ds->Params()[0].SetDataType(declared);
    m_lib->ReConsultar(*ds, V({value}));
    QVERIFY(ds->Active());
    const Variant &got = ds->Params()[0].Value();
    // The kind is checked apart from the value because variants of different kinds can compare
    // equal, as 1 and 1.0 do; the equality check below would let a wrong kind pass.
    QCOMPARE(got.kind(), kind);
    QVERIFY2(got == expected, qPrintable(got.ToString()));
    QCOMPARE(ds->FieldByName(QStringLiteral("N")).AsInteger(), 5); // the server saw a value
}

void TstDbReQuery::queryUnchangedValuesDoNotReopen()
{
    auto q = AccountCodesQuery();
    // Attached before the first opening, so the expected count of 1 is that opening and the later
    // calls add nothing.
    QSignalSpy opened(q.get(), &TDataSet::Opened);
    QSignalSpy closed(q.get(), &TDataSet::Closed);
    m_lib->ReConsultar(*q, V({Variant(1), Variant("NOM01")}));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(q->RecordCount(), 2);
    // Moves to the second row, so that the final RecNo check shows the return to the first.
    q->Next();
    m_lib->ReConsultar(*q, V({Variant(1), Variant("NOM01")}));
    m_lib->ReConsultar(*q, V({Variant(1), Variant("NOM01")}), false);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(closed.count(), 0);
    QCOMPARE(q->RecNo(), 1);
}

void TstDbReQuery::queryForcedAndChangedReopen()
{
    auto q = AccountCodesQuery();
    m_lib->ReConsultar(*q, V({Variant(1), Variant("NOM01")}));
    // Attached after the first opening; the counts 1, 2 and 3 below are the forced call, the
    // changed company and the call after Close.
    QSignalSpy opened(q.get(), &TDataSet::Opened);
    m_lib->ReConsultar(*q, V({Variant(1), Variant("NOM01")}), true);
    QCOMPARE(opened.count(), 1);
    m_lib->ReConsultar(*q, V({Variant(2), Variant("NOM01")}));
    QCOMPARE(opened.count(), 2);
    QCOMPARE(q->FieldByName(QStringLiteral("nom_cont")).AsString(), QStringLiteral("Sueldos empresa 2"));
    q->Close();
    // The values equal the held ones; only the closed state makes this call open the query.
    m_lib->ReConsultar(*q, V({Variant(2), Variant("NOM01")}));
    QCOMPARE(opened.count(), 3);
}

void TstDbReQuery::queryGapAndErrors()
{
    auto q = AccountCodesQuery();
    try {
        // Forcing a re-query does not bypass the check for missing values: the second parameter
        // has none.
        m_lib->ReConsultar(*q, V({Variant(1)}), true);
        QFAIL("no error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("No se ha asignado el parámetro 2 de la consulta QryCuentas"));
    }
    QVERIFY(!q->Active());
    // The failed call does not block the query; a complete list opens it.
    m_lib->ReConsultar(*q, V({Variant(1), Variant("NOM02")}));
    QSignalSpy opened(q.get(), &TDataSet::Opened);
    // The null leaves company 1 in place and still reopens the query once, as for the client
    // dataset.
    m_lib->ReConsultar(*q, V({Variant::Null(), Variant("NOM02")}));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(q->Params()[0].AsInteger(), 1);
    QCOMPARE(q->FieldByName(QStringLiteral("nom_cont")).AsString(), QStringLiteral("Horas extra"));
    QVERIFY_THROWS_EXCEPTION(EListError, m_lib->ReConsultar(*q, V({Variant(1), Variant("NOM02"), Variant(0)})));
}

void TstDbReQuery::queryEmptyResult()
{
    auto q = AccountCodesQuery();
    // There are no rows for company 3; the query must still end up open.
    m_lib->ReConsultar(*q, V({Variant(3), Variant("NOM01")}));
    QVERIFY(q->Active());
    QVERIFY(q->IsEmpty());
}

// The moc output is included after the class because the Q_OBJECT class is defined in this source
// file, not in a header.
QTEST_MAIN(TstDbReQuery)
#include "tst_db_requery.moc"
