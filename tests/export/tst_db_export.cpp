// The export as a user runs it: the built valtiq-host in batch mode on a
// database made by valtiq-db, compared with the flat files written by hand
// under tests/data/export/ (code page 1252, CR LF after every line).

#include "support/ExportFixture.h"
#include "support/PdfText.h"
#include "support/ServerSessions.h"
#include "support/SmallFilesystem.h"

#include "platform/FileNameLock.h"

#include <QStandardPaths>
#include <QtTest>

#include <memory>

using namespace ExportFixture;

namespace {

// The two closing lines a batch run can print. Tests that reach an outcome compare the whole of
// standard output with one of them. Tests of a run that ends early check that neither appears.
const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");
const QString kWithErrors = QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique");
// The name comes from the final date of the range, not the initial one: 31/01/2023 gives
// ENE312023, and the rows of emptyRange_data show 05/03/2023 giving MAR052023.
const QString kJanuaryFile = QStringLiteral("ValtiqENE312023");
// The flat file a month's earlier run left: a run that does not end keeps it.
const QByteArray kPreviousFile = "31 ene 2023LINEA DE LA CORRIDA ANTERIOR\r\n";

// Swaps the two separators in the pinned regional settings. Each replacement matches the key
// together with its old value, so the second cannot undo the first: the comma just written after
// DecimalSeparator is not touched when ThousandSeparator changes from comma to point.
QString DecimalCommaSettings()
{
    return QString::fromLatin1(TestSuite::PinnedRegionalSettings())
        .replace(QLatin1String("DecimalSeparator=."), QLatin1String("DecimalSeparator=,"))
        .replace(QLatin1String("ThousandSeparator=,"), QLatin1String("ThousandSeparator=."));
}

} // namespace

// Each test plants rows or files, starts the host as a separate process through RunExport, and
// then judges it from outside by exit code, printed lines, the output directory and the database.
// Across these tests exit code 0 is a complete export, 1 an export with refused records, 2 a run
// that ended without an outcome, and 3 a range without movements. No state passes from one test to
// the next, because init() builds a new root and database each time.
class TstExport : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these two by name and calls them around every test function, and around every
    // row of a function that has a _data partner. A test may therefore drop tables or rewrite
    // settings without restoring them.
    void init();
    void cleanup();

    void monthMatchesTheHandWrittenFile_data();
    void monthMatchesTheHandWrittenFile();
    void bytesOfTheCodePage();
    void failingRecordsWriteNoLine_data();
    void failingRecordsWriteNoLine();
    void failingRecordsInTheReport();
    void emptyRange_data();
    void emptyRange();
    void unreadableDates_data();
    void unreadableDates();
    void missingTable_data();
    void missingTable();
    void runDeletesTheStoredLogOfItsIdentity();
    void secondRunOfTheSameFileIsRefused();
    void fullDiskKeepsThePreviousFile();
    void statementOverItsLimitEndsTheRun();

private:
    Outcome RunExport(const QString &from, const QString &to, const QStringList &extra = {}) const;
    // Names of the files now in the output directory, hidden ones included, so a leftover
    // temporary or lock file makes the comparison fail.
    QStringList FilesWritten() const;

    // Declared before m_db so that, if the object is destroyed without cleanup(), the connection
    // still goes first and the root it was built with goes last.
    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<TConnection> m_db;
};

