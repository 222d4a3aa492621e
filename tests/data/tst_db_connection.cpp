/*
 * Runs SQL through TConnection, TQuery and SDatabase against the database chosen for the test run,
 * and checks the rows, errors and transaction state that come back. Before a test, init builds a
 * TestSuite::Root and a connection configured by it; the tests on movements then create T_MOVI,
 * write through bound parameters or cached rows, and read back with OpenSQL. OpenSQL, whose rows
 * come through the driver, serves as the reference for OpenSQLByColumn, which fills a column
 * store. Cached edits go from Append and Post to ApplyUpdates, and the transaction around that
 * call decides whether they stay. The alias tests write their own settings files under the root
 * and check what reading them or connecting reports.
 */
#include "data/Connection.h"
#include "data/ConnectionAlias.h"
#include "data/Query.h"
#include "framework/SDatabase.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "support/TestSuite.h"

#include <QSqlQuery>
#include <QtTest>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// T-SQL for the numbers 1 to `count` (at most 10,000) in a column N.
QString MsSqlNumbers(int count)
{
    // Ten rows crossed with themselves four times give the sums 0 to 9999, and the outer + 1
    // shifts them to 1 to 10000. A count of 1000 keeps the sums 0 to 999, hence N from 1 to 1000.
    // The first arg call fills the four places of %1 at once, which leaves %2 for the count. A
    // count above 10000 yields no more than 10000 rows.
    const QString digits = QStringLiteral("(VALUES (0), (1), (2), (3), (4), (5), (6), (7), (8), (9))");
    return QStringLiteral("SELECT A.D * 1000 + B.D * 100 + C.D * 10 + E.D + 1 AS N FROM %1 AS A(D) CROSS JOIN %1 AS B(D) "
                          "CROSS JOIN %1 AS C(D) CROSS JOIN %1 AS E(D) WHERE A.D * 1000 + B.D * 100 + C.D * 10 + E.D < %2")
        .arg(digits)
        .arg(count);
}

} // namespace

// The direct path to the database, run on SQLite and on PostgreSQL: bound
// parameters, conditional blocks, errors, transactions and cached updates.
class TstDbConnection : public QObject
{
    Q_OBJECT

private:
    // Declared before m_db so that, when the object itself is destroyed, the connection goes
    // before the root that configured it. The cleanup slot keeps the same order by hand.
    std::unique_ptr<TestSuite::Root> m_root;
    // Set between init and cleanup only. The _data slots run before init, so they must not call
    // Db(), Count or CreateMovements; those here get by with static calls of TestSuite.
    std::unique_ptr<TConnection> m_db;

    TConnection &Db() { return *m_db; }
    // T_MOVI: ID numbered by the database, a text, a date, an amount and a
    // code that must be given.
    void CreateMovements();
    // Reads over the test's own connection, so inside an open transaction it also counts rows that
    // are not committed yet.
    int Count(const QString &table = QStringLiteral("T_MOVI"));
    // Names go in without the colon: PCOD fills :PCOD in the statement.
    static TParams Params(const QList<std::pair<QString, Variant>> &values);
    // Midnight of the day. Tests that need a time of day add one with ComposeDateTime.
    static TDateTime Day(int y, int m, int d) { return EncodeDate(y, m, d); }
    // A query on T_MOVI that returns nothing, ready for appended rows.
    std::unique_ptr<TQuery> EmptyMovementQuery();
    // The code is a Variant and not an int so that a test can pass Variant::Null() and make the
    // database refuse the row.
    static void AppendMovement(TQuery &q, const Variant &code, const QString &text, TDateTime date, double amount);

private slots:
    void init();
    void cleanup();

    void textParametersKeepQuotes_data();
    void textParametersKeepQuotes();
    void nullParameters();
    void parametersOfEachKindReadByColumnAsByTheDriver();
    void aNameUsedTwiceBindsTwice();
    void colonsInLiteralsAndCommentsAreNotParameters();
    void datesCompareInSql();
    void sqliteKeepsDatesAsIsoText();
    void datesKeepTheirTimeWhateverTheSessionZone();
    void readsDeclaredFieldTypes();
    void trailingBlanksOfFixedTextGo();
    void aStatementRunAgainTakesNewValues();
    void rowsReadByColumnAreTheDriversRows();
    void failureInTheRowsReadsAsTheDrivers_data();
    void failureInTheRowsReadsAsTheDrivers();
    void momentInADaylightSavingGapKeepsItsTime();
    void longTextsComeBackWhole_data();
    void longTextsComeBackWhole();

    void conditionalBlocks_data();
    void conditionalBlocks();
    void conditionalBlocksRunOnTheDriver();

    void rejectedStatementRaisesTheDatabaseMessage_data();
    void rejectedStatementRaisesTheDatabaseMessage();
    void connectionStaysUsableAfterAnError();

    void rollbackLeavesNothing();
    void commitKeeps();
    void sqliteTransactionTakesTheWriteLockAtItsStart();
    void failedCommitLeavesNoLockBehind();
    void afterConnectRunsOnConnect();

    void cachedUpdatesApplyInOneTransaction();
    void cachedUpdatesCountFailuresAndKeepThemPending();
    void cachedUpdatesBeyondTheLimitKeepNothing();
    void cachedUpdatesInTheCallersTransaction();
    void cachedUpdatesFollowEditsAndDeletes();
    void withoutCachedUpdatesNothingIsPending();

    void aliasConnects();
    void aliasMissingNamesAliasAndFile();
    void aliasUnknownDriverNamesAliasAndFile();
    void aliasBadPortIsRefused_data();
    void aliasBadPortIsRefused();
    void aliasFileInUtf16_data();
    void aliasFileInUtf16();
    void badPasswordNeverShown_data();
    void badPasswordNeverShown();
    void serverDownSaysWhatToCheck();
};

namespace {

// The rows read by column are the driver's: the fields' names and types, and
// every value of the same kind and the same bits or text.
void VerifyTheDriversRows(const TDataPacket &byDriver, const TDataPacket &byColumn)
{
    // A failed QVERIFY or QCOMPARE leaves this function but not the test that called it. Callers
    // therefore have to look at QTest::currentTestFailed() afterwards, or they would go on with
    // rows already known to differ.
    QVERIFY(byColumn.store);
    QCOMPARE(byColumn.fields.size(), byDriver.fields.size());
    for (int c = 0; c < byColumn.fields.size(); ++c) {
        QCOMPARE(byColumn.fields[c].name, byDriver.fields[c].name);
        QCOMPARE(byColumn.fields[c].type, byDriver.fields[c].type);
    }
    // The driver's read holds its values row by row in rows, the other one by column in store.
    // Equal counts are settled first, because the loops below index both with the same row number.
    QCOMPARE(byColumn.store->RowCount(), int(byDriver.rows.size()));
    for (int r = 0; r < byColumn.store->RowCount(); ++r)
        for (int c = 0; c < byColumn.fields.size(); ++c) {
            const Variant &expected = byDriver.rows[size_t(r)][size_t(c)];
            const Variant actual = byColumn.store->Value(r, c);
            const QByteArray where = QStringLiteral("row %1, column %2").arg(r).arg(c).toUtf8();
            // The kind must match before the values are looked at: an integer 7 and a text "7"
            // would pass a comparison of their texts. It also lets the switch read both sides by
            // the expected kind.
            QVERIFY2(actual.kind() == expected.kind(), where.constData());
            // Bytes, reals and dates get their own comparison because going through text could
            // hide a difference, such as the last bits of a real. The other kinds are compared as
            // text.
            switch (expected.kind()) {
            case Variant::Kind::Bytes: QVERIFY2(actual.AsBytes() == expected.AsBytes(), where.constData()); break;
            case Variant::Kind::Double:
            case Variant::Kind::Date: {
                const double a = actual.kind() == Variant::Kind::Date ? actual.AsDate() : actual.AsDouble();
                const double e = expected.kind() == Variant::Kind::Date ? expected.AsDate() : expected.AsDouble();
                // The bits are compared instead of the numbers: NaN is unequal to itself under ==,
                // while 0.0 and -0.0 are equal under it. A tolerant comparison would also let
                // through a value that was rounded on one of the two paths.
                QVERIFY2(std::memcmp(&a, &e, sizeof a) == 0, where.constData());
                break;
            }
            // Equal kinds already say that both are null; there is no value left to compare.
            case Variant::Kind::Null: break;
            default: QVERIFY2(actual.ToString() == expected.ToString(), where.constData());
            }
        }
}

} // namespace

// QtTest runs this before each test function and again before each of its data rows, so a row
// starts with a new root and connection and cannot lean on tables or settings files made by an
// earlier one.
void TstDbConnection::init()
{
    VALTIQ_REQUIRE_DATABASE();
    m_root = std::make_unique<TestSuite::Root>();
    m_db = std::make_unique<TConnection>();
    m_root->Configure(*m_db);
}

// The connection is let go before the root that configured it. Resetting a pointer that init never
// filled does nothing.
void TstDbConnection::cleanup()
{
    m_db.reset();
    m_root.reset();
}

// The conditional blocks choose one type per column for the driver in use; on PostgreSQL the first
// column becomes "ID SERIAL PRIMARY KEY,". The commas stand outside the blocks so that they
// survive whichever block is kept. NOT NULL and UNIQUE on COD_MOVI give the tests two ways to have
// a row refused: no code, or a code already stored.
void TstDbConnection::CreateMovements()
{
    Db().ExecSQL(QStringLiteral(
        "CREATE TABLE T_MOVI ("
        " ID {IF SQLITE}INTEGER PRIMARY KEY AUTOINCREMENT{fi}{IF PG}SERIAL PRIMARY KEY{fi}"
        "{IF ORA}NUMBER(10) GENERATED BY DEFAULT ON NULL AS IDENTITY PRIMARY KEY{fi}"
        "{IF MSSQL}INT IDENTITY(1, 1) PRIMARY KEY{fi},"
        " COD_MOVI INTEGER NOT NULL UNIQUE,"
        " TEX_MOVI {IF SQLITE}TEXT{fi}{IF PG}VARCHAR(200){fi}{IF ORA}VARCHAR2(200 CHAR){fi}{IF MSSQL}NVARCHAR(200){fi},"
        " FEC_PROC {IF SQLITE}TEXT{fi}{IF PG}TIMESTAMP{fi}{IF ORA}DATE{fi}{IF MSSQL}DATETIME2(3){fi},"
        " VAL_MOVI {IF SQLITE}REAL{fi}{IF PG}DOUBLE PRECISION{fi}{IF ORA}NUMBER{fi}{IF MSSQL}FLOAT{fi})"));
}

