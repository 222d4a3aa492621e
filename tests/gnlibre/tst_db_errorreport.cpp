// The error report of a run through TDtmGnLibre::GenerarRptError: the
// company read through the application server, the client-side list from the
// log writers, the stored rows of GN_DLOGE for the company and session; what
// the prepared pages hold and what reaches the caller when the server fails.

#include "framework/SClientDataSet.h"
#include "framework/SDCOMConnection.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "report/Report.h"
#include "report/ReportViewer.h"
#include "report/support/ErrorReport.h"
#include "support/Database.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

using ErrorReport::FillUnder;
using ErrorReport::ListLines;

namespace {

// Tolerance for comparing positions that come out of floating-point sums; QCOMPARE on doubles
// would demand near equality.
constexpr double Tol = 0.01; // millimetres
// The session under test. InsertStored() puts it in RMT_LOGP and Generate() passes it on, so
// stored rows print only when both use the same number.
constexpr int Session = 777;
// Comes to 265.4 mm. Footer items are expected to start here, and the same value is the lowest
// edge a list item may reach on a page.
constexpr double FooterTop = 279.4 - 10 - 4; // paper, bottom margin, footer
const QString Title = QStringLiteral("Archivo Plano Contable Solmarenta");
// The trailing blank belongs to the text: the header test compares the printed definition with
// this constant exactly, so trimming on either side would show.
const QString Definition = QStringLiteral("Log de Inconsistencias ");

// One row of gn_empre as the tests know it. The same values are inserted by InsertCompany() and
// later expected in the header, so a change here needs no change in the tests.
struct Company
{
    int16_t code;
    QString name;
    QString nit;
    // False stores a null BMP_REPO, and the header test then expects a page without an image.
    bool logo;
};
// Tests address these by index, not by code. The codes ascend, so with ORDER BY COD_EMPR an index
// is also the number of rows to move from the first record of m_empre; a company added out of
// order would break that.
const Company Companies[] = {
    {1, QStringLiteral("VALTIQ DEMOSTRACIÓN S.A.S."), QStringLiteral("900123456-8"), true},
    {2, QStringLiteral("COMERCIALIZADORA ANDINA LTDA."), QStringLiteral("830045678-1"), false},
};

// Numbers start at 0, so the last word is one below the count: Words(100) ends in palabra99. Its
// length is 10 words of 8 characters, 90 of 9 and 99 blanks, 989 in all.
QString Words(int count)
{
    QStringList w;
    for (int i = 0; i < count; ++i)
        w << QStringLiteral("palabra%1").arg(i);
    return w.join(QLatin1Char(' '));
}

// Keeps the order of the lines, so comparing the result with a list checks sequence and count as
// well as wording.
QStringList Texts(const std::vector<ErrorReport::Line> &lines)
{
    QStringList out;
    for (const auto &l : lines)
        out << l.text;
    return out;
}

// Whether the part of an item's text that holds `piece` prints in bold.
bool PrintsInBold(const TPreparedItem &item, const QString &piece)
{
    const auto document = item.Document();
    for (QTextBlock b = document->Document()->begin(); b.isValid(); b = b.next()) {
        // A fragment is a run of text with one character format. The piece has to lie within a
        // single run to be found: "15:  Cuenta" with a bold code is split after the code, so that
        // whole string would match nothing.
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.text().contains(piece))
                return f.charFormat().fontWeight() >= QFont::Bold;
        }
    }
    qWarning("'%s' is not in '%s'", qPrintable(piece), qPrintable(item.text));
    // False also means "not found". A test that negates the result must compare the item's text
    // beforehand, as the callers here do, or a missing text would pass for a plain one.
    return false;
}

// A failing QVERIFY leaves only the function it stands in. The failure is recorded against the
// running test, but the caller goes on with its next line.
void VerifyAt(const TPreparedItem *item, double leftMm, double topMm)
{
    QVERIFY(item);
    QVERIFY2(qAbs(item->rectMm.left() - leftMm) < Tol && qAbs(item->rectMm.top() - topMm) < Tol,
             qPrintable(QStringLiteral("%1 at %2, %3 mm; expected %4, %5")
                            .arg(item->box)
                            .arg(item->rectMm.left())
                            .arg(item->rectMm.top())
                            .arg(leftMm)
                            .arg(topMm)));
}

} // namespace