void TstExport::init()
{
    // Comes before anything is created, so that a machine without a database builds nothing.
    VALTIQ_REQUIRE_DATABASE();
    QVERIFY2(!BinDir().isEmpty(), "VALTIQ_BIN_DIR is not set");
    m_root = std::make_unique<TestSuite::Root>();
    m_db = std::make_unique<TConnection>();
    // Build returns its problem as text and an empty string means success. The check has to be
    // made here, because QVERIFY2 only returns from the function it is written in.
    const QString problem = Build(*m_root, *m_db);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

void TstExport::cleanup()
{
    // Same order as the members' own destruction: the connection goes before the root it was built
    // with. Resetting a null pointer does nothing, so this also holds when init() stopped half
    // way.
    m_db.reset();
    m_root.reset();
}

// Runs the host for company 1 with the alias and user of the test's root. The dates are passed on
// as typed, which lets the tests hand over impossible ones, and extra goes after the fixed
// arguments.
Outcome TstExport::RunExport(const QString &from, const QString &to, const QStringList &extra) const
{
    return RunProgram(*m_root, QStringLiteral("valtiq-host"),
                      QStringList{QStringLiteral("--batch"), QStringLiteral("--alias"), m_root->Alias(),
                                  QStringLiteral("--user"), m_root->User(), QStringLiteral("--company"),
                                  QStringLiteral("1"), QStringLiteral("--from"), from, QStringLiteral("--to"), to}
                          + extra);
}

QStringList TstExport::FilesWritten() const
{
    // entryList leaves hidden files out unless asked for them, and Files keeps subdirectories out
    // of the list. A directory that does not exist gives an empty list, the same as an empty one.
    return QDir(m_root->Path(QStringLiteral("Zazi/nm/wrk"))).entryList(QDir::Files | QDir::Hidden);
}

void TstExport::monthMatchesTheHandWrittenFile_data()
{
    QTest::addColumn<QString>("textos");
    QTest::addColumn<QString>("expected");
    // An empty textos means that the settings already in the root are used unchanged. Both rows
    // write the same file name, and only the expected contents differ.
    QTest::newRow("decimal point") << QString() << QStringLiteral("ValtiqENE312023");
    QTest::newRow("decimal comma") << DecimalCommaSettings() << QStringLiteral("ValtiqENE312023.decimal-comma");
}

void TstExport::monthMatchesTheHandWrittenFile()
{
    QFETCH(QString, textos);
    QFETCH(QString, expected);
    if (!textos.isEmpty())
        m_root->WriteTextos(textos);

    const Outcome o = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"));
    // The program's own output is the failure message, since an exit code alone would not say what
    // went wrong in the other process.
    QVERIFY2(o.exitCode == 0, qPrintable(o.out + o.err));
    QCOMPARE(o.Lines(), QStringList{kSuccess});
    QCOMPARE(FilesWritten(), QStringList{kJanuaryFile});

    const QByteArray written = ReadBytes(FlatFile(*m_root, kJanuaryFile));
    // Regeneration comes after the checks on exit code, outcome and file name, so a run that
    // failed cannot become the expected file.
    if (qEnvironmentVariableIsSet("VALTIQ_REGENERATE_EXPECTED")) {
        // A field changed on purpose: the file the export now writes becomes
        // the expected one, to be read over before it is committed.
        QFile out(QDir(DataDir()).filePath(expected));
        // The old contents must be read before the open below, which truncates the file.
        const QByteArray bytes = RegeneratedExpected(ReadBytes(out.fileName()), written);
        QVERIFY2(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(bytes) == bytes.size(),
                 qPrintable(out.fileName()));
        // Ends the row as skipped and not as passed: comparing the export with a file just made
        // from it would prove nothing.
        QSKIP(qPrintable(QStringLiteral("wrote ") + out.fileName()));
    }
    const QByteArray wanted = ReadBytes(QDir(DataDir()).filePath(expected));
    QVERIFY2(!wanted.isEmpty(), qPrintable(QStringLiteral("no hand-written file ") + expected));
    // Line ends are checked on the raw bytes because SortedLines hands back lines without them, as
    // bytesOfTheCodePage shows: its 96-byte lines end in "000".
    const QString ends = LineEndProblem(written);
    QVERIFY2(ends.isEmpty(), qPrintable(ends));
    // Sorting both sides leaves the order of the lines out of the comparison. The count comes
    // first, so a wrong number of lines is reported as a number before any contents are compared.
    QCOMPARE(SortedLines(written).size(), kGoodLines);
    QCOMPARE(SortedLines(written), SortedLines(wanted));
}

void TstExport::bytesOfTheCodePage()
{
    const Outcome o = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"));
    QVERIFY2(o.exitCode == 0, qPrintable(o.out + o.err));
    const QByteArray written = ReadBytes(FlatFile(*m_root, kJanuaryFile));

    // 'Ó' and '€' are single bytes of code page 1252; 'Ω' and '中' are not in
    // it and each becomes one '?', so the name keeps its width of 20.
    const QList<QByteArray> lines = SortedLines(written);
    // Gives the first line containing the bytes, or an empty array when there is none. The size
    // check after each call then fails with 0 instead of 96.
    auto lineWith = [&](const QByteArray &part) {
        for (const QByteArray &l : lines)
            if (l.contains(part))
                return l;
        return QByteArray();
    };
    // The hexadecimal escape ends at the first character that is not a hex digit. N and the blank
    // used further down are not, so each escape stays one byte.
    const QByteArray accented = lineWith(QByteArray("PRODUCCI\xD3N"));
    QCOMPARE(accented.size(), 96);
    // The name field is 20 bytes: PRODUCCIÓN takes 10, 10 blanks fill it, and "000" closes the
    // line. With the 73 bytes before the name that makes 73 + 20 + 3 = 96.
    QVERIFY(accented.endsWith(QByteArray("PRODUCCI\xD3N          000")));
    const QByteArray outside = lineWith(QByteArray("CAJA \x80 "));
    QCOMPARE(outside.size(), 96);
    QVERIFY(outside.endsWith(QByteArray("CAJA \x80 ??           000")));
    // Nothing of the line before the name changes.
    QCOMPARE(outside.left(73), QByteArray("31 ene 202323650501    000000006.00000000000.00NIT000000000000-0101      "));
    // No text went out in UTF-8.
    QVERIFY(!written.contains(QByteArray("\xC3\x93")));
    QVERIFY(!written.contains(QByteArray("\xE2\x82\xAC")));
    // The cast is needed where char is signed: there 0xD3 is negative and would pass as less than
    // 0x80, so the check would accept every byte.
    for (const char c : written)
        QVERIFY2(static_cast<unsigned char>(c) < 0x80 || c == '\xD3' || c == '\x80', "a byte of another code page");
}

void TstExport::failingRecordsWriteNoLine_data()
{
    QTest::addColumn<int>("index");
    // The number is a position in FailingMovements(), so these names hold only as long as that
    // list keeps its order.
    QTest::newRow("account missing from the set-up") << 0;
    QTest::newRow("third party missing from the master") << 1;
    QTest::newRow("empty related code") << 2;
    QTest::newRow("account and third party both missing") << 3;
    QTest::newRow("null third party on an account that carries one") << 4;
    QTest::newRow("amount too long for its field") << 5;
}

void TstExport::failingRecordsWriteNoLine()
{
    QFETCH(int, index);
    // The record is added to the good ones already in the database, which is why the file is still
    // expected to equal the hand-written month line for line.
    Insert(*m_db, FailingMovements().at(index));

    const Outcome o = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"));
    QVERIFY2(o.exitCode == 1, qPrintable(o.out + o.err));
    QCOMPARE(o.Lines(), QStringList{kWithErrors});
    // The other records' lines are all there, and nothing of the failed one.
    QCOMPARE(SortedLines(ReadBytes(FlatFile(*m_root, kJanuaryFile))),
             SortedLines(ReadBytes(QDir(DataDir()).filePath(kJanuaryFile))));
}

void TstExport::failingRecordsInTheReport()
{
    VALTIQ_REQUIRE_POPPLER_TOOL("pdftotext");
    // All the failing records go into one run, which also shows that a refused record does not
    // stop the ones after it from being examined and reported.
    for (const Movement &m : FailingMovements())
        Insert(*m_db, m);

    const QString pdf = m_root->Path(QStringLiteral("errores.pdf"));
    const Outcome o = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"),
                                {QStringLiteral("--report"), pdf});
    QVERIFY2(o.exitCode == 1, qPrintable(o.out + o.err));
    QCOMPARE(o.Lines(), QStringList{kWithErrors});

    const QString text = TestSuite::PdfText(pdf, TestSuite::PdfTextLayout::Physical);
    QVERIFY2(!text.isNull(), "pdftotext failed");
    // simplified() turns each run of blanks and line breaks into one blank, so a message the PDF
    // wraps over two lines is still found whole.
    const QString report = text.simplified();
    QVERIFY2(report.contains(QLatin1String("Cuenta Contable no Existe en Maestro de Cuentas. [99999999]")), qPrintable(report));
    QVERIFY2(report.contains(QLatin1String("Cuenta Contable no Existe en Maestro de Cuentas. [99999998]")), qPrintable(report));
    QVERIFY2(report.contains(QLatin1String("Tercero no Existe en Maestro de Tercero. [111]")), qPrintable(report));
    // QStringLiteral here and not QLatin1String, because the text has an accented letter: its
    // UTF-8 bytes in the source would be taken as two Latin-1 characters and never match.
    QVERIFY2(report.contains(QStringLiteral("'' no es un número entero válido")), qPrintable(report));
    QVERIFY2(report.contains(QLatin1String("Tercero no Existe en Maestro de Tercero. []")), qPrintable(report));
    // The two are the messages for [111] and for the empty code. The record that lacks both its
    // account and its third party is therefore reported for the account alone.
    QCOMPARE(report.count(QLatin1String("Tercero no Existe")), 2);
    QVERIFY2(report.contains(kAmountTooLong), qPrintable(report));
}

