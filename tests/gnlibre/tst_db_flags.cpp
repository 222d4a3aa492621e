// Process flags (the flags file and GN_DLOGF) and the sequence numbers of
// GN_CORMT, including several processes asking for numbers at once.
//
// Run as `tst_db_flags --rmt-worker COUNT FILE` the executable is one of
// those processes: it takes COUNT numbers and writes them to FILE.

#include "gnlibre/DtmGnLibre.h"
#include "platform/Exception.h"
#include "support/Database.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QtTest>
#include <set>

namespace {

// The company of the numbers under test. Code 2 serves as the other company, whose rows must
// neither count nor change.
constexpr int16_t Company = 1;
const QString FlagsTable = QStringLiteral("GN_DLOGF");

// The request is an array in fixed order: company, table, column. The company comes as a Variant
// so that tests can also pass a text or a number out of range.
Variant Request(const Variant &company, const QString &table, const QString &column)
{
    return Variant(std::vector<Variant>{company, Variant(table), Variant(column)});
}

Variant FlagsRequest(const QString &table = FlagsTable)
{
    return Request(Variant(Company), table, QStringLiteral("RMT_FLAG"));
}

// Returns a set that already holds :C. The insert helpers add their own parameters to it, so their
// statements must use the same name for the company.
TParams CompanyParam(int16_t company = Company)
{
    TParams p;
    p.Add(TParam(QStringLiteral("C"), TFieldType::SmallInt)).SetAsSmallInt(company);
    return p;
}

void InsertControlRow(TConnection &db, const QString &table, const Variant &value, int16_t company = Company)
{
    TParams p = CompanyParam(company);
    p.Add(TParam(QStringLiteral("T"), TFieldType::String)).SetAsString(table);
    // The parameter is added with its type even when there is no value, and is then left unset.
    // That stores a null RMT_MAXI, which is a different case from having no control row.
    TParam &v = p.Add(TParam(QStringLiteral("V"), TFieldType::Integer));
    if (!value.IsNull())
        v.SetAsInteger(value.AsInteger());
    db.ExecSQL(QStringLiteral("INSERT INTO GN_CORMT (COD_EMPR, NOM_TABL, RMT_MAXI) VALUES (:C, :T, :V)"), p);
}

// Fills only what the numbering looks at, company and number, plus a short text. It does not touch
// GN_CORMT, so a test can put table and control row out of step.
void InsertFlagRow(TConnection &db, int32_t number, int16_t company = Company)
{
    TParams p = CompanyParam(company);
    p.Add(TParam(QStringLiteral("N"), TFieldType::Integer)).SetAsInteger(number);
    db.ExecSQL(QStringLiteral("INSERT INTO GN_DLOGF (COD_EMPR, RMT_FLAG, TXT_FLAG) VALUES (:C, :N, 'previa')"), p);
}

// The control rows of the company: name and value ("" for null), by name.
QStringList ControlRows(TConnection &db, int16_t company = Company)
{
    // Limited to one company, so tests compare the complete list and notice an extra row as well
    // as a wrong value. One counter at 7 reads "GN_DLOGF=7".
    QStringList out;
    const TDataPacket p =
        db.OpenSQL(QStringLiteral("SELECT NOM_TABL, RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = :C ORDER BY NOM_TABL"), CompanyParam(company));
    for (const TRow &row : p.rows)
        out << QStringLiteral("%1=%2").arg(row.at(0).ToString(), row.at(1).ToString());
    return out;
}

// Reads the first column of the first row, so it suits any statement that returns a single number;
// one test uses it with MAX.
int Count(TConnection &db, const QString &sql)
{
    return static_cast<int>(db.OpenSQL(sql).rows.at(0).at(0).AsInt64());
}

QByteArray ReadAll(const QString &path)
{
    // A file that cannot be opened reads as empty. The concurrency test relies on this for workers
    // that left no error file.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// --- The worker processes of the concurrency test.
const char *const WorkerFlag = "--rmt-worker";

// Connects as a session of the suite would, says it is ready, waits for the
// start signal and takes its numbers; one number a line in FILE.
int RunWorker(int argc, char **argv)
{
    // The exit code tells the parent how far the worker got: 2 too few arguments, 3 no ready file,
    // 4 no start signal within a minute, 5 numbers not written, 1 an exception whose message is in
    // FILE.error, 0 success.
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const QString out = QString::fromLocal8Bit(argv[3]);
    try {
        TDtmGnLibre lib;
        // The parent's suite root (VALTIQ_ROOT) and its alias "TEST".
        lib.DBGnLibre->ConnectAlias(QStringLiteral("TEST"), TestSuite::User(), TestSuite::Password());
        // Opened before the ready file is written, so the time to connect does not spread out the
        // start of the race.
        lib.DBGnLibre->Open();
        QFile ready(out + QStringLiteral(".ready"));
        if (!ready.open(QIODevice::WriteOnly))
            return 3;
        ready.close();
        QElapsedTimer wait;
        wait.start();
        // The signal is a file named "go" in the folder of FILE. The workers share that folder, so
        // one file releases them together.
        while (!QFile::exists(QFileInfo(out).absolutePath() + QStringLiteral("/go"))) {
            if (wait.elapsed() > 60000)
                return 4;
            // A short pause keeps the workers from using up the processor while they wait, yet
            // lets them notice the signal within a few milliseconds of each other.
            QThread::msleep(2);
        }
        // Collected in memory and written at the end, so that file access does not slow the calls
        // that are meant to collide. The order is the one in which the numbers were received,
        // which the parent checks.
        QByteArray numbers;
        const Variant request = FlagsRequest();
        for (int i = 0; i < count; ++i)
            numbers += QByteArray::number(lib.GenerarRMT(request)) + '\n';
        QFile f(out);
        // A partial write counts as a failure; otherwise the parent would miss numbers and blame
        // the sequence.
        if (!f.open(QIODevice::WriteOnly) || f.write(numbers) != numbers.size())
            return 5;
        return 0;
    } catch (const Exception &e) {
        // The parent reads this file and puts its text in the failure message.
        QFile f(out + QStringLiteral(".error"));
        if (f.open(QIODevice::WriteOnly))
            f.write(e.Message().toUtf8());
        return 1;
    }
}

} // namespace

// Covers two things that build on each other: GenerarRMT hands out numbers from GN_CORMT, and
// GenerarBandera takes one of them for each flag it stores. Tests prepare and inspect tables
// through m_data.Db(), while the module works on its own connection, DBGnLibre, so what the checks
// see has really been written to the database.
class TestFlags : public QObject
{
    Q_OBJECT

private:
    TestSuite::Database m_data;
    // Created anew for each data row with its connection not yet set up. A test that needs numbers
    // calls ConfigureModuleConnection() or ConnectAlias() itself, and one that does not leaves it
    // alone.
    std::unique_ptr<TDtmGnLibre> m_lib;

