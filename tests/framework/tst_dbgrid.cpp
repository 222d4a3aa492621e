/*
 * Checks the TDBGrid data grid through what a form sees of it: its column list, the item model
 * behind it and the resulting column widths. The tests get their datasets from Movements() or
 * build small ones in place, attach them to a grid, change columns, cursor or dataset, and read
 * titles and cells back through Header() and Cell(). No test leaves state for the next one. Where
 * a dataset is attached, it is declared before the grid, so the grid is destroyed first, while its
 * dataset still exists. Slots ending in _data fill the table from which QtTest runs the slot of
 * the same name once per row.
 */
#include "data/ClientDataSet.h"
#include "data/DataSetModel.h"
#include "framework/DBGrid.h"
#include "framework/DataSource.h"
#include "platform/Exception.h"

#include <QHeaderView>
#include <QStyle>
#include <QtTest>
#include <algorithm>
#include <memory>

// The forms' data grid: its columns, their titles and widths, and its binding
// to a dataset directly or through a data source.
class TstDBGrid : public QObject
{
    Q_OBJECT

private:
    static std::unique_ptr<TClientDataSet> Movements();
    // Asks the model for the title under DisplayRole, the role the header view draws, so a title
    // that comes from the field's label or name is seen here just as on screen.
    static QString Header(const TDBGrid &g, int column)
    {
        return g.model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // Row and column count from zero, and data() defaults to DisplayRole. The value is compared as
    // text, so a float of 100 has to arrive as "100".
    static QString Cell(const TDBGrid &g, int row, int column)
    {
        return g.model()->data(g.model()->index(row, column)).toString();
    }

private slots:
    void defaultColumnsAreTheFields();
    void addedColumnsReplaceTheDefaultOnes();
    void columnChangesShowAtOnce();
    void widthsSurviveAReopen();
    void clearBringsBackTheDefaultColumns();
    void columnOutOfRangeIsAListError();
    void followsTheDataSource();
    void currentRowFollowsTheCursor();
    void fittedWidthsHoldWhatIsDrawn_data();
    void fittedWidthsHoldWhatIsDrawn();
    void fittedWidthsFollowTheDataSetUpToALimit();
    void fittingMeasuresABoundedNumberOfRows_data();
    void fittingMeasuresABoundedNumberOfRows();
    void openingResetsTheGridOnce_data();
    void openingResetsTheGridOnce();
};

// Returns an open dataset with three posted rows, owned by the caller. Row i, from 1 to 3, holds
// the account "51050i", the value i * 100 and the code 800000000 + i, so the second row reads
// 510502, 200 and 800000002. The tests count on these values and on the order of the three fields.
std::unique_ptr<TClientDataSet> TstDBGrid::Movements()
{
    auto ds = std::make_unique<TClientDataSet>();
    ds->AddFieldDef(TFieldDef(QStringLiteral("COD_CONT"), TFieldType::String, 10, QStringLiteral("Cuenta")));
    // This field gets no display label on purpose: it is the case where a column title has to fall
    // back to the field name.
    ds->AddFieldDef(TFieldDef(QStringLiteral("VAL_TRAN"), TFieldType::Float));
    // A nine-digit code in a float field shows whether cells print it in full, as 800000001, and
    // not in exponent form.
    ds->AddFieldDef(TFieldDef(QStringLiteral("COD_TERC"), TFieldType::Float, 0, QStringLiteral("Tercero")));
    ds->CreateDataSet();
    for (int i = 1; i <= 3; ++i) {
        ds->Append();
        ds->FieldByName(QStringLiteral("COD_CONT")).SetAsString(QStringLiteral("51050%1").arg(i));
        ds->FieldByName(QStringLiteral("VAL_TRAN")).SetAsFloat(i * 100);
        ds->FieldByName(QStringLiteral("COD_TERC")).SetAsFloat(800000000 + i);
        ds->Post();
    }
    // Appending moves the cursor away from the top, so it is put back for tests that start from
    // the first row.
    ds->First();
    return ds;
}

void TstDBGrid::defaultColumnsAreTheFields()
{
    auto ds = Movements();
    TDBGrid grid;
    // Default columns are derived from the fields of a dataset, so a grid without one has none.
    QCOMPARE(grid.Columns().Count(), 0);
    grid.SetDataSet(ds.get());
    QCOMPARE(grid.Columns().GetState(), TDBGridColumns::State::Default);
    QCOMPARE(grid.Columns().Count(), 3);
    QCOMPARE(grid.Columns()[0].FieldName(), QStringLiteral("COD_CONT"));
    QCOMPARE(grid.Columns()[2].FieldName(), QStringLiteral("COD_TERC"));
    QCOMPARE(grid.model()->columnCount(), 3);
    QCOMPARE(grid.model()->rowCount(), 3);
    QCOMPARE(Header(grid, 0), QStringLiteral("Cuenta"));   // the display label
    QCOMPARE(Header(grid, 1), QStringLiteral("VAL_TRAN")); // the name when no label
    QCOMPARE(Cell(grid, 1, 0), QStringLiteral("510502"));
}

void TstDBGrid::addedColumnsReplaceTheDefaultOnes()
{
    auto ds = Movements();
    TDBGrid grid;
    grid.SetDataSet(ds.get());
    // The first Add moves the list from Default to Customized and drops the three derived columns:
    // the count below is 2, not 5. Columns show in the order they were added, not in field order.
    grid.Columns().Add(QStringLiteral("COD_TERC"), QStringLiteral("NIT"), 120);
    grid.Columns().Add(QStringLiteral("COD_CONT"), QString(), 80);
    QCOMPARE(grid.Columns().GetState(), TDBGridColumns::State::Customized);
    QCOMPARE(grid.Columns().Count(), 2);
    QCOMPARE(grid.model()->columnCount(), 2);
    QCOMPARE(Header(grid, 0), QStringLiteral("NIT"));
    QCOMPARE(Header(grid, 1), QStringLiteral("Cuenta")); // no title: the field's label
    QCOMPARE(Cell(grid, 0, 0), QStringLiteral("800000001"));
    QCOMPARE(Cell(grid, 2, 1), QStringLiteral("510503"));
    QCOMPARE(grid.columnWidth(0), 120);
    QCOMPARE(grid.columnWidth(1), 80);
}

void TstDBGrid::columnChangesShowAtOnce()
{
    auto ds = Movements();
    TDBGrid grid;
    grid.SetDataSet(ds.get());
    // Add returns a reference to the stored column, and the setters called on it have to reach the
    // view without a refresh. The reference is not used again once Delete(0) has run.
    TColumn &c = grid.Columns().Add(QStringLiteral("COD_CONT"));
    c.SetTitleCaption(QStringLiteral("Cuenta contable"));
    c.SetWidth(150);
    QCOMPARE(Header(grid, 0), QStringLiteral("Cuenta contable"));
    QCOMPARE(grid.columnWidth(0), 150);
    c.SetFieldName(QStringLiteral("VAL_TRAN"));
    QCOMPARE(Cell(grid, 0, 0), QStringLiteral("100"));
    grid.Columns().Delete(0);
    // Deleting the last added column leaves an empty list. This differs from Clear(), which brings
    // the default columns back.
    QCOMPARE(grid.Columns().Count(), 0);
}

void TstDBGrid::widthsSurviveAReopen()
{
    auto ds = Movements();
    TDBGrid grid;
    // The column is added before there is a dataset, so its width has to hold through the first
    // attachment as well as the reopening below.
    grid.Columns().Add(QStringLiteral("COD_CONT"), QStringLiteral("Cuenta"), 133);
    grid.SetDataSet(ds.get());
    QCOMPARE(grid.columnWidth(0), 133);
    // The packet is taken while the dataset is open. SetXMLData then opens it again by itself,
    // with no separate call, and the model reset that follows must not put the header back to
    // default widths.
    const QString xml = ds->XMLData();
    ds->Close();
    ds->SetXMLData(xml);
    QCOMPARE(grid.model()->rowCount(), 3);
    QCOMPARE(grid.columnWidth(0), 133);
}

void TstDBGrid::clearBringsBackTheDefaultColumns()
{
    auto ds = Movements();
    TDBGrid grid;
    grid.SetDataSet(ds.get());
    grid.Columns().Add(QStringLiteral("COD_TERC"));
    // The dataset stays attached, so the list can be derived again at once: one added column
    // becomes the three field columns.
    grid.Columns().Clear();
    QCOMPARE(grid.Columns().GetState(), TDBGridColumns::State::Default);
    QCOMPARE(grid.Columns().Count(), 3);
    QCOMPARE(grid.model()->columnCount(), 3);
}

void TstDBGrid::columnOutOfRangeIsAListError()
{
    TDBGrid grid;
    QVERIFY_THROWS_EXCEPTION(EListError, grid.Columns()[0]);
    // No dataset is needed for an added column. With one column the valid index is 0, so 1, equal
    // to the count, and -1 are the nearest values outside the range at either end.
    grid.Columns().Add(QStringLiteral("A"));
    QVERIFY_THROWS_EXCEPTION(EListError, grid.Columns()[1]);
    QVERIFY_THROWS_EXCEPTION(EListError, grid.Columns()[-1]);
    QVERIFY_THROWS_EXCEPTION(EListError, grid.Columns().Delete(1));
}

void TstDBGrid::followsTheDataSource()
{
    auto first = Movements();
    TClientDataSet second;
    // One differently named field and no rows, so a switch from the first dataset shows in the
    // column count (3 to 1), the row count (3 to 0) and the field name.
    second.AddFieldDef(TFieldDef(QStringLiteral("NOM_EMPR"), TFieldType::String, 20));
    second.CreateDataSet();
    TDataSource source;
    source.SetDataSet(first.get());
    TDBGrid grid;
    grid.SetDataSource(&source);
    QCOMPARE(grid.DataSet(), first.get());
    QCOMPARE(grid.model()->rowCount(), 3);
    // The grid itself is not called here: it has to learn of the new dataset from the source.
    source.SetDataSet(&second);
    QCOMPARE(grid.DataSet(), &second);
    QCOMPARE(grid.model()->rowCount(), 0);
    QCOMPARE(grid.Columns().Count(), 1);
    QCOMPARE(grid.Columns()[0].FieldName(), QStringLiteral("NOM_EMPR"));
}

void TstDBGrid::currentRowFollowsTheCursor()
{
    auto ds = Movements();
    TDBGrid grid;
    grid.SetDataSet(ds.get());
    // The cursor is moved on the dataset alone. With three rows, Last() has to bring the grid's
    // current index to row 2.
    ds->Last();
    QCOMPARE(grid.currentIndex().row(), 2);
    ds->First();
    QCOMPARE(grid.currentIndex().row(), 0);
}

void TstDBGrid::fittedWidthsHoldWhatIsDrawn_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("width"); // the column's own width
    // In these rows a different one of the three candidates is meant to be the widest in turn: the
    // title, the value and the column's own width.
    QTest::newRow("a title longer than the values") << "Identificación Proceso" << "7" << 20;
    QTest::newRow("nine-digit codes under a short title") << "NIT" << "862601234" << 20;
    QTest::newRow("a wide column keeps its width") << "NIT" << "862601234" << 300;
}
void TstDBGrid::fittedWidthsHoldWhatIsDrawn()
{
    QFETCH(QString, caption);
    QFETCH(QString, value);
    QFETCH(int, width);
    TClientDataSet ds;
    ds.AddFieldDef(TFieldDef(QStringLiteral("COD_TERC"), TFieldType::String, 20));
    ds.CreateDataSet();
    ds.Append();
    ds.FieldByName(QStringLiteral("COD_TERC")).SetAsString(value);
    ds.Post();
    TDBGrid grid;
    // Fitting is switched on before the column and the dataset arrive, so the widths are fitted as
    // part of attaching the dataset.
    grid.SetFitWidthsToContents(true);
    grid.Columns().Add(QStringLiteral("COD_TERC"), caption, width);
    grid.SetDataSet(&ds);
    QCOMPARE(Cell(grid, 0, 0), value);

    // The header draws the title of a selected row's section in bold, with
    // the style's margin at each side; a cell draws its value inside the
    // focus frame's margin and a pixel at each side.
    QFont bold = grid.horizontalHeader()->font();
    bold.setBold(true);
    const int margin = grid.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid.horizontalHeader());
    const int title = QFontMetrics(bold).horizontalAdvance(caption) + 2 * margin;
    const int cellMargin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    const int cell = QFontMetrics(grid.font()).horizontalAdvance(value) + 2 * cellMargin;
    // The column's own width is a lower bound, not a fixed size. With a title of 60, a cell of 80
    // and a width of 20, the need is 80 and the checks accept 80 to 84; with a width of 300 they
    // accept 300 to 304.
    const int needed = std::max({title, cell, width});
    QVERIFY2(grid.columnWidth(0) >= needed, qPrintable(QStringLiteral("%1 < %2 (title %3, value %4)")
                                                           .arg(grid.columnWidth(0)).arg(needed).arg(title).arg(cell)));
    // And no wider than a few pixels of frame beyond that.
    QVERIFY2(grid.columnWidth(0) <= needed + 4, qPrintable(QString::number(grid.columnWidth(0))));
}