void TstExport::emptyRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    // Start and end both lie in March, and the message repeats them as given. With an earlier file
    // the run must leave it alone and say so; the next row has none and must end with an empty
    // file under the same name.
    QTest::newRow("month without movements, a file of before")
        << QStringLiteral("01/03/2023") << QStringLiteral("05/03/2023") << QStringLiteral("ValtiqMAR052023") << true << 3
        << QStringLiteral("No hay movimientos entre el 01/03/2023 y el 05/03/2023: no se generó el archivo plano; se "
                          "conserva el anterior.");
    QTest::newRow("month without movements, no file of before")
        << QStringLiteral("01/03/2023") << QStringLiteral("05/03/2023") << QStringLiteral("ValtiqMAR052023") << false << 3
        << QStringLiteral("No hay movimientos entre el 01/03/2023 y el 05/03/2023: el archivo plano quedó vacío.");
    // Reversed dates are refused with code 2, unlike the 3 of an empty range. The file planted
    // here carries the name this final date would give, so an export that started anyway would be
    // noticed.
    QTest::newRow("initial date after the final")
        << QStringLiteral("31/01/2023") << QStringLiteral("01/01/2023") << QStringLiteral("ValtiqENE012023") << true << 2
        << QStringLiteral("La Fecha Inicial (31/01/2023) es posterior a la Fecha Final (01/01/2023). Corrija las fechas "
                          "de proceso y vuelva a intentarlo.");
}

