// The error report as a user gets it: valtiq-db makes the demo month with
// the movements the export refuses, valtiq-host runs the export in batch mode
// and writes the report as PDF; pdftotext reads it back and pdftoppm renders
// it.

#include "data/Connection.h"
#include "platform/Exception.h"
#include "support/PdfText.h"
#include "support/Programs.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

namespace {

using TestSuite::Outcome;

// The entries the demo's refused movements must log, from the database
// itself: an account missing from the company's set-up, a third party
// missing from the master, an empty related code.
QStringList ExpectedEntries(TConnection &c)
{
    QStringList out;
    // DISTINCT gives one expected entry per missing account code, however many movements carry it.
    // An account counts as present only when company 1 has it with the same COD_CONT too.
    const TDataPacket accounts = c.OpenSQL(QStringLiteral(
        "SELECT DISTINCT m.COD_CUEN FROM nm_ncmov m WHERE NOT EXISTS (SELECT 1 FROM nm_ncmco c "
        "WHERE c.COD_EMPR = 1 AND c.COD_CUEN = m.COD_CUEN AND c.COD_CONT = m.COD_CONT)"));
    for (const TRow &row : accounts.rows)
        out << QStringLiteral("Cuenta Contable no Existe en Maestro de Cuentas. [%1]").arg(row.at(0).ToString().trimmed());
    // The inner join drops movements whose account is itself missing, so a movement counted by the
    // first query is not expected to log a third party as well. Only accounts with MAN_TERC = 'S'
    // need a third party that exists.
    const TDataPacket thirds = c.OpenSQL(QStringLiteral(
        "SELECT DISTINCT m.COD_TERC FROM nm_ncmov m JOIN nm_ncmco c ON c.COD_EMPR = 1 "
        "AND c.COD_CUEN = m.COD_CUEN AND c.COD_CONT = m.COD_CONT WHERE c.MAN_TERC = 'S' "
        "AND NOT EXISTS (SELECT 1 FROM gn_terce t WHERE t.cod_empr = 1 AND t.cod_terc = m.COD_TERC)"));
    for (const TRow &row : thirds.rows)
        out << QStringLiteral("Tercero no Existe en Maestro de Tercero. [%1]").arg(row.at(0).AsInt64());
    // Oracle keeps the empty text as NULL.
    const TDataPacket empty = c.OpenSQL(TestSuite::IsOra() ? QStringLiteral("SELECT COUNT(*) FROM nm_ncmov WHERE CAM_RELA IS NULL")
                                                           : QStringLiteral("SELECT COUNT(*) FROM nm_ncmov WHERE CAM_RELA = ''"));
    // One entry stands for all such movements, as its text names no code: a count of 1 or of 5
    // adds the same single line.
    if (empty.rows.at(0).at(0).AsInt64() > 0)
        out << QStringLiteral("'' no es un número entero válido");
    return out;
}

} // namespace

// Runs the real programs one after the other against a root and database made anew for each test:
// valtiq-db fills the database, valtiq-host exports from it, and the test's own connection then
// reads the same data to work out what the PDF must say.
class TstReportPdf : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void runWithErrorsWritesTheReport();
    void runWithoutErrorsWritesNoReport();

private:
    // Needs the root that init() makes, so it can be called only between init() and cleanup().
    Outcome Run(const QString &program, const QStringList &args) const
    {
        return TestSuite::RunProgram(*m_root, program, args, 300000);
    }
    void MakeDemo(bool withErrors);

    // Declared before the connection, so that the connection is destroyed first, the order
    // cleanup() also follows.
    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<TConnection> m_db;
};

void TstReportPdf::init()
{
    VALTIQ_REQUIRE_DATABASE();
    VALTIQ_REQUIRE_POPPLER_TOOL("pdftotext");
    VALTIQ_REQUIRE_POPPLER_TOOL("pdftoppm");
    m_root = std::make_unique<TestSuite::Root>();
    m_db = std::make_unique<TConnection>();
    // An exception from the set-up becomes an ordinary test failure that shows its message.
    try {
        // A fresh database: on the server the schema of earlier tests goes.
        m_root->Configure(*m_db, true);
    } catch (const Exception &e) {
        QFAIL(qPrintable(e.Message()));
    }
}

void TstReportPdf::cleanup()
{
    m_db.reset();
    m_root.reset();
}

// A failed check in here returns from this helper alone, not from the test that called it. Callers
// must therefore look at currentTestFailed() before going on.
void TstReportPdf::MakeDemo(bool withErrors)
{
    const QStringList user{QStringLiteral("--user"), m_root->User()};
    Outcome o = Run(QStringLiteral("valtiq-db"), QStringList{QStringLiteral("init"), QStringLiteral("--alias"),
                                                                   m_root->Alias()} + user);
    QVERIFY2(o.exitCode == 0, qPrintable(o.out + o.err));
    // The month has to match the --from and --to dates the tests give the host, 01/01/2023 to
    // 31/01/2023.
    QStringList demo{QStringLiteral("demo"), QStringLiteral("--alias"), m_root->Alias(), QStringLiteral("--month"),
                     QStringLiteral("2023-01"), QStringLiteral("--seed"), QStringLiteral("1")};
    if (withErrors)
        demo << QStringLiteral("--with-errors");
    o = Run(QStringLiteral("valtiq-db"), demo + user);
    QVERIFY2(o.exitCode == 0, qPrintable(o.out + o.err));
}