    // The module's own connection on the database under test.
    void ConfigureModuleConnection() { m_data.Root().Configure(*m_lib->DBGnLibre, false); }

private slots:
    void init()
    {
        VALTIQ_START_DATABASE(m_data);
        m_lib = std::make_unique<TDtmGnLibre>();
    }

    void cleanup()
    {
        // The module goes first because it may still hold a connection to the database that is
        // stopped next.
        m_lib.reset();
        m_data.Stop();
    }

    // --- Sequence numbers.
    void generarRmt_data()
    {
        // The name as the caller spells it. The control row prepared by the test is in upper case
        // whatever the spelling here.
        QTest::addColumn<QString>("requestTable");
        QTest::addColumn<bool>("hasControlRow");
        QTest::addColumn<Variant>("controlValue"); // Null: a row without a value
        // Numbers already in GN_DLOGF for company 1. The expected result is one above the larger
        // of their maximum and the control value, or 1 when neither exists.
        QTest::addColumn<QList<int>>("tableNumbers");
        QTest::addColumn<QList<int>>("otherCompanyNumbers");
        QTest::addColumn<int>("expected");

        QTest::newRow("no control row and no rows gives 1") << FlagsTable << false << Variant() << QList<int>{} << QList<int>{} << 1;
        QTest::newRow("no control row: after the table's maximum") << FlagsTable << false << Variant() << QList<int>{3, 6} << QList<int>{} << 7;
        // The control wins: the larger of 10 and 7 is 10, so 11 is next. The following row turns
        // it round, with 9 in the table above a control of 5 giving 10.
        QTest::newRow("control above the table") << FlagsTable << true << Variant(int32_t(10)) << QList<int>{7} << QList<int>{} << 11;
        QTest::newRow("table above the control") << FlagsTable << true << Variant(int32_t(5)) << QList<int>{9} << QList<int>{} << 10;
        // A null control value must count as absent. The maximum of 4 in the table still applies
        // and gives 5.
        QTest::newRow("control without a value: after the table's maximum")
            << FlagsTable << true << Variant::Null() << QList<int>{4} << QList<int>{} << 5;
        QTest::newRow("control without a value and no rows") << FlagsTable << true << Variant::Null() << QList<int>{} << QList<int>{} << 1;
        QTest::newRow("lower-case name finds the upper-case row")
            << QStringLiteral("gn_dlogf") << true << Variant(int32_t(3)) << QList<int>{} << QList<int>{} << 4;
        QTest::newRow("lower-case name creates an upper-case row") << QStringLiteral("gn_dlogf") << false << Variant() << QList<int>{2} << QList<int>{} << 3;
        // The 50 belongs to company 2; counting it would give 51 instead of 1.
        QTest::newRow("numbers of another company do not count")
            << FlagsTable << false << Variant() << QList<int>{} << QList<int>{50} << 1;
    }

