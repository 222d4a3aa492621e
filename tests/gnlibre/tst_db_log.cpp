// The log of a run: starts, the database writers in direct and cache mode,
// the client-side writers, the cleanup through the application server.

#include "appserver/Schema.h"
#include "data/RemoteServer.h"
#include "framework/SDCOMConnection.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Exception.h"
#include "support/Database.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtTest>

namespace {

// The upper-case form, which init() stores in GN_PROGR. Tests that start with "vnmplsol" rely on
// the start finding this row and taking its spelling, so the constant, the master row and the
// header in StoreEarlierRunsLog() have to agree.
const QString Program = QStringLiteral("VNMPLSOL");

// A COUNT(*) gives exactly one row even on an empty table, so the first cell can be read without
// checking. The literal ends in a space so that a condition can be added directly behind it.
int Count(TConnection &c, const QString &where = QString())
{
    const TDataPacket p = c.OpenSQL(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE ") + where);
    return static_cast<int>(p.rows.at(0).at(0).AsInt64());
}

// Ordered by the row number, so a test can compare the whole list with an expected one, which
// checks the count of rows and their texts at once.
QStringList Texts(TConnection &c)
{
    QStringList out;
    const TDataPacket p = c.OpenSQL(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO"));
    for (const auto &row : p.rows)
        out << row.at(0).ToString();
    return out;
}

// An application server that offers the three late-bound methods the
// module's contract names (BuscarFechaServidor, EjecutarSQL, DiviPol) and
// the providers, by way of the module's own server, and records the
// methods asked of it.
class ThreeMethodServer : public IAppServer
{
public:
    static constexpr const char *ProgId = "Prueba.TresMetodos";
    // The registry's factory creates the server and the connection uses it, so a test has no
    // handle on the instance. A list shared by all instances lets the test read the calls
    // afterwards; it also outlives a data row, which is why it has to be cleared before each
    // cleanup under test.
    static QStringList &Calls()
    {
        static QStringList calls;
        return calls;
    }

    explicit ThreeMethodServer(std::unique_ptr<IAppServer> inner) : m_inner(std::move(inner)) {}
    TDataPacket GetRecords(const QString &provider, const QString &sql, const TParams &params) override
    {
        return m_inner->GetRecords(provider, sql, params);
    }
    // The name is recorded before the refusal, so a call that ends in EMethodNotFound still shows
    // in the list. The expected lists therefore begin with EjecutarSQLTransaccion, followed by the
    // single calls the module falls back to. GetRecords leaves no trace, as it isn't a method
    // asked for by name.
    Variant Invoke(const QString &method, QList<Variant *> args) override
    {
        Calls() << method;
        if (method == QLatin1String("EjecutarSQLTransaccion"))
            throw EMethodNotFound(QStringLiteral("no method named ") + method);
        return m_inner->Invoke(method, args);
    }

private:
    std::unique_ptr<IAppServer> m_inner;
};

} // namespace

// Runs each test against a fresh database and a fresh module: init() starts the database, seeds
// the program master and builds the module, and cleanup() takes them down in reverse order. Most
// tests then start the log in direct, cache or client-side mode, write entries, and read the
// outcome back from GN_DLOGE or from the module's own data sets. Failures are provoked by dropping
// tables or adding triggers between the start and the call under test. The cleanup tests go
// through an SDCOMConnection that logs in to the same database, so what the server deletes can be
// seen from the test's connection.
class TestLog : public QObject
{
    Q_OBJECT

private:
    TestSuite::Database m_data;
    // Rebuilt for every test and data row, so the error flag, the cache and the identity fields
    // never carry over. Full starts hand it a pointer to m_data's connection, so it must go before
    // the database stops.
    std::unique_ptr<TDtmGnLibre> m_lib;

    // Starts the log under the identity the cleanup tests later pass on: company 1, log number
    // 777, user ADMIN. A user already set in gStCodUsua takes precedence over the ADMIN given
    // here, which the tests with "admin   " and "peña" depend on.
    void FullStart(const QString &program = QStringLiteral("vnmplsol"), bool cache = false)
    {
        if (cache)
            m_lib->InicLogCache(program, 1, 777, &m_data.Db(), QStringLiteral("ADMIN"), EncodeDate(2023, 1, 31), QString(), 3);
        else
            m_lib->InicLog(program, 1, 777, &m_data.Db(), QStringLiteral("ADMIN"), EncodeDate(2023, 1, 31), QString(), 3);
    }

    // What an earlier run of the identity left: one detail row and its header.
    void StoreEarlierRunsLog()
    {
        // Direct mode writes the detail row at once, so nothing has to be applied. The header is
        // inserted by hand with the same company, number, user and program, as the cleanup finds
        // both tables' rows by that identity.
        FullStart();
        m_lib->GrabarLog(Variant(int32_t(1)), QStringLiteral("de una corrida anterior"));
        TParams p;
        p.Add(TParam(QStringLiteral("H"), TFieldType::DateTime)).SetAsDateTime(EncodeDate(2023, 1, 31));
        m_data.Db().ExecSQL(QStringLiteral("INSERT INTO GN_LOGPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                                           "COD_PROG, FEC_PROC) VALUES ('ADMIN', :H, 'A', 1, 777, 'ADMIN', 'VNMPLSOL', :H)"),
                            p);
    }

private slots:
    // Qt Test calls this before every test function and again before every data row.
    void init()
    {
        // The master row has to be there before any full start, because a start under a program
        // that GN_PROGR doesn't hold raises an exception.
        VALTIQ_START_DATABASE(m_data, [](SDatabase &db) {
            TParams p;
            p.Add(TParam(QStringLiteral("P"), TFieldType::String)).SetAsString(Program);
            db.ExecSQL(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES (:P)"), p);
        });
        m_lib = std::make_unique<TDtmGnLibre>();
    }

    void cleanup()
    {
        // The module goes first: after a full start it holds a pointer to the connection that
        // Stop() takes down.
        m_lib.reset();
        m_data.Stop();
    }

    // Here the driver name is matched exactly, so "mssql" gets the general form. This differs from
    // the statements run after connecting, where letter case doesn't count.
    void dialectStatements_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<bool>("castForm");
        QTest::addColumn<bool>("namesRowNumber");
        QTest::newRow("MSSQL") << "MSSQL" << true << false;
        QTest::newRow("ORA") << "ORA" << false << true;
        QTest::newRow("another driver") << "PG" << false << false;
        QTest::newRow("lower-case mssql is another driver") << "mssql" << false << false;
    }

    void dialectStatements()
    {
        QFETCH(QString, driver);
        QFETCH(bool, castForm);
        QFETCH(bool, namesRowNumber);
        // Joined into one text so that a fragment can be searched for without knowing which line
        // holds it.
        const QString append = TDtmGnLibre::AppendStatementLines(driver).join(QStringLiteral("\r\n"));
        const QString insert = TDtmGnLibre::InsertStatementLines(driver).join(QStringLiteral("\r\n"));
        // The two checks are complementary: each driver must have one way of joining the texts and
        // must lack the other.
        QCOMPARE(append.contains(QStringLiteral("CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO")), castForm);
        QCOMPARE(append.contains(QStringLiteral("TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO")), !castForm);
        // The comma before and the space after tell the column from its parameter: ", RMT_ERRO "
        // doesn't match inside ", :PIN_RMT_ERRO ". Only ORA names the row number in the insert;
        // elsewhere the database numbers the row itself.
        QCOMPARE(insert.contains(QStringLiteral(", RMT_ERRO ")), namesRowNumber);
        QCOMPARE(insert.contains(QStringLiteral(", :PIN_RMT_ERRO ")), namesRowNumber);
    }

    // Drivers with no set-up of their own give an empty list, not an error.
    void afterConnectStatements_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("statements");
        const QStringList mssql{QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
        const QStringList ora{QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
        QTest::newRow("MSSQL") << "MSSQL" << mssql;
        QTest::newRow("mssql in lower case") << "mssql" << mssql;
        QTest::newRow("ORA") << "ORA" << ora;
        QTest::newRow("Ora in mixed case") << "Ora" << ora;
        QTest::newRow("PG") << "PG" << QStringList();
        QTest::newRow("SQLITE") << "SQLITE" << QStringList();
    }

    // The module's own connection sets its session up after connecting;
    // the driver name is taken without regard to letter case.
    void afterConnectStatements()
    {
        QFETCH(QString, driver);
        QFETCH(QStringList, statements);
        const QStringList mssql{QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
        // This connection is never opened. It only turns the driver name into the DbmsType() that
        // the module's function takes, so all dialects can be checked on any engine.
        TConnection c;
        c.SetDriverName(driver);
        QCOMPARE(TDtmGnLibre::AfterConnectStatements(c.DbmsType()), statements);
        // On the engine under test the set-up runs what it names (on
        // Oracle's dialect and SQL Server its statements, nothing elsewhere)
        // and the connect goes through.
        m_data.Root().Configure(*m_lib->DBGnLibre, false);
        QVERIFY(m_lib->DBGnLibre->Connected());
        // The expectation follows the engine the suite runs on, not the data row, so this half
        // gives the same result in every row.
        QCOMPARE(TDtmGnLibre::AfterConnectStatements(m_lib->DBGnLibre->DbmsType()),
                 TestSuite::IsOra()     ? QStringList{QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")}
                 : TestSuite::IsMsSql() ? mssql
                                        : QStringList());
    }

    void fullStartTakesTheMastersFormOfTheProgram()
    {
        // Set before the start on purpose: the user given to InicLog, JPEREZ, must not replace one
        // that is already there.
        m_lib->gStCodUsua = QStringLiteral("ADMIN");
        m_lib->InicLog(QStringLiteral("vnmplsol"), 1, 777, &m_data.Db(), QStringLiteral("JPEREZ"), 0, QString(), 0);
        // The start was given "vnmplsol"; the field ends up with the spelling stored in the
        // master.
        QCOMPARE(m_lib->gStCodProg, Program);
        QCOMPARE(m_lib->gStCodUsua, QStringLiteral("ADMIN"));
        QCOMPARE(m_lib->gInRmtLogP, 777);
        QVERIFY(!m_lib->gBoCacheLogErrores);
    }

    void fullStartWithoutProgramTakesTheExecutable()
    {
        const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // On such a server the insert below could not store the name, so the test would fail in
        // its preparation and say nothing about the start.
        if (TestSuite::IsServer() && exe.size() > 8)
            QSKIP("the program master on this server holds codes of 8 characters; this executable's name is longer");
        TParams p;
        // The master gets the name in upper case, and the start must arrive at the same form from
        // the executable's file name. init() seeds only VNMPLSOL, so without this row the start
        // would be refused.
        p.Add(TParam(QStringLiteral("P"), TFieldType::String)).SetAsString(exe.toUpper());
        m_data.Db().ExecSQL(QStringLiteral("INSERT INTO GN_PROGR (COD_PROG) VALUES (:P)"), p);
        m_lib->InicLog(QString(), 1, 1, &m_data.Db(), QStringLiteral("ADMIN"), 0, QString(), 0);
        QCOMPARE(m_lib->gStCodProg, exe.toUpper());
    }

    void programMissingFromTheMasterStopsTheStart()
    {
        try {
            // init() leaves a single program in the master, so this code can't be found. The text
            // checked below has two parts: the prefix of the start and the reason behind it.
            m_lib->InicLog(QStringLiteral("NOEXISTE"), 1, 1, &m_data.Db(), QStringLiteral("ADMIN"), 0, QString(), 0);
            QFAIL("the start went on under a program the master does not hold");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Error al iniciar Log de Errores: El código de programa no ha sido "
                                                 "encontrado en el maestro de programas."));
        }
    }

    // The first entry inserts the row and the later ones are appended to it behind a CR LF. The
    // code 12.5 shows as 13, and GrabarLogQ2 adds its text without a code in front.
    void directModeAppendsToOneRow()
    {
        FullStart();
        m_lib->GrabarLog(Variant(int32_t(15)), QStringLiteral("Primera"));
        m_lib->GrabarLog(Variant(12.5), QStringLiteral("Segunda"));
        m_lib->GrabarLogQ2(QStringLiteral("Tercera"));
        QVERIFY(m_lib->gBoIndErro);
        QCOMPARE(Count(m_data.Db()), 1);
        QCOMPARE(Texts(m_data.Db()).value(0), QStringLiteral("<b>15:</b>  Primera\r\n<b>13:</b>  Segunda\r\nTercera"));
    }

    // A null code keeps the frame and leaves its place empty: "<b>:</b>". It is neither an error
    // nor a zero.
    void codeTexts_data()
    {
        QTest::addColumn<Variant>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole number") << Variant(int32_t(15)) << "<b>15:</b>  M";
        QTest::newRow("half rounds away") << Variant(12.5) << "<b>13:</b>  M";
        QTest::newRow("text") << Variant(QStringLiteral("A-1")) << "<b>A-1:</b>  M";
        QTest::newRow("null") << Variant::Null() << "<b>:</b>  M";
    }

    void codeTexts()
    {
        QFETCH(Variant, code);
        QFETCH(QString, expected);
        // The start without arguments needs no database: entries go to the CdsRptErrores list in
        // memory. The message is passed with spaces around it to show that it is trimmed; the two
        // spaces after "</b>" belong to the entry's format.
        m_lib->InicLog();
        m_lib->GrabarLogCli(code, QStringLiteral("  M  "));
        QCOMPARE(m_lib->CdsRptErrores->RecordCount(), 1);
        m_lib->CdsRptErrores->First();
        QCOMPARE(m_lib->CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO")).AsString(), expected);
    }

    void longEntriesAreCutWhereTheyAreInserted()
    {
        const QString long1500(1500, QLatin1Char('x'));
        FullStart();
        m_lib->GrabarLog(Variant(int32_t(1)), long1500);   // inserted: cut
        m_lib->GrabarLog(Variant(int32_t(2)), long1500);   // appended: whole
        // The limit covers the whole first entry, code included. The second is 11 characters of
        // code plus 1500 of text, so the row holds MaxEntryLength + 2 + 1511 characters, where the
        // 2 is the CR LF between them.
        const QString stored = Texts(m_data.Db()).value(0);
        const QString second = QStringLiteral("<b>2:</b>  ") + long1500;
        QCOMPARE(stored.size(), TDtmGnLibre::MaxEntryLength + 2 + second.size());
        QVERIFY(stored.endsWith(QStringLiteral("\r\n") + second));

        // With the table empty, the next write has to insert again. That separates the two reasons
        // for a whole text: GrabarLogQ2 isn't cut even where GrabarLog would be.
        m_data.Db().ExecSQL(QStringLiteral("DELETE FROM GN_DLOGE"));
        m_lib->GrabarLogQ2(long1500); // never cut
        QCOMPARE(Texts(m_data.Db()).value(0).size(), 1500);

        // On the client side each entry is a record of its own, and both writers cut it, including
        // the one that leaves its text whole in the database.
        m_lib->InicLog();
        m_lib->GrabarLogCli(Variant(int32_t(1)), long1500);
        m_lib->GrabarLogQ2Cli(long1500);
        for (m_lib->CdsRptErrores->First(); !m_lib->CdsRptErrores->Eof(); m_lib->CdsRptErrores->Next())
            QCOMPARE(m_lib->CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO")).AsString().size(), TDtmGnLibre::MaxEntryLength);
    }

    // All the leading bracketed tags go, and so does the "dbo." owner in front of the object's
    // name; the rest of the message stays as it was.
    void driverTagsAreRemoved()
    {
        m_lib->InicLog();
        m_lib->GrabarLogQ2Cli(QStringLiteral("[FireDAC][Phys][ODBC][Microsoft][SQL Server Native Client 11.0][SQL Server]"
                                             "Invalid object name 'dbo.X'."));
        m_lib->CdsRptErrores->First();
        QCOMPARE(m_lib->CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO")).AsString(), QStringLiteral("Invalid object name 'X'."));
    }

    void directModeFailureIsPrefixed()
    {
        FullStart();
        // Dropped after the start, so that the failure comes from the write itself.
        m_data.Db().ExecSQL(QStringLiteral("DROP TABLE GN_DLOGE"));
        try {
            m_lib->GrabarLog(Variant(int32_t(1)), QStringLiteral("M"));
            QFAIL("a failed write was not reported");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Error GrabarLog: ")), qPrintable(e.Message()));
        }
        // The flag tells that the run had an error to log, so it must be set even when that entry
        // could not be stored.
        QVERIFY(m_lib->gBoIndErro);
    }

    // A log whose TXT_ERRO is a VARCHAR2(4000), as older Oracle schemas
    // have it: an entry that would take the row past it is refused in
    // words, and the row keeps what it had.
    void appendPastTheColumnIsRefusedInWords()
    {
        if (!TestSuite::IsOra())
            QSKIP("the log's text has a size on Oracle schemas only");
        // What the test engine takes for changing a column's type.
        m_data.Db().ExecSQL(QStringLiteral("ALTER TABLE GN_DLOGE ALTER COLUMN TXT_ERRO TYPE VARCHAR2(4000)"));
        FullStart();
        // 3000 characters fit the column. The second entry would bring the row to 3000 + 2 + 1500
        // = 4502, past the 4000 it allows. GrabarLogQ2 is used because it doesn't cut, so the
        // sizes stay as given.
        const QString first(3000, QLatin1Char('a'));
        m_lib->GrabarLogQ2(first);
        try {
            m_lib->GrabarLogQ2(QString(1500, QLatin1Char('b')));
            QFAIL("an append past the column was not refused");
        } catch (const EDatabaseValueTooLong &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Error GrabarLog: La entrada no cabe en el registro del log de "
                                                           "errores (columna TXT_ERRO de GN_DLOGE); no se guardó.")),
                     qPrintable(e.Message()));
        }
        QCOMPARE(Texts(m_data.Db()), QStringList{first});
    }

    void cacheAppliesAtFiftyRows()
    {
        FullStart(QStringLiteral("VNMPLSOL"), true);
        QVERIFY(m_lib->gBoCacheLogErrores);
        // One short of the fifty that trigger the apply, so the table must still be empty after
        // the loop.
        for (int i = 1; i <= 49; ++i)
            m_lib->GrabarLog(Variant(int32_t(i)), QStringLiteral("entrada %1").arg(i));
        QCOMPARE(Count(m_data.Db()), 0);
        TDateTime end = 0;
        // Closing the log hands back the end time but doesn't apply the cache: the 49 rows are
        // still pending afterwards. A caller who wants them stored has to call AplicarLogCache().
        m_lib->CerrarLog(0, end);
        // A TDateTime counts in days, so 1.0 / 24 allows a difference of one hour.
        QVERIFY(std::fabs(end - Now()) < 1.0 / 24);
        QCOMPARE(m_lib->QryInsGnDlogeCache->ChangeCount(), 49);
        // The fiftieth entry sends all pending rows at once and leaves the cache empty, so the
        // count starts over from zero.
        m_lib->GrabarLog(Variant(int32_t(50)), QStringLiteral("entrada 50"));
        QCOMPARE(Count(m_data.Db()), 50);
        QCOMPARE(m_lib->QryInsGnDlogeCache->ChangeCount(), 0);
        // Every cached entry is a row of its own, numbered by the database.
        const TDataPacket numbers = m_data.Db().OpenSQL(QStringLiteral("SELECT COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE"));
        QCOMPARE(numbers.rows.at(0).at(0).AsInt64(), 50);
        // A single entry after the automatic apply stays pending until it is applied explicitly,
        // which brings the table from 50 rows to 51.
        m_lib->GrabarLogQ2(QStringLiteral("pendiente"));
        m_lib->AplicarLogCache();
        QCOMPARE(Count(m_data.Db()), 51);
    }

    void emptyCacheStartsNoTransaction()
    {
        FullStart(QStringLiteral("VNMPLSOL"), true);
        // With nothing pending the call must return without leaving a transaction open on the
        // connection, which the caller also uses for its own work.
        m_lib->AplicarLogCache();
        QVERIFY(!m_data.Db().InTransaction());
    }

    void failedApplyRollsBackAndKeepsTheRows()
    {
        if (TestSuite::IsMsSql())
            QSKIP("Babelfish ends the transaction at a missing table, where SQL Server leaves it open");
        FullStart(QStringLiteral("VNMPLSOL"), true);
        m_lib->GrabarLog(Variant(int32_t(1)), QStringLiteral("uno"));
        m_lib->GrabarLog(Variant(int32_t(2)), QStringLiteral("dos"));
        // The table goes while two entries are pending, so the apply fails for both and the
        // message counts "2 de 2".
        m_data.Db().ExecSQL(QStringLiteral("DROP TABLE GN_DLOGE"));
        // The caller is told, and nothing is lost.
        try {
            m_lib->AplicarLogCache();
            QFAIL("a failed apply was not reported");
        } catch (const EDatabaseError &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Error AplicarLogCache: 2 de 2 entradas")), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QStringLiteral("gn_dloge"), Qt::CaseInsensitive), qPrintable(e.Message()));
        }
        // Both halves matter: the transaction is closed again, and the rows still count as
        // changes, so a later apply can send them.
        QVERIFY(!m_data.Db().InTransaction());
        QCOMPARE(m_lib->QryInsGnDlogeCache->ChangeCount(), 2);
        // Puts the dropped table back. The same two rows are then applied without being logged
        // again, which proves that the failed attempt really kept them.
        TSchema::Create(m_data.Db());
        m_lib->AplicarLogCache();
        QCOMPARE(Count(m_data.Db()), 2);
        QCOMPARE(m_lib->QryInsGnDlogeCache->ChangeCount(), 0);
    }

    // The packet carries its texts in TEX_EROR, while the list they are copied into calls the
    // column TXT_ERRO.
    void copiarErroresLoadsAPacket()
    {
        m_lib->InicLog();
        TClientDataSet packet;
        packet.AddFieldDef(TFieldDef(QStringLiteral("TEX_EROR"), TFieldType::Memo));
        packet.CreateDataSet();
        // A short text and one of 1500 characters: the second has to arrive cut to 1024.
        for (const QString &t : {QStringLiteral("uno"), QString(1500, QLatin1Char('y'))}) {
            packet.Append();
            packet.FieldByName(QStringLiteral("TEX_EROR")).SetAsString(t);
            packet.Post();
        }
        m_lib->CopiarErrores(packet.XMLData());
        QCOMPARE(m_lib->CdsRptErrores->RecordCount(), 2);
        // Copying errors fills the list but doesn't raise the flag, unlike the writers, which set
        // it with each entry.
        QVERIFY(!m_lib->gBoIndErro);
        m_lib->CdsRptErrores->Last();
        QCOMPARE(m_lib->CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO")).AsString().size(), 1024);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, m_lib->CopiarErrores(QStringLiteral("<not a packet")));
    }

    // A start clears both the list and the error flag. The second start in a row covers the case
    // where the list is already empty.
    void plainStartsEmptyTheList()
    {
        m_lib->InicLog();
        m_lib->GrabarLogQ2Cli(QStringLiteral("x"));
        m_lib->InicLog();
        m_lib->InicLog();
        QCOMPARE(m_lib->CdsRptErrores->RecordCount(), 0);
        QVERIFY(!m_lib->gBoIndErro);
    }

    // A missing entry and one that isn't a number both give 65. The value is read on each call, so
    // the same module sees the rewritten text without a restart.
    void versionMssql()
    {
        QCOMPARE(m_lib->VersionMSSQL(), int16_t(65));
        m_data.Root().WriteTextos(QStringLiteral("[VERSION]\nMSSQL=2008\n"));
        QCOMPARE(m_lib->VersionMSSQL(), int16_t(2008));
        m_data.Root().WriteTextos(QStringLiteral("[VERSION]\nMSSQL=nueva\n"));
        QCOMPARE(m_lib->VersionMSSQL(), int16_t(65));
    }

    void grabarTituloNeedsAnOpenFile()
    {
        // gTxArcErro belongs to the caller, who must assign and open it first; GrabarTitulo
        // doesn't open it by itself.
        QVERIFY_THROWS_EXCEPTION(EInOutError, m_lib->GrabarTitulo(QStringLiteral("Titulo")));
        const QString path = m_data.Root().Path(QStringLiteral("titulo.txt"));
        m_lib->gTxArcErro.Assign(path);
        m_lib->gTxArcErro.Rewrite();
        m_lib->GrabarTitulo(QStringLiteral("Titulo"));
        // Closed before reading, so that everything written has reached the file.
        m_lib->gTxArcErro.Close();
        QFile f(path);
        // Opened without text mode, so the CR LF is compared as written on every platform. The
        // title is followed by one space.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("Titulo \r\n"));
    }

    void cleanupDeletesTheIdentitysRows()
    {
        // Lower case and padded: the log must be stored under a form that the cleanup finds again,
        // whichever spelling either of them is given.
        m_lib->gStCodUsua = QStringLiteral("admin   ");
        FullStart();
        m_lib->GrabarLog(Variant(int32_t(1)), QStringLiteral("de este usuario"));
        // Changing the log number alone makes a new identity, so this entry gets its own row
        // instead of being appended, and the cleanup of 777 must leave it in place.
        m_lib->gInRmtLogP = 778;
        m_lib->GrabarLog(Variant(int32_t(1)), QStringLiteral("de otra sesión"));
        SDCOMConnection server;
        server.ServerName = QStringLiteral("VNmPlSol.VNmPlSolDmr");
        // The server works through a connection of its own. The login points it to the test's
        // database, so it sees the rows written above.
        server.SetLogin(TServerLogin{m_data.Root().Alias(), m_data.Root().User(), m_data.Root().Password(), QString()});
        m_lib->LimpiarLogErrores(&server, 1, 777, QStringLiteral("admin   "), QStringLiteral("vnmplsol"));
        QCOMPARE(Texts(m_data.Db()), QStringList{QStringLiteral("<b>1:</b>  de otra sesión")});
        // Nothing left to delete is no error.
        m_lib->LimpiarLogErrores(&server, 1, 777, QStringLiteral("ADMIN"), Program);
    }

    // Codes with letters beyond ASCII: the database's UPPER folds only
    // ASCII letters, and the client folds them the same way.
    void codesBeyondAsciiKeepOneRow()
    {
        m_lib->gStCodUsua = QStringLiteral("peña");
        FullStart();
        m_lib->GrabarLog(Variant(int32_t(1)), QStringLiteral("primera"));
        m_lib->GrabarLog(Variant(int32_t(2)), QStringLiteral("segunda"));
        // A single row with both entries shows that the second write found the first one's row.
        // Had the two sides folded "ñ" differently, the identities would not have matched.
        QCOMPARE(Texts(m_data.Db()), QStringList{QStringLiteral("<b>1:</b>  primera\r\n<b>2:</b>  segunda")});
        SDCOMConnection server;
        server.ServerName = QStringLiteral("VNmPlSol.VNmPlSolDmr");
        server.SetLogin(TServerLogin{m_data.Root().Alias(), m_data.Root().User(), m_data.Root().Password(), QString()});
        // The spaces around the user must be ignored here too; otherwise the row would stay and
        // the count would be 1.
        m_lib->LimpiarLogErrores(&server, 1, 777, QStringLiteral(" peña "), Program);
        QCOMPARE(Count(m_data.Db()), 0);
    }

    // Two ways for the second deletion to fail: the table is gone, or it is there and refuses. In
    // the second case the header can be counted afterwards as well.
    void cleanupIsAllOrNothing_data()
    {
        QTest::addColumn<QStringList>("failure");
        QTest::addColumn<QString>("message");
        QTest::newRow("header table missing") << QStringList{QStringLiteral("DROP TABLE GN_LOGPR")} << QStringLiteral("gn_logpr");
        // Each engine needs its own way of raising an error from a trigger. The common text
        // "borrado rechazado" lets the test see that the database's own reason reaches the caller.
        QTest::newRow("header deletion refused by a trigger")
            << (TestSuite::OnPgEngine()
                    ? QStringList{QStringLiteral("CREATE FUNCTION gn_logpr_keep() RETURNS trigger LANGUAGE plpgsql AS "
                                                 "'BEGIN RAISE EXCEPTION ''borrado rechazado''; END'"),
                                  QStringLiteral("CREATE TRIGGER gn_logpr_keep BEFORE DELETE ON GN_LOGPR "
                                                 "FOR EACH STATEMENT EXECUTE FUNCTION gn_logpr_keep()")}
                : TestSuite::IsMsSql()
                    ? QStringList{QStringLiteral("CREATE TRIGGER gn_logpr_keep ON GN_LOGPR INSTEAD OF DELETE AS "
                                                 "BEGIN THROW 50000, 'borrado rechazado', 1; END")}
                    : QStringList{QStringLiteral("CREATE TRIGGER gn_logpr_keep BEFORE DELETE ON GN_LOGPR "
                                                 "BEGIN SELECT RAISE(ABORT, 'borrado rechazado'); END")})
            << QStringLiteral("borrado rechazado");
    }

    // The detail and the header of the stored log go together or not at
    // all: a failure between the two statements keeps the detail.
    void cleanupIsAllOrNothing()
    {
        QFETCH(QStringList, failure);
        QFETCH(QString, message);
        // The log is stored before the failure is set up, because it needs GN_LOGPR for the
        // header.
        StoreEarlierRunsLog();
        for (const QString &sql : failure)
            m_data.Db().ExecSQL(sql);
        SDCOMConnection server;
        server.ServerName = QStringLiteral("VNmPlSol.VNmPlSolDmr");
        server.SetLogin(TServerLogin{m_data.Root().Alias(), m_data.Root().User(), m_data.Root().Password(), QString()});
        try {
            m_lib->LimpiarLogErrores(&server, 1, 777, QStringLiteral("ADMIN"), Program);
            QFAIL("a failed header deletion was not reported");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Error al Borrar el Log de Errores: ")), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(message, Qt::CaseInsensitive), qPrintable(e.Message()));
        }
        QCOMPARE(Texts(m_data.Db()), QStringList{QStringLiteral("<b>1:</b>  de una corrida anterior")});
        // Only the trigger rows can check the header; after a DROP there is no table to count in.
        // Every engine's trigger case starts with CREATE, which tells the two apart.
        if (failure.first().startsWith(QLatin1String("CREATE"))) {
            const TDataPacket header = m_data.Db().OpenSQL(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR"));
            QCOMPARE(header.rows.at(0).at(0).AsInt64(), qint64(1));
        }
        // The server's connection is free again: once the cause is gone,
        // the cleanup goes through.
        if (failure.first().startsWith(QLatin1String("CREATE")))
            m_data.Db().ExecSQL(QStringLiteral("DROP TRIGGER gn_logpr_keep") + (TestSuite::OnPgEngine() ? QStringLiteral(" ON GN_LOGPR") : QString()));
        else
            TSchema::Create(m_data.Db());
        m_lib->LimpiarLogErrores(&server, 1, 777, QStringLiteral("ADMIN"), Program);
        QCOMPARE(Count(m_data.Db()), 0);
    }

    // The expected call list shows the path taken: the transaction method is tried first, then
    // EjecutarSQL once for the detail and once for the header. With two separate calls there is no
    // rollback across them, so a failing header leaves 0 detail rows, whereas a failing detail
    // leaves the header at 1. A -1 marks a table that the row itself drops.
    void cleanupOnAServerOfTheStatementMethodAlone_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("detailLeft");
        QTest::addColumn<int>("headerLeft");
        const QString atomic = QStringLiteral("EjecutarSQLTransaccion");
        const QString one = QStringLiteral("EjecutarSQL");
        QTest::newRow("both deleted") << QString() << QString() << QStringList{atomic, one, one} << 0 << 0;
        QTest::newRow("the detail fails: the header is not asked")
            << "DROP TABLE GN_DLOGE" << "Error al Borrar el Detalle del Log de Errores: " << QStringList{atomic, one} << -1 << 1;
        QTest::newRow("the header fails after the detail went")
            << "DROP TABLE GN_LOGPR" << "Error al Borrar el Log de Errores: " << QStringList{atomic, one, one} << 0 << -1;
    }

    // A server without the transaction method gets the two statements one
    // call each, as the contract of its method has it.
    void cleanupOnAServerOfTheStatementMethodAlone()
    {
        QFETCH(QString, failure);
        QFETCH(QString, message);
        QFETCH(QStringList, calls);
        QFETCH(int, detailLeft);
        QFETCH(int, headerLeft);
        // The registry keeps its entries between data rows, so only the first row registers the
        // class.
        if (!TServerRegistry::IsRegistered(QLatin1String(ThreeMethodServer::ProgId)))
            TServerRegistry::Register(QLatin1String(ThreeMethodServer::ProgId), QStringLiteral("{5E0F5C0E-3A53-4C55-9B8E-21A3C7D1E0A4}"),
                                      [](const TServerLogin &login) -> std::unique_ptr<IAppServer> {
                                          // Wraps the module's own server, so the statements
                                          // really run and only the transaction method is refused.
                                          return std::make_unique<ThreeMethodServer>(
                                              TServerRegistry::Create(QStringLiteral("VNmPlSol.VNmPlSolDmr"), login));
                                      });
        StoreEarlierRunsLog();
        if (!failure.isEmpty())
            m_data.Db().ExecSQL(failure);
        SDCOMConnection server;
        server.ServerName = QLatin1String(ThreeMethodServer::ProgId);
        server.SetLogin(TServerLogin{m_data.Root().Alias(), m_data.Root().User(), m_data.Root().Password(), QString()});
        // Removes what an earlier data row recorded; from here on the list holds only the calls of
        // this cleanup.
        ThreeMethodServer::Calls().clear();
        // Stays empty when nothing is raised, so the success row and the failing rows share one
        // check below.
        QString raised;
        try {
            m_lib->LimpiarLogErrores(&server, 1, 777, QStringLiteral("ADMIN"), Program);
        } catch (const Exception &e) {
            raised = e.Message();
        }
        QVERIFY2(message.isEmpty() ? raised.isEmpty() : raised.startsWith(message), qPrintable(raised));
        QCOMPARE(ThreeMethodServer::Calls(), calls);
        // -1: the table is gone.
        auto rows = [&](const char *table) {
            return static_cast<int>(
                m_data.Db().OpenSQL(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)).rows.at(0).at(0).AsInt64());
        };
        if (detailLeft >= 0)
            QCOMPARE(rows("GN_DLOGE"), detailLeft);
        if (headerLeft >= 0)
            QCOMPARE(rows("GN_LOGPR"), headerLeft);
    }

    // The detail is deleted before the header, and each step has its own message. With only
    // GN_LOGPR gone the detail passes and the header is named; with both gone the first step
    // already fails, so the detail is named. The same connection serves all three calls, so a
    // failure must not leave it unusable.
    void cleanupFailuresNameTheirStep()
    {
        SDCOMConnection server;
        server.ServerName = QStringLiteral("VNmPlSol.VNmPlSolDmr");
        server.SetLogin(TServerLogin{m_data.Root().Alias(), m_data.Root().User(), m_data.Root().Password(), QString()});
        m_data.Db().ExecSQL(QStringLiteral("DROP TABLE GN_LOGPR"));
        try {
            m_lib->LimpiarLogErrores(&server, 1, 777, QStringLiteral("ADMIN"), Program);
            QFAIL("a failed header deletion was not reported");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Error al Borrar el Log de Errores: ")), qPrintable(e.Message()));
        }
        m_data.Db().ExecSQL(QStringLiteral("DROP TABLE GN_DLOGE"));
        try {
            m_lib->LimpiarLogErrores(&server, 1, 777, QStringLiteral("ADMIN"), Program);
            QFAIL("a failed detail deletion was not reported");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Error al Borrar el Detalle del Log de Errores: ")), qPrintable(e.Message()));
        }
        m_data.Db().ExecSQL(QStringLiteral("DROP TABLE GN_RGPRO"));
        try {
            // The process register is cleaned by a separate method with the same identity
            // arguments, and its failure carries its own prefix.
            m_lib->LimpiarRegistroProc(&server, 1, 777, QStringLiteral("ADMIN"), Program);
            QFAIL("a failed register deletion was not reported");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Error al Borrar el Registro del Proceso: ")), qPrintable(e.Message()));
        }
    }
};

// Supplies main() with an application object, which the test that reads applicationFilePath()
// needs. The test class is declared in a source file and not in a header, so its moc output has to
// be included after it.
QTEST_MAIN(TestLog)
#include "tst_db_log.moc"