// COUNT(*) gives one row even for an empty table, so the first value of the first row is there
// whenever the statement succeeds. The table name is joined to the text because a name cannot be a
// bound parameter.
int TstDbConnection::Count(const QString &table)
{
    const TDataPacket p = Db().OpenSQL(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return p.rows.at(0).at(0).AsInteger();
}

// Turns pairs of name and value into bound parameters. Dates take the date-time setter, which
// carries the time of day along; other kinds, null included, are set as they come. A parameter
// that needs a declared type but no value has to be built by hand, as nullParameters does.
TParams TstDbConnection::Params(const QList<std::pair<QString, Variant>> &values)
{
    TParams params;
    for (const auto &[name, value] : values) {
        TParam p(name);
        if (value.kind() == Variant::Kind::Date)
            p.SetAsDateTime(value.AsDate());
        else
            p.SetValue(value);
        params.Add(p);
    }
    return params;
}

std::unique_ptr<TQuery> TstDbConnection::EmptyMovementQuery()
{
    auto q = std::make_unique<TQuery>();
    q->setObjectName(QStringLiteral("QryMovi"));
    q->SetConnection(&Db());
    // The condition is false for every row, so the query opens with its columns known and no
    // records, even when the table already holds some.
    q->SetSQL(QStringLiteral("SELECT ID, COD_MOVI, TEX_MOVI, FEC_PROC, VAL_MOVI FROM T_MOVI WHERE 1 = 0"));
    TFieldDef id(QStringLiteral("ID"), TFieldType::Integer);
    // Marks ID as numbered by the database, so appended rows leave it unset and an insert does not
    // have to supply it.
    id.generated = true;
    q->AddFieldDef(id);
    q->AddFieldDef(TFieldDef(QStringLiteral("COD_MOVI"), TFieldType::Integer));
    // The date is declared because SQLite stores it in a TEXT column, from which the type could
    // not be told. TEX_MOVI and VAL_MOVI are left undeclared and come from the result.
    q->AddFieldDef(TFieldDef(QStringLiteral("FEC_PROC"), TFieldType::DateTime));
    // With this on, posted rows wait in the query until ApplyUpdates writes them. A test that
    // wants the other behaviour turns it off on the query it gets back.
    q->SetCachedUpdates(true);
    q->Open();
    return q;
}

// Adds one record and posts it, which ends the edit and makes it a pending change. With a null
// code the record is still accepted here; the refusal comes from the database when the updates are
// applied.
void TstDbConnection::AppendMovement(TQuery &q, const Variant &code, const QString &text, TDateTime date, double amount)
{
    q.Append();
    q.FieldByName(QStringLiteral("COD_MOVI")).SetValue(code);
    q.FieldByName(QStringLiteral("TEX_MOVI")).SetAsString(text);
    q.FieldByName(QStringLiteral("FEC_PROC")).SetAsDateTime(date);
    q.FieldByName(QStringLiteral("VAL_MOVI")).SetAsFloat(amount);
    q.Post();
}

// Texts that would break, or change meaning, if values were pasted into the statement. "a :PTEX b"
// holds the name of the very parameter it is bound to, and "it''s" must come back with both quotes
// rather than be taken as an escaped one.
void TstDbConnection::textParametersKeepQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("single quote") << "O'Brien";
    QTest::newRow("doubled quotes") << "it''s";
    QTest::newRow("double quotes") << "say \"hola\"";
    QTest::newRow("statement-like") << "x'); DROP TABLE T_MOVI; --";
    QTest::newRow("colon name") << "a :PTEX b";
    QTest::newRow("question mark") << "why? and ?";
    QTest::newRow("backslash") << "C:\\Valtiq\\";
    QTest::newRow("accents") << "Bogotá, año ñ €";
    QTest::newRow("empty") << "";
}

// The text is bound once to be stored and once to be searched for. A change made on the way in
// only would leave the search without a match, and one made both ways would still show in the
// comparison with the original text.
void TstDbConnection::textParametersKeepQuotes()
{
    QFETCH(QString, text);
    CreateMovements();
    Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI, TEX_MOVI) VALUES (:PCOD, :PTEX)"),
                 Params({{"PCOD", Variant(1)}, {"PTEX", Variant(text)}}));
    const TDataPacket p = Db().OpenSQL(QStringLiteral("SELECT TEX_MOVI FROM T_MOVI WHERE TEX_MOVI = :PTEX"),
                                       Params({{"PTEX", Variant(text)}}));
    // Oracle stores the empty text as NULL, which equals nothing.
    if (TestSuite::IsOra() && text.isEmpty()) {
        QCOMPARE(p.rows.size(), size_t(0));
        QCOMPARE(Count(), 1);
        return;
    }
    // One row is wanted here, the empty text included: outside Oracle it is stored as a text and
    // equals itself.
    QCOMPARE(p.rows.size(), size_t(1));
    QCOMPARE(p.rows[0][0].ToString(), text);
    // Read by column, the value chosen and given back as it was bound.
    const TDataPacket byColumn = Db().OpenSQLByColumn(
        QStringLiteral("SELECT TEX_MOVI, :PTEX AS SAME FROM T_MOVI WHERE TEX_MOVI = :PTEX"), Params({{"PTEX", Variant(text)}}));
    QCOMPARE(byColumn.store->RowCount(), 1);
    QCOMPARE(byColumn.store->Value(0, 0).ToString(), text);
    QCOMPARE(byColumn.store->Value(0, 1).ToString(), text);
    QCOMPARE(Count(), 1);
}

// The three ways of leaving a parameter empty: a text without value, a date without value, and one
// with neither type nor value. PVAL is the hard case, as nothing tells the driver what kind of
// null it is. The count is 1 only if the three columns of the row are null.
void TstDbConnection::nullParameters()
{
    CreateMovements();
    TParams params;
    params.Add(TParam(QStringLiteral("PCOD"))).SetAsInteger(1);
    params.Add(TParam(QStringLiteral("PTEX"), TFieldType::String));
    params.Add(TParam(QStringLiteral("PFEC"), TFieldType::DateTime));
    params.Add(TParam(QStringLiteral("PVAL")));
    Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI, TEX_MOVI, FEC_PROC, VAL_MOVI) VALUES (:PCOD, :PTEX, :PFEC, :PVAL)"),
                 params);
    const TDataPacket p = Db().OpenSQL(
        QStringLiteral("SELECT COUNT(*) FROM T_MOVI WHERE TEX_MOVI IS NULL AND FEC_PROC IS NULL AND VAL_MOVI IS NULL"));
    QCOMPARE(p.rows[0][0].AsInteger(), 1);
}

// A read by column binds its parameters as the driver's read does: the
// rows, their fields and the values chosen are the driver's.
void TstDbConnection::parametersOfEachKindReadByColumnAsByTheDriver()
{
    CreateMovements();
    // Four rows with codes 1 to 4, the texts "it's 1" to "it's 4", 08:30 on 1 to 4 January and the
    // amounts 0.1 to 0.4.
    for (int i = 1; i <= 4; ++i)
        Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI, TEX_MOVI, FEC_PROC, VAL_MOVI) VALUES (:PCOD, :PTEX, :PFEC, :PVAL)"),
                     Params({{"PCOD", Variant(i)},
                             {"PTEX", Variant(QStringLiteral("it's %1").arg(i))},
                             {"PFEC", Variant::FromDate(EncodeDate(2023, 1, i) + EncodeTime(8, 30, 0, 0))},
                             {"PVAL", Variant(i / 10.0)}}));
    // PBIG is 2 to the power of 40, too large for 32 bits, so a parameter narrowed on one of the
    // paths would show up as a different value or kind.
    TParams params = Params({{"PCOD", Variant(1)},
                             {"PTEX", Variant(QStringLiteral("it's 3"))},
                             {"PFEC", Variant::FromDate(EncodeDate(2023, 1, 2) + EncodeTime(8, 30, 0, 0))},
                             {"PVAL", Variant(0.1)},
                             {"PBIG", Variant(int64_t(1) << 40)}});
    // Added apart from the others because it has a type and no value, which Params cannot express.
    params.Add(TParam(QStringLiteral("PNUL"), TFieldType::String));
    const QString sql = QStringLiteral(
        "SELECT COD_MOVI, :PCOD + 1 AS NEXT_COD, :PTEX AS TEX, :PVAL * 2 AS VAL, :PNUL AS NUL, :PBIG AS BIG, "
        "FEC_PROC, CASE WHEN FEC_PROC >= :PFEC THEN 1 ELSE 0 END AS SINCE FROM T_MOVI "
        "WHERE (FEC_PROC >= :PFEC OR VAL_MOVI = :PVAL) AND COD_MOVI <> :PCOD + 1 AND TEX_MOVI <> :PTEX ORDER BY COD_MOVI");
    // Several names appear more than once and in another order than the list holds them, so values
    // must be matched by name. The date or the amount lets in the four rows: row 1 by its amount
    // of 0.1, the others by being on or after 2 January. Then :PCOD + 1 takes out code 2 and :PTEX
    // takes out "it's 3", which leaves codes 1 and 4.
    const TDataPacket byDriver = Db().OpenSQL(sql, params);
    const TDataPacket byColumn = Db().OpenSQLByColumn(sql, params);
    QCOMPARE(byDriver.rows.size(), size_t(2));
    VerifyTheDriversRows(byDriver, byColumn);
    // The helper's checks end the helper alone, so a failure in it is picked up here before the
    // values are read further.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(byColumn.store->Value(0, 0).AsInteger(), 1);
    QCOMPARE(byColumn.store->Value(1, 0).AsInteger(), 4);
}

