/*
 * Checks a client dataset that keeps an SQL statement as lines and derives both the command text
 * and the parameter list from them. Each test builds its own dataset, changes the lines through
 * SetSQL, AddSQL, ClearSQL or SetCommandText, and reads back the text, the lines, the parameters
 * or the open state. The tests set up no provider and run without an application object.
 */
#include "framework/SClientDataSet.h"
#include "platform/Exception.h"

#include <QtTest>

// The suite's client dataset: its statement lines, the command text sent to
// the provider and the parameters read from the lines.
class TstSClientDataSet : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds this slot by its _data suffix and runs the test of the same name once per row,
    // so both names must change together.
    void commandTextEndsEveryLineWithCrLf_data();
    void commandTextEndsEveryLineWithCrLf();
    void paramsFollowTheLines();
    void paramsKeepTheirValuesWhenTheLinesChange();
    void addSqlAppendsALine();
    void settingTheCommandTextSetsTheLines();
    void changingTheLinesClosesTheDataSet();
    void auditDefaults();
};

void TstSClientDataSet::commandTextEndsEveryLineWithCrLf_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << QStringList() << "";
    QTest::newRow("one") << QStringList{"SELECT 1"} << "SELECT 1\r\n";
    QTest::newRow("three") << QStringList{"SELECT *", "FROM T", "WHERE A = :A"} << "SELECT *\r\nFROM T\r\nWHERE A = :A\r\n";
    // An empty line must survive the joining: the middle entry gives two CR LF pairs in a row.
    QTest::newRow("empty line kept") << QStringList{"SELECT *", "", "FROM T"} << "SELECT *\r\n\r\nFROM T\r\n";
    QTest::newRow("trailing blanks kept") << QStringList{"SELECT * ", "FROM T  "} << "SELECT * \r\nFROM T  \r\n";
}

void TstSClientDataSet::commandTextEndsEveryLineWithCrLf()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    SClientDataSet ds;
    ds.SetSQL(lines);
    QCOMPARE(ds.CommandText(), expected);
    QCOMPARE(ds.SQL(), lines);
}

void TstSClientDataSet::paramsFollowTheLines()
{
    SClientDataSet ds;
    // The third line holds a colon inside a quoted literal, so a count of 2 shows that quoted text
    // yields no parameter.
    ds.SetSQL(QStringList{QStringLiteral("SELECT * FROM nm_nccon"), QStringLiteral("WHERE cod_empr = :PINCODEMPR"),
                          QStringLiteral("  AND cod_cont = :PSTCODCONT AND x = 'no :param'")});
    QCOMPARE(ds.Params().Count(), 2);
    QCOMPARE(ds.Params()[0].Name(), QStringLiteral("PINCODEMPR"));
    QCOMPARE(ds.Params()[1].Name(), QStringLiteral("PSTCODCONT"));
    // The lower-case name must find PSTCODCONT, and the value must land in the dataset's own
    // parameter, since it is read back by index.
    ds.ParamByName(QStringLiteral("pstcodcont")).SetAsString(QStringLiteral("5105"));
    QCOMPARE(ds.Params()[1].AsString(), QStringLiteral("5105"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds.ParamByName(QStringLiteral("NOPE")));

    ds.ClearSQL();
    QCOMPARE(ds.Params().Count(), 0);
    QCOMPARE(ds.CommandText(), QString());
}

void TstSClientDataSet::paramsKeepTheirValuesWhenTheLinesChange()
{
    SClientDataSet ds;
    ds.SetSQL(QStringList{QStringLiteral("SELECT * FROM T WHERE A = :A AND B = :B")});
    ds.ParamByName(QStringLiteral("A")).SetAsInteger(1);
    ds.ParamByName(QStringLiteral("B")).SetAsString(QStringLiteral("b"));

    // B moves from index 1 to index 0 and keeps its value and type, so values are matched by name;
    // C is new and starts null.
    ds.SetSQL(QStringList{QStringLiteral("SELECT * FROM T"), QStringLiteral("WHERE B = :B AND C = :C")});
    QCOMPARE(ds.Params().Count(), 2);
    QCOMPARE(ds.Params()[0].Name(), QStringLiteral("B"));
    QCOMPARE(ds.Params()[0].AsString(), QStringLiteral("b"));
    QCOMPARE(ds.Params()[0].DataType(), TFieldType::String);
    QVERIFY(ds.Params()[1].IsNull());
    QVERIFY(ds.Params().FindParam(QStringLiteral("A")) == nullptr);
}

void TstSClientDataSet::addSqlAppendsALine()
{
    SClientDataSet ds;
    ds.AddSQL(QStringLiteral("SELECT * FROM T"));
    ds.AddSQL(QStringLiteral("WHERE A = :A"));
    QCOMPARE(ds.SQL().size(), 2);
    QCOMPARE(ds.CommandText(), QStringLiteral("SELECT * FROM T\r\nWHERE A = :A\r\n"));
    QCOMPARE(ds.Params().Count(), 1);
}

void TstSClientDataSet::settingTheCommandTextSetsTheLines()
{
    SClientDataSet ds;
    // The final CR LF ends the third line and must not create a fourth, empty one.
    ds.SetCommandText(QStringLiteral("SELECT *\r\nFROM T\r\nWHERE A = :A\r\n"));
    QCOMPARE(ds.SQL(), (QStringList{"SELECT *", "FROM T", "WHERE A = :A"}));
    QCOMPARE(ds.CommandText(), QStringLiteral("SELECT *\r\nFROM T\r\nWHERE A = :A\r\n"));
    QCOMPARE(ds.Params().Count(), 1);

    // Text given without a line ending reads back with one, as every line gets its own CR LF.
    ds.SetCommandText(QStringLiteral("SELECT 2"));
    QCOMPARE(ds.CommandText(), QStringLiteral("SELECT 2\r\n"));
}

void TstSClientDataSet::changingTheLinesClosesTheDataSet()
{
    SClientDataSet ds;
    // The field definition lets CreateDataSet open the dataset without running a query, so the
    // later closing comes from SetSQL.
    ds.AddFieldDef(TFieldDef(QStringLiteral("A"), TFieldType::Integer));
    ds.CreateDataSet();
    QVERIFY(ds.Active());
    ds.SetSQL(QStringList{QStringLiteral("SELECT 1")});
    QVERIFY(!ds.Active());
}

void TstSClientDataSet::auditDefaults()
{
    SClientDataSet ds;
    QCOMPARE(ds.Company, 0);
    QCOMPARE(ds.SAuditFields, false);
}

QTEST_APPLESS_MAIN(TstSClientDataSet)
#include "tst_sclientdataset.moc"