void TstExport::emptyRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, file);
    QFETCH(bool, earlierFile);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const QByteArray earlier("old line\r\n");
    if (earlierFile)
        QVERIFY(WriteBytes(FlatFile(*m_root, file), earlier));

    const Outcome o = RunExport(from, to);
    QVERIFY2(o.exitCode == exitCode, qPrintable(o.out + o.err));
    QCOMPARE(o.Lines(), QStringList{message});
    QCOMPARE(FilesWritten(), QStringList{file});
    // Without an earlier file the run still creates one: the name is in the directory, checked
    // above, and it holds no bytes.
    QCOMPARE(ReadBytes(FlatFile(*m_root, file)), earlierFile ? earlier : QByteArray());
}

void TstExport::unreadableDates_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    // Dates are read day first. 31/02 is no day of the calendar, and 01/31/2023 below fails
    // because 31 would have to be the month.
    QTest::newRow("impossible initial date") << QStringLiteral("31/02/2023") << QStringLiteral("31/01/2023")
                                             << QStringLiteral("Formato de Fecha Inicial no Válido");
    QTest::newRow("impossible final date") << QStringLiteral("01/01/2023") << QStringLiteral("31/02/2023")
                                           << QStringLiteral("Formato de Fecha Final no Válido");
    // Both dates are bad but only one message is expected. The test compares the complete list of
    // printed lines, so a second message would fail it.
    QTest::newRow("both unreadable: the initial first") << QStringLiteral("1/13/2023") << QStringLiteral("enero")
                                                        << QStringLiteral("Formato de Fecha Inicial no Válido");
    QTest::newRow("month-first final date") << QStringLiteral("01/01/2023") << QStringLiteral("01/31/2023")
                                            << QStringLiteral("Formato de Fecha Final no Válido");
}

void TstExport::unreadableDates()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, message);

    const Outcome o = RunExport(from, to);
    QVERIFY2(o.exitCode == 2, qPrintable(o.out + o.err));
    QCOMPARE(o.Lines(), QStringList{message});
    // No earlier file is planted, so an empty directory shows that the dates are checked before
    // any file is created.
    QCOMPARE(FilesWritten(), QStringList());
}