void TstReportPdf::runWithErrorsWritesTheReport()
{
    MakeDemo(true);
    if (QTest::currentTestFailed())
        return;
    const QString pdf = m_root->Path(QStringLiteral("errores.pdf"));
    const Outcome host = Run(QStringLiteral("valtiq-host"),
                             {QStringLiteral("--batch"), QStringLiteral("--alias"), m_root->Alias(),
                              QStringLiteral("--user"), m_root->User(), QStringLiteral("--company"), QStringLiteral("1"),
                              QStringLiteral("--from"), QStringLiteral("01/01/2023"), QStringLiteral("--to"),
                              QStringLiteral("31/01/2023"), QStringLiteral("--report"), pdf});
    // Exit code 1 is the expected result here: the export ran to its end but refused some
    // movements. The run without errors must give 0.
    QVERIFY2(host.exitCode == 1, qPrintable(QStringLiteral("exit %1\n%2%3").arg(host.exitCode).arg(host.out, host.err)));
    QVERIFY(host.out.contains(QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique")));
    // QFileInfo gives size 0 for a file that does not exist, so this catches a missing PDF as well
    // as an empty one.
    QVERIFY2(QFileInfo(pdf).size() > 0, "no report written");
    // The demo's postings balance, and the refused movements write nothing.
    static const QRegularExpression debit(QStringLiteral("^total débitos: (.+)$"), QRegularExpression::MultilineOption);
    static const QRegularExpression credit(QStringLiteral("^total créditos: (.+)$"), QRegularExpression::MultilineOption);
    // Both matches are checked first because a failed match captures an empty string, and two
    // empty strings would pass as equal totals below.
    QVERIFY2(debit.match(host.err).hasMatch() && credit.match(host.err).hasMatch(), qPrintable(host.err));
    QCOMPARE(debit.match(host.err).captured(1), credit.match(host.err).captured(1));
    QVERIFY(debit.match(host.err).captured(1).toDouble() > 0);

    const QString text = TestSuite::PdfText(pdf, TestSuite::PdfTextLayout::Physical);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    m_db->Open();
    const TDataPacket company =
        m_db->OpenSQL(QStringLiteral("SELECT NOM_EMPR, NIT_EMPR FROM gn_empre WHERE COD_EMPR = 1"));
    // Guards the rows.at(0) calls below, which need a row to be there.
    QCOMPARE(company.rows.size(), qsizetype(1));
    const QStringList entries = ExpectedEntries(*m_db);
    QCOMPARE(entries.size(), 3); // one per kind of refused movement

    // Each text is searched for as one unbroken string, so it must come out of pdftotext on a
    // single line with the same spacing.
    QStringList wanted{company.rows.at(0).at(0).ToString().trimmed(),
                       QStringLiteral("NIT: ") + company.rows.at(0).at(1).ToString().trimmed(),
                       QStringLiteral("Archivo Plano Contable Solmarenta"), QStringLiteral("Log de Inconsistencias"),
                       QStringLiteral("Página: 1"), QStringLiteral("ValtiQ: VNmPlsol"),
                       QStringLiteral("Usuario: ") + m_root->User()};
    wanted += entries;
    for (const QString &w : wanted)
        QVERIFY2(text.contains(w), qPrintable(QStringLiteral("the PDF lacks \"%1\":\n%2").arg(w, text)));
    // The run logs those entries and nothing else.
    static const QRegularExpression entryLine(QStringLiteral("no Existe en Maestro|no es un número entero válido"));
    // The pattern matches once in each of the three kinds of entry, so three entries must give
    // three matches. A repeated entry would give a fourth and fail.
    QCOMPARE(text.count(entryLine), entries.size());

    // Page 1 renders: letter paper at 80 dots per inch.
    const QString png = m_root->Path(QStringLiteral("errores"));
    QProcess render;
    // With -singlefile pdftoppm adds no page number to the name, so the picture is errores.png,
    // the path loaded below.
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                              QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png});
    QVERIFY(render.waitForFinished(60000));
    QCOMPARE(render.exitCode(), 0);
    const QImage page(png + QStringLiteral(".png"));
    QVERIFY2(!page.isNull(), "pdftoppm wrote no picture");
    // Letter paper is 8.5 by 11 inches: 8.5 × 80 = 680 and 11 × 80 = 880 pixels.
    QCOMPARE(page.size(), QSize(680, 880));
}

void TstReportPdf::runWithoutErrorsWritesNoReport()
{
    MakeDemo(false);
    if (QTest::currentTestFailed())
        return;
    const QString pdf = m_root->Path(QStringLiteral("errores.pdf"));
    const Outcome host = Run(QStringLiteral("valtiq-host"),
                             {QStringLiteral("--batch"), QStringLiteral("--alias"), m_root->Alias(),
                              QStringLiteral("--user"), m_root->User(), QStringLiteral("--company"), QStringLiteral("1"),
                              QStringLiteral("--from"), QStringLiteral("01/01/2023"), QStringLiteral("--to"),
                              QStringLiteral("31/01/2023"), QStringLiteral("--report"), pdf});
    QVERIFY2(host.exitCode == 0, qPrintable(QStringLiteral("exit %1\n%2%3").arg(host.exitCode).arg(host.out, host.err)));
    // The host was given --report all the same, so the absent file shows that a run with nothing
    // to list leaves no PDF behind.
    QVERIFY(!QFileInfo::exists(pdf));
}

QTEST_MAIN(TstReportPdf)
#include "tst_db_reportpdf.moc"
