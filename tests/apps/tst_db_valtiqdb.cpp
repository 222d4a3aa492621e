// valtiq-db as a user runs it: the built program on the database of an
// alias; and the check digit its third parties carry.

#include "demo/DemoData.h"
#include "appserver/Schema.h"
#include "data/Connection.h"
#include "data/ConnectionAlias.h"
#include "platform/IniFile.h"
#include "platform/Exception.h"
#include "support/Programs.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>
#include <memory>

namespace {

using TestSuite::Outcome;

// Path of the built program in the folder VALTIQ_BIN_DIR names. Tests that set the environment,
// feed standard input or check bare arguments start it through QProcess themselves; the others go
// through Run().
QString Program()
{
    return QDir(qEnvironmentVariable("VALTIQ_BIN_DIR")).filePath(QStringLiteral("valtiq-db"));
}

// A file that cannot be opened reads as a null string, which compares equal to an empty one.
// Callers therefore compare with text that is not empty, so an absent file fails the test.
QString ReadText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Takes the first cell of the first row, so the query must return a row. COUNT(*) without GROUP BY
// does so even on an empty table.
int64_t CountOf(TConnection &c, const QString &sql)
{
    return c.OpenSQL(sql).rows.at(0).at(0).AsInt64();
}

// The tables the demo fills, with the columns that order their rows.
const QList<QPair<QString, QString>> DemoTables = {
    {QStringLiteral("gn_empre"), QStringLiteral("COD_EMPR")},
    {QStringLiteral("GN_PROGR"), QStringLiteral("COD_PROG")},
    {QStringLiteral("nm_nccon"), QStringLiteral("COD_EMPR, COD_CONT")},
    {QStringLiteral("nm_ncmco"), QStringLiteral("COD_EMPR, COD_CUEN, COD_CONT")},
    {QStringLiteral("nm_ctaco"), QStringLiteral("cod_empr, cod_cuen")},
    {QStringLiteral("gn_terce"), QStringLiteral("cod_empr, cod_terc")},
    {QStringLiteral("nm_tnomi"), QStringLiteral("cod_empr, cod_tnom")},
    {QStringLiteral("gn_ccost"), QStringLiteral("cod_empr, cod_ccos")},
    {QStringLiteral("nm_gacon"), QStringLiteral("cod_empr, cod_gast")},
    {QStringLiteral("gn_paise"), QStringLiteral("cod_pais")},
    {QStringLiteral("gn_divip"), QStringLiteral("cod_pais, cod_dpto, cod_mpio, cod_loca")},
    {QStringLiteral("nm_ncmov"), QStringLiteral("FEC_PROC, COD_CONT, COD_CUEN, COD_TERC, VAL_TRAN, NAT_TRAN, CAM_RELA, COD_CONC")},
};

// A digest of every row of the demo's tables, in key order.
QByteArray Checksum(TConnection &c)
{
    // One hash runs over all the tables in the order of DemoTables, so reordering that list
    // changes every digest. Digests are only compared within one test and none is stored.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const auto &[table, order] : DemoTables) {
        // SQL promises no row order without ORDER BY, and the digest depends on it. SELECT * also
        // brings in the columns that are not part of the sort.
        const TDataPacket p = c.OpenSQL(QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(table, order));
        // With the table's name in the hash, the same rows in another table give another digest.
        hash.addData(table.toUtf8());
        for (const TRow &row : p.rows) {
            for (const Variant &v : row) {
                // Bytes, such as a logo, go in as hex, because a conversion to text could turn
                // different bytes into the same characters.
                hash.addData(v.kind() == Variant::Kind::Bytes ? v.AsBytes().toHex() : v.ToString().toUtf8());
                // The separator keeps neighbouring values apart: 'ab', 'c' and 'a', 'bc' would
                // otherwise feed the same bytes to the hash.
                hash.addData(QByteArrayView("\x1f", 1));
            }
            // Ends the row, so that a value moved from the end of one row to the start of the next
            // changes the digest.
            hash.addData(QByteArrayView("\n", 1));
        }
    }
    return hash.result().toHex();
}

// Movements of company 1 that the export refuses, by kind.
const char *const MissingAccountSql =
    "SELECT COUNT(*) FROM nm_ncmov m WHERE NOT EXISTS (SELECT 1 FROM nm_ncmco c "
    "WHERE c.COD_EMPR = 1 AND c.COD_CUEN = m.COD_CUEN AND c.COD_CONT = m.COD_CONT)";
// The inner join leaves out movements without an account, so none is counted here and in
// MissingAccountSql as well. A NULL COD_TERC matches no third party, so on an account with
// MAN_TERC 'S' it counts as a failure.
const char *const MissingThirdPartySql =
    "SELECT COUNT(*) FROM nm_ncmov m JOIN nm_ncmco c ON c.COD_EMPR = 1 AND c.COD_CUEN = m.COD_CUEN "
    "AND c.COD_CONT = m.COD_CONT WHERE c.MAN_TERC = 'S' AND NOT EXISTS (SELECT 1 FROM gn_terce t "
    "WHERE t.cod_empr = 1 AND t.cod_terc = m.COD_TERC)";