void TstExport::missingTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("fileWritten");
    // The grouped query fails before the file is started.
    QTest::newRow("movements") << QStringLiteral("nm_ncmov") << 2 << QString() << false;
    // The cleanup of the stored log fails with the file started and the
    // progress window shown: the run ends, both are closed, and the file of
    // the earlier run stays as it was.
    QTest::newRow("log header") << QStringLiteral("GN_LOGPR") << 2
                                << QStringLiteral("Error al Borrar el Log de Errores: ") << false;
    // The accounting code is read for each line: every line fails, and each
    // failure is an entry of the log.
    QTest::newRow("accounting codes") << QStringLiteral("nm_nccon") << 1 << QString() << true;
}

void TstExport::missingTable()
{
    QFETCH(QString, table);
    QFETCH(int, exitCode);
    QFETCH(QString, prefix);
    QFETCH(bool, fileWritten);
    m_db->ExecSQL(QStringLiteral("DROP TABLE ") + table);
    const QString path = FlatFile(*m_root, kJanuaryFile);
    // The earlier contents tell the two results apart: kept byte for byte when the run ends early,
    // replaced by an empty file when it reaches its end.
    QVERIFY(WriteBytes(path, kPreviousFile));

    const Outcome o = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"));
    QVERIFY2(o.exitCode == exitCode, qPrintable(o.out + o.err));
    if (exitCode == 1) {
        QCOMPARE(o.Lines(), QStringList{kWithErrors});
    } else {
        // The database's own message, naming the table (a server's message
        // may run over several lines), and no outcome.
        QVERIFY2(o.out.startsWith(prefix), qPrintable(o.out));
        // Letter case is ignored because the database may report the table's name in a different
        // case from the one used in the DROP.
        QVERIFY2(o.out.contains(table, Qt::CaseInsensitive), qPrintable(o.out));
        QVERIFY(!o.out.contains(kSuccess) && !o.out.contains(kWithErrors));
    }
    QCOMPARE(FilesWritten(), QStringList{kJanuaryFile});
    if (!fileWritten) {
        QCOMPARE(ReadBytes(path), kPreviousFile);
        return;
    }
    // A run that ends, even with every line refused, replaces the file.
    QCOMPARE(QFileInfo(path).size(), 0);
    QVERIFY(QFile::remove(path));
}