    void generarRmt()
    {
        QFETCH(QString, requestTable);
        QFETCH(bool, hasControlRow);
        QFETCH(Variant, controlValue);
        QFETCH(QList<int>, tableNumbers);
        QFETCH(QList<int>, otherCompanyNumbers);
        QFETCH(int, expected);
        if (hasControlRow)
            InsertControlRow(m_data.Db(), FlagsTable, controlValue);
        // Present in every row of the data. A lookup that left out the company would find the 900
        // and hand out 901, and an update that did so would change it, which is checked below.
        InsertControlRow(m_data.Db(), FlagsTable, Variant(int32_t(900)), 2); // another company's control row
        for (int n : tableNumbers)
            InsertFlagRow(m_data.Db(), n);
        for (int n : otherCompanyNumbers)
            InsertFlagRow(m_data.Db(), n, 2);
        ConfigureModuleConnection();

        const Variant request = FlagsRequest(requestTable);
        QCOMPARE(m_lib->GenerarRMT(request), expected);
        // One control row, in upper case, holding the number handed out.
        QCOMPARE(ControlRows(m_data.Db()), QStringList{QStringLiteral("GN_DLOGF=%1").arg(expected)});
        QCOMPARE(ControlRows(m_data.Db(), 2), QStringList{QStringLiteral("GN_DLOGF=900")});
        // The request is left as it was, and the next call goes on from there.
        QCOMPARE(request, FlagsRequest(requestTable));
        // No row with the first number was inserted, so the table's maximum has not moved. With 3
        // and 6 in the table the first call gives 7, and the 8 of the second can only come from
        // the control row.
        QCOMPARE(m_lib->GenerarRMT(request), expected + 1);
        // GenerarRMT has to finish a transaction it started itself, or the next caller would work
        // inside it unawares.
        QVERIFY(!m_lib->DBGnLibre->InTransaction());
    }

    void anyTableAndColumnOfTheCompany()
    {
        // The flags of company 1 in GN_DLOGF, numbered by their RMT_FLAG, and
        // a control row of another table beside them.
        InsertFlagRow(m_data.Db(), 41);
        InsertControlRow(m_data.Db(), QStringLiteral("GN_DLOGE"), Variant(int32_t(7)));
        ConfigureModuleConnection();
        // Table and column are both accepted in mixed case; the highest flag is 41, so 42 follows.
        QCOMPARE(m_lib->GenerarRMT(Request(Variant(int32_t(1)), QStringLiteral("Gn_Dlogf"), QStringLiteral("rmt_flag"))), 42);
        // The company may also arrive as text that reads as a number. GN_DLOGE has no rows here,
        // so the 8 comes from its control row alone, and the counter of the flags is not touched.
        QCOMPARE(m_lib->GenerarRMT(Request(Variant(QStringLiteral("1")), QStringLiteral("GN_DLOGE"), QStringLiteral("RMT_ERRO"))), 8);
        QCOMPARE(ControlRows(m_data.Db()), (QStringList{QStringLiteral("GN_DLOGE=8"), QStringLiteral("GN_DLOGF=42")}));
    }

    void moduleConnectionFromTheAlias()
    {
        // Unlike RunWorker(), the test does not call Open(): setting the alias has to be enough
        // for a request to go through.
        m_lib->DBGnLibre->ConnectAlias(m_data.Root().Alias(), m_data.Root().User(), m_data.Root().Password());
        QCOMPARE(m_lib->GenerarRMT(FlagsRequest()), 1);
        QCOMPARE(ControlRows(m_data.Db()), QStringList{QStringLiteral("GN_DLOGF=1")});
    }

    void insideTheCallersTransactionTheNumberFollowsIt()
    {
        ConfigureModuleConnection();
        m_lib->DBGnLibre->StartTransaction();
        QCOMPARE(m_lib->GenerarRMT(FlagsRequest()), 1);
        // A transaction opened by the caller is left open: GenerarRMT neither commits it nor rolls
        // it back.
        QVERIFY(m_lib->DBGnLibre->InTransaction());
        m_lib->DBGnLibre->Rollback();
        // The rollback takes the new control row with it, so the next call hands out 1 again. A
        // number taken inside a transaction is therefore final only once that transaction is
        // committed.
        QCOMPARE(ControlRows(m_data.Db()), QStringList{});
        QCOMPARE(m_lib->GenerarRMT(FlagsRequest()), 1);
    }

