// The preview window over the prepared error report: zoom, pages, find,
// page set-up, saving, printing to a file, and the batch host's PDF.

#include "platform/Dialogs.h"
#include "platform/FormatSettings.h"
#include "report/ReportPreview.h"
#include "report/ReportViewer.h"
#include "support/ErrorReport.h"
#include "support/PdfText.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ErrorReport;

namespace {

// Drives the report preview window as a user would and checks what it shows, reports and writes. A
// test builds its own fixture, fills it with entries and constructs the preview, which prepares
// the report at once. It then acts through the preview's methods or its named child widgets and
// reads back the page, zoom, highlights, status text or PDF. Two things are shared by the whole
// program and not by the fixture: the dialogs, scripted for the entire run so that messages can be
// counted, and the installed report viewer, reset before each test.
void FillPages(Fixture &f, int entries)
{
    QStringList texts;
    // Numbering starts at 1 and has no leading zeros. The find tests depend on that: "Entrada 10"
    // is also the beginning of "Entrada 100".
    for (int i = 1; i <= entries; ++i)
        texts << QStringLiteral("Entrada %1").arg(i);
    f.AddClient(texts);
}

} // namespace

class TstReportPreview : public QObject
{
    Q_OBJECT

private:
    // Installed once in initTestCase and emptied in init, so a count taken from Texts() covers the
    // current test only.
    std::shared_ptr<TScriptedDialogs> m_dialogs = std::make_shared<TScriptedDialogs>();
    // SetDialogs hands back the dialogs it replaces; they are kept here so that cleanupTestCase
    // can put them back.
    std::shared_ptr<IDialogs> m_previous;

private slots:
    void initTestCase()
    {
        SetFormatSettings(TFormatSettings());
        m_previous = SetDialogs(m_dialogs);
    }
    void cleanupTestCase() { SetDialogs(m_previous); }
    void init()
    {
        m_dialogs->Clear();
        // A failing check returns from its test at once, so a test that installs a viewer may
        // never reach its own reset. Doing it here keeps that viewer out of the next test.
        SetReportViewer(nullptr);
    }

