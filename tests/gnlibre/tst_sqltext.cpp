/*
 * Runs the text and lookup helpers of TDtmGnLibre against literal expected results. One instance
 * is built before the first test and released after the last, while each test builds its own
 * datasets, grids and database. Qt Test feeds the rows of a _data slot one at a time to the slot
 * of the same name without the suffix. The reordering tests use a real table and read column A
 * back, so they check both the rewritten text and the order of the rows. The dataset lookup tests
 * hang components on the global application object and delete them again, because later lookups
 * search that same object.
 */
#include "data/ClientDataSet.h"
#include "framework/DBGrid.h"
#include "framework/SClientDataSet.h"
#include "framework/SQuery.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Application.h"
#include "platform/Exception.h"
#include "support/TestSuite.h"

#include <QtTest>
#include <memory>

// The helpers on SQL text, phrases, datasets and grids of the utility module.
class TstSqlText : public QObject
{
    Q_OBJECT

private:
    // Filled by initTestCase and released by cleanupTestCase; the tests in between use it without
    // checking for null.
    std::unique_ptr<TDtmGnLibre> m_lib;

    // A SQLite file with T (A, B): (1, 'c'), (2, 'a'), (3, 'b').
    struct Db
    {
        // Declared before the connection, so it is constructed first and destroyed last: the
        // connection is gone before the root it was configured from.
        TestSuite::Root root;
        TConnection connection;
        Db()
        {
            // The connection has to be configured before the first statement runs on it.
            root.Configure(connection);
            connection.ExecSQL(QStringLiteral("CREATE TABLE T (A INTEGER, B VARCHAR(5))"));
            // The letters run in a different order from the numbers, so the A values tell which
            // ordering ran: by B they are 2, 3, 1 and by B DESC 1, 3, 2. Insertion order equals
            // the order by A.
            connection.ExecSQL(QStringLiteral("INSERT INTO T VALUES (1, 'c')"));
            connection.ExecSQL(QStringLiteral("INSERT INTO T VALUES (2, 'a')"));
            connection.ExecSQL(QStringLiteral("INSERT INTO T VALUES (3, 'b')"));
        }
    };
    static QList<int> ColumnA(SQuery &q);

private slots:
    void initTestCase();
    void cleanupTestCase();

    void sentenciaWhere_data();
    void sentenciaWhere();

    void verOrden_data();
    void verOrden();
    void verOrdenKeepsTheParameters();
    void verOrdenFailingOpenKeepsTheNewText();

    void separarPalabras_data();
    void separarPalabras();

    void buscarDatasetOwnerWithoutUnderscore();
    void buscarDatasetInTheApplicationsComponent();
    void buscarDatasetNothingFound();
    void buscarDatasetNotADataset();

    void numeroColumna_data();
    void numeroColumna();
    void numeroColumnaMissingIsAListError_data();
    void numeroColumnaMissingIsAListError();
};

void TstSqlText::initTestCase()
{
    m_lib = std::make_unique<TDtmGnLibre>();
}

void TstSqlText::cleanupTestCase()
{
    m_lib.reset();
}

// Walks an open query from the first row to the end and leaves the cursor there. A query without
// rows gives an empty list.
QList<int> TstSqlText::ColumnA(SQuery &q)
{
    QList<int> values;
    for (q.First(); !q.Eof(); q.Next())
        values << q.FieldByName(QStringLiteral("A")).AsInteger();
    return values;
}