// One value given under one name has to reach every place that names it. In the insert it is both
// the code and, times ten, the amount; in the select :P stands in two conditions while :Q needs
// its own value after them. Code 2 meets both conditions on :P and code 3 the one on :Q, so two
// rows come back.
void TstDbConnection::aNameUsedTwiceBindsTwice()
{
    CreateMovements();
    for (int i = 1; i <= 3; ++i)
        Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI, VAL_MOVI) VALUES (:PCOD, :PCOD * 10)"),
                     Params({{"PCOD", Variant(i)}}));
    const TDataPacket p = Db().OpenSQL(
        QStringLiteral("SELECT COD_MOVI FROM T_MOVI WHERE COD_MOVI = :P OR VAL_MOVI = :P * 10 OR COD_MOVI = :Q ORDER BY COD_MOVI"),
        Params({{"P", Variant(2)}, {"Q", Variant(3)}}));
    QCOMPARE(p.rows.size(), size_t(2));
    QCOMPARE(p.rows[0][0].AsInteger(), 2);
    QCOMPARE(p.rows[1][0].AsInteger(), 3);
}

void TstDbConnection::colonsInLiteralsAndCommentsAreNotParameters()
{
    // Only :P is a parameter. The literal holds :x and a question mark, the block comment :y and
    // the line comment :z; counting one of them would ask for a value nobody gave or shift the one
    // that was. The literal must also come back unchanged.
    const TDataPacket p = Db().OpenSQL(QStringLiteral("SELECT 'a :x ?' AS A, /* :y */ :P AS B -- :z\n"),
                                       Params({{"P", Variant("v")}}));
    QCOMPARE(p.rows.size(), size_t(1));
    QCOMPARE(p.rows[0][0].ToString(), QStringLiteral("a :x ?"));
    QCOMPARE(p.rows[0][1].ToString(), QStringLiteral("v"));
}

// The code of a row is its position in the list: 0 is 31 January, 1 to 3 fall in February, 4 is 1
// March and 5 is 9 December 2023. On SQLite the dates are texts, so these comparisons hold only if
// parameters and stored values share one form that sorts by time.
void TstDbConnection::datesCompareInSql()
{
    CreateMovements();
    const QList<TDateTime> dates = {Day(2024, 1, 31), ComposeDateTime(Day(2024, 2, 1), EncodeTime(0, 0, 0, 0)),
                                    ComposeDateTime(Day(2024, 2, 15), EncodeTime(13, 30, 0, 0)),
                                    ComposeDateTime(Day(2024, 2, 29), EncodeTime(23, 59, 59, 0)), Day(2024, 3, 1),
                                    Day(2023, 12, 9)};
    for (int i = 0; i < dates.size(); ++i)
        Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI, FEC_PROC) VALUES (:PCOD, :PFEC)"),
                     Params({{"PCOD", Variant(i)}, {"PFEC", Variant::FromDate(dates[i])}}));

    // February: from its first day to the last, the last one's times included.
    const TDataPacket feb = Db().OpenSQL(
        QStringLiteral("SELECT COD_MOVI FROM T_MOVI WHERE FEC_PROC >= :PINI AND FEC_PROC < :PFIN ORDER BY FEC_PROC"),
        Params({{"PINI", Variant::FromDate(Day(2024, 2, 1))}, {"PFIN", Variant::FromDate(Day(2024, 3, 1))}}));
    // The range includes its start and leaves out its end. Code 1, at midnight on 1 February, gets
    // in; code 3, at 23:59:59 on the 29th, does too; code 4, at midnight on 1 March, stays out. An
    // upper bound of 29 February would have lost code 3.
    QCOMPARE(feb.rows.size(), size_t(3));
    QCOMPARE(feb.rows[0][0].AsInteger(), 1);
    QCOMPARE(feb.rows[2][0].AsInteger(), 3);

    // Ordering as dates, not as the texts of another format: 9 Dec 2023 first.
    const TDataPacket all = Db().OpenSQL(QStringLiteral("SELECT COD_MOVI FROM T_MOVI ORDER BY FEC_PROC"));
    QCOMPARE(all.rows[0][0].AsInteger(), 5);

    // An exact moment.
    const TDataPacket exact = Db().OpenSQL(
        QStringLiteral("SELECT COD_MOVI FROM T_MOVI WHERE FEC_PROC = :PFEC"),
        Params({{"PFEC", Variant::FromDate(ComposeDateTime(Day(2024, 2, 15), EncodeTime(13, 30, 0, 0)))}}));
    QCOMPARE(exact.rows.size(), size_t(1));
    QCOMPARE(exact.rows[0][0].AsInteger(), 2);

    // A date parameter given as text in the short date format.
    TParams text;
    // The parameter is typed as a date but gets a text, so the text has to be turned into a date
    // before it is bound. Read day first it is 31 January, the date of code 0; the text as it
    // stands would match nothing on SQLite, where dates are kept year first.
    text.Add(TParam(QStringLiteral("PFEC"), TFieldType::Date)).SetValue(Variant("31/01/2024"));
    const TDataPacket fromText = Db().OpenSQL(QStringLiteral("SELECT COD_MOVI FROM T_MOVI WHERE FEC_PROC = :PFEC"), text);
    QCOMPARE(fromText.rows.size(), size_t(1));
    QCOMPARE(fromText.rows[0][0].AsInteger(), 0);
}

// Year first and with leading zeros, as in 02-05 07:08:09, the order of the texts is the order of
// the moments, which comparisons and ORDER BY on this column depend on. The typeof column shows
// that a text was stored and not a number.
void TstDbConnection::sqliteKeepsDatesAsIsoText()
{
    if (TestSuite::IsServer())
        QSKIP("SQLite only: the text form of stored moments");
    CreateMovements();
    Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI, FEC_PROC) VALUES (1, :PFEC)"),
                 Params({{"PFEC", Variant::FromDate(ComposeDateTime(Day(2024, 2, 5), EncodeTime(7, 8, 9, 0)))}}));
    const TDataPacket p = Db().OpenSQL(QStringLiteral("SELECT FEC_PROC, typeof(FEC_PROC) FROM T_MOVI"));
    QCOMPARE(p.rows[0][0].ToString(), QStringLiteral("2024-02-05 07:08:09"));
    QCOMPARE(p.rows[0][1].ToString(), QStringLiteral("text"));
}

void TstDbConnection::datesKeepTheirTimeWhateverTheSessionZone()
{
    if (!TestSuite::IsPg())
        QSKIP("PostgreSQL only: session time zones");
    CreateMovements();
    // A zone far from the machine's: a moment must go in and come out as the
    // same wall-clock time.
    Db().ExecSQL(QStringLiteral("SET TIME ZONE 'Pacific/Kiritimati'"));
    // In this zone, 14 hours ahead of UTC, a conversion on the way in or out would move 07:08:09
    // to another hour and often to another day.
    const TDateTime moment = ComposeDateTime(Day(2024, 2, 5), EncodeTime(7, 8, 9, 0));
    Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI, FEC_PROC) VALUES (1, :PFEC)"),
                 Params({{"PFEC", Variant::FromDate(moment)}}));
    const TDataPacket p = Db().OpenSQL(QStringLiteral("SELECT CAST(FEC_PROC AS VARCHAR(30)), FEC_PROC FROM T_MOVI"));
    // The cast has the server write out what it stored, so a shift made on the way in cannot be
    // undone by the same shift on the way out. The second column then checks the reading, and the
    // count below checks the parameter in a comparison.
    QCOMPARE(p.rows[0][0].ToString(), QStringLiteral("2024-02-05 07:08:09"));
    QCOMPARE(p.rows[0][1].AsDate(), moment);
    const TDataPacket found = Db().OpenSQL(QStringLiteral("SELECT COUNT(*) FROM T_MOVI WHERE FEC_PROC = :PFEC"),
                                           Params({{"PFEC", Variant::FromDate(moment)}}));
    QCOMPARE(found.rows[0][0].AsInteger(), 1);
}