    void badRequestsAreRefused_data()
    {
        QTest::addColumn<Variant>("request");
        // A word from the expected message that says which part was refused: the array itself, the
        // company, the table or the column.
        QTest::addColumn<QString>("messagePart");
        const Variant one(int32_t(1));
        const QString flag = QStringLiteral("RMT_FLAG");
        QTest::newRow("statement in the table name")
            << Request(one, QStringLiteral("GN_DLOGF WHERE 1=0; DELETE FROM GN_CORMT --"), flag) << "tabla";
        QTest::newRow("quote in the table name") << Request(one, QStringLiteral("GN_DLOGF'"), flag) << "tabla";
        // One qualifier is allowed, as the test of accepted identifiers shows; a second dot, or
        // nothing before the dot, is not.
        QTest::newRow("two qualifiers") << Request(one, QStringLiteral("db.public.GN_DLOGF"), flag) << "tabla";
        QTest::newRow("empty qualifier") << Request(one, QStringLiteral(".GN_DLOGF"), flag) << "tabla";
        QTest::newRow("empty table name") << Request(one, QString(), flag) << "tabla";
        // One above the limit: parts of 128 characters are let through in the test of accepted
        // identifiers.
        QTest::newRow("table name of 129 characters") << Request(one, QString(129, QLatin1Char('T')), flag) << "tabla";
        // A dollar sign is refused only as the first character. Inside a name it is accepted, as
        // in GN_DLOGF$#2.
        QTest::newRow("dollar first") << Request(one, QStringLiteral("$GN_DLOGF"), flag) << "tabla";
        QTest::newRow("hyphen in the table name") << Request(one, QStringLiteral("GN-DLOGF"), flag) << "tabla";
        QTest::newRow("blank around the table name") << Request(one, QStringLiteral(" GN_DLOGF"), flag) << "tabla";
        QTest::newRow("expression as the column")
            << Request(one, FlagsTable, QStringLiteral("RMT_FLAG) + (SELECT 1")) << "columna";
        QTest::newRow("column starting with a digit") << Request(one, FlagsTable, QStringLiteral("1RMT")) << "columna";
        QTest::newRow("null column") << Variant(std::vector<Variant>{one, Variant(FlagsTable), Variant::Null()}) << "columna";
        QTest::newRow("not an array") << Variant(FlagsTable) << "arreglo";
        QTest::newRow("two elements") << Variant(std::vector<Variant>{one, Variant(FlagsTable)}) << "arreglo";
        // Company codes are 16-bit here, with 32767 as the largest. The value must be refused and
        // not cut down to some other company's code.
        QTest::newRow("company beyond 16 bits") << Request(Variant(int32_t(70000)), FlagsTable, flag) << "empresa";
        QTest::newRow("company that is not a number") << Request(Variant(QStringLiteral("uno")), FlagsTable, flag) << "empresa";
    }

