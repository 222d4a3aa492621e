/*
 * Checks how :name placeholders are found in SQL text and how the parameter list built from them
 * behaves. ParseParamNames and FindParamRefs are called straight on the text, and the names come
 * back with their repeats; TParams::ParseSQL merges repeats into one entry, so a list can be
 * shorter than the names found. Values are then set and read through the list by name or by index.
 * No test needs a database or shares state with another, so their order does not matter.
 */
#include "data/Params.h"
#include "platform/Exception.h"

#include <QtTest>

// Statement parameters: the names read from the text, and the list that keeps
// values across a re-parse.
class TstParams : public QObject
{
    Q_OBJECT

private slots:
    void parseParamNames_data();
    void parseParamNames();
    void refsPointAtTheColon();

    void parseSqlKeepsValuesOfKeptNames();
    void parseSqlAddsARepeatedNameOnce();
    void paramByNameIgnoresCase();
    void paramByNameMissingNamesTheParameter();
    void indexOutOfRangeIsAListError();
    void typedSettersSetTheDeclaredType();
};

// Each row pairs a text with the names expected, in order. Most are fragments and not whole
// statements, since the scan needs no valid SQL.
void TstParams::parseParamNames_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("none") << "SELECT 1 FROM T" << QStringList();
    QTest::newRow("one") << "SELECT * FROM T WHERE A = :A" << QStringList{"A"};
    QTest::newRow("order of appearance")
        << "SELECT * FROM T WHERE B = :PIN_B AND A = :PSM_A AND C = :PST_C" << QStringList{"PIN_B", "PSM_A", "PST_C"};
    QTest::newRow("repeats kept in order") << "WHERE A = :X OR B = :Y OR C = :X" << QStringList{"X", "Y", "X"};
    QTest::newRow("glued to punctuation") << "VALUES (:A,:B)" << QStringList{"A", "B"};
    // A name may start with a digit or consist of digits only.
    QTest::newRow("digits and underscores") << "WHERE A = :P_1 AND B = :1" << QStringList{"P_1", "1"};
    QTest::newRow("at the very end") << "WHERE A=:END" << QStringList{"END"};
    // A colon with no name character right after it is passed over, and the scan goes on to :B.
    QTest::newRow("lone colon") << "WHERE A = : AND B = :B" << QStringList{"B"};
    QTest::newRow("single-quoted literal") << "WHERE A = 'a :x' AND B = :B" << QStringList{"B"};
    QTest::newRow("time in a literal") << "WHERE H = '10:30:00' AND B = :B" << QStringList{"B"};
    QTest::newRow("doubled quote stays inside") << "WHERE A = 'it''s :x' AND B = :B" << QStringList{"B"};
    // Four quotes are one complete literal: opening, a doubled quote, closing. The scan has to be
    // outside it again to see :B.
    QTest::newRow("literal made of a doubled quote") << "WHERE A = '''' AND B = :B" << QStringList{"B"};
    QTest::newRow("double-quoted identifier") << "SELECT \"id:y\" FROM T WHERE B = :B" << QStringList{"B"};
    // An unclosed literal runs to the end of the text and raises no error; what follows the quote
    // yields no names.
    QTest::newRow("unclosed literal") << "WHERE B = :B AND A = 'open :x" << QStringList{"B"};
    // A double colon is a cast, so neither `integer` nor `text` is a name, while the :A just
    // before a cast still counts.
    QTest::newRow("cast") << "SELECT :A::integer, X::text FROM T" << QStringList{"A"};
    // The third colon must not be taken as the start of :Y.
    QTest::newRow("triple colon") << "SELECT X:::Y FROM T" << QStringList();
    // The comment ends at the line feed, so the parameter on the next line is found.
    QTest::newRow("line comment") << "SELECT 1 -- not :x\nFROM T WHERE B = :B" << QStringList{"B"};
    QTest::newRow("line comment at the end") << "WHERE B = :B -- :x" << QStringList{"B"};
    QTest::newRow("block comment") << "SELECT /* :x\n :y */ 1 FROM T WHERE B = :B" << QStringList{"B"};
    QTest::newRow("unclosed block comment") << "WHERE B = :B /* :x" << QStringList{"B"};
    // Letters outside ASCII belong to the name; stopping at the Ñ would give just "A".
    QTest::newRow("accented name") << "WHERE A = :AÑO" << QStringList{"AÑO"};
    // The carriage return ends the name: "A", not "A" with a CR attached.
    QTest::newRow("lines ended by CR LF") << "SELECT *\r\nFROM T\r\nWHERE A = :A\r\n  AND B = :B\r\n"
                                          << QStringList{"A", "B"};
}