void TstDBGrid::fittedWidthsFollowTheDataSetUpToALimit()
{
    const auto oneRow = [](const QString &value) {
        auto ds = std::make_unique<TClientDataSet>();
        ds->AddFieldDef(TFieldDef(QStringLiteral("OBS_ERVA"), TFieldType::String, 250));
        ds->CreateDataSet();
        ds->Append();
        ds->FieldByName(QStringLiteral("OBS_ERVA")).SetAsString(value);
        ds->Post();
        return ds;
    };
    auto shortValue = oneRow(QStringLiteral("Enero"));
    auto longValue = oneRow(QString(300, QLatin1Char('W')));
    TDBGrid grid;
    grid.SetFitWidthsToContents(true);
    grid.Columns().Add(QStringLiteral("OBS_ERVA"), QStringLiteral("Obs"), 10);
    grid.SetDataSet(shortValue.get());
    // More than 10 shows that fitting widened the column beyond its own width; less than the limit
    // shows that this value was not cut.
    const int narrow = grid.columnWidth(0);
    QVERIFY(narrow > 10);
    QVERIFY(narrow < TDBGrid::MaxFittedValueWidth);
    // A value wider than the limit is cut there (and elided when drawn).
    grid.SetDataSet(longValue.get());
    QCOMPARE(grid.columnWidth(0), TDBGrid::MaxFittedValueWidth);
    // Returning to the short value has to give the first width again, so fitting starts afresh for
    // each dataset and does not keep the widest result so far.
    grid.SetDataSet(shortValue.get());
    QCOMPARE(grid.columnWidth(0), narrow);
}