// Rows read by column come, on SQLite, straight from the statement instead
// of through the driver: every value must be the one the driver gives.
void TstDbConnection::rowsReadByColumnAreTheDriversRows()
{
    if (TestSuite::IsOra())
        QSKIP("Oracle's rows come through the driver only");
    // The binary column is declared for SQLite, PostgreSQL and SQL Server; there is no block for
    // Oracle, which has been skipped above.
    Db().ExecSQL(QStringLiteral("CREATE TABLE T_KIND (ID INTEGER, I BIGINT, F DOUBLE PRECISION, T {IF MSSQL}N{fi}VARCHAR(40), "
                                "B {IF SQLITE}BLOB{fi}{IF PG}BYTEA{fi}{IF MSSQL}VARBINARY(MAX){fi})"));
    // Five rows of values that are easily damaged: integers past 32 bits, a text with a character
    // that takes two UTF-16 units, an empty text beside a null, leading and trailing blanks, and
    // bytes that start with zero, so that their length cannot be found by a terminator. The
    // smallest 64-bit integer is written as a subtraction because its digits without the sign do
    // not fit in 64 bits.
    Db().ExecSQL(QStringLiteral(
        "INSERT INTO T_KIND VALUES (1, 4611686018427387904, 0.1, {IF MSSQL}N{fi}'ñandú 𝄞', "
        "{IF SQLITE}X'00FF10'{fi}{IF PG}'\\x00ff10'{fi}{IF MSSQL}0x00FF10{fi}),"
        " (2, -1, 1e300, '', NULL), (3, NULL, -0.0, '  con blancos  ', {IF SQLITE}X''{fi}{IF PG}''{fi}{IF MSSQL}0x{fi}),"
        " (4, 0, NULL, NULL, NULL), (5, -9223372036854775807 - 1, 2.5, 'fin', NULL)"));
    // SQLite keeps each value's own kind, whatever the column says. On
    // PostgreSQL, binary data leaves the rows to the driver; the other
    // statement has the types read past it, the names of reals that are no
    // numbers, and moments with fractions and a zone.
    // On SQL Server the rows of both reads come past the driver, with the
    // types the ODBC driver describes; without binary data or long texts,
    // in blocks of bound columns.
    const QStringList statements = TestSuite::IsMsSql()
        ? QStringList{QStringLiteral("SELECT ID, I, F, T, B, CAST(ID AS SMALLINT) AS S, CAST(ID % 2 AS BIT) AS BO, "
                                     "CAST(ID AS DECIMAL(10, 2)) / 4 AS N, CAST(T AS NCHAR(20)) AS C, "
                                     "CAST(ID AS REAL) / 3 AS R, DATEADD(day, ID, CAST('2024-02-29' AS DATE)) AS D, "
                                     "CASE ID WHEN 1 THEN CAST('2023-01-31 23:59:59' AS DATETIME2(3)) "
                                     "WHEN 2 THEN CAST('2023-01-31 08:00:00.5' AS DATETIME2(3)) END AS TS "
                                     "FROM T_KIND ORDER BY ID"),
                      QStringLiteral("SELECT ID, I, F, T, CAST(ID AS SMALLINT) AS S, CAST(ID % 2 AS BIT) AS BO, "
                                     "CAST(ID AS DECIMAL(10, 2)) / 4 AS N, CAST(T AS NCHAR(20)) AS C, "
                                     "CAST(T AS VARCHAR(40)) AS V, CAST(ID AS REAL) / 3 AS R, "
                                     "CASE WHEN ID % 2 = 0 THEN N'ñandú 𝄞' ELSE N'fin' END AS U, "
                                     "DATEADD(day, ID, CAST('2024-02-29' AS DATE)) AS D, "
                                     "CASE ID WHEN 1 THEN CAST('2023-01-31 23:59:59' AS DATETIME2(3)) "
                                     "WHEN 2 THEN CAST('2023-01-31 08:00:00.5' AS DATETIME2(3)) "
                                     "WHEN 3 THEN CAST('2023-01-31 08:00:00.123' AS DATETIME2(3)) END AS TS "
                                     "FROM T_KIND ORDER BY ID")}
        : TestSuite::IsPg()
        ? QStringList{QStringLiteral("SELECT * FROM T_KIND ORDER BY ID"),
                      QStringLiteral("SELECT ID, I, F, T, CAST(ID AS SMALLINT) AS S, ID % 2 = 0 AS BO, "
                                     "CASE ID WHEN 1 THEN 'NaN'::NUMERIC WHEN 2 THEN 12345678901234567890.125 "
                                     "WHEN 3 THEN -0.5 END AS N, CASE ID WHEN 1 THEN 'Infinity'::FLOAT8 "
                                     "WHEN 2 THEN '-Infinity'::FLOAT8 WHEN 3 THEN 'NaN'::FLOAT8 ELSE 1.5e-300 END AS G, "
                                     "CAST(T AS CHAR(20)) AS C, CAST(ID AS REAL) / 3 AS R, "
                                     "CASE WHEN ID % 2 = 0 THEN 'ñandú 𝄞' ELSE 'fin' END AS U, "
                                     "DATE '2024-02-29' + ID AS D, "
                                     "CASE ID WHEN 1 THEN TIMESTAMP '2023-01-31 23:59:59' WHEN 2 THEN TIMESTAMP '2023-01-31 08:00:00.5' "
                                     "WHEN 3 THEN TIMESTAMP '2023-01-31 08:00:00.123' WHEN 4 THEN TIMESTAMP '2023-01-31 08:00:00.123456' END AS TS, "
                                     "CASE WHEN ID < 3 THEN TIMESTAMPTZ '2023-06-30 12:00:00+00' END AS TZ "
                                     "FROM T_KIND ORDER BY ID"),
                      // Reals of four bytes, days before the first year and moments with fractions
                      // past the thousandth or before the calendar's zero.
                      QStringLiteral("SELECT ID, I, F, T, CAST(ID AS SMALLINT) AS S, ID % 2 = 0 AS BO, "
                                     "CASE ID WHEN 1 THEN 'Infinity'::FLOAT8 WHEN 2 THEN '-Infinity'::FLOAT8 "
                                     "WHEN 3 THEN 'NaN'::FLOAT8 ELSE 1.5e-300 END AS G, "
                                     "CAST(T AS CHAR(20)) AS C, CAST(T AS VARCHAR(40)) AS V, CAST(ID AS REAL) / 3 AS R, "
                                     "CASE ID WHEN 1 THEN 'NaN'::REAL WHEN 2 THEN 1e30::REAL WHEN 3 THEN '-Infinity'::REAL "
                                     "WHEN 4 THEN -0.1::REAL END AS R4, "
                                     "CASE WHEN ID % 2 = 0 THEN 'ñandú 𝄞' ELSE 'fin' END AS U, "
                                     "CASE ID WHEN 3 THEN DATE '0044-03-15 BC' ELSE DATE '2024-02-29' + ID END AS D, "
                                     "CASE ID WHEN 1 THEN TIMESTAMP '2023-01-31 23:59:59' WHEN 2 THEN TIMESTAMP '2023-01-31 08:00:00.5' "
                                     "WHEN 3 THEN TIMESTAMP '2023-01-31 08:00:00.123' WHEN 4 THEN TIMESTAMP '2023-01-31 08:00:00.123456' "
                                     "WHEN 5 THEN TIMESTAMP '1999-12-31 23:59:59.999999' END AS TS, "
                                     "CASE ID WHEN 4 THEN TIMESTAMP '1899-12-29 12:00:00' "
                                     "WHEN 5 THEN TIMESTAMP '1970-01-01 00:00:01' END AS TX "
                                     "FROM T_KIND ORDER BY ID")}
        : QStringList{QStringLiteral("SELECT ID, I, F, T, B, CASE ID WHEN 1 THEN 7 WHEN 2 THEN 'siete' "
                                                           "WHEN 3 THEN 7.5 WHEN 4 THEN X'07' END AS M, "
                                                           // Repeated texts beyond ASCII, and bytes that are no UTF-8.
                                                           "CASE WHEN ID % 2 = 0 THEN CAST(X'41EDA080C0AF' AS TEXT) ELSE T END AS U, "
                                                           "CASE WHEN ID % 2 = 0 THEN 'ñandú 𝄞' ELSE CAST(X'41EDA080C0AF' AS TEXT) END AS V "
                                                           "FROM T_KIND ORDER BY ID")};
    // Pairs of a statement and the number of rows it has to give, 5 for those that read T_KIND
    // alone. The count guards against two reads that agree with each other but are both short.
    QList<std::pair<QString, int>> reads;
    for (const QString &sql : statements)
        reads.append({sql, 5});
    // Past its first few hundred rows, a PostgreSQL read takes the rows from
    // the connection on a thread of its own, in batches.
    // On SQL Server, the blocks of rows fetched at once.
    if (TestSuite::IsPg())
        reads.append({QString(statements.last())
                          .replace(QStringLiteral("FROM T_KIND ORDER BY ID"),
                                   QStringLiteral("FROM T_KIND CROSS JOIN generate_series(1, 1000) AS g ORDER BY g, ID")),
                      5000});
    // Five rows times a thousand numbers make 5000. The replacement looks for the exact ending
    // "FROM T_KIND ORDER BY ID"; if the last statement stopped ending that way, the text would
    // stay as it was and give 5 rows where 5000 are expected. Ordering by the number and then by
    // ID keeps the two reads in the same order.
    if (TestSuite::IsMsSql())
        reads.append({QString(statements.last())
                          .replace(QStringLiteral("FROM T_KIND ORDER BY ID"),
                                   QStringLiteral("FROM T_KIND CROSS JOIN (%1) AS G ORDER BY G.N, ID").arg(MsSqlNumbers(1000))),
                      5000});
    for (const auto &[sql, rows] : reads) {
        // The driver's rows are the reference. Both reads run on the same connection one after the
        // other, with the data unchanged between them.
        const TDataPacket byDriver = Db().OpenSQL(sql);
        const TDataPacket byColumn = Db().OpenSQLByColumn(sql);
        QVERIFY(byColumn.store);
        QCOMPARE(byColumn.store->RowCount(), rows);
        VerifyTheDriversRows(byDriver, byColumn);
        // Without this return a statement whose rows differ would be followed by the next ones,
        // and the failure reported first would be buried.
        if (QTest::currentTestFailed())
            return;
    }
}

// A statement that fails at its third row, or past the rows of many
// batches, fails the same way, and with the same message, read by column or
// through the driver.
void TstDbConnection::failureInTheRowsReadsAsTheDrivers_data()
{
    QTest::addColumn<QString>("sql");
    // The first two rows are good, so the error comes up while rows are being fetched. At x = 3
    // the divisor x - 3 is zero. SQLite answers a division by zero with NULL, so there the
    // smallest 64-bit integer is passed to abs, whose result does not fit and raises an overflow.
    QTest::newRow("at the third row")
        << (TestSuite::OnPgEngine() || TestSuite::IsMsSql()
                ? QStringLiteral("SELECT CASE WHEN x = 3 THEN 1 / (x - 3) ELSE x END FROM (VALUES (1), (2), (3), (4)) t(x)")
                : QStringLiteral("SELECT CASE WHEN x = 3 THEN abs(-9223372036854775807 - 1) ELSE x END "
                                 "FROM (SELECT 1 AS x UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4)"));
    // The error waits until row 3000 of 5000, after many rows have been handed over. A reader that
    // took the end of the good rows for the end of the result would return 2999 rows and no error.
    if (TestSuite::IsPg())
        QTest::newRow("past many batches")
            << QStringLiteral("SELECT CASE WHEN x = 3000 THEN 1 / (x - 3000) ELSE x END FROM generate_series(1, 5000) AS t(x)");
    // The same late failure on SQL Server, with MsSqlNumbers in the place of generate_series.
    if (TestSuite::IsMsSql())
        QTest::newRow("past many blocks")
            << QStringLiteral("SELECT CASE WHEN N = 3000 THEN 1 / (N - 3000) ELSE N END AS X FROM (%1) AS G")
                   .arg(MsSqlNumbers(5000));
}

void TstDbConnection::failureInTheRowsReadsAsTheDrivers()
{
    QFETCH(QString, sql);
    QStringList messages;
    // The driver's read goes first, so messages holds its text at 0 and that of the read by column
    // at 1. A read that succeeds ends the test in QFAIL, so both entries are there when the loop
    // is done.
    for (bool byColumn : {false, true}) {
        try {
            byColumn ? Db().OpenSQLByColumn(sql) : Db().OpenSQL(sql);
            QFAIL("the statement did not fail");
        } catch (const EDatabaseUnavailable &e) {
            // Caught ahead of the general database error, since an error in a row must not be
            // reported as a lost connection. Callers may treat the two differently.
            QFAIL(qPrintable(QStringLiteral("the database was taken for gone: ") + e.Message()));
        } catch (const EDatabaseError &e) {
            messages << e.Message();
        }
    }
    QCOMPARE(messages.at(1), messages.at(0));
    // Two equal messages could still be equally wrong, so the text must also name the real cause
    // for the engine in use.
    QVERIFY2(messages.at(0).contains(TestSuite::OnPgEngine() ? QStringLiteral("division by zero")
                                     // "Divide by zero" on SQL Server, Babelfish's own words otherwise.
                                     : TestSuite::IsMsSql()  ? QStringLiteral(" by zero")
                                                             : QStringLiteral("integer overflow")),
             qPrintable(messages.at(0)));
    // The connection goes on.
    QCOMPARE(Db().OpenSQLByColumn(QStringLiteral("SELECT 1 AS ONE")).store->Value(0, 0).AsInteger(), 1);
}