// The lines reach the helper as one text with CR LF after each, so a clause that runs to the end
// carries a trailing CR LF. The expected text starts at the first WHERE and stops just before
// ORDER BY, or before GROUP BY when there is no ORDER BY.
void TstSqlText::sentenciaWhere_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one line, condition, blank, ORDER BY")
        << QStringList{"SELECT * FROM T WHERE A = 1 ORDER BY B"} << "WHERE A = 1 ";
    QTest::newRow("ends with the condition and CR LF") << QStringList{"SELECT * FROM T", "WHERE A = 1"} << "WHERE A = 1\r\n";
    // An ORDER BY decides where to cut even though a GROUP BY stands before it.
    QTest::newRow("GROUP BY then ORDER BY: GROUP BY stays")
        << QStringList{"SELECT B, COUNT(*) FROM T WHERE A > 0 GROUP BY B ORDER BY B"} << "WHERE A > 0 GROUP BY B ";
    QTest::newRow("GROUP BY alone") << QStringList{"SELECT B FROM T", "WHERE A > 0", "GROUP BY B"} << "WHERE A > 0\r\n";
    // The keywords are found in any letter case, but the result is copied from the original text,
    // not from an upper-cased one.
    QTest::newRow("lower case, own case kept") << QStringList{"select * from t where a = 'X' order by b"}
                                               << "where a = 'X' ";
    QTest::newRow("mixed case") << QStringList{"Select * From T Where A = 1 Order By B"} << "Where A = 1 ";
    // Parentheses are not followed: the first WHERE belongs to the sub-select, so the result
    // starts there and includes the closing parenthesis, the alias and the outer WHERE.
    QTest::newRow("first WHERE in a sub-select")
        << QStringList{"SELECT * FROM (SELECT * FROM U WHERE Z = 1) V", "WHERE V.A = 2", "ORDER BY 1"}
        << "WHERE Z = 1) V\r\nWHERE V.A = 2\r\n";
    QTest::newRow("no WHERE") << QStringList{"SELECT * FROM T ORDER BY B"} << "";
    QTest::newRow("empty command") << QStringList() << "";
    // The ORDER BY comes ahead of the WHERE, so there is nothing between the start and the cut,
    // and the result is empty.
    QTest::newRow("ORDER BY before WHERE") << QStringList{"SELECT * FROM T ORDER BY (SELECT 1 WHERE 1 = 1)"} << "";
    // The search knows no word boundaries: NOWHERE matches from its third letter, and the text
    // runs from there to the end.
    QTest::newRow("inside a longer word") << QStringList{"SELECT NOWHERE FROM T"} << "WHERE FROM T\r\n";
    // Quotes are not followed either, so the cut falls at the ORDER BY just after the opening
    // quote.
    QTest::newRow("inside a literal") << QStringList{"SELECT * FROM T WHERE B = 'ORDER BY' AND A = 1"}
                                      << "WHERE B = '";
    // The two words match only with exactly one blank between them; here nothing is cut and the
    // ordering stays in the result.
    QTest::newRow("two blanks: no ORDER BY") << QStringList{"SELECT * FROM T WHERE A = 1 ORDER  BY B"}
                                             << "WHERE A = 1 ORDER  BY B\r\n";
    QTest::newRow("line break: no GROUP BY") << QStringList{"SELECT * FROM T WHERE A = 1 GROUP", "BY B"}
                                             << "WHERE A = 1 GROUP\r\nBY B\r\n";
    // The ß upper-cases to SS, one character more. Positions found in such a longer copy would be
    // one too far in the original and give "HERE A = 1 O".
    QTest::newRow("upper-casing that would lengthen")
        << QStringList{"SELECT 'Straße' AS S FROM T WHERE A = 1 ORDER BY B"} << "WHERE A = 1 ";
}

void TstSqlText::sentenciaWhere()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, expected);
    SClientDataSet ds;
    // The dataset only carries the text. It has no connection and is not opened, so the tables
    // named in the rows need not exist.
    ds.SetSQL(lines);
    QCOMPARE(m_lib->SentenciaWhere(ds), expected);
}

// The last two columns are the SQL lines after the call and the A values in row order. An old
// ORDER BY is cut off with everything behind it, and a new one is added as a line of its own that
// begins with a blank.
void TstSqlText::verOrden_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QStringList>("expectedLines");
    QTest::addColumn<QList<int>>("expectedA");

    QTest::newRow("adds an ordering") << QStringList{"SELECT A, B FROM T"} << "B"
                                      << QStringList{"SELECT A, B FROM T", " ORDER BY B"} << QList<int>{2, 3, 1};
    // Three lines become two: what stood before the cut is now a single line that holds its CR LF
    // pairs inside.
    QTest::newRow("replaces an ordering on its own line")
        << QStringList{"SELECT A, B", "FROM T", "ORDER BY A"} << "B DESC"
        << QStringList{"SELECT A, B\r\nFROM T\r\n", " ORDER BY B DESC"} << QList<int>{1, 3, 2};
    QTest::newRow("replaces an ordering inside a line")
        << QStringList{"SELECT A, B FROM T ORDER BY B", "-- anything after it goes too"} << "A DESC"
        << QStringList{"SELECT A, B FROM T ", " ORDER BY A DESC"} << QList<int>{3, 2, 1};
    QTest::newRow("finds it in lower case") << QStringList{"select A, B from T order by B"} << "A"
                                            << QStringList{"select A, B from T ", " ORDER BY A"} << QList<int>{1, 2, 3};
    // A blank order only removes. No new line is added, and the CR LF that stood before the cut
    // stays.
    QTest::newRow("blanks remove the ordering") << QStringList{"SELECT A, B FROM T", "ORDER BY B"} << "   "
                                                << QStringList{"SELECT A, B FROM T\r\n"} << QList<int>{1, 2, 3};
    QTest::newRow("empty removes the ordering") << QStringList{"SELECT A, B FROM T ORDER BY B"} << ""
                                                << QStringList{"SELECT A, B FROM T "} << QList<int>{1, 2, 3};
    QTest::newRow("control characters count as blanks") << QStringList{"SELECT A, B FROM T ORDER BY B"} << "\t\r\n"
                                                        << QStringList{"SELECT A, B FROM T "} << QList<int>{1, 2, 3};
    // Trimming only decides whether an ordering was asked for. The list itself goes in as given,
    // so the blank after BY and its own two make three before the B.
    QTest::newRow("the list goes untrimmed") << QStringList{"SELECT A, B FROM T"} << "  B "
                                             << QStringList{"SELECT A, B FROM T", " ORDER BY   B "} << QList<int>{2, 3, 1};
    // With nothing to cut and nothing to add the lines stay as they were, without the CR LF that a
    // cut would have left in them.
    QTest::newRow("no ordering, none asked") << QStringList{"SELECT A, B FROM T"} << ""
                                             << QStringList{"SELECT A, B FROM T"} << QList<int>{1, 2, 3};
}