// Oracle keeps the empty text as NULL.
QString EmptyRelatedSql()
{
    // An empty text and NULL are different values outside Oracle, so the other databases are asked
    // for '' and their NULLs are not counted.
    return TestSuite::IsOra() ? QStringLiteral("SELECT COUNT(*) FROM nm_ncmov WHERE CAM_RELA IS NULL")
                              : QStringLiteral("SELECT COUNT(*) FROM nm_ncmov WHERE CAM_RELA = ''");
}

} // namespace

// Most tests run the program as a separate process and then look at what it left through a
// connection of their own, m_db. Each test function, and each row of a _data function, gets a new
// root and a new connection, so no test may rely on what another one wrote.
class TstValtiqDb : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() by these names around every test function and every data
    // row; they are not tests themselves.
    void init();
    void cleanup();

    void initTwiceIsHarmless();
    void initCreatesTheSqliteFolder();
    void sameSeedSameDatabase();
    void demoShape();
    void withErrorsAddsFailingMovements();
    void demoPostingsBalance();
    void demoOnAServerAnalyzesItsOwnTables();
    void demoKeepsRowsItDidNotWrite_data();
    void demoKeepsRowsItDidNotWrite();
    void initLaysOutTheSuiteRoot();
    void badAliasNamesAliasAndFile();
    void passwordFromStdinAndNeverShown();
    void usageErrors_data();
    void usageErrors();
    void checkDigit_data();
    void checkDigit();
    void checkDigitRejects_data();
    void checkDigitRejects();

private:
    Outcome Run(QStringList args) const;
    void Connect();

    // Declared before m_db, so that destruction in reverse order also closes the connection before
    // the root goes.
    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<TConnection> m_db;
};

void TstValtiqDb::init()
{
    m_root = std::make_unique<TestSuite::Root>();
    // Not connected yet: a test that needs the database calls Connect(), and the tests of aliases
    // and arguments do without.
    m_db = std::make_unique<TConnection>();
}

void TstValtiqDb::cleanup()
{
    // The connection goes first, because it was configured on the root's database.
    m_db.reset();
    m_root.reset();
}

// On the server a command signs in as the test role.
Outcome TstValtiqDb::Run(QStringList args) const
{
    // The size is tested before args[0] is read, which an empty list does not have. A lone command
    // or a leading option is passed on unchanged. The list is a copy, so the caller's arguments do
    // not grow.
    if (TestSuite::IsServer() && args.size() > 1 && !args[0].startsWith(QLatin1Char('-')))
        args << QStringLiteral("--user") << m_root->User();
    return TestSuite::RunProgram(*m_root, QStringLiteral("valtiq-db"), args);
}

// Connects the test's own connection to the alias's database; on the server
// the schema of earlier tests is dropped first.
void TstValtiqDb::Connect()
{
    m_root->Configure(*m_db, true);
}

// Runs init twice on one alias with a row written in between, and expects success both times,
// every table of the schema present and the row still there once.
void TstValtiqDb::initTwiceIsHarmless()
{
    VALTIQ_REQUIRE_DATABASE();
    Connect();
    const Outcome first = Run({QStringLiteral("init"), QStringLiteral("--alias"), m_root->Alias()});
    QVERIFY2(first.exitCode == 0, qPrintable(first.err));
    QVERIFY(first.out.contains(m_root->Alias()));
    // The marker row: a second init that dropped or emptied the table would lose it, and the count
    // at the end would be 0.
    m_db->ExecSQL(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES ('VNMPLSOL')"));
    const Outcome second = Run({QStringLiteral("init"), QStringLiteral("--alias"), m_root->Alias()});
    QVERIFY2(second.exitCode == 0, qPrintable(second.err));
    // The query fails if the table does not exist. The single result row shows that the table is
    // there, not that it holds anything.
    for (const QString &table : TSchema::TableNames())
        QVERIFY2(m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).rows.size() == 1, qPrintable(table));
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM GN_PROGR")), 1);
}