void TstParams::parseParamNames()
{
    QFETCH(QString, sql);
    QFETCH(QStringList, expected);
    QCOMPARE(ParseParamNames(sql), expected);
}

// A reference covers the colon and the name: here position 24 and length 3, while `name` leaves
// the colon out. The colon at position 12 lies inside the literal and is skipped.
void TstParams::refsPointAtTheColon()
{
    const QString sql = QStringLiteral("WHERE A = 'x:y' AND B = :PB");
    const QList<TParamRef> refs = FindParamRefs(sql);
    QCOMPARE(refs.size(), 1);
    QCOMPARE(sql.mid(refs[0].position, refs[0].length), QStringLiteral(":PB"));
    QCOMPARE(refs[0].name, QStringLiteral("PB"));
}

void TstParams::parseSqlKeepsValuesOfKeptNames()
{
    TParams params;
    params.ParseSQL(QStringLiteral("WHERE A = :A AND B = :B"));
    params.ParamByName(QStringLiteral("A")).SetAsInteger(7);
    params.ParamByName(QStringLiteral("B")).SetAsString(QStringLiteral("x"));

    // A moves from index 0 to 1 and keeps its value and type, C comes in null, and B is gone
    // because the new text does not name it.
    params.ParseSQL(QStringLiteral("WHERE C = :C AND A = :A"));
    QCOMPARE(params.Count(), 2);
    QCOMPARE(params[0].Name(), QStringLiteral("C"));
    QVERIFY(params[0].IsNull());
    QCOMPARE(params[1].Name(), QStringLiteral("A"));
    QCOMPARE(params[1].AsInteger(), 7);
    QCOMPARE(params[1].DataType(), TFieldType::Integer);
    QVERIFY(params.FindParam(QStringLiteral("B")) == nullptr);
}

void TstParams::parseSqlAddsARepeatedNameOnce()
{
    TParams params;
    // :x is the same parameter as :X, and the spelling met first is the one kept.
    params.ParseSQL(QStringLiteral("WHERE A = :X OR B = :Y OR C = :x"));
    QCOMPARE(params.Count(), 2);
    QCOMPARE(params[0].Name(), QStringLiteral("X"));
    QCOMPARE(params[1].Name(), QStringLiteral("Y"));
}

void TstParams::paramByNameIgnoresCase()
{
    TParams params;
    params.ParseSQL(QStringLiteral("WHERE A = :PSM_COD_EMPR"));
    params.ParamByName(QStringLiteral("psm_cod_empr")).SetAsSmallInt(3);
    QCOMPARE(params[0].AsInteger(), 3);
}

void TstParams::paramByNameMissingNamesTheParameter()
{
    TParams params;
    params.ParseSQL(QStringLiteral("WHERE A = :A"));
    try {
        // An unknown name must throw, not return an empty parameter or add one to the list.
        params.ParamByName(QStringLiteral("NOPE"));
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("NOPE")), qPrintable(e.Message()));
    }
}

void TstParams::indexOutOfRangeIsAListError()
{
    TParams params;
    params.ParseSQL(QStringLiteral("WHERE A = :A"));
    // With one parameter only index 0 is valid, so this tries the first index past the end and
    // then one below zero.
    QVERIFY_THROWS_EXCEPTION(EListError, params[1]);
    QVERIFY_THROWS_EXCEPTION(EListError, params[-1]);
}

void TstParams::typedSettersSetTheDeclaredType()
{
    TParam p(QStringLiteral("P"));
    p.SetAsDate(45000);
    QCOMPARE(p.DataType(), TFieldType::Date);
    QCOMPARE(p.Value().kind(), Variant::Kind::Date);
    // A numeric setter replaces the type declared before: Date becomes Float.
    p.SetAsFloat(1.5);
    QCOMPARE(p.DataType(), TFieldType::Float);
    // Clear drops the value only; the type stays, so the null still has one.
    p.Clear();
    QVERIFY(p.IsNull());
    QCOMPARE(p.DataType(), TFieldType::Float);

    TParam text(QStringLiteral("T"), TFieldType::FixedChar);
    text.SetAsString(QStringLiteral("abc"));
    QCOMPARE(text.DataType(), TFieldType::FixedChar); // a declared text type stays
}

// Nothing here needs an application object, so none is created.
QTEST_APPLESS_MAIN(TstParams)
#include "tst_params.moc"