void TstSqlText::verOrden()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, order);
    QFETCH(QStringList, expectedLines);
    QFETCH(QList<int>, expectedA);
    Db db;
    SQuery q;
    q.SetConnection(&db.connection);
    q.SetSQL(lines);
    // The call starts on an open query and has to leave it open with the new text.
    q.Open();
    m_lib->VerOrden(q, order);
    QVERIFY(q.Active());
    QCOMPARE(q.SQL(), expectedLines);
    QCOMPARE(ColumnA(q), expectedA);
}

// Replacing the SQL must not lose a bound value: PINMIN = 2 leaves out row 1, and B then orders 2
// ('a') before 3 ('b'). The query is not opened here beforehand, so VerOrden has to open it.
void TstSqlText::verOrdenKeepsTheParameters()
{
    Db db;
    SQuery q;
    q.SetConnection(&db.connection);
    q.SetSQL(QStringList{QStringLiteral("SELECT A, B FROM T WHERE A >= :PINMIN"), QStringLiteral("ORDER BY A")});
    q.ParamByName(QStringLiteral("PINMIN")).SetAsInteger(2);
    m_lib->VerOrden(q, QStringLiteral("B"));
    QCOMPARE(q.ParamByName(QStringLiteral("PINMIN")).AsInteger(), 2);
    QCOMPARE(ColumnA(q), (QList<int>{2, 3}));
}

void TstSqlText::verOrdenFailingOpenKeepsTheNewText()
{
    Db db;
    SQuery q;
    q.setObjectName(QStringLiteral("QryOrden"));
    q.SetConnection(&db.connection);
    q.SetSQL(QStringList{QStringLiteral("SELECT A, B FROM T ORDER BY A")});
    q.Open();
    try {
        // The column does not exist, so the failure comes from opening the query after its text
        // has been replaced. That is why it ends closed and with the new lines, not the old ones.
        m_lib->VerOrden(q, QStringLiteral("COL_NOEXISTE"));
        QFAIL("no error");
    } catch (const EDatabaseError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("COL_NOEXISTE")), qPrintable(e.Message()));
    }
    QVERIFY(!q.Active());
    QCOMPARE(q.SQL(), (QStringList{"SELECT A, B FROM T ", " ORDER BY COL_NOEXISTE"}));
}

// Only the plain blank separates words. A piece made of nothing but blanks and control characters
// is dropped, while a piece that is kept is not trimmed.
void TstSqlText::separarPalabras_data()
{
    QTest::addColumn<QString>("phrase");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("two one-letter words among blanks") << "   a    b   " << QStringList{"a", "b"};
    QTest::newRow("only blanks") << "      " << QStringList();
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("three words") << "uno dos tres" << QStringList{"uno", "dos", "tres"};
    QTest::newRow("one word") << "palabra" << QStringList{"palabra"};
    QTest::newRow("tab stays inside the word") << "a\tb c" << QStringList{"a\tb", "c"};
    // Splitting at the blanks gives a, a lone tab and b; the tab counts as empty. In the row above
    // the tab sits between letters and survives.
    QTest::newRow("a word of a tab is dropped") << "a \t b" << QStringList{"a", "b"};
    QTest::newRow("line break kept with its word") << "fin\r\n otra" << QStringList{"fin\r\n", "otra"};
    QTest::newRow("only control characters and blanks") << " \r\n \t " << QStringList();
    QTest::newRow("no-break space is not a separator") << QString::fromUtf8("a\u00A0b c") << QStringList{QString::fromUtf8("a\u00A0b"), "c"};
    QTest::newRow("punctuation stays") << "hola, mundo." << QStringList{"hola,", "mundo."};
}

void TstSqlText::separarPalabras()
{
    QFETCH(QString, phrase);
    QFETCH(QStringList, expected);
    QCOMPARE(m_lib->SepararPalabras(phrase), expected);
}