void TstDBGrid::fittingMeasuresABoundedNumberOfRows_data()
{
    QTest::addColumn<int>("wideRow");
    QTest::addColumn<bool>("fitted");
    QTest::newRow("the wide value in the first row") << 0 << true;
    // Rows count from zero, so the last one measured is FittedRows - 1 and row FittedRows is the
    // first one left out. With a limit of 100 these would be rows 99 and 100.
    QTest::newRow("the wide value in the last row measured") << TDBGrid::FittedRows - 1 << true;
    QTest::newRow("the wide value past the rows measured") << TDBGrid::FittedRows << false;
}
void TstDBGrid::fittingMeasuresABoundedNumberOfRows()
{
    QFETCH(int, wideRow);
    QFETCH(bool, fitted);
    const QString wide(30, QLatin1Char('W'));
    TClientDataSet ds;
    ds.AddFieldDef(TFieldDef(QStringLiteral("OBS_ERVA"), TFieldType::String, 250));
    ds.CreateDataSet();
    // The loop includes FittedRows itself, which gives one row more than is measured; without it
    // the last case would have no row for its wide value.
    for (int r = 0; r <= TDBGrid::FittedRows; ++r) {
        ds.Append();
        ds.FieldByName(QStringLiteral("OBS_ERVA")).SetAsString(r == wideRow ? wide : QStringLiteral("a"));
        ds.Post();
    }
    TDBGrid grid;
    grid.SetFitWidthsToContents(true);
    grid.Columns().Add(QStringLiteral("OBS_ERVA"), QStringLiteral("Obs"), 10);
    grid.SetDataSet(&ds);
    QCOMPARE(grid.model()->rowCount(), TDBGrid::FittedRows + 1);
    const int wideWidth = QFontMetrics(grid.font()).horizontalAdvance(wide);
    // The text has to fit below the width limit. Otherwise the column would be cut there and the
    // comparison below would fail for a reason unrelated to the number of rows.
    QVERIFY(wideWidth < TDBGrid::MaxFittedValueWidth);
    // Both sides are booleans: the column holds the wide text exactly when its row is among those
    // measured.
    QCOMPARE(grid.columnWidth(0) >= wideWidth, fitted);
}