void TstValtiqDb::initCreatesTheSqliteFolder()
{
    if (TestSuite::IsServer())
        QSKIP("a server database has no file");
    // The database path is relative and its folder does not exist. The test expects the file below
    // the root, so the path must be resolved against the root and not against the working
    // directory.
    TestSuite::WriteFile(m_root->Path(QStringLiteral("Version/Conexiones.ini")),
                         QStringLiteral("[NUEVA]\nDriver=SQLITE\nDatabase=Datos/nuevos/nomina.db\n"));
    const QString file = m_root->Path(QStringLiteral("Datos/nuevos/nomina.db"));
    // Without this check a file that was there before would pass for one that init made.
    QVERIFY(!QFileInfo::exists(file));
    const Outcome o = Run({QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("NUEVA")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    QVERIFY(QFileInfo::exists(file));
}

void TstValtiqDb::sameSeedSameDatabase()
{
    VALTIQ_REQUIRE_DATABASE();
    Connect();
    // The month is fixed because the default is the current one, and a test that ran over the end
    // of a month would otherwise compare different dates. The seed is added run by run.
    const QStringList demo = {QStringLiteral("demo"), QStringLiteral("--alias"), m_root->Alias(),
                              QStringLiteral("--movements"), QStringLiteral("3000"), QStringLiteral("--month"),
                              QStringLiteral("2024-02")};
    Outcome o = Run(demo + QStringList{QStringLiteral("--seed"), QStringLiteral("7")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM nm_ncmov")), 3000);
    const QByteArray first = Checksum(*m_db);

    // Again with the same seed, over the rows of the first run.
    o = Run(demo + QStringList{QStringLiteral("--seed"), QStringLiteral("7")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM nm_ncmov")), 3000);
    // The count alone would not show changed values; the digest covers every column of every demo
    // table.
    QCOMPARE(Checksum(*m_db), first);

    o = Run(demo + QStringList{QStringLiteral("--seed"), QStringLiteral("8")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    // Another seed has to give other rows. This also shows that the digest reacts to the data,
    // without which the comparison above would prove nothing.
    QVERIFY(Checksum(*m_db) != first);
}

// Checks one large demo database against what the export and its reports need: amount of grouping,
// dates, accounts, third parties, related codes, check digits, companies and places. Several
// checks first make sure that there are rows to check, since a loop over no rows would pass.
void TstValtiqDb::demoShape()
{
    VALTIQ_REQUIRE_DATABASE();
    Connect();
    const int movements = 20000;
    const Outcome o = Run({QStringLiteral("demo"), QStringLiteral("--alias"), m_root->Alias(), QStringLiteral("--movements"),
                           QString::number(movements), QStringLiteral("--seed"), QStringLiteral("11"),
                           QStringLiteral("--month"), QStringLiteral("2023-01")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    QVERIFY2(o.out.contains(QLatin1String("nm_ncmov")) && o.out.contains(QString::number(movements)), qPrintable(o.out));

    // About one group of the export for every five movements.
    const int64_t groups = CountOf(*m_db, QStringLiteral(
        "SELECT COUNT(*) FROM (SELECT cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela, SUM(val_tran) AS s "
        "FROM nm_ncmov GROUP BY cod_cont, nat_tran, cod_cuen, cod_terc, cco_rela, cam_rela) g"));
    // For 20000 movements the integer divisions give 3333 and 5000, both excluded, so 3334 to 4999
    // groups pass; one group for five movements would be 4000.
    QVERIFY2(groups > movements / 6 && groups < movements / 4, qPrintable(QString::number(groups)));

    // Every movement lies in the month, at midnight.
    TParams range;
    range.Add(TParam(QStringLiteral("A"))).SetAsDateTime(EncodeDate(2023, 1, 1));
    // The bound is the start of the 31st and is included. A movement with a time of day on that
    // date would fall outside and lower the count.
    range.Add(TParam(QStringLiteral("B"))).SetAsDateTime(EncodeDate(2023, 1, 31));
    QCOMPARE(m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM nm_ncmov WHERE FEC_PROC >= :A AND FEC_PROC <= :B"), range)
                 .rows.at(0).at(0).AsInt64(),
             movements);

    // Every movement passes the export's checks for company 1 and for company 2.
    QCOMPARE(CountOf(*m_db, QString::fromLatin1(MissingAccountSql)), 0);
    QCOMPARE(CountOf(*m_db, QString::fromLatin1(MissingThirdPartySql)), 0);
    // Turns the query to company 2 by replacing text. The replacement is case-sensitive and needs
    // exactly 'COD_EMPR = 1' in the constant; written differently there, the query would go on
    // testing company 1.
    QCOMPARE(CountOf(*m_db, QString::fromLatin1(MissingAccountSql).replace(QLatin1String("COD_EMPR = 1"), QLatin1String("COD_EMPR = 2"))), 0);
    QCOMPARE(CountOf(*m_db, EmptyRelatedSql()), 0);

    // Third parties of the four types, on accounts that carry them.
    for (const char *type : {"C", "N", "E", "T"}) {
        // Joins the movement to its account and its third party in company 1, so a type counts
        // only where it is used on an account with MAN_TERC 'S', not merely present in gn_terce.
        const QString sql = QStringLiteral(
            "SELECT COUNT(*) FROM nm_ncmov m JOIN nm_ncmco c ON c.COD_EMPR = 1 AND c.COD_CUEN = m.COD_CUEN "
            "AND c.COD_CONT = m.COD_CONT JOIN gn_terce t ON t.cod_empr = 1 AND t.cod_terc = m.COD_TERC "
            "WHERE c.MAN_TERC = 'S' AND t.tip_terc = '%1'").arg(QLatin1String(type));
        QVERIFY2(CountOf(*m_db, sql) > 0, type);
    }
    // Accounts without a third party, some of them with none on the movement.
    QVERIFY(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM nm_ncmco WHERE COD_EMPR = 1 AND MAN_TERC = 'N'")) > 0);
    // These movements can only be on accounts that need no third party: a NULL on an account with
    // MAN_TERC 'S' would have been counted by MissingThirdPartySql above, which had to give 0.
    QVERIFY(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM nm_ncmov WHERE COD_TERC IS NULL")) > 0);

    // Accounting codes of the three kinds, and a name for every related code.
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(DISTINCT CAM_RELA) FROM nm_nccon WHERE COD_EMPR = 1 AND CAM_RELA IN ('COD_TNOM', 'COD_CCOS', 'COD_GAST')")), 3);
    // Together with the count of 3 above: all three kinds occur and no other value does. NOT IN is
    // not true for NULL, so a row with a NULL CAM_RELA would not be counted here.
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM nm_nccon WHERE CAM_RELA NOT IN ('COD_TNOM', 'COD_CCOS', 'COD_GAST')")), 0);
    // For each kind of related code, the table that names it and the column that holds it there.
    const struct
    {
        const char *kind, *table, *code;
    } kinds[] = {{"COD_TNOM", "nm_tnomi", "cod_tnom"}, {"COD_CCOS", "gn_ccost", "cod_ccos"}, {"COD_GAST", "nm_gacon", "cod_gast"}};
    for (const auto &k : kinds) {
        // DISTINCT, so that each related code is looked up once and not once for every movement
        // that carries it.
        const TDataPacket related = m_db->OpenSQL(QStringLiteral(
            "SELECT DISTINCT m.CAM_RELA FROM nm_ncmov m JOIN nm_nccon n ON n.COD_EMPR = 1 AND n.COD_CONT = m.COD_CONT "
            "WHERE n.CAM_RELA = '%1'").arg(QLatin1String(k.kind)));
        // Without movements of this kind the loop below would check nothing and still pass.
        QVERIFY2(!related.rows.empty(), k.kind);
        // The code goes into the query without quotes, so it has to read as a number. Exactly one
        // row must match: an unknown code gives 0, and one named twice gives 2.
        for (const TRow &r : related.rows)
            QVERIFY2(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE cod_empr = 1 AND %2 = %3")
                                        .arg(QLatin1String(k.table), QLatin1String(k.code), r[0].ToString())) == 1,
                     qPrintable(r[0].ToString()));
    }

    // Check digits as the tax authority computes them.
    const TDataPacket parties = m_db->OpenSQL(QStringLiteral("SELECT cod_terc, dig_veri FROM gn_terce"));
    // Makes sure the loop that follows has a fair number of third parties to compare.
    QVERIFY(parties.rows.size() > 100);
    // Going through a double loses nothing here: it holds whole numbers exactly up to 2^53, which
    // has sixteen digits, and a check digit is defined for at most fifteen.
    for (const TRow &r : parties.rows)
        QCOMPARE(r[1].AsInteger(), NitCheckDigit(static_cast<int64_t>(r[0].AsDouble())));

    // Two companies with PNG logos, the program and the places.
    const TDataPacket companies = m_db->OpenSQL(QStringLiteral("SELECT COD_EMPR, NIT_EMPR, BMP_REPO FROM gn_empre ORDER BY COD_EMPR"));
    QCOMPARE(companies.rows.size(), size_t(2));
    for (const TRow &r : companies.rows) {
        // The first four bytes of the PNG signature. The escape ends after 89 because P is not a
        // hexadecimal digit.
        QVERIFY(r[2].AsBytes().startsWith("\x89PNG"));
        // NIT_EMPR holds number and check digit in one text: '800197268-4' splits into '800197268'
        // and '4'. The size check below returns from the test before nit[1] is read if there is no
        // dash.
        const QStringList nit = r[1].ToString().split(QLatin1Char('-'));
        QCOMPARE(nit.size(), 2);
        QCOMPARE(nit[1].toInt(), NitCheckDigit(nit[0]));
    }
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM GN_PROGR WHERE COD_PROG = 'VNMPLSOL'")), 1);
    QVERIFY(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM gn_paise WHERE cod_pais > 0")) > 1);
    // Rows with cod_loca 0 and rows with a cod_loca above 0 are counted apart, so that both levels
    // must be present.
    QVERIFY(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM gn_divip WHERE cod_mpio > 0 AND cod_loca = 0")) > 1);
    QVERIFY(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM gn_divip WHERE cod_loca > 0")) > 1);
}

void TstValtiqDb::withErrorsAddsFailingMovements()
{
    VALTIQ_REQUIRE_DATABASE();
    Connect();
    const Outcome o = Run({QStringLiteral("demo"), QStringLiteral("--alias"), m_root->Alias(), QStringLiteral("--movements"),
                           QStringLiteral("500"), QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--with-errors")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    // The 500 movements asked for and three more, one for each kind of failure counted in the next
    // lines.
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM nm_ncmov")), 503);
    QCOMPARE(CountOf(*m_db, QString::fromLatin1(MissingAccountSql)), 1);
    QCOMPARE(CountOf(*m_db, QString::fromLatin1(MissingThirdPartySql)), 1);
    QCOMPARE(CountOf(*m_db, EmptyRelatedSql()), 1);
    // The default month is the current one.
    const QDate today = QDate::currentDate();
    // No month was given to the command, so all 503 movements, the failing ones included, must lie
    // in this range. daysInMonth() gives the last day for short months and leap years too.
    TParams range;
    range.Add(TParam(QStringLiteral("A"))).SetAsDateTime(EncodeDate(today.year(), today.month(), 1));
    range.Add(TParam(QStringLiteral("B"))).SetAsDateTime(EncodeDate(today.year(), today.month(), today.daysInMonth()));
    QCOMPARE(m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM nm_ncmov WHERE FEC_PROC >= :A AND FEC_PROC <= :B"), range)
                 .rows.at(0).at(0).AsInt64(),
             503);
}

// Debits and credits must agree in total and in every posting. The total alone would not show two
// postings that are wrong by opposite amounts, so the last query groups by day and document
// number. Its tolerance of 0.001 is below a cent and only absorbs rounding in the sum.
void TstValtiqDb::demoPostingsBalance()
{
    VALTIQ_REQUIRE_DATABASE();
    Connect();
    const Outcome o = Run({QStringLiteral("demo"), QStringLiteral("--alias"), m_root->Alias(), QStringLiteral("--movements"),
                           QStringLiteral("4001"), QStringLiteral("--seed"), QStringLiteral("5"),
                           QStringLiteral("--month"), QStringLiteral("2023-01")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    // Two movements a posting: an odd count gets one more.
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM nm_ncmov")), 4002);
    // Total of one nature in whole cents, so that the comparison is between integers: 1234.56
    // becomes 123456 however the database represents the sum.
    const auto cents = [&](const char *nature) {
        return CountOf(*m_db, QStringLiteral("SELECT CAST(ROUND(SUM(VAL_TRAN) * 100) AS BIGINT) FROM nm_ncmov "
                                             "WHERE NAT_TRAN = '%1'").arg(QLatin1String(nature)));
    };
    // Two totals of zero would be equal as well, so one of them has to be above it.
    QVERIFY(cents("D") > 0);
    QCOMPARE(cents("D"), cents("C"));
    // Posting by posting: the postings of each day balance.
    QCOMPARE(CountOf(*m_db, QStringLiteral(
                 "SELECT COUNT(*) FROM (SELECT FEC_PROC, NRO_DOCU, SUM(CASE WHEN NAT_TRAN = 'D' THEN VAL_TRAN ELSE -VAL_TRAN END) AS s "
                 "FROM nm_ncmov GROUP BY FEC_PROC, NRO_DOCU) g WHERE ABS(g.s) > 0.001")),
             0);
}

// PostgreSQL only warns when a user analyzes a table he may not, and the statement still succeeds.
// The exit code would not show it, so the test looks into the error output.
void TstValtiqDb::demoOnAServerAnalyzesItsOwnTables()
{
    VALTIQ_REQUIRE_DATABASE();
    if (!TestSuite::IsPg())
        QSKIP("SQLite has no other owner's tables; SQL Server keeps its statistics itself");
    Connect();
    const Outcome o = Run({QStringLiteral("demo"), QStringLiteral("--alias"), m_root->Alias(), QStringLiteral("--movements"),
                           QStringLiteral("100")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    // The test user owns the demo's tables and no catalog of the server.
    QVERIFY2(!o.err.contains(QLatin1String("WARNING")) && !o.err.contains(QLatin1String("superuser")), qPrintable(o.err));
}

// Each row gives a change made by SQL after a first demo run, and the text by which the refusal
// must name what it found.
void TstValtiqDb::demoKeepsRowsItDidNotWrite_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("named");
    // The demo's companies are 1 and 2, so number 7 can only come from someone else.
    QTest::newRow("a company of its own")
        << "INSERT INTO gn_empre (COD_EMPR, NOM_EMPR, NIT_EMPR) VALUES (7, 'MI EMPRESA', '800000001-1')"
        << "la empresa 7 (MI EMPRESA)";
    // The number is still one of the demo's, so the refusal has to come from the changed name.
    QTest::newRow("a demo company renamed") << "UPDATE gn_empre SET NOM_EMPR = 'NOMINA REAL' WHERE COD_EMPR = 1"
                                            << "la empresa 1 (NOMINA REAL)";
    // Without any company there is none to name, yet the ten movements of the first run remain,
    // and the command must refuse because of them.
    QTest::newRow("rows and no demo company") << "DELETE FROM gn_empre" << "nm_ncmov: 10 filas";
}

// A run over the demo's own rows needs no --force, as sameSeedSameDatabase shows. Here a foreign
// change lies in between, and the command must refuse, leave everything as it was, and go ahead
// only with --force.
void TstValtiqDb::demoKeepsRowsItDidNotWrite()
{
    QFETCH(QString, change);
    QFETCH(QString, named);
    VALTIQ_REQUIRE_DATABASE();
    Connect();
    const QStringList demo = {QStringLiteral("demo"), QStringLiteral("--alias"), m_root->Alias(),
                              QStringLiteral("--movements"), QStringLiteral("10")};
    Outcome o = Run(demo);
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    m_db->ExecSQL(change);
    // Taken after the change, so that the later comparison covers the changed row as well as the
    // demo's rows.
    const QByteArray before = Checksum(*m_db);

    // The list already holds --movements 10. The later value counts, as the 20 rows after the
    // forced run show.
    o = Run(demo + QStringList{QStringLiteral("--movements"), QStringLiteral("20")});
    // 1 is the code of a command that was understood but could not be done; wrong arguments give
    // 2, see usageErrors().
    QCOMPARE(o.exitCode, 1);
    QVERIFY2(o.err.contains(named), qPrintable(o.err));
    // What would go, and how to make it go.
    QVERIFY2(o.err.contains(QLatin1String("nm_ncmov: 10 filas")), qPrintable(o.err));
    QVERIFY2(o.err.contains(QLatin1String("--force")), qPrintable(o.err));
    QCOMPARE(Checksum(*m_db), before);

    o = Run(demo + QStringList{QStringLiteral("--movements"), QStringLiteral("20"), QStringLiteral("--force")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.err));
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM nm_ncmov")), 20);
    // With --force the added company goes too, and only the demo's two remain.
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM gn_empre WHERE COD_EMPR NOT IN (1, 2)")), 0);
}

void TstValtiqDb::initLaysOutTheSuiteRoot()
{
    if (TestSuite::IsServer())
        QSKIP("the alias it writes is an embedded one");
    QTemporaryDir dir;
    // QTemporaryDir makes its own folder but not this one below it, so --create-root has to create
    // the root itself.
    const QString root = dir.filePath(QStringLiteral("Valtiq"));
    // Hides the member init() within this test: the calls below run the program on the new root.
    // Both outputs are joined, so it does not matter on which one a message appears.
    auto init = [&] {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VALTIQ_ROOT"), root);
        p.setProcessEnvironment(env);
        p.start(Program(), {QStringLiteral("init"), QStringLiteral("--alias"), QStringLiteral("Nomina_1"),
                            QStringLiteral("--create-root")});
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    const auto [code, text] = init();
    QVERIFY2(code == 0, qPrintable(text));
    const QString textos = root + QStringLiteral("/Version/Textos.ini");
    const QString conexiones = root + QStringLiteral("/Version/Conexiones.ini");
    QVERIFY(QFileInfo(root + QStringLiteral("/Zazi/nm/wrk")).isDir());
    // The alias is Nomina_1 and its file nomina_1.db: the file name is in lower case, which
    // matters where file names are case-sensitive.
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/Datos/nomina_1.db")));
    // The regional settings a run needs, and the alias, both readable.
    const TIniFile regional(textos);
    QCOMPARE(regional.ReadString(QStringLiteral("ConfiguracionRegional"), QStringLiteral("ShortDateFormat"), QString()),
             QStringLiteral("dd/mm/yyyy"));
    // Splitting an empty text gives a list of one, so a setting that is not there fails against
    // 12.
    QCOMPARE(regional.ReadString(QStringLiteral("ConfiguracionRegional"), QStringLiteral("ShortMonthNames"), QString())
                 .split(QLatin1Char(',')).size(),
             12);
    const TConnectionAlias alias = TConnectionAlias::Read(QStringLiteral("Nomina_1"), conexiones);
    QCOMPARE(alias.dbmsType, TDbmsType::Sqlite);
    // The stored path is relative to the root and does not contain the temporary folder's name.
    QCOMPARE(TIniFile(conexiones).ReadString(QStringLiteral("Nomina_1"), QStringLiteral("Database"), QString()),
             QStringLiteral("Datos/nomina_1.db"));
    QVERIFY(text.contains(textos) && text.contains(conexiones));

    // Again, with an alias of the administrator's: nothing is overwritten.
    TestSuite::WriteFile(textos, QStringLiteral("[ConfiguracionRegional]\nShortDateFormat=yyyy-mm-dd\n"));
    // The last line has no line break on purpose. A section appended directly would give
    // 'Database=x[Nomina_1]' and spoil both entries, so the check below expects a line break after
    // the x.
    TestSuite::WriteFile(conexiones, QStringLiteral("[PROPIO]\nDriver=PG\nDatabase=x"));
    // Removed so that the second run has to create it again, which the last check confirms.
    QFile(root + QStringLiteral("/Datos/nomina_1.db")).remove();
    const auto [again, againText] = init();
    QVERIFY2(again == 0, qPrintable(againText));
    // The text must be the same to the letter: the settings the first run wrote and this file
    // lacks are not added to it.
    QCOMPARE(ReadText(textos), QStringLiteral("[ConfiguracionRegional]\nShortDateFormat=yyyy-mm-dd\n"));
    QVERIFY(ReadText(conexiones).startsWith(QStringLiteral("[PROPIO]\nDriver=PG\nDatabase=x\n")));
    QCOMPARE(TIniFile(conexiones).ReadString(QStringLiteral("PROPIO"), QStringLiteral("Database"), QString()),
             QStringLiteral("x"));
    QCOMPARE(TIniFile(conexiones).ReadString(QStringLiteral("Nomina_1"), QStringLiteral("Database"), QString()),
             QStringLiteral("Datos/nomina_1.db"));
    QVERIFY(QFileInfo::exists(root + QStringLiteral("/Datos/nomina_1.db")));
}

// Needs no database, since the alias is not defined and there is nothing to connect to. The
// message must give both the alias and the file where it was looked for.
void TstValtiqDb::badAliasNamesAliasAndFile()
{
    for (const QString &command : {QStringLiteral("init"), QStringLiteral("demo")}) {
        const Outcome o = Run({command, QStringLiteral("--alias"), QStringLiteral("NO_EXISTE")});
        QCOMPARE(o.exitCode, 1);
        QVERIFY2(o.err.contains(QLatin1String("NO_EXISTE")), qPrintable(o.err));
        QVERIFY2(o.err.contains(QLatin1String("Conexiones.ini")), qPrintable(o.err));
    }
}

void TstValtiqDb::passwordFromStdinAndNeverShown()
{
    VALTIQ_REQUIRE_DATABASE();
    if (!TestSuite::IsServer())
        QSKIP("an embedded SQLite file has no login");
    Connect();
    // A null stdinText leaves --password-stdin out, and an empty envPassword leaves the variable
    // unset, so each call tests one way of passing the password.
    auto run = [&](const QString &stdinText, const QString &envPassword) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VALTIQ_ROOT"), m_root->Path(QString()));
        // A password inherited from the environment of the test run could otherwise do the login
        // and hide a failure of the way under test.
        env.remove(QStringLiteral("VALTIQ_PASSWORD"));
        if (!envPassword.isEmpty())
            env.insert(QStringLiteral("VALTIQ_PASSWORD"), envPassword);
        p.setProcessEnvironment(env);
        QStringList args = {QStringLiteral("init"), QStringLiteral("--alias"), m_root->Alias(), QStringLiteral("--user"),
                            m_root->User()};
        // Asks for null and not for empty: an empty text would still pass the option and send an
        // empty input.
        if (!stdinText.isNull())
            args << QStringLiteral("--password-stdin");
        p.start(Program(), args);
        p.waitForStarted();
        if (!stdinText.isNull())
            p.write(stdinText.toUtf8());
        // Closing the channel gives the program the end of its input; one that reads to the end
        // would otherwise wait until the timeout.
        p.closeWriteChannel();
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()));
    };
    // The line break after the password must not become part of it, or this login would fail.
    const auto [okCode, okText] = run(m_root->Password() + QStringLiteral("\n"), QString());
    QVERIFY2(okCode == 0, qPrintable(okText));
    // The query works only if init created the table, and 0 shows that init puts no program row
    // into it.
    QCOMPARE(CountOf(*m_db, QStringLiteral("SELECT COUNT(*) FROM GN_PROGR")), 0);

    const QString secret = QStringLiteral("Wr0ng-S3cret-5519");
    // The same wrong password by both ways, first through standard input and then through the
    // environment.
    for (const auto &[code, text] : {run(secret + QStringLiteral("\n"), QString()), run(QString(), secret)}) {
        QCOMPARE(code, 1);
        // Without a message the next check would pass by itself.
        QVERIFY(!text.trimmed().isEmpty());
        QVERIFY2(!text.contains(secret), qPrintable(text));
    }
}

// Each row gives the arguments and a text the message must contain, usually the option or value
// that is wrong.
void TstValtiqDb::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("messageHas");
    QTest::newRow("unknown option") << QStringList{"init", "--alias", "TEST", "--bogus"} << QStringLiteral("--bogus");
    QTest::newRow("demo option on init") << QStringList{"init", "--alias", "TEST", "--movements", "5"}
                                         << QStringLiteral("--movements");
    QTest::newRow("unknown command") << QStringList{"borrar", "--alias", "TEST"} << QStringLiteral("borrar");
    QTest::newRow("no command") << QStringList() << QStringLiteral("command");
    QTest::newRow("no alias") << QStringList{"init"} << QStringLiteral("--alias");
    QTest::newRow("option without its value") << QStringList{"demo", "--alias"} << QStringLiteral("--alias");
    QTest::newRow("movements not a number") << QStringList{"demo", "--alias", "TEST", "--movements", "mil"}
                                            << QStringLiteral("mil");
    QTest::newRow("negative movements") << QStringList{"demo", "--alias", "TEST", "--movements", "-5"}
                                        << QStringLiteral("-5");
    QTest::newRow("month of thirteen") << QStringList{"demo", "--alias", "TEST", "--month", "2024-13"}
                                       << QStringLiteral("2024-13");
    // The value alone would not say what is wrong with it, so the message has to show the expected
    // form.
    QTest::newRow("month without year") << QStringList{"demo", "--alias", "TEST", "--month", "03"}
                                        << QStringLiteral("YYYY-MM");
    // With --create-root the alias becomes both a file name and a section name: '../' would lead
    // out of the folder, and ']' would end the section heading early.
    QTest::newRow("an alias that cannot name a file") << QStringList{"init", "--alias", "../x]", "--create-root"}
                                                      << QStringLiteral("../x]");
    QTest::newRow("force on init") << QStringList{"init", "--alias", "TEST", "--force"} << QStringLiteral("--force");
    // An argument can be seen in the system's process list, so the option is refused and the
    // message points to the variable instead.
    QTest::newRow("password as an argument") << QStringList{"init", "--alias", "TEST", "--password", "x"}
                                             << QStringLiteral("VALTIQ_PASSWORD");
}

// Starts the program directly, because Run() would add --user on a server and change the arguments
// under test. No root or database is set up for it: the arguments must be refused on their own
// account, with exit code 2.
void TstValtiqDb::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, messageHas);
    QProcess p;
    p.start(Program(), args);
    QVERIFY(p.waitForFinished(30000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), 2);
    QVERIFY2(err.contains(messageHas), qPrintable(err));
    // One line saying what is wrong, and where the usage is.
    QVERIFY2(err.endsWith(QLatin1String("\nTry 'valtiq-db --help' for more information.\n")), qPrintable(err));
    // One line break ends the message and one ends the hint, so a longer message or the full usage
    // text would give more than 2.
    QCOMPARE(err.count(QLatin1Char('\n')), 2);
}

// The remainder of the weighted sum by 11 is the digit itself if it is 0 or 1; otherwise the digit
// is 11 minus the remainder. For 800197268, from the right: 8*3 + 6*7 + 2*13 + 7*17 + 9*19 + 1*23
// + 0 + 0 + 8*41 = 733, remainder 7, digit 11 - 7 = 4.
void TstValtiqDb::checkDigit_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("digit");
    // Weighted sums worked out by hand (weights 3, 7, 13, ... from the right).
    QTest::newRow("tax authority's own number") << "800197268" << 4; // 733 mod 11 = 7
    QTest::newRow("nine digits") << "900123456" << 8;                // 586 mod 11 = 3
    QTest::newRow("remainder 0 gives 0") << "15" << 0;               // 1*7 + 5*3 = 22
    QTest::newRow("remainder 1 gives 1") << "19" << 1;               // 1*7 + 9*3 = 34
    QTest::newRow("remainder 10 gives 1") << "11" << 1;              // 1*7 + 1*3 = 10
    QTest::newRow("single digit") << "5" << 7;                       // 15 mod 11 = 4
    QTest::newRow("zero") << "0" << 0;
    // Weights are given from the right, so zeros on the left add 0 to the sum and change no other
    // weight.
    QTest::newRow("leading zeros do not count") << "000800197268" << 4;
    // The longest number accepted; checkDigitRejects_data() has one of sixteen digits.
    QTest::newRow("fifteen digits") << "123456789012345" << 2;       // 2066 mod 11 = 9
}

void TstValtiqDb::checkDigit()
{
    QFETCH(QString, number);
    QFETCH(int, digit);
    QCOMPARE(NitCheckDigit(number), digit);
    // The overload for integers must agree with the one for text. Fifteen digits fit in 64 bits,
    // and the conversion drops leading zeros, which do not count anyway.
    if (number.size() <= 15)
        QCOMPARE(NitCheckDigit(number.toLongLong()), digit);
}

void TstValtiqDb::checkDigitRejects_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("empty") << "";
    QTest::newRow("letters") << "12A45";
    // The text must be the number alone. A caller that has both parts splits them first, as
    // demoShape() does with NIT_EMPR.
    QTest::newRow("with its check digit") << "800197268-4";
    QTest::newRow("sixteen digits") << "1234567890123456";
}

void TstValtiqDb::checkDigitRejects()
{
    QFETCH(QString, number);
    // Passes only if exactly this kind of exception, or one derived from it, is thrown; a returned
    // digit fails the test.
    QVERIFY_THROWS_EXCEPTION(EConvertError, NitCheckDigit(number));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc file is included after
// it because the class with Q_OBJECT is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TstValtiqDb)
#include "tst_db_valtiqdb.moc"