// When the owner's name has no underscore, or there is no owner, the lookup hands back the dataset
// it was given.
void TstSqlText::buscarDatasetOwnerWithoutUnderscore()
{
    QObject owner;
    owner.setObjectName(QStringLiteral("DtmNmPlSol"));
    auto *ds = new TClientDataSet(&owner);
    ds->setObjectName(QStringLiteral("QryData"));
    QCOMPARE(m_lib->BuscarDataset(ds), static_cast<TDataSet *>(ds));

    TClientDataSet orphan;
    QCOMPARE(m_lib->BuscarDataset(&orphan), static_cast<TDataSet *>(&orphan));
}

void TstSqlText::buscarDatasetInTheApplicationsComponent()
{
    // A copy of a module named Dtm_Uno: its datasets resolve to the ones of
    // the instance the application owns.
    auto *module = new QObject(Application());
    // Module and dataset differ from the copy's names in letter case only, so both steps of the
    // lookup have to ignore case.
    module->setObjectName(QStringLiteral("DTM_UNO"));
    auto *target = new TClientDataSet(module);
    target->setObjectName(QStringLiteral("QryData"));

    QObject copy;
    copy.setObjectName(QStringLiteral("Dtm_Uno"));
    auto *ds = new TClientDataSet(&copy);
    ds->setObjectName(QStringLiteral("qrydata"));
    QCOMPARE(m_lib->BuscarDataset(ds), static_cast<TDataSet *>(target));
    // The application owns the module, so without this it would outlive the test and could be
    // found by later lookups.
    delete module;
}

// Finding nothing gives null, not the dataset passed in. First the module exists but has no
// dataset of that name.
void TstSqlText::buscarDatasetNothingFound()
{
    auto *module = new QObject(Application());
    module->setObjectName(QStringLiteral("Dtm_Dos"));
    QObject copy;
    copy.setObjectName(QStringLiteral("Dtm_Dos"));
    auto *ds = new TClientDataSet(&copy);
    ds->setObjectName(QStringLiteral("QrySinPar"));
    QCOMPARE(m_lib->BuscarDataset(ds), static_cast<TDataSet *>(nullptr));

    // No component of the owner's name at all.
    copy.setObjectName(QStringLiteral("Dtm_Ninguno"));
    QCOMPARE(m_lib->BuscarDataset(ds), static_cast<TDataSet *>(nullptr));
    delete module;
}

void TstSqlText::buscarDatasetNotADataset()
{
    auto *module = new QObject(Application());
    module->setObjectName(QStringLiteral("Dtm_Tres"));
    auto *notADataSet = new QObject(module);
    notADataSet->setObjectName(QStringLiteral("QryData"));
    QObject copy;
    copy.setObjectName(QStringLiteral("Dtm_Tres"));
    auto *ds = new TClientDataSet(&copy);
    ds->setObjectName(QStringLiteral("QryData"));
    // A component with the right name but another class is not passed over as missing: it raises
    // an error.
    QVERIFY_THROWS_EXCEPTION(EInvalidCast, m_lib->BuscarDataset(ds));
    delete module;
}

// The expected numbers are zero-based positions in the grid that numeroColumna builds.
void TstSqlText::numeroColumna_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("expected");

    QTest::newRow("first column") << "COD_CONT" << 0;
    QTest::newRow("middle column") << "VAL_TRAN" << 1;
    QTest::newRow("last column") << "COD_TERC" << 3;
    // NOM_TERC stands at 2 and at 4; the search stops at the lower one.
    QTest::newRow("field shown twice: the first") << "NOM_TERC" << 2;
}

void TstSqlText::numeroColumna()
{
    QFETCH(QString, field);
    QFETCH(int, expected);
    TDBGrid grid;
    for (const char *name : {"COD_CONT", "VAL_TRAN", "NOM_TERC", "COD_TERC", "NOM_TERC"})
        grid.Columns().Add(QString::fromLatin1(name));
    QCOMPARE(m_lib->NumeroColumna(grid, field), expected);
}

// A field without a column is reported by an exception, so callers get no marker value such as -1
// to test for.
void TstSqlText::numeroColumnaMissingIsAListError_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("letter case counts") << "cod_cont";
    QTest::newRow("not a column") << "COD_CCOS";
    QTest::newRow("empty name") << "";
}

void TstSqlText::numeroColumnaMissingIsAListError()
{
    QFETCH(QString, field);
    TDBGrid grid;
    grid.Columns().Add(QStringLiteral("COD_CONT"));
    grid.Columns().Add(QStringLiteral("VAL_TRAN"));
    QVERIFY_THROWS_EXCEPTION(EListError, m_lib->NumeroColumna(grid, field));

    // A grid without columns has nothing to compare with and must fail in the same way.
    TDBGrid empty;
    QVERIFY_THROWS_EXCEPTION(EListError, m_lib->NumeroColumna(empty, field));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here as well.
QTEST_MAIN(TstSqlText)
#include "tst_sqltext.moc"