// QtTest runs init() and cleanup() around each data row, so no row sees the log entries, stored
// rows or PDF of another. A test fills the log through the module's writers or InsertStored(),
// calls Generate(), and then reads the prepared pages through Report() rather than parsing the
// PDF, whose presence and size alone are checked.
class TstErrorReport : public QObject
{
    Q_OBJECT

private:
    // Declared first so that it is destroyed last; the members below work on this database.
    TestSuite::Database m_data;
    // m_empre is given a plain pointer to this connection, so the connection has to outlive the
    // dataset.
    std::unique_ptr<SDCOMConnection> m_server;
    std::unique_ptr<SClientDataSet> m_empre;
    std::unique_ptr<TDtmGnLibre> m_lib;
    // Where the viewer set in init() writes. The folder is created in advance but the file is not,
    // so its existence proves that a report was shown.
    QString m_pdf;

    void InsertCompany(const Company &c)
    {
        TParams p;
        p.Add(TParam(QStringLiteral("C"), TFieldType::SmallInt)).SetAsSmallInt(c.code);
        p.Add(TParam(QStringLiteral("N"), TFieldType::String)).SetAsString(c.name);
        p.Add(TParam(QStringLiteral("T"), TFieldType::String)).SetAsString(c.nit);
        TParam &logo = p.Add(TParam(QStringLiteral("L"), TFieldType::Blob));
        // A company without a logo gets a database null, not an empty picture. The picture is 160
        // by 100, the same 1.6 ratio as the 40 by 25 mm box of the header, so scaling leaves no
        // margin to account for.
        logo.SetValue(c.logo ? Variant::FromBytes(ErrorReport::Png(160, 100)) : Variant::Null());
        m_data.Db().ExecSQL(QStringLiteral("INSERT INTO gn_empre (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO) "
                                     "VALUES (:C, :N, :T, 169, :L)"),
                      p);
    }

    // A stored log row, numbered by the caller so the order of the numbers
    // can differ from the order of insertion.
    void InsertStored(int16_t company, int32_t session, int32_t number, const QString &text)
    {
        // Company, session and number are what the tests vary: they decide whether a row is
        // printed and where. User, program and date are fixed and no test looks at them in the
        // report.
        TParams p;
        p.Add(TParam(QStringLiteral("H"), TFieldType::DateTime)).SetAsDateTime(EncodeDate(2023, 1, 31));
        p.Add(TParam(QStringLiteral("E"), TFieldType::SmallInt)).SetAsSmallInt(company);
        p.Add(TParam(QStringLiteral("S"), TFieldType::Integer)).SetAsInteger(session);
        p.Add(TParam(QStringLiteral("F"), TFieldType::DateTime)).SetAsDateTime(EncodeDate(2023, 1, 31));
        // RMT_ERRO is the number that sets the print order, so tests can insert 30, 10, 20 and
        // expect 10, 20, 30.
        p.Add(TParam(QStringLiteral("R"), TFieldType::Integer)).SetAsInteger(number);
        p.Add(TParam(QStringLiteral("X"), TFieldType::Memo)).SetAsString(text);
        // SQL Server numbers an identity column itself unless told otherwise,
        // for the batch.
        m_data.Db().ExecSQL(QStringLiteral("{IF MSSQL}SET IDENTITY_INSERT GN_DLOGE ON; {fi}"
                                           "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, "
                                           "COD_USUA, COD_PROG, FEC_PROC, RMT_ERRO, RMT_THRD, TXT_ERRO) "
                                           "VALUES ('ADMIN', :H, 'A', :E, :S, 'ADMIN', 'VNMPLSOL', :F, :R, 0, :X)"
                                           "{IF MSSQL}; SET IDENTITY_INSERT GN_DLOGE OFF{fi}"),
                            p);
    }