    void badRequestsAreRefused()
    {
        QFETCH(Variant, request);
        QFETCH(QString, messagePart);
        // Serves as a witness: the counter must still be 4 afterwards, so a refused request used
        // no number, and the DELETE hidden in one of the table names did not run.
        InsertControlRow(m_data.Db(), FlagsTable, Variant(int32_t(4)));
        ConfigureModuleConnection();
        try {
            m_lib->GenerarRMT(request);
            QFAIL("a bad request was accepted");
        } catch (const EDatabaseError &e) {
            // Kept apart from the general handler on purpose: an error from the database also ends
            // the call, but it means the text got as far as a statement.
            QFAIL(qPrintable(QStringLiteral("the request reached the database: ") + e.Message()));
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("GenerarRMT: ")), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(messagePart), qPrintable(e.Message()));
        }
        QCOMPARE(ControlRows(m_data.Db()), QStringList{QStringLiteral("GN_DLOGF=4")});
        QVERIFY(!m_lib->DBGnLibre->InTransaction());
    }

    void identifiersTheEnginesAccept_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // True only where the table exists and a number is expected. For the other names it is
        // enough that the module's own check lets them through.
        QTest::addColumn<bool>("numbered"); // otherwise it reaches the database, which may refuse it
        const QString flag = QStringLiteral("RMT_FLAG");
        QTest::newRow("schema-qualified table")
            << (TestSuite::OnPgEngine() ? QStringLiteral("public.GN_DLOGF")
                : TestSuite::IsMsSql()  ? QStringLiteral("dbo.GN_DLOGF")
                                        : QStringLiteral("main.GN_DLOGF"))
            << flag << true;
        QTest::newRow("table name of 31 characters") << QString(31, QLatin1Char('T')) << flag << false;
        // 257 characters together with the dot, which shows that the limit of 128 applies to each
        // part and not to the whole name.
        QTest::newRow("parts of 128 characters")
            << QString(128, QLatin1Char('S')) + QLatin1Char('.') + QString(128, QLatin1Char('T')) << flag << false;
        QTest::newRow("dollar and number sign") << QStringLiteral("GN_DLOGF$#2") << QStringLiteral("RMT$FLAG#") << false;
        // A number sign may also come first, unlike the dollar sign.
        QTest::newRow("temporary table of SQL Server") << QStringLiteral("#BANDERAS") << flag << false;
        QTest::newRow("letters beyond ASCII") << QStringLiteral("GN_AÑOS") << QStringLiteral("RMT_AÑO") << false;
    }

    void identifiersTheEnginesAccept()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, numbered);
        ConfigureModuleConnection();
        const Variant request = Request(Variant(int32_t(1)), table, column);
        try {
            QCOMPARE(m_lib->GenerarRMT(request), 1);
            // Reached only when a number was handed out, which must not happen for the rows marked
            // false.
            QVERIFY(numbered);
            // A schema-qualified name is counted under the table's own name.
            QCOMPARE(ControlRows(m_data.Db()), QStringList{table.section(QLatin1Char('.'), -1).toUpper() + QStringLiteral("=1")});
        } catch (const EDatabaseError &) {
            // The check let it through; the database decides.
            QVERIFY(!numbered);
        } catch (const Exception &e) {
            // An exception that does not come from the database means that the name check itself
            // refused a valid name.
            QFAIL(qPrintable(QStringLiteral("refused before the database: ") + e.Message()));
        }
        QVERIFY(!m_lib->DBGnLibre->InTransaction());
    }

    void everySpellingOfATableTakesOneCounter()
    {
        ConfigureModuleConnection();
        const QString schema = TestSuite::OnPgEngine() ? QStringLiteral("public.")
                               : TestSuite::IsMsSql()  ? QStringLiteral("dbo.")
                                                       : QStringLiteral("main.");
        // Plain, qualified, with the schema in upper case and the table in lower case, and all in
        // lower case. A control row kept under the text as given would split these into separate
        // counters, each handing out 1.
        const QStringList spellings{QStringLiteral("GN_DLOGF"), schema + QStringLiteral("GN_DLOGF"),
                                    schema.toUpper() + QStringLiteral("gn_dlogf"), QStringLiteral("gn_dlogf")};
        QList<int32_t> numbers;
        // The second round shows that each spelling goes on from the numbers taken through the
        // others, and not only that it starts in the right place.
        for (int round = 0; round < 2; ++round)
            for (const QString &table : spellings)
                numbers << m_lib->GenerarRMT(Request(Variant(int32_t(1)), table, QStringLiteral("RMT_FLAG")));
        QCOMPARE(numbers, (QList<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        QCOMPARE(ControlRows(m_data.Db()), QStringList{QStringLiteral("GN_DLOGF=8")});
    }

    void databaseFailuresReachTheCaller()
    {
        ConfigureModuleConnection();
        // The name is well formed and passes the check, so the failure comes from the missing
        // table while the request is being carried out.
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_lib->GenerarRMT(Request(Variant(int32_t(1)), QStringLiteral("NO_TABLE"),
                                                                         QStringLiteral("RMT_FLAG"))));
        // The failed request left nothing behind and the connection usable.
        QVERIFY(!m_lib->DBGnLibre->InTransaction());
        // A control row left for NO_TABLE would mean that the work was committed although the call
        // failed.
        QCOMPARE(ControlRows(m_data.Db()), QStringList{});
        QCOMPARE(m_lib->GenerarRMT(FlagsRequest()), 1);
    }

    // --- Flags.
    void inicBanderasIdentity_data()
    {
        // What the module holds before the call. Only an empty code is filled in by InicBanderas,
        // the program from the executable and the user from its argument; blanks count as a value
        // and stay.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("expectedProgram"); // "*": the executable's name
        QTest::addColumn<QString>("expectedUser");
        QTest::newRow("empty codes are taken") << QString() << QString() << "*" << "JPEREZ";
        QTest::newRow("codes already set are kept") << "NMPLSOL" << "ADMIN" << "NMPLSOL" << "ADMIN";
        QTest::newRow("blanks count as a code") << "   " << "  " << "   " << "  ";
    }

    void inicBanderasIdentity()
    {
        QFETCH(QString, program);
        QFETCH(QString, user);
        QFETCH(QString, expectedProgram);
        QFETCH(QString, expectedUser);
        if (expectedProgram == QLatin1String("*")) {
            // Worked out at run time, because the name of the test program depends on the build;
            // the extension is dropped whatever its case.
            expectedProgram = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
            expectedProgram.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
            QVERIFY(!expectedProgram.isEmpty());
        }
        m_lib->gStCodProg = program;
        m_lib->gStCodUsua = user;
        m_lib->gSmCodigoEmpresa = 7;
        const TDateTime processing = EncodeDate(2024, 2, 29);
        m_lib->InicBanderas(m_data.Root().Path(QStringLiteral("banderas.txt")), &m_data.Db(), QStringLiteral("JPEREZ"), processing);
        QCOMPARE(m_lib->gStCodProg, expectedProgram);
        QCOMPARE(m_lib->gStCodUsua, expectedUser);
        QCOMPARE(m_lib->gDtFecProc, processing);
        // InicBanderas prepares the request that numbers the flags: the module's company, here 7,
        // then table and column in the order GenerarRMT expects.
        QCOMPARE(m_lib->gDataIB, Request(Variant(int16_t(7)), FlagsTable, QStringLiteral("RMT_FLAG")));
        QVERIFY(m_lib->gBoBanderasAbierto);
        m_lib->CerrarBanderas(0, 0);
    }

    void inicBanderasCreatesTheFoldersAndSwitchesTheQueries()
    {
        const QString path = m_data.Root().Path(QStringLiteral("Zazi/nm/banderas/2024/run.txt"));
        // Checked beforehand, so that the folders found after the call were made by it.
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
        m_lib->InicBanderas(path, &m_data.Db(), QStringLiteral("ADMIN"), 0);
        QVERIFY(QFileInfo(QFileInfo(path).absolutePath()).isDir());
        QVERIFY(QFileInfo::exists(path));
        // These four queries move to the database handed in by the caller; the two that are
        // checked after them stay with the module's own connection.
        QCOMPARE(m_lib->QryGnProgr->Connection(), &m_data.Db());
        QCOMPARE(m_lib->QryUpdGnDloge->Connection(), &m_data.Db());
        QCOMPARE(m_lib->QryGnDlogeIns->Connection(), &m_data.Db());
        QCOMPARE(m_lib->QryGnDlogeCount->Connection(), &m_data.Db());
        // The cache keeps its connection; the flag query has no owner.
        QCOMPARE(m_lib->QryInsGnDlogeCache->Connection(), m_lib->DBGnLibre);
        QVERIFY(m_lib->gQrTemporalB);
        // Without a parent nobody else frees the query. CerrarBanderas has to do it, and the check
        // further down expects the pointer to be null after that.
        QCOMPARE(m_lib->gQrTemporalB->parent(), nullptr);
        // The flag inserts stay on the module's own connection.
        QCOMPARE(m_lib->gQrTemporalB->Connection(), m_lib->DBGnLibre);
        m_lib->CerrarBanderas(0, 0);
        QVERIFY(!m_lib->gQrTemporalB);
        QVERIFY(!m_lib->gBoBanderasAbierto);
    }

    void flagsAreAppendedToTheFileAndStored()
    {
        // The module's own connection is on the database under test; the
        // caller hands InicBanderas another database, which the log's
        // queries follow and the flags do not.
        ConfigureModuleConnection();
        SDatabase caller;
        // SQLite whatever engine the suite runs on: a second database in a plain file, clearly
        // apart from the one under test.
        caller.SetDriverName(QStringLiteral("SQLITE"));
        caller.Database = m_data.Root().Path(QStringLiteral("caller.db"));
        // Creates the same tables there. Without them a flag sent to the wrong place would raise
        // an error, and the counts of zero below could not be taken.
        TSchema::Create(caller);
        const QString path = m_data.Root().Path(QStringLiteral("banderas/flags.txt"));
        // Text from before the run, which has to survive: the flags are added at the end of the
        // file.
        TestSuite::WriteFile(path, QStringLiteral("anterior\r\n"));
        // With the control at 20 and no rows in the table, the flags get 21 and 22, and the later
        // run gets 23.
        InsertControlRow(m_data.Db(), FlagsTable, Variant(int32_t(20)));
        m_lib->gSmCodigoEmpresa = Company;
        m_lib->gInRmtLogP = 777;
        m_lib->gStCodProg = QStringLiteral("NMPLSOL");
        const TDateTime processing = EncodeDate(2023, 1, 31);
        const TDateTime before = Now();
        m_lib->InicBanderas(path, &caller, QStringLiteral("ADMIN"), processing);
        QCOMPARE(m_lib->QryGnDlogeIns->Connection(), &caller);
        m_lib->GenerarBandera(QStringLiteral("Inicio del proceso"));
        m_lib->GenerarBandera(QStringLiteral("Año cerrado"));
        m_lib->CerrarBanderas(before, Now());

        // Lines end in CR LF, and the letter ñ is the single byte F1, not the two bytes of UTF-8.
        // The database gives the same text back as Unicode, which is compared further down.
        QCOMPARE(ReadAll(path), QByteArray("anterior\r\nInicio del proceso\r\nA\xf1o cerrado\r\n"));
        SQuery stored;
        stored.SetConnection(&m_data.Db());
        stored.SetSQL(QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, "
                                     "RMT_FLAG, TXT_FLAG FROM GN_DLOGF ORDER BY RMT_FLAG"));
        // Declared by hand so that both columns are read as dates; SQLite has no date type of its
        // own to tell them by.
        stored.AddFieldDef(TFieldDef(QStringLiteral("ACT_HORA"), TFieldType::DateTime));
        stored.AddFieldDef(TFieldDef(QStringLiteral("FEC_PROC"), TFieldType::DateTime));
        stored.Open();
        QCOMPARE(stored.RecordCount(), 2);
        const QStringList texts{QStringLiteral("Inicio del proceso"), QStringLiteral("Año cerrado")};
        for (int i = 0; i < 2; ++i, stored.Next()) {
            const auto field = [&](const char *name) -> TField & { return stored.FieldByName(QLatin1String(name)); };
            QCOMPARE(field("ACT_USUA").AsString(), QStringLiteral("ADMIN"));
            // A TDateTime counts days, so 1/24 is one hour. The stamp is taken while the flag is
            // written, and only its closeness to the start can be checked.
            QVERIFY(std::fabs(field("ACT_HORA").AsDateTime() - before) < 1.0 / 24);
            QCOMPARE(field("ACT_ESTA").AsString(), QStringLiteral("A"));
            QCOMPARE(field("COD_EMPR").AsInteger(), int(Company));
            QCOMPARE(field("RMT_LOGP").AsInteger(), 777);
            QCOMPARE(field("COD_USUA").AsString(), QStringLiteral("ADMIN"));
            QCOMPARE(field("COD_PROG").AsString(), QStringLiteral("NMPLSOL"));
            QCOMPARE(field("FEC_PROC").AsDateTime(), processing);
            // Read in order of number, the rows must be 21 and 22 with the texts in the order in
            // which they were written.
            QCOMPARE(field("RMT_FLAG").AsInteger(), 21 + i);
            QCOMPARE(field("TXT_FLAG").AsString(), texts.at(i));
        }
        QCOMPARE(ControlRows(m_data.Db()), QStringList{QStringLiteral("GN_DLOGF=22")});
        // The caller's database gets neither flags nor a control row, although the log's queries
        // now point to it.
        QCOMPARE(Count(caller, QStringLiteral("SELECT COUNT(*) FROM GN_DLOGF")), 0);
        QCOMPARE(ControlRows(caller), QStringList{});

        // A second run adds to the same file and goes on numbering.
        m_lib->InicBanderas(path, &caller, QStringLiteral("ADMIN"), processing);
        m_lib->GenerarBandera(QStringLiteral("Segunda corrida"));
        m_lib->CerrarBanderas(0, 0);
        QVERIFY(ReadAll(path).endsWith("A\xf1o cerrado\r\nSegunda corrida\r\n"));
        // The numbering goes on from the control row, which CerrarBanderas leaves as it is.
        QCOMPARE(Count(m_data.Db(), QStringLiteral("SELECT MAX(RMT_FLAG) FROM GN_DLOGF")), 23);
    }

    void flagsOutOfOrderFailClearly_data()
    {
        QTest::addColumn<bool>("startAndClose");
        QTest::newRow("before InicBanderas") << false;
        QTest::newRow("after CerrarBanderas") << true;
    }

    void flagsOutOfOrderFailClearly()
    {
        QFETCH(bool, startAndClose);
        if (startAndClose) {
            m_lib->InicBanderas(m_data.Root().Path(QStringLiteral("flags.txt")), &m_data.Db(), QStringLiteral("ADMIN"), 0);
            m_lib->CerrarBanderas(0, 0);
            m_lib->CerrarBanderas(0, 0); // closing twice is harmless
        }
        try {
            m_lib->GenerarBandera(QStringLiteral("fuera de orden"));
            QFAIL("a flag was written without its start");
        } catch (const Exception &e) {
            // The message has to name InicBanderas, the step that must come first, in both cases.
            QVERIFY2(e.Message().contains(QStringLiteral("InicBanderas")), qPrintable(e.Message()));
        }
        QCOMPARE(Count(m_data.Db(), QStringLiteral("SELECT COUNT(*) FROM GN_DLOGF")), 0);
        // The order is checked before anything is taken: no row, no control row and so no number
        // used up, and no text in the file.
        QCOMPARE(ControlRows(m_data.Db()), QStringList{});
        if (startAndClose)
            QCOMPARE(ReadAll(m_data.Root().Path(QStringLiteral("flags.txt"))), QByteArray());
    }

    void failedFlagInsertUsesUpItsNumber()
    {
        // The number is taken, and its control row written, before the
        // insert runs; an insert that fails leaves it used up.
        m_lib->gSmCodigoEmpresa = Company;
        m_lib->gStCodProg = QStringLiteral("NMPLSOL");
        ConfigureModuleConnection();
        m_lib->InicBanderas(m_data.Root().Path(QStringLiteral("flags.txt")), &m_data.Db(), QStringLiteral("ADMIN"), 0);
        m_data.Db().ExecSQL(QStringLiteral("DROP TABLE GN_DLOGF"));
        // The new table keeps just the two columns that the numbering reads. GenerarRMT therefore
        // succeeds, and the insert, which names more columns, is what fails.
        m_data.Db().ExecSQL(QStringLiteral("CREATE TABLE GN_DLOGF (COD_EMPR INTEGER, RMT_FLAG INTEGER)"));
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_lib->GenerarBandera(QStringLiteral("sin columnas")));
        // The 1 is not given back, so the sequence of stored flags may have gaps and must not be
        // read as a count.
        QCOMPARE(ControlRows(m_data.Db()), QStringList{QStringLiteral("GN_DLOGF=1")});
        m_lib->CerrarBanderas(0, 0);
        // The text is in the file although no row was stored, so after a failure the file can hold
        // more flags than the table.
        QCOMPARE(ReadAll(m_data.Root().Path(QStringLiteral("flags.txt"))), QByteArray("sin columnas\r\n"));
    }

    // --- Several sessions at once.
    void concurrentSessionsGetDistinctNumbers()
    {
        // Eight processes, each its own session, start together on the same
        // company and table.
        const int workers = 8;
        const int perWorker = 500;
        // 8 times 500, so 4000 numbers, which is also the value the counter must end on.
        const int total = workers * perWorker;
        const qint64 boundMs = 120000;
        const QString folder = m_data.Root().Path(QStringLiteral("rmt"));
        QVERIFY(QDir().mkpath(folder));

        std::vector<std::unique_ptr<QProcess>> processes;
        for (int w = 0; w < workers; ++w) {
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Starts this same executable again; main() sees the flag and runs the worker instead
            // of the tests.
            p->start(QCoreApplication::applicationFilePath(),
                     {QLatin1String(WorkerFlag), QString::number(perWorker), folder + QStringLiteral("/w%1.txt").arg(w)});
            QVERIFY2(p->waitForStarted(10000), qPrintable(p->errorString()));
            processes.push_back(std::move(p));
        }
        QElapsedTimer clock;
        clock.start();
        auto allReady = [&] {
            for (int w = 0; w < workers; ++w)
                if (!QFile::exists(folder + QStringLiteral("/w%1.txt.ready").arg(w)))
                    return false;
            return true;
        };
        while (!allReady()) {
            // Looks for workers that ended early, so that a failed connection is reported at once
            // and not after the full minute.
            for (const auto &p : processes)
                QVERIFY2(p->state() != QProcess::NotRunning, "a worker stopped before it was ready");
            QVERIFY2(clock.elapsed() < 60000, "the workers did not get ready");
            QThread::msleep(5);
        }
        // Written only when each worker is connected and waiting; a worker that finds the file
        // sooner would run without competition.
        TestSuite::WriteFile(folder + QStringLiteral("/go"), QString());
        // Restarted here so that the time measured covers the numbering and not the start of the
        // processes.
        clock.restart();
        for (int w = 0; w < workers; ++w) {
            QProcess &p = *processes[static_cast<size_t>(w)];
            // The workers share one time limit: if the first takes 30 s, the next has 90 s left.
            // The minimum of 1 matters because waitForFinished() takes a negative value as no
            // limit at all.
            const qint64 left = std::max<qint64>(1, boundMs - clock.elapsed());
            QVERIFY2(p.waitForFinished(static_cast<int>(left)), "a worker did not finish in time");
            const QByteArray error = ReadAll(folder + QStringLiteral("/w%1.txt.error").arg(w));
            // Both are needed, since the exit code means nothing after a crash.
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0,
                     qPrintable(QStringLiteral("worker %1 failed (%2): %3").arg(w).arg(p.exitCode()).arg(QString::fromUtf8(error))));
        }
        const qint64 elapsed = clock.elapsed();

        std::set<int> distinct;
        int handed = 0;
        for (int w = 0; w < workers; ++w) {
            // The last line ends in a newline, so the split leaves an empty piece at the end,
            // which the loop skips.
            const QList<QByteArray> lines = ReadAll(folder + QStringLiteral("/w%1.txt").arg(w)).split('\n');
            // Starts at 0 for each worker, so the first number must be at least 1. Between
            // sessions no order is expected, only within one.
            int previous = 0;
            for (const QByteArray &line : lines) {
                if (line.isEmpty())
                    continue;
                const int n = line.toInt();
                QVERIFY2(n > previous, "a session got a number not above its previous one");
                previous = n;
                distinct.insert(n);
                ++handed;
            }
        }
        QCOMPARE(handed, total);
        // Equal to the number of values handed out, so no two sessions got the same one. With 1 as
        // the smallest and 4000 as the largest, 4000 distinct integers must be the complete range.
        QCOMPARE(int(distinct.size()), total);
        QCOMPARE(*distinct.begin(), 1);
        QCOMPARE(*distinct.rbegin(), total); // distinct, from 1: no gaps
        // The counter agrees with the last number handed out, so no update was lost between the
        // sessions.
        QCOMPARE(ControlRows(m_data.Db()), QStringList{QStringLiteral("GN_DLOGF=%1").arg(total)});
        QVERIFY2(elapsed < boundMs, qPrintable(QStringLiteral("%1 ms").arg(elapsed)));
        // For information only. 4000 numbers in 8000 ms would read as 500 a second; the minimum of
        // 1 ms avoids a division by zero.
        qInfo("%d sessions x %d numbers on %s: %lld ms (%.0f numbers a second)", workers, perWorker,
              qPrintable(TestSuite::Driver()), elapsed, static_cast<double>(total) * 1000.0 / static_cast<double>(std::max<qint64>(1, elapsed)));
    }
};

// Written out in place of QTEST_MAIN because the worker branch has to come first: RunWorker()
// creates its own QCoreApplication, a process may have only one application object, and QtTest
// would not know the argument.
int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], WorkerFlag) == 0)
        return RunWorker(argc, argv);
    QApplication app(argc, argv);
    TestFlags test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_db_flags.moc"
