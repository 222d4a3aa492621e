// Templates as data: what a template file may say and what it may not, and
// a second, small template laid out by the same engine.

#include "report/Report.h"
#include "report/ReportDataSource.h"
#include "report/ReportError.h"
#include "report/ReportTemplate.h"

#include <QTest>

namespace {

// Checks report templates written as JSON, from parsing to finished pages. One group loads the
// error report's template and reads back its page, bands and data sources; another feeds faulty
// templates to the parser and compares the error texts. The last test takes the small delivery
// note below through the whole path: FromJson builds the template, TReport gets its data sources
// by name, Prepare lays out the pages, and the items on them are compared with positions worked
// out from the template. Computed edges are compared within the tolerance defined here.
constexpr double Tol = 0.01;

// JSON written with single quotes, to keep the samples readable here.
QByteArray J(const char *json)
{
    // Every single quote is replaced, so a sample cannot contain an apostrophe in its texts.
    return QByteArray(json).replace('\'', '"');
}

// A delivery note: a header with a grown box and a box under it, a line per
// item with its number, bands that do not split, and a footer.
const QByteArray DeliveryNote = J("{\n"
    "  'name': 'Remisión',\n"
    "  'units': 'mm',\n"
    "  'page': { 'width': 148, 'height': 105, 'margins': { 'left': 5, 'top': 5, 'right': 5, 'bottom': 5 } },\n"
    "  'font': { 'family': 'Arial', 'px': 10 },\n"
    "  'variables': { 'Cliente': 'Sin cliente' },\n"
    "  'pageHeader': {\n"
    "    'name': 'Cabeza', 'height': 12, 'stretch': true,\n"
    "    'boxes': [\n"
    "      { 'name': 'Nota', 'text': '[Notas.TEXTO]', 'left': 0, 'top': 0, 'width': 60, 'height': 5, 'stretch': true },\n"
    "      { 'name': 'Debajo', 'text': 'Cliente: [Cliente]', 'left': 30, 'top': 5, 'width': 40, 'height': 5, 'shift': 'whenOverlapped' },\n"
    "      { 'name': 'Aparte', 'text': 'fijo', 'left': 80, 'top': 5, 'width': 20, 'height': 5, 'shift': 'whenOverlapped' },\n"
    "      { 'name': 'Quieto', 'text': 'quieto', 'left': 0, 'top': 8, 'width': 20, 'height': 3 }\n"
    "    ]\n"
    "  },\n"
    "  'dataBands': [\n"
    "    { 'name': 'Items', 'dataSource': 'Items', 'height': 30,\n"
    "      'boxes': [\n"
    "        { 'name': 'Numero', 'text': '[Line#].', 'left': 0, 'top': 0, 'width': 10, 'height': 30, 'align': 'right', 'valign': 'bottom' },\n"
    "        { 'name': 'Articulo', 'text': '[Items.NOMBRE]', 'left': 12, 'top': 0, 'width': 100, 'height': 30, 'fill': '#FFEEDD' }\n"
    "      ] }\n"
    "  ],\n"
    "  'pageFooter': { 'name': 'Pie', 'height': 5,\n"
    "    'boxes': [ { 'name': 'Hoja', 'text': 'Hoja [Page#]', 'left': 0, 'top': 0, 'width': 138, 'height': 5, 'align': 'center' } ] }\n"
    "}");

} // namespace

class TstReportTemplate : public QObject
{
    Q_OBJECT

private slots:
    void errorTemplateLoadsFromTheResources()
    {
        const TReportTemplate t = TReportTemplate::Load(QStringLiteral(":/report/templates/errores.json"));
        QCOMPARE(t.page.widthMm, 215.9);
        QCOMPARE(t.page.heightMm, 279.4);
        QCOMPARE(t.page.marginsMm, QMarginsF(10, 10, 10, 10));
        QVERIFY(t.PageHeader());
        QVERIFY(t.PageFooter());
        QCOMPARE(t.DataBands().size(), size_t(2));
        QCOMPARE(t.DataBands()[0]->dataSource, QStringLiteral("CdsRptErrores"));
        QCOMPARE(t.DataBands()[1]->dataSource, QStringLiteral("QryGnDloge"));
        // QryGnEmpre belongs to neither data band, so the list also gathers sources named
        // elsewhere in the template. The comparison fixes the order as well.
        QCOMPARE(t.DataSourceNames(), QStringList({"QryGnEmpre", "CdsRptErrores", "QryGnDloge"}));
    }

