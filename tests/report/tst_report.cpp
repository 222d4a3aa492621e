// The error report's template prepared over rows in memory: what lands on
// the pages, where, and in which order; and the PDF written from them.

#include "platform/DateFormat.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "report/BoxDocument.h"
#include "report/Report.h"
#include "report/ReportBranding.h"
#include "report/ReportError.h"
#include "support/ErrorReport.h"
#include "support/PdfText.h"

#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

using namespace ErrorReport;

namespace {

constexpr double Tol = 0.01; // millimetres

// The words are numbered from 0, so 3 gives "palabra0 palabra1 palabra2". Joined by single blanks,
// the text can wrap between any two words.
QString LongText(int words)
{
    QStringList w;
    for (int i = 0; i < words; ++i)
        w << QStringLiteral("palabra%1").arg(i);
    return w.join(QLatin1Char(' '));
}

// The bottom of the page header and the top of the page footer of a page.
double HeaderBottom(const TPreparedPage &page)
{
    // Starts at 35 mm and moves down only when a header item reaches lower, as a wrapped company
    // name makes it do. Items that end higher leave the result at 35.
    double bottom = 10 + 25; // margin and the header's height
    for (const TPreparedItem &i : page.items) {
        if (i.band == QLatin1String("Encabezado"))
            bottom = std::max(bottom, i.rectMm.bottom());
    }
    return bottom;
}
// Paper height less the bottom margin and the footer's height: 279.4 - 10 - 4 = 265.4 mm. List
// lines have to end at or above it.
constexpr double FooterTop = 279.4 - 10 - 4;

} // namespace