// A wall-clock moment belongs to no zone: one that the machine's zone skips
// in spring comes back as it was stored.
void TstDbConnection::momentInADaylightSavingGapKeepsItsTime()
{
    // The value and whether it was set are kept apart, because a variable set to nothing and one
    // that is not set both read as an empty text.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // Clocks go from 02:00 to 03:00 on the last Sunday of March.
    qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // The C library keeps the zone it last worked out, so a changed TZ may go unnoticed until
    // tzset is called. The same goes for putting it back.
    tzset();
    // The zone belongs to the whole process and would reach the tests that run later. The guard
    // puts it back on any way out of the slot, a failed check included.
    const auto restore = qScopeGuard([&] {
        hadZone ? qputenv("TZ", zone) : qunsetenv("TZ");
        tzset();
    });
    Db().ExecSQL(QStringLiteral("CREATE TABLE T_GAP (ID INTEGER, FEC {IF ORA}DATE{fi}{IF PG}TIMESTAMP{fi}{IF SQLITE}TIMESTAMP{fi}"
                                "{IF MSSQL}DATETIME2(3){fi})"));
    Db().ExecSQL(QStringLiteral("INSERT INTO T_GAP VALUES (1, '2023-03-26 01:30:00'), (2, '2023-03-26 02:30:00'), "
                                "(3, '2023-03-26 03:30:00')"));
    // As a dataset reads it into a date field (SQLite keeps the text).
    const TDataPacket p = Db().OpenSQLByColumn(QStringLiteral("SELECT ID, FEC FROM T_GAP ORDER BY ID"));
    QCOMPARE(p.store->RowCount(), 3);
    // Row r holds the half hour after r + 1 o'clock, so r = 1 is 02:30 on 26 March 2023, an hour
    // that day skips in the zone set above. The rows before and after it show that the neighbours
    // do not move either. Reading the moment through local time would turn 02:30 into another
    // hour.
    for (int r = 0; r < 3; ++r)
        QCOMPARE(CoerceToFieldType(p.store->Value(r, 1), TFieldType::DateTime).AsDate(),
                 ComposeDateTime(Day(2023, 3, 26), EncodeTime(r + 1, 30, 0, 0)));
}

void TstDbConnection::longTextsComeBackWhole_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("one character") << 1;
    // Around the pieces a driver hands a long value in.
    QTest::newRow("4000 characters") << 4000;
    // Several lengths are used because a value can be cut, or a piece of it repeated, just where
    // one piece ends and the next begins.
    QTest::newRow("16384 characters") << 16384;
    QTest::newRow("20000 characters") << 20000;
    QTest::newRow("100000 characters") << 100000;
}

void TstDbConnection::longTextsComeBackWhole()
{
    QFETCH(int, length);
    if (TestSuite::IsOra())
        QSKIP("Oracle keeps an empty text as NULL, and its rows come through the driver only");
    Db().ExecSQL(QStringLiteral("CREATE TABLE T_LONG (ID INTEGER, TXT {IF SQLITE}TEXT{fi}{IF PG}TEXT{fi}{IF MSSQL}NVARCHAR(MAX){fi})"));
    QString text;
    // Mixes characters of one, two and three bytes in UTF-8 with a line break, so in the long
    // texts a piece that ends at a fixed number of bytes may end inside a character. Lengths
    // counted in bytes and in characters differ as well.
    const QString pattern = QStringLiteral("año ñandú 100 € \r\n línea;");
    while (text.size() < length)
        text += pattern;
    // The loop stops at or just past the wanted length, and this cuts the excess. For a length of
    // 1 the text is "a".
    text.truncate(length);
    Db().ExecSQL(QStringLiteral("INSERT INTO T_LONG (ID, TXT) VALUES (1, :T), (2, NULL), (3, '')"),
                 Params({{"T", Variant(text)}}));
    // The column after the text is there to be read after it: if the long value were left half
    // read, AFTER_TXT would be wrong or missing. The null and the empty text in the next rows must
    // not inherit anything from the long one.
    const QString sql = QStringLiteral("SELECT ID, TXT, ID AS AFTER_TXT FROM T_LONG ORDER BY ID");
    const TDataPacket rows = Db().OpenSQL(sql);
    QCOMPARE(rows.rows.size(), size_t(3));
    // The sizes are compared first, so a text that was cut short reports two numbers. The contents
    // are then checked with QVERIFY, which does not print the values.
    QCOMPARE(rows.rows[0][1].ToString().size(), text.size());
    QVERIFY(rows.rows[0][1].ToString() == text);
    QCOMPARE(rows.rows[0][2].AsInteger(), 1);
    QVERIFY(rows.rows[1][1].IsNull());
    QCOMPARE(rows.rows[2][1].ToString(), QString());
    const TDataPacket byColumn = Db().OpenSQLByColumn(sql);
    QVERIFY(byColumn.store->Value(0, 1).ToString() == text);
    // The last row's closing column shows that the read by column is still in step after a long
    // text, a null and an empty text.
    QCOMPARE(byColumn.store->Value(2, 2).AsInteger(), 3);
}

void TstDbConnection::readsDeclaredFieldTypes()
{
    CreateMovements();
    const TDateTime moment = ComposeDateTime(Day(2024, 2, 5), EncodeTime(7, 8, 9, 0));
    Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI, TEX_MOVI, FEC_PROC, VAL_MOVI) VALUES (7, 'x', :PFEC, 12.5)"),
                 Params({{"PFEC", Variant::FromDate(moment)}}));
    TQuery q;
    q.SetConnection(&Db());
    // The statement is given as a list of lines here; other tests give it as one text.
    q.SetSQL(QStringList{QStringLiteral("SELECT COD_MOVI, TEX_MOVI, FEC_PROC, VAL_MOVI"), QStringLiteral("FROM T_MOVI")});
    // Fields are declared in another order than the statement selects them, and two are not
    // declared at all, so a declaration must find its column by name.
    q.AddFieldDef(TFieldDef(QStringLiteral("FEC_PROC"), TFieldType::DateTime));
    q.AddFieldDef(TFieldDef(QStringLiteral("COD_MOVI"), TFieldType::SmallInt));
    q.Open();
    QCOMPARE(q.RecordCount(), 1);
    QCOMPARE(q.FieldByName(QStringLiteral("FEC_PROC")).AsDateTime(), moment);
    // The column is an INTEGER in the table, but the declaration as SmallInt decides the kind of
    // the value. VAL_MOVI and TEX_MOVI, undeclared, keep what the result gives.
    QCOMPARE(q.FieldByName(QStringLiteral("COD_MOVI")).Value().kind(), Variant::Kind::Int16);
    QCOMPARE(q.FieldByName(QStringLiteral("VAL_MOVI")).AsFloat(), 12.5);
    QCOMPARE(q.FieldByName(QStringLiteral("TEX_MOVI")).AsString(), QStringLiteral("x"));
}

void TstDbConnection::trailingBlanksOfFixedTextGo()
{
    // The blanks are written out in the literals because SQLite does not pad CHAR columns: "ADMIN"
    // and three blanks fill the eight places. The other column shows that blanks at the end of a
    // VARCHAR are dropped by the field as well.
    Db().ExecSQL(QStringLiteral("CREATE TABLE T_USUA (COD_USUA CHAR(8), NOM_USUA VARCHAR(20))"));
    Db().ExecSQL(QStringLiteral("INSERT INTO T_USUA VALUES ('ADMIN   ', 'Admin  ')"));
    TQuery q;
    q.SetConnection(&Db());
    q.SetSQL(QStringLiteral("SELECT COD_USUA, NOM_USUA FROM T_USUA"));
    q.Open();
    QCOMPARE(q.FieldByName(QStringLiteral("COD_USUA")).AsString(), QStringLiteral("ADMIN"));
    QCOMPARE(q.FieldByName(QStringLiteral("NOM_USUA")).AsString(), QStringLiteral("Admin"));
}

void TstDbConnection::aStatementRunAgainTakesNewValues()
{
    CreateMovements();
    TQuery ins;
    ins.SetConnection(&Db());
    ins.SetSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI, VAL_MOVI) VALUES (:PCOD, :PVAL)"));
    // One query is run 200 times with nothing but its parameters changed. A value kept from an
    // earlier run would repeat a code and be refused, as COD_MOVI is unique.
    for (int i = 1; i <= 200; ++i) {
        ins.ParamByName(QStringLiteral("PCOD")).SetAsInteger(i);
        ins.ParamByName(QStringLiteral("PVAL")).SetAsFloat(i / 4.0);
        QCOMPARE(ins.ExecSQL(), 1);
    }
    const TDataPacket p = Db().OpenSQL(QStringLiteral("SELECT COUNT(*), SUM(VAL_MOVI) FROM T_MOVI"));
    QCOMPARE(p.rows[0][0].AsInteger(), 200);
    // 1 to 200 add up to 20100, and a quarter of that is 5025. Quarters have an exact binary form,
    // so the sum has no rounding in it whatever order the rows are added in.
    QCOMPARE(p.rows[0][1].AsDouble(), 200 * 201 / 2 / 4.0);

    TQuery sel;
    sel.SetConnection(&Db());
    sel.SetSQL(QStringLiteral("SELECT VAL_MOVI FROM T_MOVI WHERE COD_MOVI = :PCOD"));
    for (int i : {3, 150, 7}) {
        // The query is closed before the parameter changes so that Open runs the statement again.
        // The codes go up and then down, with 0.75, 37.5 and 1.75 as the amounts, so a result left
        // from the run before would be noticed.
        sel.Close();
        sel.ParamByName(QStringLiteral("PCOD")).SetAsInteger(i);
        sel.Open();
        QCOMPARE(sel.FieldByName(QStringLiteral("VAL_MOVI")).AsFloat(), i / 4.0);
    }
}