    void rejectsBadTemplates_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("message"); // part of the error's text
        // Has no outer braces because withBox adds them. %1 stands where the box goes.
        const QByteArray band = J("'dataBands': [{'dataSource': 'S', 'height': 1, 'boxes': [ %1 ]}]");
        // Wraps one faulty box in an otherwise valid template, so that the box is the only thing
        // to reject. The band is copied first because replace() changes the array it is called on,
        // and the same band serves all the rows.
        auto withBox = [&](const QByteArray &box) { return QByteArray("{") + QByteArray(band).replace("%1", box) + "}"; };

        QTest::newRow("not JSON") << QByteArray("{ nope") << "not valid JSON";
        // Well-formed JSON, but with an array at the top, so it gets past the JSON parser and must
        // be stopped by the template's own check.
        QTest::newRow("not an object") << QByteArray("[1]") << "must be a JSON object";
        // A misspelt key is an error and not skipped; otherwise a header could vanish from the
        // report without a word.
        QTest::newRow("unknown key") << (J("{'pageHeadr': {}}")) << "unknown key \"pageHeadr\"";
        QTest::newRow("bad units") << (J("{'units': 'in'}")) << "is not cm or mm";
        QTest::newRow("band without height") << (J("{'dataBands': [{'dataSource': 'S'}]}")) << "\"height\" is missing";
        QTest::newRow("data band without source") << (J("{'dataBands': [{'height': 1}]}")) << "needs \"dataSource\"";
        QTest::newRow("header with a source") << (J("{'pageHeader': {'height': 1, 'dataSource': 'S'}}")) << "only a data band";
        QTest::newRow("stretching footer") << (J("{'pageFooter': {'height': 1, 'stretch': true}}")) << "keeps its height";
        QTest::newRow("negative length") << withBox(J("{'left': -1, 'top': 0, 'width': 1, 'height': 1, 'text': ''}")) << "\"left\" must be a length";
        // Errors in expressions and conditions are found while the template is read, before any
        // data source is attached.
        QTest::newRow("unclosed bracket") << withBox(J("{'left': 0, 'top': 0, 'width': 1, 'height': 1, 'text': '[Page#'}")) << "Unclosed '['";
        QTest::newRow("empty expression") << withBox(J("{'left': 0, 'top': 0, 'width': 1, 'height': 1, 'text': 'a [] b'}")) << "Empty expression";
        QTest::newRow("bad alignment") << withBox(J("{'left': 0, 'top': 0, 'width': 1, 'height': 1, 'align': 'middle'}")) << "\"align\" must be";
        QTest::newRow("bad colour") << withBox(J("{'left': 0, 'top': 0, 'width': 1, 'height': 1, 'fill': 'grey'}")) << "is not a colour";
        QTest::newRow("bad condition") << withBox(J("{'left': 0, 'top': 0, 'width': 1, 'height': 1, 'highlight': {'condition': '(<Line> MOD', 'fill': '#E9E9E9'}}")) << "Invalid condition";
        QTest::newRow("picture not a field") << withBox(J("{'left': 0, 'top': 0, 'width': 1, 'height': 1, 'picture': 'Logo'}")) << "must name a field";
        QTest::newRow("text and picture") << withBox(J("{'left': 0, 'top': 0, 'width': 1, 'height': 1, 'picture': 'S.F', 'text': 'x'}")) << "either";
        QTest::newRow("font of no size") << withBox(J("{'left': 0, 'top': 0, 'width': 1, 'height': 1, 'font': {'px': 0}}")) << "\"px\" must be";
        // The page is 10 high; margins of 1 and 1 and a header of 8 use it all, leaving 0 for the
        // list.
        QTest::newRow("no room for the list") << (J("{'page': {'height': 10, 'margins': {'top': 1, 'bottom': 1}}, 'pageHeader': {'height': 8}}")) << "no room";
    }
    void rejectsBadTemplates()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, message);
        try {
            // The second argument is the name that error messages give for the template; the catch
            // block looks for it, so that a user can tell which file is wrong.
            TReportTemplate::FromJson(json, QStringLiteral("prueba.json"));
            // Reached only when the faulty template was accepted without an exception.
            QFAIL("accepted");
        } catch (const EReportError &e) {
            QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
            QVERIFY2(e.Message().contains(QStringLiteral("prueba.json")), qPrintable(e.Message()));
        }
    }

    void missingTemplateFile()
    {
        QVERIFY_THROWS_EXCEPTION(EReportError, TReportTemplate::Load(QStringLiteral(":/report/templates/nope.json")));
    }

    void aSecondTemplate()
    {
        // The field is called "texto" here and TEXTO in the template, so field names are matched
        // without regard to case. The text is too long for one line of the 60 mm box, which forces
        // that box to grow.
        TMemoryDataSource notes({{{QStringLiteral("texto"), QStringLiteral("Una nota larga que no cabe en una sola "
                                                                            "línea del encabezado de la remisión")}}});
        // The report is given pointers to these sources, so they are declared before it and
        // outlive it.
        TMemoryDataSource items;
        for (int i = 1; i <= 4; ++i)
            items.Append({{QStringLiteral("NOMBRE"), QStringLiteral("Artículo %1").arg(i)}});
        TReport report(TReportTemplate::FromJson(DeliveryNote));
        report.SetDataSource(QStringLiteral("Notas"), &notes);
        report.SetDataSource(QStringLiteral("items"), &items); // names without regard to case
        report.Prepare();

        // 105 mm paper: 78 mm between the 12 mm header and the 5 mm footer, two
        // items of 30 mm a page.
        QCOMPARE(report.PageCount(), 2);
        // The 78 mm are counted before the header grows. Two items take 60 mm, so the note may
        // push the header down by up to 18 mm and the page still holds both.
        const TPreparedPage &p1 = report.PreparedPages()[0];
        QCOMPARE(p1.paperMm, QSizeF(148, 105));
        const TPreparedItem *nota = p1.Find(QStringLiteral("Nota"));
        const TPreparedItem *debajo = p1.Find(QStringLiteral("Debajo"));
        QVERIFY(nota->rectMm.height() > 5);
        // Nota spans 0 to 60 mm across and Debajo 30 to 70, so they share a strip and Debajo is
        // pushed down to the new lower edge of Nota.
        QVERIFY(std::abs(debajo->rectMm.top() - nota->rectMm.bottom()) < Tol); // overlapped, moved
        // Positions are measured from the paper's edge: 5 mm of margin plus the box's own 5 make
        // 10. Aparte begins at 80 mm, clear of Nota, so the same shift setting does not move it.
        QCOMPARE(p1.Find(QStringLiteral("Aparte"))->rectMm.top(), 10.0);       // beside it, stays
        // 5 mm of margin plus 8 make 13. This box does lie under Nota, but it has no shift
        // setting.
        QCOMPARE(p1.Find(QStringLiteral("Quieto"))->rectMm.top(), 13.0);       // never shifts
        // No value for Cliente was given to the report.
        QCOMPARE(debajo->text, QStringLiteral("Cliente: Sin cliente"));         // the template's default

        const auto numbers = p1.Items(TPreparedItem::Kind::Text, QStringLiteral("Items"));
        QCOMPARE(numbers.size(), size_t(4)); // two items, two boxes each
        // Find returns the first item of that name on the page, so this is the number of item 1.
        const TPreparedItem *n2 = p1.Find(QStringLiteral("Numero"));
        QCOMPARE(n2->text, QStringLiteral("1."));
        QCOMPARE(n2->layout.alignment, Qt::AlignRight);
        QVERIFY(n2->textTopMm > 25); // at the bottom of its 30 mm
        // Only Articulo has a fill, so there is one coloured area for each of the two items.
        QCOMPARE(p1.Items(TPreparedItem::Kind::Fill).size(), size_t(2));
        QCOMPARE(p1.Items(TPreparedItem::Kind::Fill)[0]->color, QColor(0xFF, 0xEE, 0xDD));
        QCOMPARE(p1.Find(QStringLiteral("Hoja"))->text, QStringLiteral("Hoja 1"));
        // The footer sits at the bottom of the page, whatever the list leaves free: 105 less 5 of
        // margin and 5 of height is 95.
        QCOMPARE(p1.Find(QStringLiteral("Hoja"))->rectMm.top(), 95.0);

        // A band that may not split moves whole to the next page.
        const TPreparedPage &p2 = report.PreparedPages()[1];
        const auto second = p2.Items(TPreparedItem::Kind::Text, QStringLiteral("Items"));
        QCOMPARE(second.size(), size_t(4));
        // Line numbers run on across pages: items 1 and 2 are on the first, so this page begins
        // with 3.
        QCOMPARE(second[0]->text, QStringLiteral("3."));
        // Piece 0 marks the start of a box, so the item was not cut with its remainder carried
        // over.
        QCOMPARE(second[0]->piece, 0);
        QCOMPARE(p2.Find(QStringLiteral("Hoja"))->text, QStringLiteral("Hoja 2"));
    }
};

QTEST_MAIN(TstReportTemplate)
#include "tst_report_template.moc"