void TstExport::runDeletesTheStoredLogOfItsIdentity()
{
    // Rows of the identity the run will have (company 1, session 4242, the
    // session's user, the program), in other letter case and blank-padded,
    // and rows of other sessions and companies that must stay.
    const QString user = m_root->User().toLower() + QStringLiteral("  ");
    struct Row
    {
        int company;
        int session;
        QString user;
        QString program;
        int thread;
    };
    // The second row differs from the first in the program's letter case and has thread 7. Both
    // must go, so the thread takes no part in choosing what to delete.
    const QList<Row> ours = {{1, 4242, user, QStringLiteral("VNMPLSOL"), 0},
                             {1, 4242, m_root->User(), QStringLiteral("vnmplsol"), 7}};
    // Each row departs from the run's identity in just one part: session, company, user, then
    // program. A deletion that forgot one of the four conditions would remove the row that guards
    // it.
    const QList<Row> others = {{1, 4243, user, QStringLiteral("VNMPLSOL"), 0},
                               {2, 4242, user, QStringLiteral("VNMPLSOL"), 0},
                               {1, 4242, QStringLiteral("OTRO"), QStringLiteral("VNMPLSOL"), 0},
                               {1, 4242, user, QStringLiteral("VNMOTRO"), 0}};
    for (const Row &r : ours + others) {
        // One set of parameters serves both inserts. They are matched by name: they are added in
        // another order than the statements use them, :H appears twice in each statement, and the
        // second statement has no :T.
        TParams p;
        p.Add(TParam(QStringLiteral("U"))).SetAsString(r.user);
        p.Add(TParam(QStringLiteral("H"))).SetAsDateTime(EncodeDate(2023, 1, 1));
        p.Add(TParam(QStringLiteral("E"))).SetAsSmallInt(static_cast<int16_t>(r.company));
        p.Add(TParam(QStringLiteral("S"))).SetAsInteger(r.session);
        p.Add(TParam(QStringLiteral("P"))).SetAsString(r.program);
        p.Add(TParam(QStringLiteral("T"))).SetAsInteger(r.thread);
        m_db->ExecSQL(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                                     "COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
                                     "VALUES ('OTRO', :H, 'A', :E, :S, :U, :P, :H, :T, 'entrada anterior')"),
                      p);
        m_db->ExecSQL(QStringLiteral("INSERT INTO GN_LOGPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                                     "COD_PROG, FEC_PROC) VALUES ('OTRO', :H, 'A', :E, :S, :U, :P, :H)"),
                      p);
    }
    auto count = [&](const char *table, int company, int session) {
        return m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE COD_EMPR = %2 AND RMT_LOGP = %3")
                                 .arg(QLatin1String(table))
                                 .arg(company)
                                 .arg(session))
            .rows.at(0).at(0).AsInt64();
    };
    // Two rows of ours plus the rows of the other user and the other program. This confirms the
    // starting point, without which the 2 expected after the run could come from a failed insert.
    QCOMPARE(count("GN_DLOGE", 1, 4242), 4);

    const Outcome o = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"),
                                {QStringLiteral("--session"), QStringLiteral("4242")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.out + o.err));
    for (const char *table : {"GN_DLOGE", "GN_LOGPR"}) {
        // Of session 4242 of company 1 only the other user's and the other
        // program's rows are left.
        QCOMPARE(count(table, 1, 4242), 2);
        QCOMPARE(count(table, 1, 4243), 1);
        QCOMPARE(count(table, 2, 4242), 1);
    }
    // The counts cannot tell which two rows survived, so their user and program are read back.
    // Trimming removes the padding given to the user above.
    const TDataPacket left = m_db->OpenSQL(QStringLiteral(
        "SELECT COD_USUA, COD_PROG FROM GN_DLOGE WHERE COD_EMPR = 1 AND RMT_LOGP = 4242 ORDER BY COD_USUA, COD_PROG"));
    QStringList kept;
    for (const TRow &r : left.rows)
        kept << r.at(0).AsString().trimmed() + QLatin1Char('/') + r.at(1).AsString().trimmed();
    // Both lists are sorted again here because the database's collation may order letters
    // differently, and because the session's user may fall before or after OTRO.
    kept.sort();
    QStringList wanted{QStringLiteral("OTRO/VNMPLSOL"), user.trimmed() + QStringLiteral("/VNMOTRO")};
    wanted.sort();
    QCOMPARE(kept, wanted);
}

void TstExport::secondRunOfTheSameFileIsRefused()
{
    const QString path = FlatFile(*m_root, kJanuaryFile);
    QVERIFY(WriteBytes(path, kPreviousFile));
    // The row has the identity that the runs below take through --session 4242. With any other
    // session it would survive in every case, and the count after the refusal would prove nothing.
    m_db->ExecSQL(QStringLiteral("INSERT INTO GN_LOGPR (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
                                 "COD_PROG, FEC_PROC) VALUES ('OTRO', '2023-01-01 00:00:00', 'A', 1, 4242, '%1', "
                                 "'VNMPLSOL', '2023-01-01 00:00:00')")
                      .arg(m_root->User()));

    // Another run of the month holds the file's name, as a running export
    // does.
    TFileNameLock running;
    // The lock is held by the test's own process while the host tries for it from another one.
    // Both must use the same full path, since the file's name is what is locked.
    QVERIFY(running.TryLock(path));
    const Outcome refused = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"),
                                      {QStringLiteral("--session"), QStringLiteral("4242")});
    QVERIFY2(refused.exitCode == 2, qPrintable(refused.out + refused.err));
    QCOMPARE(refused.Lines().size(), 1);
    const QString message = refused.Lines().constFirst();
    QVERIFY2(message.contains(QLatin1String("otro proceso")) && message.contains(path), qPrintable(message));
    // Nothing was written: the file, and the stored log it would clear.
    QCOMPARE(ReadBytes(path), kPreviousFile);
    QCOMPARE(m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR WHERE RMT_LOGP = 4242")).rows.at(0).at(0).AsInt64(), 1);

    // Once the other run lets go, the month runs.
    running.Unlock();
    const Outcome o = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"),
                                {QStringLiteral("--session"), QStringLiteral("4242")});
    QVERIFY2(o.exitCode == 0, qPrintable(o.out + o.err));
    QCOMPARE(SortedLines(ReadBytes(path)).size(), kGoodLines);
    // The directory lists hidden files too, so this also shows that neither the lock nor the
    // finished run left another file beside the month's.
    QCOMPARE(FilesWritten(), QStringList{kJanuaryFile});
}