// Each test builds its own Fixture, adds rows, prepares the report and measures the prepared items
// in millimetres, so the tests share no report state and can run in any order. A slot whose name
// ends in _data fills the table for the slot of the same name without the ending; Qt Test pairs
// them by name and runs the test once per row, so both must be renamed together.
class TstReport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. The format settings are global, and the date
    // and time checks further down depend on them.
    void initTestCase()
    {
        SetFormatSettings(TFormatSettings()); // dd/mm/yyyy, hh:nn:ss
    }

    // ------------------------------------------------------------ header and footer

    void headerAndFooter_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("rect"); // millimetres on the paper
        QTest::addColumn<int>("px");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");

        // Margin of 10 mm, then the template's centimetres.
        QTest::newRow("company name") << "NomEmpr" << "Compañía de Prueba S.A." << QRectF(50, 13, 120, 5) << 13 << true << false;
        // The rectangles are absolute positions on the paper, not offsets in the band. The company
        // name ends at 13 + 5 = 18 mm, which is where this box begins, so a taller name has to
        // push it down.
        QTest::newRow("tax number") << "NitEmpr" << "NIT: 900123456-7" << QRectF(120, 18, 50, 4) << 11 << true << false;
        QTest::newRow("title") << "Titulo" << "Archivo Plano Contable Solmarenta" << QRectF(50, 22, 120, 4) << 11 << true << false;
        QTest::newRow("definition") << "Definicion" << "Log de Inconsistencias " << QRectF(50, 26, 120, 4) << 11 << true << false;
        QTest::newRow("page") << "Pagina" << "Página: 1" << QRectF(180, 18, 26, 4) << 8 << true << false;
        QTest::newRow("program") << "Programa" << "ValtiQ: CNMPLSOL" << QRectF(10, FooterTop, 40, 4) << 11 << false << false;
        QTest::newRow("user") << "Usuario" << "Usuario: ADMIN" << QRectF(70, FooterTop, 50, 4) << 11 << false << false;
        QTest::newRow("product label") << "Producto" << ReportBranding::ProductLabel() << QRectF(120, FooterTop, 50, 4) << 11 << false << false;
        // The width of 35.9 takes the box to the right margin: 170 + 35.9 = 205.9, which is the
        // paper's 215.9 less 10.
        QTest::newRow("supplier") << "Proveedor" << ReportBranding::SupplierName() << QRectF(170, FooterTop, 35.9, 4) << 11 << false << true;
    }
    void headerAndFooter()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QRectF, rect);
        QFETCH(int, px);
        QFETCH(bool, bold);
        QFETCH(bool, italic);

        Fixture f;
        f.report.Prepare();
        QCOMPARE(f.report.PageCount(), 1);
        const TPreparedItem *item = f.report.PreparedPages()[0].Find(box);
        // Stops the test when the box was not printed, before the pointer is used below.
        QVERIFY2(item, qPrintable(box));
        QCOMPARE(item->text, text);
        // Compared side by side within the tolerance, since the positions come out of unit
        // conversions; on a mismatch the message shows the rectangle that was found.
        QVERIFY2(std::abs(item->rectMm.x() - rect.x()) < Tol && std::abs(item->rectMm.y() - rect.y()) < Tol
                     && std::abs(item->rectMm.width() - rect.width()) < Tol
                     && std::abs(item->rectMm.height() - rect.height()) < Tol,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(item->rectMm.x()).arg(item->rectMm.y())
                                .arg(item->rectMm.width()).arg(item->rectMm.height())));
        // The layout carries the font size in pixels, so the table states pixels and not points.
        QCOMPARE(item->layout.font.pixelSize(), px);
        QCOMPARE(item->layout.font.bold(), bold);
        QCOMPARE(item->layout.font.italic(), italic);
        // The template's Arial, drawn in the registered font with its metrics.
        QCOMPARE(QFontInfo(item->layout.font).family(), QStringLiteral("Liberation Sans"));
    }

    void dateAndTimeOfPreparation()
    {
        Fixture f;
        // The date is taken before and after the preparation, because midnight may pass in
        // between; either one is accepted.
        const QString before = DateToStr(Date());
        f.report.Prepare();
        const TPreparedPage &page = f.report.PreparedPages()[0];
        const QString after = DateToStr(Date());
        const QString fecha = page.Find(QStringLiteral("Fecha"))->text;
        QVERIFY2(fecha == QStringLiteral("Fecha: ") + before || fecha == QStringLiteral("Fecha: ") + after,
                 qPrintable(fecha));
        // The clock moves on, so only the shape is checked: three groups of two digits with
        // leading zeros.
        QVERIFY2(QRegularExpression(QStringLiteral("^Hora: \\d\\d:\\d\\d:\\d\\d$"))
                     .match(page.Find(QStringLiteral("Hora"))->text).hasMatch(),
                 qPrintable(page.Find(QStringLiteral("Hora"))->text));
        QCOMPARE(page.Find(QStringLiteral("Hora"))->rectMm.topLeft(), QPointF(180, 26));
        // 8-pixel text in a box of 4 mm, centred vertically.
        const TPreparedItem *hora = page.Find(QStringLiteral("Hora"));
        // textTopMm is the offset of the text inside its box. Half of the free height lies above
        // the text: a text 3 mm tall in this 4 mm box would start 0.5 mm down.
        const double textHeight = hora->Document()->HeightMm();
        QVERIFY(std::abs(hora->textTopMm - (4 - textHeight) / 2) < Tol);
    }

    // The rows fix the order in which a variable gets its value: the event first, then a value set
    // on the report, then the template's default. The last row has both an answer and a set value,
    // and so proves the first step.
    void variablesTakeTheDefaultUnlessAnswered_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("set");      // a value set on the report, or none
        QTest::addColumn<QString>("expected");
        QTest::newRow("answered by the event") << true << QString() << "Answer";
        QTest::newRow("the template's default, empty") << false << QString() << "";
        QTest::newRow("a value set on the report") << false << "Set value" << "Set value";
        QTest::newRow("the event wins over a set value") << true << "Set value" << "Answer";
    }
    void variablesTakeTheDefaultUnlessAnswered()
    {
        QFETCH(bool, answered);
        QFETCH(QString, set);
        QFETCH(QString, expected);
        Fixture f;
        // The fixture answers this name by default. It has to go first, or the rows without an
        // answer would print the fixture's title.
        f.answers.remove(QStringLiteral("gStTituloReporte"));
        if (answered)
            f.answers.insert(QStringLiteral("gStTituloReporte"), QStringLiteral("Answer"));
        // A null string stands for "nothing set", so SetVariable is not called at all and the
        // template's default remains visible.
        if (!set.isNull())
            f.report.SetVariable(QStringLiteral("gStTituloReporte"), set);
        f.report.Prepare();
        QCOMPARE(f.report.PreparedPages()[0].Find(QStringLiteral("Titulo"))->text, expected);
    }

    // The name is too long for one line of its 120 mm box. The tests compare neighbours with each
    // other and not with fixed heights, so they hold whatever height the wrapped name takes, as
    // long as the boxes below keep their order and do not overlap.
    void longCompanyNameGrowsAndPushesTheBoxesUnderIt()
    {
        Fixture f(QStringLiteral("Compañía Nacional de Servicios Temporales, Asesorías y Outsourcing de "
                                 "Personal del Caribe y del Pacífico Limitada, Sociedad por Acciones Simplificada"));
        f.report.Prepare();
        const TPreparedPage &page = f.report.PreparedPages()[0];
        const TPreparedItem *name = page.Find(QStringLiteral("NomEmpr"));
        const TPreparedItem *nit = page.Find(QStringLiteral("NitEmpr"));
        const TPreparedItem *title = page.Find(QStringLiteral("Titulo"));
        const TPreparedItem *definition = page.Find(QStringLiteral("Definicion"));
        QVERIFY(name->rectMm.height() > 5 + Tol);               // grew to two lines
        QCOMPARE(name->rectMm.top(), 13.0);                     // downwards
        // The tax number box touched the name before it grew, and must touch it still. The two
        // boxes below may keep a gap, so for them it is enough not to overlap.
        QVERIFY(std::abs(nit->rectMm.top() - name->rectMm.bottom()) < Tol); // moved under it
        QVERIFY(title->rectMm.top() >= nit->rectMm.bottom() - Tol);
        QVERIFY(definition->rectMm.top() >= title->rectMm.bottom() - Tol);
        // The boxes at the right do not sit under the name and stay.
        QCOMPARE(page.Find(QStringLiteral("Pagina"))->rectMm.top(), 18.0);
        // The list starts under the grown header.
        f.AddClient({QStringLiteral("uno")});
        // Preparing again replaces the pages, so the item pointers taken above are not used from
        // here on; the page is fetched anew for the header's bottom.
        f.report.Prepare();
        const auto lines = ListLines(f.report);
        QCOMPARE(lines.size(), size_t(1));
        QVERIFY(lines[0].item->rectMm.top() >= HeaderBottom(f.report.PreparedPages()[0]) - Tol);
    }

    // Two bound but empty sources are a valid report: one page is still made. There is no fill,
    // because the grey belongs to printed list lines.
    void emptyListsGiveHeaderAndFooterOnly()
    {
        Fixture f;
        f.report.Prepare();
        QCOMPARE(f.report.PageCount(), 1);
        QVERIFY(ListLines(f.report).empty());
        const TPreparedPage &page = f.report.PreparedPages()[0];
        QVERIFY(page.Find(QStringLiteral("NomEmpr")));
        QVERIFY(page.Find(QStringLiteral("Usuario")));
        QVERIFY(page.Items(TPreparedItem::Kind::Fill).empty());
    }

    // ------------------------------------------------------------ list lines

    void listLinesInOrderClientListFirst()
    {
        // Rows go into both sources, and the order on the page comes from the template's bands.
        // Entries 0 to 2 are the client's and 3 and 4 the stored ones, hence the indexes checked
        // below.
        Fixture f;
        f.AddClient({QStringLiteral("cliente uno"), QStringLiteral("cliente dos"), QStringLiteral("cliente tres")});
        f.AddStored({QStringLiteral("guardado uno"), QStringLiteral("guardado dos")});
        f.report.Prepare();
        const auto lines = ListLines(f.report);
        const QStringList texts = [&] {
            QStringList t;
            for (const Line &l : lines)
                t << l.text;
            return t;
        }();
        QCOMPARE(texts, QStringList({"cliente uno", "cliente dos", "cliente tres", "guardado uno", "guardado dos"}));
        QCOMPARE(lines[0].band, QStringLiteral("ListaCliente"));
        QCOMPARE(lines[3].band, QStringLiteral("ListaServidor"));
        // One under the other, 5 mm each, the whole width, from under the header.
        double y = 35;
        // Each line is expected where the one before it ended, so the tops run 35, 40, 45, 50, 55
        // with no gap between the two bands. The width of 195.9 is the paper's 215.9 less two
        // margins of 10.
        for (const Line &l : lines) {
            QCOMPARE(l.item->rectMm.left(), 10.0);
            QVERIFY(std::abs(l.item->rectMm.width() - 195.9) < Tol);
            QVERIFY2(std::abs(l.item->rectMm.top() - y) < Tol, qPrintable(l.text));
            QVERIFY(std::abs(l.item->rectMm.height() - 5) < Tol);
            y = l.item->rectMm.bottom();
        }
    }

    void oddLinesFilledCounterPerBand_data()
    {
        QTest::addColumn<int>("clientCount");
        QTest::addColumn<int>("storedCount");
        QTest::newRow("three client entries") << 3 << 0;
        QTest::newRow("three client, two stored") << 3 << 2;
        QTest::newRow("two client, three stored") << 2 << 3;
        QTest::newRow("stored only") << 0 << 4;
    }
    void oddLinesFilledCounterPerBand()
    {
        QFETCH(int, clientCount);
        QFETCH(int, storedCount);
        Fixture f;
        for (int i = 1; i <= clientCount; ++i)
            f.AddClient({QStringLiteral("c%1").arg(i)});
        for (int i = 1; i <= storedCount; ++i)
            f.AddStored({QStringLiteral("s%1").arg(i)});
        f.report.Prepare();
        const TPreparedPage &page = f.report.PreparedPages()[0];
        const auto lines = ListLines(f.report);
        QCOMPARE(int(lines.size()), clientCount + storedCount);
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line &l = lines[i];
            // The client entries come first, so a stored entry's number is its index less the
            // client count, plus one. With 2 client entries, index 3 gives 3 - 2 + 1 = 2.
            const int expectedLine = int(i) < clientCount ? int(i) + 1 : int(i) - clientCount + 1;
            QCOMPARE(l.line, expectedLine);
            const TPreparedItem *fill = FillUnder(page, *l.item);
            if (l.line % 2 == 1) {
                QVERIFY2(fill, qPrintable(l.text));
                QCOMPARE(fill->color, QColor(233, 233, 233));
                QCOMPARE(fill->color.rgb() & 0xFFFFFF, QRgb(0xE9E9E9)); // 15329769 as BGR, the same grey
            } else {
                QVERIFY2(!fill, qPrintable(l.text));
            }
            // The font stays the list's font on either background.
            QCOMPARE(l.item->layout.font.pixelSize(), 13);
            QVERIFY(!l.item->layout.font.bold());
        }
    }

    void codedEntryPrintsItsCodeInBold()
    {
        Fixture f;
        // The prefix between the tags becomes bold and the tags vanish, while the two blanks after
        // it are kept.
        f.AddClient({QStringLiteral("<b>E0042:</b>  La cuenta 51050501 no existe")});
        f.report.Prepare();
        const auto lines = ListLines(f.report);
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].text, QStringLiteral("E0042:  La cuenta 51050501 no existe"));
        const auto laidOut = lines[0].item->Document();
        // QTextCursor takes a non-const document, hence the cast; the cursor is used for reading
        // only.
        QTextCursor c(const_cast<QTextDocument *>(laidOut->Document()));
        // charFormat describes the character before the cursor. Position 1 therefore reads the "E"
        // of the code, and position 10 the "a" of "La", which lies after the six characters of the
        // code and two blanks.
        c.setPosition(1);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        c.setPosition(10);
        QVERIFY(c.charFormat().fontWeight() != int(QFont::Bold));
    }

    void longEntryGrowsItsBand()
    {
        Fixture f;
        // 120 words are far more than one line holds, yet few enough for the entry and its two
        // short neighbours to stay on the first page, where the fills are looked up.
        const QString longText = LongText(120);
        f.AddClient({QStringLiteral("corta"), longText, QStringLiteral("siguiente")});
        f.report.Prepare();
        const auto lines = ListLines(f.report);
        QCOMPARE(lines.size(), size_t(3));
        const TPreparedItem &big = *lines[1].item;
        // As tall as its text at the box's width, at least several lines.
        const TBoxDocument measured(longText, true, big.layout.font, Qt::AlignLeft, 195.9 - 2 * 2 * 25.4 / 96);
        QVERIFY(measured.LineBottomsMm().size() >= 4);
        // The item is the text's height plus two pixels at 96 to the inch, 2 * 25.4 / 96 = 0.53
        // mm. The layout measured above is likewise narrower than the box, by four pixels or 1.06
        // mm, as a wider one could wrap differently.
        QVERIFY(std::abs(big.rectMm.height() - (measured.HeightMm() + 2 * 25.4 / 96)) < Tol);
        QVERIFY(big.rectMm.height() > 15);
        // Its fill grows with it; the next entry follows right under it.
        QCOMPARE(FillUnder(f.report.PreparedPages()[0], big), nullptr); // line 2
        QVERIFY(std::abs(lines[2].item->rectMm.top() - big.rectMm.bottom()) < Tol);
        QVERIFY(FillUnder(f.report.PreparedPages()[0], *lines[2].item));
        QCOMPARE(FillUnder(f.report.PreparedPages()[0], *lines[2].item)->rectMm.height(), 5.0);
    }

    void threeHundredEntriesSpreadOverPages()
    {
        Fixture f;
        QStringList texts;
        for (int i = 1; i <= 300; ++i)
            texts << QStringLiteral("Entrada %1 del registro").arg(i);
        f.AddClient(texts);
        f.report.Prepare();
        // 5 mm a line in 279.4 - 20 - 25 - 4 mm of body: 46 lines a page.
        QCOMPARE(f.report.PageCount(), 7);
        // The body is 230.4 mm high and 230.4 / 5 = 46.08, so 46 lines fit with 0.4 mm to spare.
        // Six full pages take 276 entries and the seventh the last 24. A slightly taller line or
        // header would change all these numbers.
        const auto lines = ListLines(f.report);
        QCOMPARE(int(lines.size()), 300);
        for (int i = 0; i < 300; ++i) {
            const auto &got = lines[static_cast<size_t>(i)];
            QCOMPARE(got.text, texts[i]);
            // The line counter runs on across page breaks; it does not restart at the top of a
            // page.
            QCOMPARE(got.line, i + 1);
            // Page numbers start at 1 and the vector at 0, hence the subtraction.
            QVERIFY(got.item->rectMm.top() >= HeaderBottom(f.report.PreparedPages()[static_cast<size_t>(got.page - 1)]) - Tol);
            QVERIFY(got.item->rectMm.bottom() <= FooterTop + Tol);
        }
        // Header and footer are printed again on each page at the same place, and the page number
        // follows the page.
        for (const TPreparedPage &page : f.report.PreparedPages()) {
            QCOMPARE(page.Find(QStringLiteral("NomEmpr"))->text, QStringLiteral("Compañía de Prueba S.A."));
            QCOMPARE(page.Find(QStringLiteral("Pagina"))->text, QStringLiteral("Página: %1").arg(page.number));
            QCOMPARE(page.Find(QStringLiteral("Pagina"))->rectMm.topLeft(), QPointF(180, 18));
            QCOMPARE(page.Find(QStringLiteral("Usuario"))->rectMm.top(), FooterTop);
        }
        // Indexes 45 and 46 are entries 46 and 47, the last of page 1 and the first of page 2.
        QCOMPARE(lines[45].page, 1);
        QCOMPARE(lines[46].page, 2);
    }

    void longEntryContinuesOnTheNextPage()
    {
        Fixture f;
        QStringList texts;
        // 44 short entries take 220 of the 230.4 mm of body. That leaves 10.4 mm for entry 45,
        // which is room for a few of its lines but not for all 200 words, so it must be cut.
        for (int i = 1; i <= 44; ++i)
            texts << QStringLiteral("Entrada %1").arg(i);
        const QString longText = LongText(200);
        texts << longText << QStringLiteral("después");
        f.AddClient(texts);
        f.report.Prepare();
        QCOMPARE(f.report.PageCount(), 2);
        const TPreparedPage &p1 = f.report.PreparedPages()[0];
        const TPreparedPage &p2 = f.report.PreparedPages()[1];
        const TPreparedItem *first = nullptr;
        // The band's name and the line number pick out the entry. All lines of the band share one
        // box name, so Find by box alone could not tell which of them is meant.
        for (const TPreparedItem *i : p1.Items(TPreparedItem::Kind::Text, QStringLiteral("ListaCliente"))) {
            if (i->line == 45)
                first = i;
        }
        QVERIFY(first);
        QCOMPARE(first->piece, 0);
        // The second argument asks for piece 1, the part carried over. It keeps the line number of
        // the entry it belongs to.
        const TPreparedItem *rest = p2.Find(QStringLiteral("TxtErroCliente"), 1);
        QVERIFY(rest);
        QCOMPARE(rest->line, 45);
        // The first part fills the page down to a line's end; the rest starts
        // under the header of the next page and holds the other lines.
        QVERIFY(first->rectMm.bottom() <= FooterTop + Tol);
        // The gap left at the foot of the page is smaller than one line entry, so no space is
        // wasted by moving the whole text on.
        QVERIFY(FooterTop - first->rectMm.bottom() < 5);
        QVERIFY(std::abs(rest->rectMm.top() - 35) < Tol);
        const auto laidOut = first->Document();
        const TBoxDocument &doc = *laidOut;
        // How far down the text the cut lies: the height of the piece less the offset at which the
        // text starts in it. A piece 10 mm high whose text starts at 0.26 shows 9.74 mm, and that
        // must be the bottom of some line, or letters would be sliced in two.
        const double printed = first->rectMm.height() - first->textTopMm;
        bool atLineEnd = false;
        for (double b : doc.LineBottomsMm())
            atLineEnd = atLineEnd || std::abs(b - printed) < Tol;
        QVERIFY2(atLineEnd, "the page ends between two lines");
        // Both pieces come from one layout of the whole entry. Their heights add up to the uncut
        // height, so nothing is lost or printed twice, and the padding is counted once.
        QVERIFY(std::abs(first->rectMm.height() + rest->rectMm.height()
                         - (doc.HeightMm() + 2 * 25.4 / 96)) < Tol);
        // The second piece draws the same text shifted up by what was already printed, so its
        // offset is negative: 0.26 - 10 = -9.74 in the example above.
        QVERIFY(std::abs(rest->textTopMm - (first->textTopMm - first->rectMm.height())) < Tol); // carries on from the cut
        // Odd line: both parts on grey.
        QVERIFY(FillUnder(p1, *first));
        // Each piece has a fill of its own, found by its piece number. The parity is that of entry
        // 45, so the rest does not change colour on the new page.
        QVERIFY(FillUnder(p2, *rest));
        // The entry after it follows the rest.
        const auto lines = ListLines(f.report);
        // ListLines leaves the carried-over piece out, so the last line is the entry that follows
        // it.
        QCOMPARE(lines.back().text, QStringLiteral("después"));
        QCOMPARE(lines.back().page, 2);
        QVERIFY(std::abs(lines.back().item->rectMm.top() - rest->rectMm.bottom()) < Tol);
    }

    void secondPreparationStartsAfresh()
    {
        Fixture f;
        // 100 entries at 46 a page make 46 + 46 + 8, three pages; the second run has to shrink to
        // one, which shows that no old page is left over.
        QStringList many;
        for (int i = 0; i < 100; ++i)
            many << QStringLiteral("primera %1").arg(i);
        f.AddClient(many);
        f.report.Prepare();
        QCOMPARE(f.report.PageCount(), 3);
        f.cliente.Clear();
        f.AddClient({QStringLiteral("segunda")});
        // The variables are asked for again in each preparation, so the new title must appear
        // without binding anything anew.
        f.answers[QStringLiteral("gStTituloReporte")] = QStringLiteral("Otro título");
        f.report.Prepare();
        QCOMPARE(f.report.PageCount(), 1);
        const auto lines = ListLines(f.report);
        QCOMPARE(lines.size(), size_t(1));
        QCOMPARE(lines[0].text, QStringLiteral("segunda"));
        // The counters start over too: both the line and the page number are 1 again.
        QCOMPARE(lines[0].line, 1);
        QCOMPARE(f.report.PreparedPages()[0].Find(QStringLiteral("Titulo"))->text, QStringLiteral("Otro título"));
        QCOMPARE(f.report.PreparedPages()[0].Find(QStringLiteral("Pagina"))->text, QStringLiteral("Página: 1"));
    }

    void unboundSourceLeavesNoPages()
    {
        Fixture f;
        f.AddClient({QStringLiteral("x")});
        // A successful run comes first on purpose, so that the zero page count below proves the
        // earlier page was dropped and not merely never made.
        f.report.Prepare();
        QCOMPARE(f.report.PageCount(), 1);
        f.report.SetDataSource(QStringLiteral("QryGnDloge"), nullptr);
        // A source without rows is fine, but a null one is an error, even though the other list
        // has an entry to print.
        QVERIFY_THROWS_EXCEPTION(EReportError, f.report.Prepare());
        QCOMPARE(f.report.PageCount(), 0);
        QVERIFY(!f.report.IsPrepared());
        QTemporaryDir dir;
        // Exporting after the failed run must throw before a file is created, so no stale or empty
        // PDF is left behind.
        QVERIFY_THROWS_EXCEPTION(EReportError, f.report.ExportPdf(dir.filePath(QStringLiteral("x.pdf"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.pdf"))));
    }

    // ------------------------------------------------------------ bad input

    void badHtmlPrintsAsText_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("printed");
        // Only the log's own code prefix is markup; a value's tags print.
        QTest::newRow("unclosed bold") << "<b>E1: nunca se cierra" << "<b>E1: nunca se cierra";
        QTest::newRow("closing without opening") << "texto</b> suelto" << "texto</b> suelto";
        QTest::newRow("bold of a value") << "Cuenta [<b>x</b>]" << "Cuenta [<b>x</b>]";
        QTest::newRow("a huge font") << "<font size=\"2000\">x</font>" << "<font size=\"2000\">x</font>";
        QTest::newRow("italics") << "<i>x</i>" << "<i>x</i>";
        // The outer pair around the code is taken as markup and removed, but the tag inside it is
        // not and prints with the code.
        QTest::newRow("a tag inside the code") << "<b><i>E1:</b>  x" << "<i>E1:  x";
        QTest::newRow("unknown tag") << "<foo>x</foo> y" << "<foo>x</foo> y";
        QTest::newRow("script") << "<script>alert(1)</script>" << "<script>alert(1)</script>";
        QTest::newRow("picture from a file") << "<img src=\"/etc/hostname\">" << "<img src=\"/etc/hostname\">";
        QTest::newRow("table") << "<table><tr><td>a</td></tr></table>" << "<table><tr><td>a</td></tr></table>";
        QTest::newRow("comparison signs") << "saldo < 0 & tope > 10" << "saldo < 0 & tope > 10";
        QTest::newRow("half a tag") << "valor <b" << "valor <b";
        QTest::newRow("entity") << "&nbsp;&lt;" << "&nbsp;&lt;";
        // Text from a row is not searched for variables. The fixture does answer the first of
        // these names, so "ADMIN" would show up here if it were.
        QTest::newRow("brackets") << "[gStCodUsua] [Page#]" << "[gStCodUsua] [Page#]";
        QTest::newRow("blank runs kept") << "a   b" << "a   b";
        // An entry without text still takes a full line of 5 mm and a line number.
        QTest::newRow("empty") << "" << "";
    }
    void badHtmlPrintsAsText()
    {
        QFETCH(QString, entry);
        QFETCH(QString, printed);
        Fixture f;
        // The second entry is there to show that nothing spills over from the first, neither its
        // height nor its formatting.
        f.AddClient({entry, QStringLiteral("siguiente")});
        f.report.Prepare();
        QCOMPARE(f.report.PageCount(), 1);
        const auto lines = ListLines(f.report);
        QCOMPARE(lines.size(), size_t(2));
        QCOMPARE(lines[0].text, printed);
        QVERIFY(std::abs(lines[0].item->rectMm.height() - 5) < Tol); // one line
        QVERIFY(std::abs(lines[1].item->rectMm.top() - lines[0].item->rectMm.bottom()) < Tol);
        QVERIFY(lines[1].item->Document()->PlainText() == QStringLiteral("siguiente"));
        const auto next = lines[1].item->Document();
        QTextCursor c(const_cast<QTextDocument *>(next->Document()));
        c.setPosition(1);
        QVERIFY2(c.charFormat().fontWeight() != int(QFont::Bold), "an open tag does not reach the next entry");
    }

    void logoCentredAndScaled_data()
    {
        QTest::addColumn<QByteArray>("logo");
        QTest::addColumn<QRectF>("rect"); // empty: no picture
        QTest::newRow("no logo") << QByteArray() << QRectF();
        // Not null, so this one does reach the row as an empty field, unlike the row above, where
        // the field is missing.
        QTest::newRow("empty bytes") << QByteArray("") << QRectF();
        // Begins like a GIF but cannot be decoded; a broken logo is left out and must not stop the
        // report.
        QTest::newRow("not an image") << QByteArray("GIF89a garbage bytes") << QRectF();
        // 4 x 2.5 cm box at the top left of the header.
        QTest::newRow("wide logo") << Png(200, 50) << QRectF(10, 10 + 7.5, 40, 10);
        // The height decides here: 100 pixels become 25 mm, so 50 become 12.5, and (40 - 12.5) / 2
        // = 13.75 mm stay free on each side. The wide logo is the reverse case, 40 by 10 mm with
        // 7.5 above and below.
        QTest::newRow("tall logo") << Png(50, 100) << QRectF(10 + 13.75, 10, 12.5, 25);
        // 8 to 5 is the ratio of the box itself, so the picture fills all of it; this also shows
        // that small pictures are enlarged.
        QTest::newRow("small logo scaled up") << Png(8, 5) << QRectF(10, 10, 40, 25);
    }
    void logoCentredAndScaled()
    {
        QFETCH(QByteArray, logo);
        QFETCH(QRectF, rect);
        Fixture f(QStringLiteral("Empresa"), logo);
        f.report.Prepare();
        const auto images = f.report.PreparedPages()[0].Items(TPreparedItem::Kind::Image);
        // An empty rectangle in the table means that no picture is expected. The test returns
        // here, since the checks below read the first image.
        if (rect.isEmpty()) {
            QVERIFY(images.empty());
            QVERIFY(f.report.PreparedPages()[0].Find(QStringLiteral("NomEmpr"))); // the rest prints
            return;
        }
        QCOMPARE(images.size(), size_t(1));
        const QRectF got = images[0]->rectMm;
        QVERIFY2(std::abs(got.x() - rect.x()) < Tol && std::abs(got.y() - rect.y()) < Tol
                     && std::abs(got.width() - rect.width()) < Tol && std::abs(got.height() - rect.height()) < Tol,
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
        QVERIFY(!images[0]->image.isNull());
    }

    // ------------------------------------------------------------ PDF

    void pdfHoldsTheTexts()
    {
        VALTIQ_REQUIRE_POPPLER_TOOL("pdftotext");
        Fixture f(QStringLiteral("Compañía de Prueba S.A."), Png(120, 60));
        const QStringList client{QStringLiteral("<b>E0042:</b> La cuenta 51050501 no existe"),
                                 QStringLiteral("Tercero 800999 sin ciudad")};
        const QStringList stored{QStringLiteral("Documento 1234 descuadrado por 0.01"),
                                 QStringLiteral("Centro de costo vacío en el concepto 105")};
        f.AddClient(client);
        // Long enough to wrap. Its words are not among the expected texts, because the extracted
        // text may break its lines anywhere.
        f.AddClient({QStringLiteral("<b>E0107:</b> El movimiento del empleado 79845123 en el concepto 1050 "
                                    "no tiene cuenta contable para el centro de costo 2001 en la fecha de "
                                    "proceso; revise la parametrización contable del concepto y del centro "
                                    "de costo antes de volver a generar el archivo plano.")});
        f.AddStored(stored);
        f.report.Prepare();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("errores.pdf"));
        f.report.ExportPdf(pdf);
        // scripts/report-snapshot.sh keeps a copy to render and look at.
        const QString keep = qEnvironmentVariable("VALTIQ_REPORT_SNAPSHOT");
        if (!keep.isEmpty()) {
            // QFile::copy does not overwrite, so a copy kept from an earlier run has to be removed
            // first.
            QFile::remove(keep);
            QVERIFY(QFile::copy(pdf, keep));
        }

        const QString text = TestSuite::PdfText(pdf);
        QVERIFY2(!text.isNull(), "pdftotext failed");
        // The definition is looked for without its trailing blank, and the coded entry without its
        // tags.
        const QStringList expected{
            QStringLiteral("Compañía de Prueba S.A."), QStringLiteral("NIT: 900123456-7"),
            QStringLiteral("Archivo Plano Contable Solmarenta"), QStringLiteral("Log de Inconsistencias"),
            QStringLiteral("Página: 1"), QStringLiteral("Fecha: ") + DateToStr(Date()),
            QStringLiteral("E0042: La cuenta 51050501 no existe"), QStringLiteral("Tercero 800999 sin ciudad"),
            stored[0], stored[1], QStringLiteral("ValtiQ: CNMPLSOL"), QStringLiteral("Usuario: ADMIN"),
            ReportBranding::ProductLabel(), ReportBranding::SupplierName()};
        for (const QString &e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" not in:\n") + text));
        QVERIFY(!text.contains(QStringLiteral("<b>")));
    }

    void pdfHasOnePagePerPreparedPage()
    {
        // The tool is optional on the machine: without it the test is reported as skipped, not as
        // failed.
        const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
        if (pdfinfo.isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        Fixture f;
        QStringList texts;
        for (int i = 0; i < 300; ++i)
            texts << QStringLiteral("Entrada %1").arg(i);
        // Uses the stored list, so that paging is also exercised for the second band; the other
        // long tests fill the client list.
        f.AddStored(texts);
        f.report.Prepare();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("largo.pdf"));
        f.report.ExportPdf(pdf);
        QProcess p;
        p.start(pdfinfo, {pdf});
        // Gives false if the program could not start or has not ended within 30 seconds, so a
        // hanging tool does not block the run.
        QVERIFY(p.waitForFinished(30000));
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        QVERIFY2(m.hasMatch(), qPrintable(info));
        // Compared with the report's own count and not with a fixed number, so the test stays
        // valid if the page layout changes.
        QCOMPARE(m.captured(1).toInt(), f.report.PageCount());
        // Letter paper: 612 x 792 points.
        QVERIFY2(info.contains(QStringLiteral("612 x 792")), qPrintable(info));
    }

    void pdfToAMissingFolderFails()
    {
        Fixture f;
        // Prepared beforehand so that the exception comes from the path; exporting an unprepared
        // report throws the same type.
        f.report.Prepare();
        QVERIFY_THROWS_EXCEPTION(EReportError, f.report.ExportPdf(QStringLiteral("/nonexistent-folder/x.pdf")));
    }
};

// Supplies main and the application object that fonts need. The class is declared in a .cpp file,
// so the moc output has to be included after it.
QTEST_MAIN(TstReport)
#include "tst_report.moc"