    // What the Errors button does: the identity and texts, then the report.
    void Generate(int16_t company = 1, const QString &title = Title)
    {
        // These fields have to be set before the call: GenerarRptError receives the session and
        // the company dataset, while company code, program, user, title and definition are read
        // from the module.
        m_lib->gSmCodigoEmpresa = company;
        m_lib->gStCodProg = QStringLiteral("VNmPlsol");
        m_lib->gStCodUsua = QStringLiteral("ADMIN");
        m_lib->gStTituloRpt = title;
        m_lib->gStRptDefinicion = Definition;
        m_lib->GenerarRptError(Session, m_empre.get(), false);
    }

    const TReport &Report() const
    {
        // The function returns a reference and so cannot use QVERIFY, which returns nothing; with
        // no report to refer to, the whole run is aborted. A test that expects no report asks
        // RptErrores() directly.
        if (!m_lib->RptErrores())
            qFatal("no report was prepared");
        return *m_lib->RptErrores();
    }
    // Counts from 0, whereas the page number of a list line and the printed number count from 1.
    const TPreparedPage &page(int index) const { return Report().PreparedPages().at(static_cast<size_t>(index)); }

private slots:
    void init()
    {
        // The companies go in while the database is being set up, ahead of the Open() below that
        // reads them.
        VALTIQ_START_DATABASE(m_data, [this](SDatabase &) {
            for (const Company &c : Companies)
                InsertCompany(c);
        });
        m_server = std::make_unique<SDCOMConnection>();
        m_server->ServerName = QStringLiteral("VNmPlSol.VNmPlSolDmr");
        // The server connection logs in by alias, as the process form would. The alias failure
        // test replaces this login with one that does not exist.
        m_server->SetLogin(TServerLogin{m_data.Root().Alias(), m_data.Root().User(), m_data.Root().Password(), QString()});
        // The company dataset of the process form: every company, through
        // the application server.
        m_empre = std::make_unique<SClientDataSet>();
        // Provider, connection and statement must all be in place before Open(), which fetches the
        // companies through them.
        m_empre->SetProviderName(QStringLiteral("DtsPGnEmpre"));
        m_empre->SetRemoteServer(m_server.get());
        m_empre->SetSQL({QStringLiteral("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO"),
                         QStringLiteral("FROM gn_empre"), QStringLiteral("ORDER BY COD_EMPR")});
        m_empre->Open();
        m_lib = std::make_unique<TDtmGnLibre>();
        // Prepares the client-side log. The tests write entries straight after init(), so it has
        // to be done here.
        m_lib->InicLog();
        m_pdf = m_data.Root().Path(QStringLiteral("Zazi/nm/wrk/errores.pdf"));
        // Only the folder is made; creating the file too would defeat the test that expects none
        // after a failure.
        QDir().mkpath(QFileInfo(m_pdf).absolutePath());
        // The viewer is set for the whole process, not for one module, which is why cleanup() has
        // to take it away again.
        SetReportViewer(std::make_shared<TPdfFileViewer>(m_pdf));
    }

    void cleanup()
    {
        // Takes down in the reverse order of init(): viewer, module, dataset, the connection that
        // the dataset points to, and the database last, once nothing uses it.
        SetReportViewer(nullptr);
        m_lib.reset();
        m_empre.reset();
        m_server.reset();
        m_data.Stop();
    }

    // ------------------------------------------------------------ header and footer

    void callersCompanyDatasetStaysWhereItIs_data()
    {
        // Both columns are indexes into Companies. Each row makes them differ, so a report that
        // read the dataset's current record, or moved it, would be noticed.
        QTest::addColumn<int>("cursorOn");
        QTest::addColumn<int>("company");
        QTest::newRow("on the first company, the report of the second") << 0 << 1;
        QTest::newRow("on the second company, the report of the first") << 1 << 0;
    }

    // The header reads the session's company by itself: the form's company
    // dataset keeps its cursor.
    void callersCompanyDatasetStaysWhereItIs()
    {
        QFETCH(int, cursorOn);
        QFETCH(int, company);
        m_empre->First();
        // MoveBy(0) stays on the first company and MoveBy(1) goes to the second.
        m_empre->MoveBy(cursorOn);
        const int recNo = m_empre->RecNo();
        Generate(Companies[company].code);
        QCOMPARE(m_empre->RecNo(), recNo);
        // Record number and name are both compared. With the cursor on index 0 and the report for
        // index 1, the dataset must still show the first name while the page shows the second.
        QCOMPARE(m_empre->FieldByName(QStringLiteral("NOM_EMPR")).AsString(), Companies[cursorOn].name);
        QCOMPARE(page(0).Find(QStringLiteral("NomEmpr"))->text, Companies[company].name);
    }