void TstDbConnection::conditionalBlocks_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("expected");

    // The blank after TOP 1 and the one before WHERE are inside their blocks. Dropping a block
    // then takes its blank along, and the text has no double or trailing blanks for a driver that
    // keeps neither.
    const QString both = QStringLiteral("SELECT {IF MSSQL}TOP 1 {fi}A FROM T{IF ORA} WHERE ROWNUM = 1{fi}");
    QTest::newRow("MSSQL keeps its block") << both << "MSSQL" << "SELECT TOP 1 A FROM T";
    QTest::newRow("ORA keeps its block") << both << "ORA" << "SELECT A FROM T WHERE ROWNUM = 1";
    QTest::newRow("PG keeps neither") << both << "PG" << "SELECT A FROM T";
    QTest::newRow("SQLITE keeps neither") << both << "SQLITE" << "SELECT A FROM T";
    QTest::newRow("PG block") << "SELECT {IF PG}NOW(){fi}{IF SQLITE}datetime('now'){fi}" << "PG" << "SELECT NOW()";
    QTest::newRow("SQLITE block") << "SELECT {IF PG}NOW(){fi}{IF SQLITE}datetime('now'){fi}" << "SQLITE"
                                  << "SELECT datetime('now')";
    QTest::newRow("tags in lower case") << "A{if mssql}B{FI}C{If Ora}D{Fi}" << "MSSQL" << "ABC";
    QTest::newRow("driver name in lower case") << "A{IF MSSQL}B{fi}" << "mssql" << "AB";
    QTest::newRow("blanks inside the tag") << "A{ IF  MSSQL }B{ fi }C" << "MSSQL" << "ABC";
    // A closing tag ends the innermost open block. If the first one closed the outer block, the
    // second would be a stray, and D could be judged by the wrong condition.
    QTest::newRow("nested, both kept") << "A{IF MSSQL}B{IF MSSQL}C{fi}D{fi}E" << "MSSQL" << "ABCDE";
    QTest::newRow("nested, inner dropped") << "A{IF MSSQL}B{IF ORA}C{fi}D{fi}E" << "MSSQL" << "ABDE";
    // The inner block names the driver in use and still goes, because the block around it is
    // dropped. E stays, which shows that the second closing tag ended the outer block.
    QTest::newRow("nested, outer dropped") << "A{IF ORA}B{IF MSSQL}C{fi}D{fi}E" << "MSSQL" << "AE";
    // The line break sits inside the block, so a dropped block takes its line with it and leaves
    // no empty one, and the breaks of the kept text stay as CR LF.
    QTest::newRow("lines kept") << "SELECT A\r\n{IF MSSQL}FROM X\r\n{fi}{IF ORA}FROM Y\r\n{fi}WHERE 1 = 1"
                                << "ORA" << "SELECT A\r\nFROM Y\r\nWHERE 1 = 1";
    // Braces that do not form a tag are ordinary text, here within a literal, and stay where they
    // are.
    QTest::newRow("no blocks") << "SELECT '{x}' FROM T" << "MSSQL" << "SELECT '{x}' FROM T";
    // The driver's name is compared whole: MSSQLX begins with MSSQL but is another name, so its
    // block goes.
    QTest::newRow("a name that starts like another") << "A{IF MSSQLX}B{fi}C" << "MSSQL" << "AC";
    // Malformed text raises no error. A block without its closing tag reaches to the end, so B is
    // lost here, and a closing tag with nothing open is taken out.
    QTest::newRow("unclosed block runs to the end") << "A{IF ORA}B" << "MSSQL" << "A";
    QTest::newRow("stray fi dropped") << "A{fi}B" << "MSSQL" << "AB";
}

// ResolveConditionalBlocks is static and works on text alone, so the rows for the four drivers can
// be checked whatever database the run uses.
void TstDbConnection::conditionalBlocks()
{
    QFETCH(QString, sql);
    QFETCH(QString, driver);
    QFETCH(QString, expected);
    QCOMPARE(TConnection::ResolveConditionalBlocks(sql, driver), expected);
}

void TstDbConnection::conditionalBlocksRunOnTheDriver()
{
    // The same blocks in a statement that really runs: it is split over lines, with a parameter
    // after the blocks, so the lines, the choice of block and the binding have to work together.
    // If no block were kept, the statement would have no first column.
    TQuery q;
    q.SetConnection(&Db());
    q.SetSQL(QStringList{QStringLiteral("SELECT"), QStringLiteral("{IF MSSQL}'mssql'{fi}{IF ORA}'ora'{fi}"),
                         QStringLiteral("{IF PG}'pg'{fi}{IF SQLITE}'sqlite'{fi} AS D, :P AS P")});
    q.ParamByName(QStringLiteral("P")).SetAsInteger(5);
    q.Open();
    QCOMPARE(q.Fields(0).AsString(), TestSuite::IsOra()    ? QStringLiteral("ora")
                                     : TestSuite::IsPg()    ? QStringLiteral("pg")
                                     : TestSuite::IsMsSql() ? QStringLiteral("mssql")
                                                            : QStringLiteral("sqlite"));
    QCOMPARE(q.Fields(1).AsInteger(), 5);
}

void TstDbConnection::rejectedStatementRaisesTheDatabaseMessage_data()
{
    // The expected texts are pieces of the message and not the whole of it. PostgreSQL turns
    // unquoted names into lower case, which is why its column holds t_noexiste where SQLite's has
    // T_NOEXISTE.
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("sqliteText");
    QTest::addColumn<QString>("pgText");
    // SQL Server's texts are its own ("Invalid object name 'T_NOEXISTE'");
    // Babelfish words them as PostgreSQL does. Both name what is wrong.
    QTest::addColumn<QString>("msSqlText");

    QTest::newRow("missing table") << "SELECT * FROM T_NOEXISTE" << "no such table: T_NOEXISTE" << "t_noexiste"
                                   << "t_noexiste";
    QTest::newRow("syntax") << "SELEC 1" << "syntax error" << "syntax error" << "selec";
    QTest::newRow("missing column") << "SELECT COL_NOEXISTE FROM T_MOVI" << "COL_NOEXISTE" << "col_noexiste"
                                    << "col_noexiste";
    QTest::newRow("constraint") << "INSERT INTO T_MOVI (TEX_MOVI) VALUES ('x')" << "COD_MOVI" << "cod_movi" << "cod_movi";
}

void TstDbConnection::rejectedStatementRaisesTheDatabaseMessage()
{
    QFETCH(QString, sql);
    QFETCH(QString, sqliteText);
    QFETCH(QString, pgText);
    QFETCH(QString, msSqlText);
    // The table is needed for the rows about a missing column and a missing code; without it they
    // would fail for the lack of T_MOVI instead.
    CreateMovements();
    const QString expected = TestSuite::OnPgEngine() ? pgText : TestSuite::IsMsSql() ? msSqlText : sqliteText;
    // The statement is refused twice, first through ExecSQL and then through OpenSQL, as the two
    // must raise the same kind of error. The second round also runs on a connection that has just
    // seen a failure.
    for (bool rows : {false, true}) {
        try {
            if (rows)
                Db().OpenSQL(sql);
            else
                Db().ExecSQL(sql);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(expected, Qt::CaseInsensitive), qPrintable(e.Message()));
        }
    }
}

void TstDbConnection::connectionStaysUsableAfterAnError()
{
    CreateMovements();
    // The row has no COD_MOVI, which the table requires. The good insert right after it would be
    // refused if the failed one had left a transaction or a statement open.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (TEX_MOVI) VALUES ('x')")));
    Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI) VALUES (1)"));
    QCOMPARE(Count(), 1);
}

void TstDbConnection::rollbackLeavesNothing()
{
    CreateMovements();
    Db().StartTransaction();
    QVERIFY(Db().InTransaction());
    for (int i = 1; i <= 5; ++i)
        Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI) VALUES (:P)"), Params({{"P", Variant(i)}}));
    QCOMPARE(Count(), 5); // seen inside the transaction
    Db().Rollback();
    QVERIFY(!Db().InTransaction());
    // The same connection that saw five rows before the rollback now sees none.
    QCOMPARE(Count(), 0);
}

void TstDbConnection::commitKeeps()
{
    CreateMovements();
    Db().StartTransaction();
    Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI) VALUES (1)"));
    Db().Commit();
    QVERIFY(!Db().InTransaction());
    // Seen by another connection.
    TConnection other;
    // Uncommitted rows would be visible on the connection that wrote them, so only a second one
    // can tell that the commit took effect.
    m_root->Configure(other, false);
    QCOMPARE(other.OpenSQL(QStringLiteral("SELECT COUNT(*) FROM T_MOVI")).rows[0][0].AsInteger(), 1);
}

namespace {

// A second session on the SQLite file of `c` that never waits for a lock.
QSqlDatabase ImpatientSession(const TConnection &c)
{
    // The session is registered with Qt under a fixed name, so the caller has to remove it by that
    // name before another test can add it again, and after its last QSqlDatabase and QSqlQuery are
    // gone.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("impatient"));
    db.setDatabaseName(c.Database);
    // With no waiting time a locked file is refused at once. Otherwise a check that expects a
    // refusal would sit through the wait first.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    db.open();
    return db;
}

// True when the session could take the file's write lock (and let it go).
bool CanWrite(QSqlDatabase &db)
{
    // BEGIN IMMEDIATE asks for the write lock without writing anything, so it tells whether the
    // lock is free and leaves the data alone. The rollback gives the lock back; without it this
    // session would block the connection under test.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    q.exec(QStringLiteral("ROLLBACK"));
    return true;
}

} // namespace

void TstDbConnection::sqliteTransactionTakesTheWriteLockAtItsStart()
{
    if (TestSuite::IsServer())
        QSKIP("a server locks rows, not the database");
    CreateMovements();
    {
        // The braces end the life of this object before removeDatabase is called below. Qt warns
        // when a session is removed while something still uses it.
        QSqlDatabase other = ImpatientSession(Db());
        // The session must be able to write before the transaction starts. Otherwise the refusal
        // further down could have another cause, such as a file that did not open.
        QVERIFY(CanWrite(other));
        // A transaction that has only begun already holds the lock, so it
        // never has to take it later while another session writes.
        Db().StartTransaction();
        QVERIFY(!CanWrite(other));
        Db().Rollback();
        // The rollback has to free the lock even though the transaction wrote nothing.
        QVERIFY(CanWrite(other));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("impatient"));
}