void TstDBGrid::openingResetsTheGridOnce_data()
{
    QTest::addColumn<bool>("fromXml");
    QTest::newRow("opened") << false;
    QTest::newRow("loaded from a data packet") << true;
}
void TstDBGrid::openingResetsTheGridOnce()
{
    QFETCH(bool, fromXml);
    const QString xml = Movements()->XMLData();
    TClientDataSet ds;
    ds.AddFieldDef(TFieldDef(QStringLiteral("COD_CONT"), TFieldType::String, 10, QStringLiteral("Cuenta")));
    TDBGrid grid;
    grid.SetFitWidthsToContents(true);
    grid.SetDataSet(&ds);
    // The spy is made after the closed dataset is attached, so a reset caused by attaching is not
    // counted. It is not cleared later, so the counts below are running totals: 1 after opening, 2
    // after closing and 3 after opening again.
    QSignalSpy resets(grid.DataModel(), &QAbstractItemModel::modelReset);
    // The two ways to open end differently: the packet brings the three rows of Movements(), while
    // CreateDataSet gives an empty table from the field definition.
    fromXml ? ds.SetXMLData(xml) : ds.CreateDataSet();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(grid.model()->rowCount(), fromXml ? 3 : 0);
    QCOMPARE(Header(grid, 0), QStringLiteral("Cuenta"));
    // Closed, it shows nothing; opened again, its rows once more.
    ds.Close();
    QCOMPARE(resets.count(), 2);
    QCOMPARE(grid.model()->rowCount(), 0);
    fromXml ? ds.SetXMLData(xml) : ds.CreateDataSet();
    QCOMPARE(resets.count(), 3);
    QCOMPARE(grid.model()->rowCount(), fromXml ? 3 : 0);
}

// Supplies a main() with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstDBGrid)
#include "tst_dbgrid.moc"