    void headerOfTheCompanyInUse_data()
    {
        QTest::addColumn<int>("company");
        QTest::newRow("first company, with a logo") << 0;
        QTest::newRow("second company, without a logo") << 1;
    }

    void headerOfTheCompanyInUse()
    {
        QFETCH(int, company);
        const Company &c = Companies[company];
        // One entry is enough; the positions checked below belong to the header and footer, not to
        // the list.
        m_lib->GrabarLogQ2Cli(QStringLiteral("Una inconsistencia"));
        Generate(c.code);
        QVERIFY(QFileInfo(m_pdf).size() > 0);

        const TPreparedPage &page = Report().PreparedPages().at(0);
        // Positions from the paper's corner: 10 mm of margin, then the band.
        const TPreparedItem *name = page.Find(QStringLiteral("NomEmpr"));
        // Less the 10 mm margin this is 40 by 3 mm inside the band. The 40 mm are the width of the
        // logo box, so the name starts where the logo ends; it keeps that place for the company
        // without a logo too.
        VerifyAt(name, 50, 13);
        QCOMPARE(name->text, c.name);
        const TPreparedItem *nit = page.Find(QStringLiteral("NitEmpr"));
        VerifyAt(nit, 120, 18);
        QCOMPARE(nit->text, QStringLiteral("NIT: ") + c.nit);
        const TPreparedItem *title = page.Find(QStringLiteral("Titulo"));
        VerifyAt(title, 50, 22);
        QCOMPARE(title->text, Title);
        const TPreparedItem *definition = page.Find(QStringLiteral("Definicion"));
        VerifyAt(definition, 50, 26);
        QCOMPARE(definition->text, Definition);
        const TPreparedItem *number = page.Find(QStringLiteral("Pagina"));
        VerifyAt(number, 180, 18);
        QCOMPARE(number->text, QStringLiteral("Página: 1"));
        VerifyAt(page.Find(QStringLiteral("Fecha")), 180, 22);
        // Only the label is compared for date and hour, because the rest depends on the clock at
        // the time of the run.
        QVERIFY(page.Find(QStringLiteral("Fecha"))->text.startsWith(QStringLiteral("Fecha: ")));
        VerifyAt(page.Find(QStringLiteral("Hora")), 180, 26);
        QVERIFY(page.Find(QStringLiteral("Hora"))->text.startsWith(QStringLiteral("Hora: ")));

        const TPreparedItem *program = page.Find(QStringLiteral("Programa"));
        VerifyAt(program, 10, FooterTop);
        QCOMPARE(program->text, QStringLiteral("ValtiQ: VNmPlsol"));
        const TPreparedItem *user = page.Find(QStringLiteral("Usuario"));
        VerifyAt(user, 70, FooterTop);
        QCOMPARE(user->text, QStringLiteral("Usuario: ADMIN"));

        const auto images = page.Items(TPreparedItem::Kind::Image);
        // Without a logo there must be no image item at all, not an empty one, so the count is 0
        // and the box check below is left out.
        QCOMPARE(images.size(), size_t(c.logo ? 1 : 0));
        if (c.logo) {
            // 160 x 100 scaled into 40 x 25 mm: it fills the box.
            const QRectF logo = images.front()->rectMm;
            QVERIFY2(qAbs(logo.left() - 10) < Tol && qAbs(logo.top() - 10) < Tol && qAbs(logo.width() - 40) < Tol
                         && qAbs(logo.height() - 25) < Tol,
                     "the logo is not in its box at the left of the header");
        }
    }