void TstDbConnection::failedCommitLeavesNoLockBehind()
{
    if (TestSuite::IsServer())
        QSKIP("a commit on a server does not wait for readers");
    CreateMovements();
    // One stored row gives the reader something to stop on, and is the row that must be left at
    // the end.
    Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI) VALUES (1)"));
    {
        QSqlDatabase other = ImpatientSession(Db());
        // A reader in the middle of its rows: the commit cannot write the
        // file until it is done, and gives up after its wait.
        QSqlQuery reading(other);
        // Forward-only reading keeps Qt from caching the rows, so the statement stays in the
        // middle of its result and keeps its read lock on the file.
        reading.setForwardOnly(true);
        QVERIFY(reading.exec(QStringLiteral("SELECT COD_MOVI FROM T_MOVI")));
        QVERIFY(reading.next());
        Db().StartTransaction();
        // The insert itself goes through, since a writer can prepare its change beside a reader.
        // The conflict comes at the commit, when the file has to be written.
        Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI) VALUES (2)"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, Db().Commit());
        // SQLite keeps a transaction open when its commit finds the file busy, so the connection
        // has to end it. A transaction left open would keep the lock and make the next
        // StartTransaction fail.
        QVERIFY(!Db().InTransaction());
        // The failed transaction is gone, and with it the write lock.
        QVERIFY(CanWrite(other));
        // Ends the read and releases its lock. The count is then 1: the row with code 2 went with
        // the failed transaction.
        reading.finish();
        QCOMPARE(Count(), 1);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("impatient"));
}

void TstDbConnection::afterConnectRunsOnConnect()
{
    TConnection c;
    int calls = 0;
    // The handler gets the connection that was opened, already connected, so it can run statements
    // on it.
    c.AfterConnect = [&](TConnection &sender) {
        ++calls;
        QCOMPARE(&sender, &c);
        QVERIFY(sender.Connected());
    };
    m_root->Configure(c, false);
    // Configure opens the connection, which accounts for the one call.
    QCOMPARE(calls, 1);
    c.Open(); // already open: no second call
    QCOMPARE(calls, 1);

    TConnection failing;
    // An error in the handler has to reach whoever opened the connection, with its message
    // unchanged. The connection ends up closed, so nobody works on one whose setup stopped half
    // way.
    failing.AfterConnect = [](TConnection &) { throw EDatabaseError(QStringLiteral("after connect failed")); };
    try {
        m_root->Configure(failing, false);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.Message(), QStringLiteral("after connect failed"));
    }
    QVERIFY(!failing.Connected());
}

void TstDbConnection::cachedUpdatesApplyInOneTransaction()
{
    CreateMovements();
    auto q = EmptyMovementQuery();
    QVERIFY(q->IsEmpty());
    // Codes 101 to 150. The day 1 + i % 28 stays between 1 and 28, so it is valid in January and
    // comes round again after 28 rows.
    for (int i = 1; i <= 50; ++i)
        AppendMovement(*q, Variant(100 + i), QStringLiteral("movimiento %1").arg(i), Day(2024, 1, 1 + i % 28), i * 1.5);
    QCOMPARE(q->ChangeCount(), 50);
    QCOMPARE(Count(), 0); // nothing written before the apply

    // The argument is the number of failed rows to put up with, here none, and the result is the
    // number that failed. The call opened its own transaction and has to end it, as the check on
    // InTransaction confirms.
    QCOMPARE(q->ApplyUpdates(0), 0);
    QVERIFY(!q->UpdatesPending());
    QVERIFY(!Db().InTransaction());
    QCOMPARE(Count(), 50);

    // The ID column was left to the database: 50 different numbers.
    const TDataPacket ids = Db().OpenSQL(QStringLiteral("SELECT COUNT(DISTINCT ID), MIN(ID), MAX(ID) FROM T_MOVI"));
    QCOMPARE(ids.rows[0][0].AsInteger(), 50);
    QVERIFY(ids.rows[0][1].AsInteger() >= 1);
    // Code 110 is the row with i = 10, so its text is "movimiento 10" and its amount 10 * 1.5 =
    // 15.
    const TDataPacket row = Db().OpenSQL(QStringLiteral("SELECT TEX_MOVI, FEC_PROC, VAL_MOVI FROM T_MOVI WHERE COD_MOVI = 110"));
    QCOMPARE(row.rows[0][0].ToString(), QStringLiteral("movimiento 10"));
    QCOMPARE(row.rows[0][2].AsDouble(), 15.0);
    const TDataPacket dated = Db().OpenSQL(QStringLiteral("SELECT COUNT(*) FROM T_MOVI WHERE FEC_PROC = :PFEC"),
                                           Params({{"PFEC", Variant::FromDate(Day(2024, 1, 11))}}));
    QCOMPARE(dated.rows[0][0].AsInteger(), 2); // i = 10 and i = 38
}

void TstDbConnection::cachedUpdatesCountFailuresAndKeepThemPending()
{
    CreateMovements();
    Db().ExecSQL(QStringLiteral("INSERT INTO T_MOVI (COD_MOVI) VALUES (7)"));
    auto q = EmptyMovementQuery();
    // Three of the 50 rows cannot go in: code 7 breaks the unique rule, and rows 20 and 30 break
    // NOT NULL.
    for (int i = 1; i <= 50; ++i) {
        // Row 7 repeats a code already stored, rows 20 and 30 have none.
        const Variant code = i == 20 || i == 30 ? Variant::Null() : Variant(i);
        AppendMovement(*q, code, QStringLiteral("m%1").arg(i), Day(2024, 5, 1), i);
    }
    // -1 sets no limit, so the failures are counted and the good rows are kept: 47 beside the one
    // already there. PostgreSQL refuses further statements after a failed one until a rollback,
    // whole or to a savepoint, so there a failed row must be contained for the later ones to get
    // in.
    QCOMPARE(q->ApplyUpdates(-1), 3);
    QVERIFY(!Db().InTransaction());
    QCOMPARE(Count(), 1 + 47);
    QCOMPARE(q->ChangeCount(), 3);
    QVERIFY(q->UpdatesPending());

    // Applying again tries only the failed rows.
    QCOMPARE(q->ApplyUpdates(-1), 3);
    QCOMPARE(Count(), 48);
    // Clears the list of pending changes, failed rows included, so that the query no longer offers
    // them for another apply.
    q->CommitUpdates();
    QVERIFY(!q->UpdatesPending());
}

void TstDbConnection::cachedUpdatesBeyondTheLimitKeepNothing()
{
    CreateMovements();
    auto q = EmptyMovementQuery();
    // The bad row is the last one, so 49 rows have been written by the time the limit of 0 is
    // passed. That makes the rollback visible.
    for (int i = 1; i <= 50; ++i)
        AppendMovement(*q, i == 50 ? Variant::Null() : Variant(i), QString(), Day(2024, 5, 1), i);
    try {
        q->ApplyUpdates(0);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        // The error that stops the apply carries the database's own reason, which names the column
        // that had no value.
        QVERIFY2(e.Message().contains(QStringLiteral("COD_MOVI"), Qt::CaseInsensitive), qPrintable(e.Message()));
    }
    QVERIFY(!Db().InTransaction());
    QCOMPARE(Count(), 0); // the 49 good rows went back with the failed one
    // The rows that were taken back are pending again along with the failed one, so the caller can
    // correct the last row and apply the whole set once more.
    QCOMPARE(q->ChangeCount(), 50);
}

void TstDbConnection::cachedUpdatesInTheCallersTransaction()
{
    CreateMovements();
    auto q = EmptyMovementQuery();
    for (int i = 1; i <= 5; ++i)
        AppendMovement(*q, Variant(i), QString(), Day(2024, 5, 1), i);
    // A sixth row without a code, to show that a failure inside the caller's transaction is
    // counted without undoing the five good rows.
    AppendMovement(*q, Variant::Null(), QString(), Day(2024, 5, 1), 6);

    Db().StartTransaction();
    QCOMPARE(q->ApplyUpdates(-1), 1);
    QVERIFY(Db().InTransaction()); // the caller's, still open
    QCOMPARE(q->ChangeCount(), 6); // the caller may still roll back
    QCOMPARE(Count(), 5);
    Db().Rollback();
    QCOMPARE(Count(), 0);

    // The same changes are applied again after the rollback, which works because the first apply
    // left them pending. In a transaction of its own the caller finishes in two steps: Commit for
    // the database, then CommitUpdates to clear the query's list. Without the second step the rows
    // already stored would be sent again by a later apply.
    Db().StartTransaction();
    QCOMPARE(q->ApplyUpdates(-1), 1);
    Db().Commit();
    q->CommitUpdates();
    QCOMPARE(Count(), 5);
}

void TstDbConnection::cachedUpdatesFollowEditsAndDeletes()
{
    CreateMovements();
    auto q = EmptyMovementQuery();
    for (int i = 1; i <= 4; ++i)
        AppendMovement(*q, Variant(i), QStringLiteral("m%1").arg(i), Day(2024, 5, 1), i);
    // The cursor moves from the first record to the second, m2, which has not been written yet.
    // Deleting it withdraws the pending insert, so there is nothing to delete in the database.
    q->First();
    q->Next();
    q->Delete(); // m2 never goes in
    q->First();
    q->Edit();
    q->FieldByName(QStringLiteral("TEX_MOVI")).SetAsString(QStringLiteral("m1 corregido"));
    q->Post();
    // Four inserts less the one withdrawn. The edit of m1 is folded into its insert and does not
    // count as a change of its own.
    QCOMPARE(q->ChangeCount(), 3);
    QCOMPARE(q->ApplyUpdates(-1), 0);
    const TDataPacket p = Db().OpenSQL(QStringLiteral("SELECT COD_MOVI, TEX_MOVI FROM T_MOVI ORDER BY COD_MOVI"));
    QCOMPARE(p.rows.size(), size_t(3));
    QCOMPARE(p.rows[0][1].ToString(), QStringLiteral("m1 corregido"));
    QCOMPARE(p.rows[1][0].AsInteger(), 3);
    QCOMPARE(p.rows[2][0].AsInteger(), 4);
}