void TstExport::fullDiskKeepsThePreviousFile()
{
    VALTIQ_REQUIRE_ROOT_FOR_MOUNT();
    // Mounted before the earlier file is written, because a mount hides whatever the directory
    // already held. It is a local object, so it goes out of scope before cleanup() removes the
    // root beneath it.
    TestSuite::SmallFilesystem disk(64 * 1024, m_root->Path(QStringLiteral("Zazi/nm/wrk")));
    QVERIFY2(disk.Mounted(), qPrintable(QStringLiteral("mount tmpfs: ") + disk.Error()));
    const QString path = FlatFile(*m_root, kJanuaryFile);
    QVERIFY(WriteBytes(path, kPreviousFile));
    // Order matters here: the earlier file needs room, so it is written first, and the entries are
    // listed only after filling so that the filler counts among those expected to remain.
    disk.Fill();
    const QStringList before = disk.Entries();

    const Outcome o = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"));
    QVERIFY2(o.exitCode == 2, qPrintable(o.out + o.err));
    QVERIFY2(o.out.contains(path), qPrintable(o.out));
    QVERIFY(!o.out.contains(kSuccess) && !o.out.contains(kWithErrors));
    QCOMPARE(ReadBytes(path), kPreviousFile);
    // Equal entries mean that the failed run took away any partial file of its own as well as
    // sparing the earlier one.
    QCOMPARE(disk.Entries(), before);

    // With room again, the run replaces the file.
    QVERIFY(QFile::remove(disk.Path(QStringLiteral("relleno"))));
    const Outcome again = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"));
    QVERIFY2(again.exitCode == 0, qPrintable(again.out + again.err));
    QCOMPARE(SortedLines(ReadBytes(path)).size(), kGoodLines);
}

void TstExport::statementOverItsLimitEndsTheRun()
{
    if (!TestSuite::IsServer())
        QSKIP("needs a database server");
    const QString path = FlatFile(*m_root, kJanuaryFile);
    QVERIFY(WriteBytes(path, kPreviousFile));
    QFile ini(m_root->Path(QStringLiteral("Version/Conexiones.ini")));
    QVERIFY(ini.open(QIODevice::Append));
    // A key appended to an ini file belongs to the last section in it, so this relies on that
    // section being the one of the alias in use. The file is closed before the run so that the
    // other process finds the line on disk.
    ini.write("StatementTimeout=1\n");
    ini.close();

    // The accounting codes are held by another session, so the first
    // line's query waits until the server gives it up after a second.
    ServerSessions::TableLock lock(*m_db, QStringLiteral("nm_nccon"));
    const Outcome o = RunExport(QStringLiteral("01/01/2023"), QStringLiteral("31/01/2023"));
    // Released before the checks, because a failing one returns from the function at once.
    lock.Release();

    // The run ends there with the database's message: not one log entry
    // per group, no outcome, and the earlier file kept.
    QVERIFY2(o.exitCode == 2, qPrintable(o.out + o.err));
    QVERIFY(!o.out.contains(kSuccess) && !o.out.contains(kWithErrors));
    // PostgreSQL's server ends the statement (57014); SQL Server's driver
    // gives it up, and the message names the alias's limit.
    QVERIFY2(o.out.contains(TestSuite::IsMsSql() ? QLatin1String("StatementTimeout=1") : QLatin1String("57014")),
             qPrintable(o.out));
    QCOMPARE(ReadBytes(path), kPreviousFile);
    QCOMPARE(FilesWritten(), QStringList{kJanuaryFile});
}

// Starts a QCoreApplication, so no display is needed. The moc file has to be included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TstExport)
#include "tst_db_export.moc"