    void opensAtOneHundredPercentOnPageOne()
    {
        Fixture f;
        // One hundred entries fill exactly three pages with the report's own paper. Page numbers
        // elsewhere in this class rest on that, so a change to the layout shows up here first.
        FillPages(f, 100);
        TReportPreview preview(f.report); // prepares the report
        QVERIFY(f.report.IsPrepared());
        QCOMPARE(preview.PageCount(), 3);
        QCOMPARE(preview.CurrentPage(), 1);
        QCOMPARE(preview.ZoomPercent(), 100);
        const auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("zoom"));
        QCOMPARE(zoom->currentText(), QStringLiteral("100 %"));
    }

    void pageNavigation_data()
    {
        QTest::addColumn<int>("goTo");
        QTest::addColumn<int>("expected");
        QTest::newRow("second page") << 2 << 2;
        QTest::newRow("last page") << 3 << 3;
        // Requests outside 1 to 3 are clamped to the nearest page and not ignored: 9 gives 3 and 0
        // gives 1.
        QTest::newRow("past the end") << 9 << 3;
        QTest::newRow("before the first") << 0 << 1;
    }
    void pageNavigation()
    {
        QFETCH(int, goTo);
        QFETCH(int, expected);
        Fixture f;
        FillPages(f, 100);
        TReportPreview preview(f.report);
        preview.GoToPage(goTo);
        QCOMPARE(preview.CurrentPage(), expected);
        // The page field must follow a jump made in code; keysAndPageField checks the other
        // direction, from the field to the page.
        QCOMPARE(preview.findChild<QSpinBox *>(QStringLiteral("pagina"))->value(), expected);
    }

    void keysAndPageField()
    {
        Fixture f;
        FillPages(f, 100);
        TReportPreview preview(f.report);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QTest::keyClick(&preview, Qt::Key_PageDown);
        QCOMPARE(preview.CurrentPage(), 2);
        QTest::keyClick(&preview, Qt::Key_PageUp);
        QCOMPARE(preview.CurrentPage(), 1);
        preview.findChild<QSpinBox *>(QStringLiteral("pagina"))->setValue(3);
        QCOMPARE(preview.CurrentPage(), 3);
        // Zoom moves in steps here: 100 goes up to 125, then two steps down pass through 100 and
        // end at 75.
        QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
        QCOMPARE(preview.ZoomPercent(), 125);
        QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(preview.ZoomPercent(), 75);
    }

    void findGoesToThePageHoldingTheText()
    {
        Fixture f;
        FillPages(f, 100);
        // The stored entry is printed after the hundred client entries, which puts it on page 3.
        // The search below uses a small "c" against "Cuenta", so it also proves that case is
        // ignored.
        f.AddStored({QStringLiteral("Cuenta 51050501 inexistente")});
        TReportPreview preview(f.report);
        QVERIFY(preview.Find(QStringLiteral("cuenta 51050501")));
        QCOMPARE(preview.CurrentPage(), 3);
        const auto marks = preview.HighlightsOnPage();
        QCOMPARE(marks.size(), size_t(1));
        // The mark lies on the printed line, inside the page.
        const TPreparedItem *line = f.report.PreparedPages()[2].Find(QStringLiteral("TxtErroServidor"));
        // Page numbers count from 1 but PreparedPages() from 0, hence index 2 for page 3. The
        // width limits catch a mark that has collapsed as well as one that covers the whole line
        // instead of the words found.
        QVERIFY(line->rectMm.contains(marks[0].center()));
        QVERIFY(marks[0].width() > 10 && marks[0].width() < line->rectMm.width());
    }

    void findNextWalksTheMatchesAndWraps()
    {
        Fixture f;
        FillPages(f, 100); // "Entrada 1", "Entrada 10".."19", "Entrada 100": page 1 holds 1 and 10-19, page 3 100
        TReportPreview preview(f.report);
        // Matching is by part of the text, so among the hundred entries this finds two: entry 10
        // on page 1 and entry 100 on page 3. The third step therefore has to wrap.
        QVERIFY(preview.Find(QStringLiteral("Entrada 10")));
        QCOMPARE(preview.CurrentPage(), 1);
        QVERIFY(preview.FindNext()); // Entrada 100
        QCOMPARE(preview.CurrentPage(), 3);
        QVERIFY(preview.FindNext()); // around to Entrada 10
        QCOMPARE(preview.CurrentPage(), 1);
    }

    void findFromTheFieldAndNotFound()
    {
        Fixture f;
        FillPages(f, 10);
        TReportPreview preview(f.report);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto *edit = preview.findChild<QLineEdit *>(QStringLiteral("buscar"));
        QTest::keyClicks(edit, QStringLiteral("no aparece"));
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(preview.HighlightsOnPage().empty());
        // A failed search returns false and leaves the current page where it was.
        QVERIFY(!preview.Find(QStringLiteral("tampoco")));
        QCOMPARE(preview.CurrentPage(), 1);
        // Typed keys are added to what the field holds, so without this the search would be for
        // both texts run together. With ten entries "Entrada 7" occurs once; with a hundred, 70 to
        // 79 would match too.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("Entrada 7"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(preview.HighlightsOnPage().size(), size_t(1));
    }

    void pageSetUpPreparesAgain()
    {
        Fixture f;
        FillPages(f, 100);
        TReportPreview preview(f.report);
        QCOMPARE(preview.PageCount(), 3);
        // Leaves page 1 first, so that the later check can tell a kept page from a reset to the
        // beginning.
        preview.GoToPage(3);
        // Landscape letter: fewer lines a page, more pages.
        preview.ApplyPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                            QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        QVERIFY(preview.PageCount() > 3);
        QCOMPARE(f.report.PreparedPages()[0].paperMm, QSizeF(279.4, 215.9));
        QCOMPARE(preview.CurrentPage(), 3);
        // Margins that leave no room for the list: the old page stays.
        preview.ApplyPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                            QMarginsF(10, 120, 10, 140), QPageLayout::Millimeter));
        // Letter paper is 279.4 mm high, and margins of 120 and 140 leave only 19.4 mm for header,
        // list and footer. The refused layout must not cost the user the prepared pages: the
        // landscape ones remain, and the error arrives as a single dialog, not as an exception.
        QVERIFY(f.report.IsPrepared());
        QCOMPARE(f.report.PreparedPages()[0].paperMm, QSizeF(279.4, 215.9));
        QCOMPARE(m_dialogs->Texts().size(), 1);
        QVERIFY2(m_dialogs->Texts().first().contains(QStringLiteral("no room")), qPrintable(m_dialogs->Texts().first()));
    }

    void saveAsPdf()
    {
        VALTIQ_REQUIRE_POPPLER_TOOL("pdftotext");
        Fixture f;
        // The entry carries markup, while the text expected from the PDF has none: the tags must
        // act as formatting and not be printed.
        f.AddClient({QStringLiteral("<b>E1:</b> primera")});
        TReportPreview preview(f.report);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("guardado.pdf"));
        QVERIFY(preview.SaveAsPdf(pdf));
        QVERIFY(TestSuite::PdfText(pdf).contains(QStringLiteral("E1: primera")));
        QVERIFY(m_dialogs->Texts().isEmpty());
    }

    void saveAsPdfToAMissingFolderShowsTheError()
    {
        Fixture f;
        TReportPreview preview(f.report);
        // Failure is told twice: by the false result for the caller and by one dialog naming the
        // path for the user.
        QVERIFY(!preview.SaveAsPdf(QStringLiteral("/nonexistent-folder/x.pdf")));
        QCOMPARE(m_dialogs->Texts().size(), 1);
        QVERIFY(m_dialogs->Texts().first().contains(QStringLiteral("/nonexistent-folder/x.pdf")));
    }

    void printsThePageRange()
    {
        VALTIQ_REQUIRE_POPPLER_TOOL("pdftotext");
        Fixture f;
        FillPages(f, 100);
        TReportPreview preview(f.report);
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        // With PDF output to a file, the printing path runs without a physical printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("impreso.pdf")));
        printer.setPrintRange(QPrinter::PageRange);
        // Both ends are included, so 2 to 2 prints one page. That page must keep its number from
        // the full report, "Página: 2", and not start again at 1.
        printer.setFromTo(2, 2);
        QVERIFY(preview.PrintOn(printer));
        const QString text = TestSuite::PdfText(dir.filePath(QStringLiteral("impreso.pdf")));
        QVERIFY(text.contains(QStringLiteral("Página: 2")));
        QVERIFY(!text.contains(QStringLiteral("Página: 1")));
        QVERIFY(text.contains(QStringLiteral("Entrada 50")));
    }

    void fitsTheScreenItOpensOn_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::newRow("alone") << false;
        QTest::newRow("over a window") << true;
    }
    void fitsTheScreenItOpensOn()
    {
        QFETCH(bool, withParent);
        Fixture f;
        FillPages(f, 100);
        // Declared before the preview so that it is destroyed after it. In the other order the
        // owner would delete its child, which lives on the stack.
        QWidget owner;
        owner.resize(300, 200);
        if (withParent) {
            owner.show();
            QVERIFY(QTest::qWaitForWindowExposed(&owner));
        }
        TReportPreview preview(f.report, withParent ? &owner : nullptr);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        const QRect room = preview.screen()->availableGeometry();
        // The test's screen is smaller than the window's preferred size.
        QVERIFY(room.height() < TReportPreview::PreferredSize.height() || room.width() < TReportPreview::PreferredSize.width());
        // frameGeometry() includes the title bar and borders, which geometry() leaves out. The
        // message gives position, size and room, since a failure here depends on the display in
        // use.
        QVERIFY2(room.contains(preview.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                                        .arg(preview.frameGeometry().x())
                                                                        .arg(preview.frameGeometry().y())
                                                                        .arg(preview.frameGeometry().width())
                                                                        .arg(preview.frameGeometry().height())
                                                                        .arg(room.width())
                                                                        .arg(room.height())));
        // The status line is on it too.
        auto *status = preview.findChildren<QLabel *>().last();
        // The label's own coordinates are turned into screen coordinates to compare them with the
        // room. The status line is taken as the last QLabel among the children, so a label created
        // after it would be measured instead.
        const QRect line(status->mapToGlobal(QPoint(0, 0)), status->size());
        QVERIFY(status->isVisible());
        QVERIFY(room.contains(line));
    }

    void statusLineTellsTheLastThingDone()
    {
        Fixture f;
        FillPages(f, 10);
        TReportPreview preview(f.report);
        // The three actions run on one preview, so each check also shows that the newer message
        // has replaced the older one.
        QVERIFY(!preview.Find(QStringLiteral("no está en el informe")));
        QVERIFY(preview.StatusText().startsWith(QStringLiteral("No se encontró")));
        QTemporaryDir dir;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("impreso.pdf")));
        QVERIFY(preview.PrintOn(printer));
        QCOMPARE(preview.StatusText(), QStringLiteral("Impreso en el archivo %1.").arg(printer.outputFileName()));
        QVERIFY(preview.SaveAsPdf(dir.filePath(QStringLiteral("guardado.pdf"))));
        QCOMPARE(preview.StatusText(), QStringLiteral("Guardado en %1.").arg(dir.filePath(QStringLiteral("guardado.pdf"))));
    }

    void batchHostGetsAPdfInsteadOfTheWindow()
    {
        VALTIQ_REQUIRE_POPPLER_TOOL("pdftotext");
        Fixture f;
        f.AddStored({QStringLiteral("guardada en el servidor")});
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("lote.pdf"));
        SetReportViewer(std::make_shared<TPdfFileViewer>(pdf));
        // The cast yields null if another type of viewer is installed, so the check below proves
        // which one is in force before Show is called.
        auto *installed = dynamic_cast<TPdfFileViewer *>(&ReportViewer());
        QVERIFY(installed);
        QCOMPARE(installed->Path(), pdf);
        // Returns without a window to close.
        TReportPreview::Show(f.report);
        QVERIFY(QFile::exists(pdf));
        QVERIFY(TestSuite::PdfText(pdf).contains(QStringLiteral("guardada en el servidor")));
        // A null viewer means the default one, which opens the window.
        SetReportViewer(nullptr);
        QVERIFY(dynamic_cast<TPreviewWindowViewer *>(&ReportViewer()));
    }

    void showReturnsWhenTheWindowCloses()
    {
        Fixture f;
        f.AddClient({QStringLiteral("uno")});
        bool seen = false;
        // Show blocks in the dialog's own event loop. The zero timer is queued beforehand and
        // fires once that loop runs, finds the preview as the active modal window, notes its page
        // count and closes it, which lets Show return. Capturing by reference works because the
        // local variables outlive that call.
        QTimer::singleShot(0, [&] {
            auto *preview = qobject_cast<TReportPreview *>(QApplication::activeModalWidget());
            seen = preview && preview->PageCount() == 1;
            if (preview)
                preview->reject();
        });
        TReportPreview::Show(f.report);
        QVERIFY(seen);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated moc code has to be included
// here, after the class.
QTEST_MAIN(TstReportPreview)
#include "tst_report_preview.moc"