void TstDbConnection::withoutCachedUpdatesNothingIsPending()
{
    CreateMovements();
    auto q = EmptyMovementQuery();
    // Turned off after the query is open, and before the row is added. The row then lives in the
    // dataset alone: it is not queued, the apply finds nothing to do, and the table stays empty.
    q->SetCachedUpdates(false);
    AppendMovement(*q, Variant(1), QString(), Day(2024, 5, 1), 1);
    QVERIFY(!q->UpdatesPending());
    QCOMPARE(q->ApplyUpdates(), 0);
    QCOMPARE(Count(), 0);
}

void TstDbConnection::aliasConnects()
{
    SDatabase db;
    // Fills in the connection from the alias without opening it; the driver's name is already
    // known at this point, and Open makes the contact.
    db.ConnectAlias(m_root->Alias(), m_root->User(), m_root->Password());
    QCOMPARE(db.DriverName(), TestSuite::Driver());
    db.Open();
    QVERIFY(db.Connected());
    QCOMPARE(db.OpenSQL(QStringLiteral("SELECT 1")).rows[0][0].AsInteger(), 1);
}

void TstDbConnection::aliasMissingNamesAliasAndFile()
{
    SDatabase db;
    try {
        // The alias is looked up here, before anything is opened, so a wrong name fails without a
        // database being involved. The message gives the section to add and the file to add it to.
        db.ConnectAlias(QStringLiteral("NO_EXISTE"), m_root->User(), m_root->Password());
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("El alias de conexión 'NO_EXISTE' no existe")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(m_root->Path(QStringLiteral("Version/Conexiones.ini"))), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("[NO_EXISTE]")), qPrintable(e.Message()));
    }
    // No settings file at all.
    const QString missing = m_root->Path(QStringLiteral("Version/Otro.ini"));
    try {
        TConnectionAlias::Read(QStringLiteral("TEST"), missing);
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("TEST")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(missing), qPrintable(e.Message()));
    }
}

void TstDbConnection::aliasUnknownDriverNamesAliasAndFile()
{
    const QString ini = m_root->Path(QStringLiteral("Version/Conexiones.ini"));
    // Two ways of having no usable driver: RARO names one that is not known, SIN has no Driver
    // line. The file is written over the root's own, which init makes anew for the next test.
    TestSuite::WriteFile(ini, QStringLiteral("[RARO]\nDriver=DB2\nDatabase=x\n[SIN]\nDatabase=x\n"));
    for (const QString &alias : {QStringLiteral("RARO"), QStringLiteral("SIN")}) {
        try {
            // Called without a path, so it reads the root's Conexiones.ini, the one just written.
            TConnectionAlias::Read(alias);
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().contains(alias), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(ini), qPrintable(e.Message()));
        }
    }
}

void TstDbConnection::aliasBadPortIsRefused_data()
{
    // Ports run from 1 to 65535. "5432x" must not pass as 5432, and a written 0 is refused
    // although 0 is also how a missing port is reported.
    QTest::addColumn<QString>("port");
    QTest::newRow("letters") << "abc";
    QTest::newRow("a number and letters") << "5432x";
    QTest::newRow("zero") << "0";
    QTest::newRow("above the last port") << "65536";
    QTest::newRow("negative") << "-1";
}

void TstDbConnection::aliasBadPortIsRefused()
{
    QFETCH(QString, port);
    const QString ini = m_root->Path(QStringLiteral("Version/Otro.ini"));
    TestSuite::WriteFile(ini, QStringLiteral("[SRV]\nDriver=PG\nDatabase=x\nServer=localhost\nPort=%1\n").arg(port));
    try {
        TConnectionAlias::Read(QStringLiteral("SRV"), ini);
        QFAIL("the port was taken");
    } catch (const EDatabaseError &e) {
        // The value is quoted as it stands in the file, so whoever reads the message can search
        // for it.
        QVERIFY2(e.Message().contains(QStringLiteral("Port=") + port), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("SRV")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(ini), qPrintable(e.Message()));
    }
    // A good port and no port at all are taken.
    TestSuite::WriteFile(ini, QStringLiteral("[SRV]\nDriver=PG\nDatabase=x\nPort=6543\n[SIN]\nDriver=PG\nDatabase=x\n"));
    QCOMPARE(TConnectionAlias::Read(QStringLiteral("SRV"), ini).target.port, 6543);
    // Without a Port line the target's port is 0, which means that none was given and is told
    // apart from a refused "Port=0".
    QCOMPARE(TConnectionAlias::Read(QStringLiteral("SIN"), ini).target.port, 0);
}

void TstDbConnection::aliasFileInUtf16_data()
{
    QTest::addColumn<bool>("mark");
    QTest::newRow("with a byte-order mark") << true;
    QTest::newRow("without a byte-order mark") << false;
}

// Windows editors save UTF-16: with its mark the file reads as written;
// without it the file is refused by name rather than read as no alias.
void TstDbConnection::aliasFileInUtf16()
{
    QFETCH(bool, mark);
    const QString ini = m_root->Path(QStringLiteral("Version/Otro.ini"));
    const QString text = QStringLiteral("[SRV]\r\nDriver=PG\r\nDatabase=nómina\r\nPort=6543\r\n");
    // The mark FF FE says that the low byte of each unit comes first, the order in which the loop
    // writes them. "S" becomes 53 00, and the "ó" of nómina F3 00.
    QByteArray bytes = mark ? QByteArray("\xFF\xFE") : QByteArray();
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    if (mark) {
        const TConnectionAlias a = TConnectionAlias::Read(QStringLiteral("SRV"), ini);
        // A name with an accent shows that the text was decoded as UTF-16; skipping the zero bytes
        // would have been enough for plain letters.
        QCOMPARE(a.target.database, QStringLiteral("nómina"));
        QCOMPARE(a.target.port, 6543);
        return;
    }
    try {
        TConnectionAlias::Read(QStringLiteral("SRV"), ini);
        // The refusal is an error of the file and not of the database, so a different exception is
        // expected than for a missing alias. The file and its encoding are named, since the alias
        // itself may be perfectly fine.
        QFAIL("the file was read");
    } catch (const EInOutError &e) {
        QVERIFY2(e.Message().contains(ini), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("UTF-16")), qPrintable(e.Message()));
    }
}

void TstDbConnection::badPasswordNeverShown_data()
{
    QTest::addColumn<QString>("password");
    // The time in milliseconds makes the text unlike anything a message would hold by chance, so
    // finding it there would mean that the password was shown.
    QTest::newRow("a long secret") << QStringLiteral("Cl4ve-Secreta-%1").arg(QDateTime::currentMSecsSinceEpoch());
    // Short passwords and pieces of the user's name are in most messages:
    // the message stays the server's, whole.
    QTest::newRow("one letter") << QStringLiteral("a");
    QTest::newRow("part of the user's name") << TestSuite::User().left(4);
}

void TstDbConnection::badPasswordNeverShown()
{
    QFETCH(QString, password);
    if (!TestSuite::IsServer())
        QSKIP("a server only: SQLite has no login");
    SDatabase db;
    db.ConnectAlias(m_root->Alias(), m_root->User(), password);
    try {
        // Setting the alias does not test the password; the login happens here. An exception of a
        // type other than EDatabaseLoginRefused is not caught and fails the test.
        db.Open();
        QFAIL("connected with a wrong password");
    } catch (const EDatabaseLoginRefused &e) {
        // A short password such as "a" occurs in ordinary words of the message, so its absence can
        // be asked of the long one alone.
        if (password.size() > 8)
            QVERIFY2(!e.Message().contains(password), qPrintable(e.Message()));
        // Blotting out the password wherever it occurs would turn "password" into "p****ssword"
        // for the password "a", so no row may show the stars.
        QVERIFY2(!e.Message().contains(QStringLiteral("****")), qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(TestSuite::IsMsSql()
                                          ? QStringLiteral("Login failed for user")
                                          : QStringLiteral("password authentication failed for user \"%1\"").arg(m_root->User())),
                 qPrintable(e.Message()));
        // The explanation for the user comes first and names the login; the server's own text,
        // checked above, follows it.
        QVERIFY2(e.Message().startsWith(QStringLiteral("El servidor de base de datos rechazó el usuario «%1» o su contraseña")
                                            .arg(m_root->User())),
                 qPrintable(e.Message()));
        QVERIFY2(e.Message().contains(QStringLiteral("Verifique la contraseña")), qPrintable(e.Message()));
    }
    QVERIFY(!db.Connected());
}

void TstDbConnection::serverDownSaysWhatToCheck()
{
    if (!TestSuite::IsPg() && !TestSuite::IsMsSql())
        QSKIP("a server reached by its address only: SQLite has none, Oracle names a service");
    const QString ini = m_root->Path(QStringLiteral("Version/Conexiones.ini"));
    // Nothing listens on port 1 of the loopback: refused at once.
    TestSuite::WriteFile(ini, QStringLiteral("[CAIDO]\nDriver=%1\nDatabase=nomina\nServer=127.0.0.1\nPort=1\n")
                                  .arg(TestSuite::Driver()));
    SDatabase db;
    // This passes, because the alias is well formed; that nobody answers comes out at Open. The
    // file written above replaces the root's own for this test.
    db.ConnectAlias(QStringLiteral("CAIDO"), m_root->User(), m_root->Password());
    try {
        db.Open();
        QFAIL("connected to nothing");
    } catch (const EDatabaseUnavailable &e) {
        // The message has to give the database with its address and port, the settings to look at,
        // the alias and the file. The parts are checked one at a time so that a failure says which
        // one is missing.
        for (const QString &part : {QStringLiteral("No se pudo conectar con el servidor de base de datos"),
                                    QStringLiteral("nomina en 127.0.0.1:1"), QStringLiteral("Server y Port"),
                                    QStringLiteral("'CAIDO'"), ini})
            QVERIFY2(e.Message().contains(part), qPrintable(part + QStringLiteral(" not in: ") + e.Message()));
    }
    QVERIFY(!db.Connected());
}

// Makes the program's main function, which creates the application object and runs the private
// slots as tests. The class is defined in a source file and not in a header, so the code that moc
// generates for it has to be included after it.
QTEST_MAIN(TstDbConnection)
#include "tst_db_connection.moc"