    void title_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("printed");
        // Exactly one blank stands for "no title given" and is replaced by the default. The next
        // two rows mark the limits: an empty text stays empty, and two blanks are printed as they
        // are.
        QTest::newRow("one blank") << " " << "Reporte Errores";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("two blanks are a title") << "  " << "  ";
        QTest::newRow("the export's title") << Title << Title;
    }

    void title()
    {
        QFETCH(QString, title);
        QFETCH(QString, printed);
        Generate(1, title);
        const TPreparedPage &page = Report().PreparedPages().at(0);
        const TPreparedItem *item = page.Find(QStringLiteral("Titulo"));
        // The item has to exist even when its text is empty; the comparison that follows reads
        // through this pointer.
        QVERIFY(item);
        QCOMPARE(item->text, printed);
        // The definition keeps its place under whatever title.
        VerifyAt(page.Find(QStringLiteral("Definicion")), 50, 26);
    }

    void emptyLogGivesHeaderAndFooterOnly()
    {
        // Neither the client list nor GN_DLOGE has a line for the session, and the report must
        // still come out as one page and be written to the PDF.
        Generate();
        QCOMPARE(Report().PageCount(), 1);
        QVERIFY(ListLines(Report()).empty());
        const TPreparedPage &page = Report().PreparedPages().at(0);
        QVERIFY(page.Find(QStringLiteral("NomEmpr")));
        QVERIFY(page.Find(QStringLiteral("Usuario")));
        QVERIFY(QFileInfo(m_pdf).size() > 0);
    }

    // ------------------------------------------------------------ the list

    void clientListFirstThenTheSessionsStoredRows()
    {
        m_lib->GrabarLogQ2Cli(QStringLiteral("uno"));
        // An entry with a code prints as the code, a colon, two blanks and the text, here "7:
        // dos".
        m_lib->GrabarLogCli(Variant(int32_t(7)), QStringLiteral("dos"));
        m_lib->GrabarLogQ2Cli(QStringLiteral("tres"));
        InsertStored(1, Session, 30, QStringLiteral("guardada C"));
        InsertStored(1, Session, 10, QStringLiteral("guardada A"));
        // The numbers 15 and 16 fall between the 10 and 20 of the wanted rows. If the filter by
        // session or by company were lost, these texts would show up between "guardada A" and
        // "guardada B".
        InsertStored(1, Session + 1, 15, QStringLiteral("de otra sesión"));
        InsertStored(2, Session, 16, QStringLiteral("de otra empresa"));
        InsertStored(1, Session, 20, QStringLiteral("guardada B"));
        Generate();

        const auto lines = ListLines(Report());
        QCOMPARE(Texts(lines), QStringList({QStringLiteral("uno"), QStringLiteral("7:  dos"), QStringLiteral("tres"),
                                            QStringLiteral("guardada A"), QStringLiteral("guardada B"),
                                            QStringLiteral("guardada C")}));
        for (size_t i = 0; i < lines.size(); ++i) {
            QCOMPARE(lines[i].band, QString::fromLatin1(i < 3 ? "ListaCliente" : "ListaServidor"));
            // Each of the two bands holds three lines and counts for itself, so the expected
            // numbers run 1, 2, 3 and again 1, 2, 3.
            QCOMPARE(lines[i].line, int(i % 3) + 1);
            // One under the other, the width of the page.
            QCOMPARE(lines[i].item->rectMm.width(), 195.9);
            // This also covers the step from the third to the fourth line, where the band changes:
            // the stored rows follow the client list without a gap.
            if (i > 0)
                QVERIFY(qAbs(lines[i].item->rectMm.top() - lines[i - 1].item->rectMm.bottom()) < Tol);
        }
        // The list starts under the header.
        QVERIFY(lines.front().item->rectMm.top() >= 35 - Tol);
        // Printing leaves the client-side list as it was.
        QCOMPARE(m_lib->CdsRptErrores->RecordCount(), 3);
    }

    void oddLinesFilledPerBand_data()
    {
        QTest::addColumn<int>("client");
        QTest::addColumn<int>("stored");
        QTest::newRow("three in the list") << 3 << 0;
        QTest::newRow("three stored") << 0 << 3;
        // With a counter that ran on, the first stored line would be number 4 and plain. Restarted
        // it is number 1 and filled, which is what sets this row apart.
        QTest::newRow("odd list, then stored: the counter restarts") << 3 << 2;
        // Here the first stored line would be filled either way, as number 3 or number 1; only the
        // comparison of the line number tells the two apart.
        QTest::newRow("even list, then stored") << 2 << 3;
    }

    void oddLinesFilledPerBand()
    {
        QFETCH(int, client);
        QFETCH(int, stored);
        for (int i = 0; i < client; ++i)
            m_lib->GrabarLogQ2Cli(QStringLiteral("cliente %1").arg(i + 1));
        for (int i = 0; i < stored; ++i)
            InsertStored(1, Session, i + 1, QStringLiteral("guardada %1").arg(i + 1));
        Generate();

        const auto lines = ListLines(Report());
        QCOMPARE(int(lines.size()), client + stored);
        for (const auto &l : lines) {
            // The line's page counts from 1 and the vector from 0.
            const TPreparedItem *fill = FillUnder(Report().PreparedPages().at(static_cast<size_t>(l.page - 1)), *l.item);
            // The address difference gives the index in the list, which works because the loop
            // holds references into the vector. With 3 client lines and 2 stored ones, the fourth
            // line has index 3 and gives 3 - 3 + 1 = 1 in its own band.
            const int inBand = l.band == QLatin1String("ListaCliente") ? int(&l - &lines.front()) + 1
                                                                       : int(&l - &lines.front()) - client + 1;
            QCOMPARE(l.line, inBand);
            if (inBand % 2 == 1) {
                QVERIFY2(fill, qPrintable(l.text + QStringLiteral(" has no fill")));
                QCOMPARE(fill->color, QColor(233, 233, 233));
            } else {
                QVERIFY2(!fill, qPrintable(l.text + QStringLiteral(" is filled")));
            }
        }
    }

    void codedEntryPrintsItsCodeInBold_data()
    {
        // The code is a Variant, so the same writer is tried with a number and with a text; both
        // must come out as plain text before the colon.
        QTest::addColumn<Variant>("code");
        QTest::addColumn<QString>("codeText");
        QTest::newRow("number") << Variant(int32_t(15)) << "15:";
        QTest::newRow("text") << Variant(QStringLiteral("A-1")) << "A-1:";
    }

    void codedEntryPrintsItsCodeInBold()
    {
        QFETCH(Variant, code);
        QFETCH(QString, codeText);
        m_lib->GrabarLogCli(code, QStringLiteral("Cuenta sin tercero"));
        Generate();
        const auto lines = ListLines(Report());
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].text, codeText + QStringLiteral("  Cuenta sin tercero"));
        QVERIFY(PrintsInBold(*lines[0].item, codeText));
        // Bold has to end with the code. The text was compared above, so a false result here does
        // mean plain print and not a missing piece.
        QVERIFY(!PrintsInBold(*lines[0].item, QStringLiteral("Cuenta sin tercero")));
    }

    void longEntryGrowsItsBand()
    {
        m_lib->GrabarLogQ2Cli(QStringLiteral("corta"));
        m_lib->GrabarLogQ2Cli(Words(100)); // 989 characters, under the cut of 1024
        m_lib->GrabarLogQ2Cli(QStringLiteral("siguiente"));
        Generate();
        const auto lines = ListLines(Report());
        QCOMPARE(lines.size(), size_t(3));
        const QRectF shortRect = lines[0].item->rectMm;
        const QRectF longRect = lines[1].item->rectMm;
        QVERIFY(qAbs(shortRect.height() - 5) < Tol);
        // More than 15 mm against the 5 mm of a single line, without fixing an exact height that
        // would depend on the fonts of the machine.
        QVERIFY2(longRect.height() > 3 * shortRect.height(), "the long entry did not grow");
        // The last word must be there: an entry under the cut may wrap but not lose its end.
        QVERIFY(lines[1].text.endsWith(QStringLiteral("palabra99")));
        // The band grows with it: the next entry starts under it, and the
        // fill covers the whole entry.
        QVERIFY(qAbs(lines[2].item->rectMm.top() - longRect.bottom()) < Tol);
        QCOMPARE(FillUnder(Report().PreparedPages().at(0), *lines[0].item)->rectMm.height(), shortRect.height());
        QVERIFY(!FillUnder(Report().PreparedPages().at(0), *lines[1].item));
        QCOMPARE(FillUnder(Report().PreparedPages().at(0), *lines[2].item)->rectMm.top(), lines[2].item->rectMm.top());
    }

    void threeHundredEntriesSpreadOverPagesWithTheHeaderOnEach()
    {
        QStringList expected;
        for (int i = 1; i <= 200; ++i) {
            // Three digits with leading zeros, so "001" to "200" give entries of equal length. The
            // expected list is built alongside, client entries first and stored ones after.
            m_lib->GrabarLogQ2Cli(QStringLiteral("Entrada del cliente %1").arg(i, 3, 10, QLatin1Char('0')));
            expected << QStringLiteral("Entrada del cliente %1").arg(i, 3, 10, QLatin1Char('0'));
        }
        for (int i = 1; i <= 100; ++i) {
            InsertStored(1, Session, i, QStringLiteral("Entrada guardada %1").arg(i, 3, 10, QLatin1Char('0')));
            expected << QStringLiteral("Entrada guardada %1").arg(i, 3, 10, QLatin1Char('0'));
        }
        Generate();

        const TReport &report = Report();
        // At 5 mm a line, 300 entries need 1500 mm, while the space from 35 to 265.4 mm holds 46
        // lines. The check asks only for more than one page, so it does not depend on an exact
        // line height.
        QVERIFY2(report.PageCount() > 1, "300 entries fit one page");
        QCOMPARE(Texts(ListLines(report)), expected);
        for (const TPreparedPage &page : report.PreparedPages()) {
            QCOMPARE(page.Find(QStringLiteral("NomEmpr"))->text, Companies[0].name);
            QCOMPARE(page.Find(QStringLiteral("Titulo"))->text, Title);
            QCOMPARE(page.Find(QStringLiteral("Pagina"))->text, QStringLiteral("Página: %1").arg(page.number));
            QCOMPARE(page.Find(QStringLiteral("Usuario"))->text, QStringLiteral("Usuario: ADMIN"));
            // The logo is repeated with the header, so one image is expected on each page and not
            // only on the first.
            QCOMPARE(page.Items(TPreparedItem::Kind::Image).size(), size_t(1));
            int onPage = 0;
            // The limits apply to list items of whatever kind, fills included: none may run into
            // the header or the footer.
            for (const TPreparedItem &item : page.items) {
                if (!ErrorReport::IsListBand(item.band))
                    continue;
                QVERIFY(item.rectMm.top() >= 35 - Tol);
                QVERIFY(item.rectMm.bottom() <= FooterTop + Tol);
                // Only texts are counted. A fill lies in the same band, and counting it would let
                // a page without a readable line pass.
                onPage += item.kind == TPreparedItem::Kind::Text;
            }
            QVERIFY2(onPage > 0, qPrintable(QStringLiteral("page %1 has no list lines").arg(page.number)));
        }
    }

    void secondCallPreparesAfresh()
    {
        m_lib->GrabarLogQ2Cli(QStringLiteral("primera"));
        InsertStored(1, Session, 1, QStringLiteral("guardada"));
        Generate(1, QStringLiteral("Primer título"));
        QCOMPARE(Texts(ListLines(Report())).size(), 2);
        const QByteArray firstPdf = [&] {
            QFile f(m_pdf);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!firstPdf.isEmpty());
        // Removed so that the size check at the end can only be met by a file that the second call
        // wrote.
        QFile::remove(m_pdf);

        // The log is not started again between the calls, so the second report holds the first
        // entry as well. Each text must still appear once: lines left over from the first report
        // would lengthen the list.
        m_lib->GrabarLogQ2Cli(QStringLiteral("segunda"));
        Generate(1, QStringLiteral("Segundo título"));
        const TReport &report = Report();
        QCOMPARE(report.PageCount(), 1);
        QCOMPARE(Texts(ListLines(report)),
                 QStringList({QStringLiteral("primera"), QStringLiteral("segunda"), QStringLiteral("guardada")}));
        QCOMPARE(report.PreparedPages().at(0).Find(QStringLiteral("Titulo"))->text, QStringLiteral("Segundo título"));
        QVERIFY(!report.PreparedPages().at(0).AllText().contains(QStringLiteral("Primer título")));
        QVERIFY2(QFileInfo(m_pdf).size() > 0, "the second call wrote no PDF");
    }

    void badHtmlPrintsAsText_data()
    {
        // In these rows the printed text equals the entry, character by character: markup is
        // neither interpreted nor dropped.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("printed");
        QTest::newRow("unknown tags") << "<table><tr><td>celda</td></tr></table>"
                                      << "<table><tr><td>celda</td></tr></table>";
        QTest::newRow("a script") << "<script>alert(1)</script> fin" << "<script>alert(1)</script> fin";
        QTest::newRow("bold never closed") << "<b>sin cierre" << "<b>sin cierre";
        QTest::newRow("a close without an open") << "suelto</b> aquí" << "suelto</b> aquí";
        // A value's markup prints as text; only the log's code prefix is bold.
        QTest::newRow("an account in bold") << "Cuenta Contable no Existe en Maestro de Cuentas. [<b>x</b>]"
                                            << "Cuenta Contable no Existe en Maestro de Cuentas. [<b>x</b>]";
        QTest::newRow("a huge font") << "[<font size=\"2000\">x</font>]" << "[<font size=\"2000\">x</font>]";
        QTest::newRow("a tag cut short") << "valor <b mayor" << "valor <b mayor";
        QTest::newRow("comparison signs") << "a < b > c & d" << "a < b > c & d";
        // The entity must not be decoded either. Printing "<b> literal" would mean the text had
        // been taken for HTML.
        QTest::newRow("an entity") << "&lt;b&gt; literal" << "&lt;b&gt; literal";
    }

    void badHtmlPrintsAsText()
    {
        QFETCH(QString, entry);
        QFETCH(QString, printed);
        m_lib->GrabarLogQ2Cli(entry);
        // The same entry travels both ways, through the client list and through the database, and
        // "siguiente" prints between the two. Any formatting left open by the first would show on
        // it.
        InsertStored(1, Session, 1, entry);
        m_lib->GrabarLogQ2Cli(QStringLiteral("siguiente"));
        Generate();
        const auto lines = ListLines(Report());
        QCOMPARE(Texts(lines), QStringList({printed, QStringLiteral("siguiente"), printed}));
        // Nothing of the entry reaches the next one, and the page goes on.
        QVERIFY(!PrintsInBold(*lines[1].item, QStringLiteral("siguiente")));
        // One line of 5 mm: a table laid out as such or a font of the requested size would make
        // the band taller.
        QVERIFY(qAbs(lines[0].item->rectMm.height() - 5) < Tol);
        QVERIFY(qAbs(lines[1].item->rectMm.top() - lines[0].item->rectMm.bottom()) < Tol);
        QCOMPARE(Report().PageCount(), 1);
        QVERIFY(page(0).Find(QStringLiteral("Usuario")));
    }

    // ------------------------------------------------------------ failures

    void serverFailureRaisesAndWritesNoReport_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("the log table is missing") << "drop";
        QTest::newRow("the server's alias is unknown") << "alias";
    }

    void serverFailureRaisesAndWritesNoReport()
    {
        QFETCH(QString, failure);
        m_lib->GrabarLogQ2Cli(QStringLiteral("una"));
        if (failure == QLatin1String("drop")) {
            // The company can still be read, so the failure comes from the stored rows, once the
            // client list is already there.
            m_data.Db().ExecSQL(QStringLiteral("DROP TABLE GN_DLOGE"));
        } else {
            // Disconnected first, so that the report has to log in again and meets the unknown
            // alias instead of using the session that is already open.
            m_server->SetConnected(false);
            m_server->SetLogin(TServerLogin{QStringLiteral("NOEXISTE"), m_data.Root().User(), m_data.Root().Password(), QString()});
        }
        try {
            Generate();
            QFAIL("the report was prepared without the stored log");
        } catch (const Exception &e) {
            QVERIFY(!e.Message().isEmpty());
            // An empty password is exempt because every string contains the empty string, and the
            // check would fail for no reason.
            QVERIFY2(!e.Message().contains(m_data.Root().Password()) || m_data.Root().Password().isEmpty(),
                     "the message shows the password");
        }
        QVERIFY2(!QFileInfo::exists(m_pdf), "a report was written");
        // After a failure the module holds no report, so a caller cannot take a half-prepared one
        // for a result.
        QVERIFY(!m_lib->RptErrores());
    }
};

QTEST_MAIN(TstErrorReport)
#include "tst_db_errorreport.moc"
