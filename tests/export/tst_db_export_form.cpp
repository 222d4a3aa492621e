// The process form of the export in process, as the load creates it, on a
// database made by valtiq-db: cancelling a run, a second Accept during a
// run, the log of failed records, a run that fails half-way, and the date
// edits and buttons.

#include "support/ExportFixture.h"
#include "support/LoadedForm.h"
#include "support/ServerSessions.h"

#include "data/ClientDataSet.h"
#include "data/DataSetModel.h"
#include "export/DtmNmPlSol.h"
#include "export/FrmNmPlSol.h"
#include "framework/RunResult.h"
#include "framework/Ugnproce.h"
#include "framework/VqFecha.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Application.h"
#include "platform/DateFormat.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/FileNameLock.h"
#include "platform/NumberFormat.h"
#include "plugin/UCrearProceso.h"
#include "progress/FrmProgress.h"

#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>

using namespace ExportFixture;

namespace {

// The success and errors sentences are the opening paragraph of a longer message, so the tests
// compare them through Sentences. The cancel question is a message of its own and is compared
// whole.
const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");
const QString kWithErrors = QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique");
const QString kCancelQuestion = QStringLiteral("Esta seguro de cancelar el proceso?");
// The export names its file after the end date of the range: 31/01/2023 gives ENE312023,
// 28/02/2023 gives FEB282023. The reference file in the data folder has this same name, so the
// constant serves for both the written and the expected file.
const QString kJanuaryFile = QStringLiteral("ValtiqENE312023");

// Calls `step` with the progress window each time the run moves it on by a
// record (its bar's value is the number of records done). The window is
// created inside the run, so it is caught when it is shown.
class ProgressWatch : public QObject
{
public:
    using Step = std::function<void(TFrmProgress &window, int done)>;

    // The filter sits on the application because the progress window does not exist yet when a
    // test builds its watch. A watch must be created before the run starts and outlive it, since
    // the window's connection calls back into this object.
    explicit ProgressWatch(Step step) : m_step(std::move(step)) { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    // Counts show events, not distinct windows. Tests read 0 as "no run was started" and 1 as "one
    // run, one window", and the count goes on over several runs while the same watch lives.
    int windowsShown = 0;

protected:
    // Returns false for each event, so the window is still shown and the application behaves as it
    // would without the watch.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *window = qobject_cast<TFrmProgress *>(watched)) {
                ++windowsShown;
                // The window is the context of the connection, so it is dropped when the run
                // destroys the window. The call is direct: the step runs inside the run's own
                // loop, between two records, which is what lets a test press Cancel or inspect the
                // form at an exact point. A value set again unchanged emits nothing, so the step
                // follows changes of the bar.
                connect(window->ProgressBar1, &QProgressBar::valueChanged, window,
                        [this, window](int value) { m_step(*window, value); });
            }
        }
        return false;
    }

private:
    Step m_step;
};

// The first paragraph of each message shown: the outcome's sentence without
// the figures under it.
QStringList Sentences(const TScriptedDialogs &dialogs)
{
    // A text without a blank line comes back whole. "Proceso Terminado Exitosamente", a blank line
    // and the figures yields just the sentence, so a test need not know the figures to check how a
    // run ended.
    QStringList sentences;
    for (const QString &text : dialogs.Texts())
        sentences << text.section(QStringLiteral("\n\n"), 0, 0);
    return sentences;
}

// Walks the module's own error list and leaves its cursor at the end. The result is sorted, so
// tests need not depend on the order of logging, and repeated texts are kept, so its size is the
// number of entries. It needs the module loaded, as it reads through DtmGnLibre.
QStringList LogEntries()
{
    QStringList entries;
    TClientDataSet &list = *DtmGnLibre->CdsRptErrores;
    for (list.First(); !list.Eof(); list.Next())
        entries << list.FieldByName(QStringLiteral("TXT_ERRO")).AsString();
    entries.sort();
    return entries;
}

} // namespace

// Qt Test calls init and cleanup around each data row, so a row gets a fresh root, database
// connection and form, and may drop tables or leave files without disturbing the next one. What
// outlives a row is the scripted dialogs object, which init empties.
class TstExportForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void atCreation();
    void dateEditKeys_data();
    void dateEditKeys();
    void dateButtons_data();
    void dateButtons();
    void dateEditControlKeys_data();
    void dateEditControlKeys();
    void formSettings();
    void gridFollowsTheFormsWidth_data();
    void gridFollowsTheFormsWidth();
    void gridColumnsShowTitlesAndValuesWhole();
    void gridShowsTheDriversRows();

    void failedRecordsAreLogged();
    void errorsButtonFollowsTheLastRun();
    void everyLineFailsWithoutTheAccountingCodes();
    void cancelAfterTheThirdRecord_data();
    void cancelAfterTheThirdRecord();
    void inputsAreDisabledDuringARun();
    void errorsButtonIsDisabledDuringARun_data();
    void errorsButtonIsDisabledDuringARun();
    void runFailingHalfWayClosesFileAndWindow();
    void companySetUpThatFailsToLoadStopsTheRun();
    void lostServerEndsTheRunAtOnce_data();
    void lostServerEndsTheRunAtOnce();

    void outcomeTellsWhatWasWritten_data();
    void outcomeTellsWhatWasWritten();
    void reversedRangeIsRefusedBeforeTheRun();
    void rangeWithoutMovements_data();
    void rangeWithoutMovements();
    void busyWhileTheMovementsAreRead();
    void cancelWhileTheMovementsAreRead();
    void progressWindowStaysAboveTheModule();
    void closeDuringARunIsRefused();
    void unloadDuringARunWaitsForIt();
    void runObjectOnItsOwn_data();
    void runObjectOnItsOwn();

private:
    void Run();
    QList<QByteArray> WrittenLines() const;
    QSet<QByteArray> ExpectedLines() const;

    // Shared with the application's dialog hook, which is set once for the whole class. It records
    // the messages a run shows and supplies the answers queued for its questions.
    std::shared_ptr<TScriptedDialogs> m_dialogs;
    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<TConnection> m_db;
    // Not owned here: unloading the module disposes of the form, so cleanup just clears the
    // pointer. Tests that unload or reload the module themselves must set it again or leave it
    // null.
    TFrmNmPlSol *m_form = nullptr;
};

// The scripted dialogs are installed before a form is loaded, so that a message box is recorded
// instead of waiting for a user who is not there.
void TstExportForm::initTestCase()
{
    m_dialogs = std::make_shared<TScriptedDialogs>();
    SetDialogs(m_dialogs);
}

void TstExportForm::init()
{
    VALTIQ_REQUIRE_DATABASE();
    // Emptied before the module starts, so that the check at the end of init sees the messages of
    // this start and nothing from the previous row. A module that starts with a message fails its
    // test here, before the test's own message counts could be thrown off.
    m_dialogs->Clear();
    const QString problem = StartModule(m_root, m_db, m_form);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(m_dialogs->Texts().isEmpty(), qPrintable(m_dialogs->Texts().join(QLatin1Char('\n'))));
}

void TstExportForm::cleanup()
{
    // The module goes first, while the connection and the root it was started with still exist.
    // The connection is closed next and the root, under which the files lie, goes last.
    UCrearProceso::Unload();
    TVqFecha::SetChooser({});
    m_form = nullptr;
    m_db.reset();
    m_root.reset();
}

// A run of January 2023, as the user starts it.
void TstExportForm::Run()
{
    // Setting the text from code bypasses the key handling of the edits, which has tests of its
    // own. The click returns when the run has ended, so callers can check the outcome on the next
    // line; whatever must happen during the run has to be hooked up before this is called.
    m_form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    m_form->BitBtnAcepta->click();
}

// Sorted because the order of the lines in the file is not what these tests check. Reads the
// January file alone, so it is meaningful after a run ending on 31/01/2023.
QList<QByteArray> TstExportForm::WrittenLines() const
{
    return SortedLines(ReadBytes(FlatFile(*m_root, kJanuaryFile)));
}

// As a set this ignores order but also folds equal lines into one. Tests that compare with it
// therefore check the number of lines against kGoodLines as well, or a line written twice would go
// unnoticed.
QSet<QByteArray> TstExportForm::ExpectedLines() const
{
    const QList<QByteArray> lines = SortedLines(ReadBytes(QDir(DataDir()).filePath(kJanuaryFile)));
    return QSet<QByteArray>(lines.begin(), lines.end());
}

void TstExportForm::atCreation()
{
    const QString today = DateToStr(Date());
    QCOMPARE(m_form->EdtFecInic->text(), today);
    QCOMPARE(m_form->EdtFecFina->text(), today);
    QVERIFY(!m_form->BitBtnErrores->isEnabled());
    QVERIFY(!m_form->Procesando());
}

void TstExportForm::dateEditKeys_data()
{
    // The rows show that keys are judged by character and not by whether the date makes sense: a
    // separator after "31/01/202" is taken and gives "31/01/202/", while a minus or a point leaves
    // the text alone.
    QTest::addColumn<char>("key");
    QTest::addColumn<QString>("after");
    // The edit holds "31/01/202" with the cursor at its end.
    QTest::newRow("digit") << '3' << QStringLiteral("31/01/2023");
    QTest::newRow("date separator") << '/' << QStringLiteral("31/01/202/");
    QTest::newRow("backspace") << '\b' << QStringLiteral("31/01/20");
    QTest::newRow("lower-case letter") << 'a' << QStringLiteral("31/01/202");
    QTest::newRow("upper-case letter") << 'Z' << QStringLiteral("31/01/202");
    QTest::newRow("minus") << '-' << QStringLiteral("31/01/202");
    QTest::newRow("point") << '.' << QStringLiteral("31/01/202");
    QTest::newRow("blank") << ' ' << QStringLiteral("31/01/202");
}

void TstExportForm::dateEditKeys()
{
    QFETCH(char, key);
    QFETCH(QString, after);
    // Both edits are put through the same keys, since each has its own connection to the key
    // handling and one could be lost without the other.
    for (QLineEdit *edit : {m_form->EdtFecInic, m_form->EdtFecFina}) {
        edit->setText(QStringLiteral("31/01/202"));
        edit->setCursorPosition(static_cast<int>(edit->text().size()));
        QTest::keyClick(edit, key);
        QCOMPARE(edit->text(), after);
    }
    // Typed from empty, a date goes in key by key and the letters stay out.
    m_form->EdtFecInic->clear();
    // Of the twelve keys sent, the x and the final a are dropped and the other ten make up
    // "05/03/2023". This shows that a refused key does not disturb the position at which the next
    // one is inserted.
    QTest::keyClicks(m_form->EdtFecInic, QStringLiteral("05/0x3/2023a"));
    QCOMPARE(m_form->EdtFecInic->text(), QStringLiteral("05/03/2023"));
}

void TstExportForm::dateButtons_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("date chosen") << true;
    QTest::newRow("choice cancelled") << false;
}

void TstExportForm::dateButtons()
{
    QFETCH(bool, chosen);
    // Stands in for the calendar dialog. The row's flag is captured by value, because the function
    // is kept in a static setting until cleanup resets it. An empty optional means the user closed
    // the dialog without a date.
    TVqFecha::SetChooser([chosen](TVqFecha &, const QDate &) -> std::optional<QDate> {
        if (!chosen)
            return std::nullopt;
        return QDate(2023, 3, 5);
    });
    m_form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));

    m_form->VqFecha1->click();
    // After a cancelled choice the button itself holds the unknown text, yet the edit keeps the
    // date it had. The button's text must therefore not be copied to the edit without checking
    // that a date was chosen.
    QCOMPARE(m_form->VqFecha1->TextoFecha(), chosen ? QStringLiteral("05/03/2023") : TVqFecha::UnknownText());
    QCOMPARE(m_form->EdtFecInic->text(), chosen ? QStringLiteral("05/03/2023") : QStringLiteral("01/01/2023"));
    QCOMPARE(m_form->EdtFecFina->text(), QStringLiteral("31/01/2023"));

    // The first button has just been shown to leave the end date alone; this one must change it.
    // With a chosen date the expected end goes from 31/01/2023 to 05/03/2023, and with a cancelled
    // choice it stays.
    m_form->VqFecha2->click();
    QCOMPARE(m_form->EdtFecFina->text(), chosen ? QStringLiteral("05/03/2023") : QStringLiteral("31/01/2023"));
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TstExportForm::dateEditControlKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text"); // the key's text, as X11 delivers it
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("clipboard");
    const int ctrl = int(Qt::ControlModifier);
    // The edit holds "31/01/2023" with the cursor at its start, or all of it
    // selected; the clipboard holds "05/03/2023".
    QTest::newRow("Delete, with the text U+007F") << int(Qt::Key_Delete) << 0 << QStringLiteral("\x7f") << false
                                                  << QStringLiteral("1/01/2023") << QStringLiteral("05/03/2023");
    QTest::newRow("Delete on a selection") << int(Qt::Key_Delete) << 0 << QStringLiteral("\x7f") << true << QString()
                                           << QStringLiteral("05/03/2023");
    // The number in a row's name is the control character the key delivers, which is the letter's
    // place in the alphabet: C is 3, V is 22 (hexadecimal 16), X is 24 (18) and Z is 26 (1a).
    // These characters are neither digits nor separators, so a filter on characters has to deal
    // with them on purpose.
    QTest::newRow("copy (3)") << int(Qt::Key_C) << ctrl << QStringLiteral("\x03") << true
                              << QStringLiteral("31/01/2023") << QStringLiteral("31/01/2023");
    QTest::newRow("cut (24)") << int(Qt::Key_X) << ctrl << QStringLiteral("\x18") << true << QString()
                              << QStringLiteral("31/01/2023");
    QTest::newRow("paste (22) is swallowed") << int(Qt::Key_V) << ctrl << QStringLiteral("\x16") << false
                                             << QStringLiteral("31/01/2023") << QStringLiteral("05/03/2023");
    QTest::newRow("select all (1) selects the date") << int(Qt::Key_A) << ctrl << QStringLiteral("\x01") << false
                                                     << QStringLiteral("31/01/2023") << QStringLiteral("05/03/2023");
    QTest::newRow("undo (26) is swallowed") << int(Qt::Key_Z) << ctrl << QStringLiteral("\x1a") << false
                                            << QStringLiteral("31/01/2023") << QStringLiteral("05/03/2023");
}

void TstExportForm::dateEditControlKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, selectAll);
    QFETCH(QString, after);
    QFETCH(QString, clipboard);
    const int ctrl = int(Qt::ControlModifier);
    for (QLineEdit *edit : {m_form->EdtFecInic, m_form->EdtFecFina}) {
        // Set again for each edit, because the copy and cut rows replace the clipboard with the
        // edit's own text and the second edit would otherwise start from that.
        QGuiApplication::clipboard()->setText(QStringLiteral("05/03/2023"));
        edit->setText(QStringLiteral("31/01/2023")); // the undo history starts here
        edit->setCursorPosition(0);
        if (selectAll)
            edit->selectAll();
        // The event is sent with the row's own text instead of one derived from the key, so that
        // the handler meets the same character as under X11, for example U+007F for Delete.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key(key), text, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(edit->text(), after);
        QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
        // A swallowed key leaves the selection as it was; select all makes one.
        const bool selects = key == Qt::Key_A && modifiers == ctrl;
        // Copy keeps the selection made beforehand, so true is expected. Cut and Delete on a
        // selection empty the edit, and with no text there is nothing selected. Paste and undo
        // start without a selection and must not make one.
        QCOMPARE(edit->hasSelectedText(), (selectAll || selects) && !after.isEmpty());
        if (selects)
            QCOMPARE(edit->selectedText(), after);
    }
}

void TstExportForm::formSettings()
{
    QCOMPARE(m_form->NotasValtiq->TituloForma(), QStringLiteral("Archivo Plano Contable Solmarenta"));
    QCOMPARE(m_form->NotasValtiq->Forma(), QStringLiteral("FrmNmPlSol"));
    QCOMPARE(m_form->Label1->pos(), QPoint(10, 22));
    QCOMPARE(m_form->Label2->pos(), QPoint(149, 22));
    QCOMPARE(m_form->VInfoAyuda->x(), 416);
    // In Arial's metrics each caption ends before its date edit.
    for (const auto &[label, edit] : {std::pair{m_form->Label1, m_form->EdtFecInic},
                                      std::pair{m_form->Label2, m_form->EdtFecFina}}) {
        // The width of the text is measured apart from the width of the label, since a caption can
        // be longer than the label that holds it. The second check then makes sure that the
        // label's own rectangle does not reach the edit either.
        const int end = label->x() + label->fontMetrics().horizontalAdvance(label->text());
        QVERIFY2(end <= edit->x(), qPrintable(QStringLiteral("%1 ends at %2").arg(label->text()).arg(end)));
        QVERIFY(label->geometry().right() < edit->x());
    }

    // Tab: the buttons of the panel, the grid, then the two dates.
    const QList<QWidget *> wanted{m_form->BitBtnAcepta, m_form->VQDBQbe1, m_form->BitBtnErrores,
                                  m_form->DBGrid1,      m_form->EdtFecInic, m_form->EdtFecFina};
    QList<QWidget *> chain;
    // The focus chain is a ring through all widgets of the window, including labels and inner
    // parts of other controls, so the walk keeps just the six of interest in the order met. The
    // loop tests its condition at the end because it starts on a wanted widget; it stops when it
    // is back there or has all six.
    QWidget *w = m_form->BitBtnAcepta;
    do {
        if (wanted.contains(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != m_form->BitBtnAcepta && chain.size() < wanted.size());
    QCOMPARE(chain, wanted);
}

void TstExportForm::gridFollowsTheFormsWidth_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("gridWidth");
    // The grid keeps a fixed distance of 95 from the form's width: 674 - 95 = 579, 1200 - 95 =
    // 1105 and 800 - 95 = 705. The last two rows start wide, so they catch a grid that grows with
    // the form but does not shrink again.
    QTest::newRow("at the design size") << 674 << 674 << 579;
    QTest::newRow("grown") << 674 << 1200 << 1105;
    QTest::newRow("shrunk after growing") << 1200 << 800 << 705;
    QTest::newRow("back to the design size") << 1200 << 674 << 579;
}

void TstExportForm::gridFollowsTheFormsWidth()
{
    QFETCH(int, before);
    QFETCH(int, width);
    QFETCH(int, gridWidth);
    m_form->resize(before, 433);
    m_form->show();
    // The form has to be on screen before the second resize, so that the change reaches the grid
    // as a real resize of a visible window.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    m_form->resize(width, 433);
    // A window system may apply a new size with a delay, so the widths are waited for. Once they
    // are right, position and height can be compared directly, as neither may change with the
    // width.
    QTRY_COMPARE(m_form->width(), width);
    QTRY_COMPARE(m_form->DBGrid1->width(), gridWidth);
    QCOMPARE(m_form->DBGrid1->geometry().topLeft(), QPoint(38, 72));
    QCOMPARE(m_form->DBGrid1->height(), 169);
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TstExportForm::gridColumnsShowTitlesAndValuesWhole()
{
    m_form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    m_form->VQDBQbe1->click();
    QVERIFY2(m_dialogs->Texts().isEmpty(), qPrintable(m_dialogs->Texts().join(QLatin1Char('\n'))));
    TDBGrid *grid = m_form->DBGrid1;
    QAbstractItemModel *model = grid->model();
    QVERIFY(model->rowCount() > 0);
    QCOMPARE(model->columnCount(), 10);
    grid->selectRow(0); // the titles of a selected row's sections are drawn in bold

    QFont bold = grid->horizontalHeader()->font();
    bold.setBold(true);
    // Qt's style draws a header title with this margin on both sides, so a title needs its width
    // in bold plus twice the margin.
    const int headerMargin = grid->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid->horizontalHeader());
    // Qt's common style insets the text of a cell by the focus frame margin plus one pixel on
    // either side. Leaving out the pixel would let a column pass that is two pixels too narrow and
    // shows its value cut short.
    const int cellMargin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const QFontMetrics values(grid->font());
    bool nineDigits = false;
    for (int c = 0; c < model->columnCount(); ++c) {
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        QVERIFY2(QFontMetrics(bold).horizontalAdvance(title) + 2 * headerMargin <= grid->columnWidth(c),
                 qPrintable(title));
        // The first 200 rows are enough to judge the widths and keep the test short on a large
        // database.
        for (int r = 0; r < std::min(model->rowCount(), 200); ++r) {
            const QString value = model->data(model->index(r, c)).toString();
            // Remembers whether column 6, checked further down to be "Tercero", had a nine-digit
            // value at all. Without one the width check of that column would pass on shorter
            // numbers and prove little.
            if (c == 6 && value.size() == 9)
                nineDigits = true;
            const int drawn = values.horizontalAdvance(value) + 2 * cellMargin;
            // Columns are fitted to their values up to a limit. A value wider than that may be
            // cut, so it is exempt here; the titles have no such exemption.
            if (drawn <= TDBGrid::MaxFittedValueWidth)
                QVERIFY2(drawn <= grid->columnWidth(c), qPrintable(QStringLiteral("%1: %2").arg(title, value)));
        }
    }
    QCOMPARE(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Tercero"));
    QVERIFY2(nineDigits, "the data has nine-digit third parties");
}

// Consultar reads the movements past the driver and converts them to the
// declared fields a column at a time: every cell must show as it does when
// the driver's own rows are converted one by one. One movement has every
// column written, texts with trailing blanks and beyond ASCII among them.
void TstExportForm::gridShowsTheDriversRows()
{
    TParams p;
    // Returns a reference to the parameter just added, so that its type and value are set in the
    // same statement.
    const auto add = [&p](const char *name) -> TParam & { return p.Add(TParam(QString::fromLatin1(name))); };
    add("CONT").SetAsSmallInt(-7);
    // Carries a time of day, 13:45:30 on 20 January, so that the date column is compared with more
    // than midnight values. The day lies within the range consulted below, or the movement would
    // not be read.
    add("FEC").SetAsDateTime(Jan(20) + EncodeTime(13, 45, 30, 0));
    add("DOCU").SetAsDateTime(Jan(2));
    add("VAL").SetAsFloat(-98765.4321);
    add("TERC").SetAsFloat(900123456);
    add("CCOS").SetAsSmallInt(301);
    // Each text names its parameter and ends in two blanks, for example "Ñandú OBS  ", so a column
    // filled from the wrong source would show, and so would blanks left untrimmed.
    for (const char *name : {"CAM", "CUEN", "SUB", "OBS", "CLAV", "DOCN", "REL", "ADI"})
        add(name).SetAsString(QStringLiteral("Ñandú %1  ").arg(QLatin1String(name)));
    for (const char *name : {"TIPC", "NAT", "MAN", "EST"})
        add(name).SetAsString(QStringLiteral("D"));
    add("TIPR").SetAsString(QStringLiteral("01"));
    add("TCXP").SetAsString(QStringLiteral("X "));
    // The statement names all 36 columns, the same number the field count is compared with below.
    // One parameter may fill several of them: SUB goes to the five SUB_CUE columns, REL to two and
    // ADI to ten.
    m_db->ExecSQL(QStringLiteral("INSERT INTO nm_ncmov (COD_CONT, FEC_PROC, COD_IPRO, CAM_RELA, COD_CONC, COD_CUEN, SUB_CUE1, "
                                 "SUB_CUE2, SUB_CUE3, SUB_CUE4, SUB_CUE5, TIP_CONT, TIP_REGI, VAL_TRAN, NAT_TRAN, COD_CCOS, "
                                 "COD_TERC, OBS_ERVA, COD_CLAV, MAN_SCME, NRO_DOCU, FEC_DOCU, EST_MOVI, CCO_RELA, COD_TREL, "
                                 "CAM_ADI1, CAM_ADI2, CAM_ADI3, CAM_ADI4, CAM_ADI5, CAM_ADI6, CAM_ADI7, CAM_ADI8, CAM_ADI9, "
                                 "CAM_AD10, COD_TCXP) VALUES (:CONT, :FEC, 2, :CAM, 32000, :CUEN, :SUB, :SUB, :SUB, :SUB, "
                                 ":SUB, :TIPC, :TIPR, :VAL, :NAT, :CCOS, :TERC, :OBS, :CLAV, :MAN, :DOCN, :DOCU, :EST, :REL, "
                                 ":REL, :ADI, :ADI, :ADI, :ADI, :ADI, :ADI, :ADI, :ADI, :ADI, :ADI, :TCXP)"),
                  p);
    m_form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    m_form->VQDBQbe1->click();
    QVERIFY2(m_dialogs->Texts().isEmpty(), qPrintable(m_dialogs->Texts().join(QLatin1Char('\n'))));

    TClientDataSet &shown = *DtmNmPlSol->QryNmNcmov;
    TClientDataSet byDriver;
    // The second data set gets the same field definitions, so both sides convert to the same
    // declared types and differ just in the way the rows were read.
    for (const TFieldDef &def : shown.FieldDefs())
        byDriver.AddFieldDef(def);
    // The form's own query text and parameters are run again over the test's connection. The two
    // results are compared row by row at the same position, so they have to come back in the same
    // order.
    byDriver.LoadPacket(m_db->OpenSQL(shown.CommandText(), shown.Params()));
    // The grid's columns, and every field.
    TDataSetModel allShown, allByDriver;
    allShown.SetDataSet(&shown);
    allByDriver.SetDataSet(&byDriver);
    TDataSetModel gridByDriver;
    gridByDriver.SetDataSet(&byDriver);
    // The columns are taken from the grid's own model, so that the expected side has the same
    // selection and order of columns and the comparison is about cell contents.
    gridByDriver.SetColumns(m_form->DBGrid1->DataModel()->Columns());
    const std::pair<const QAbstractItemModel *, const QAbstractItemModel *> pairs[] = {
        {m_form->DBGrid1->model(), &gridByDriver}, {&allShown, &allByDriver}};
    for (const auto &[actual, expected] : pairs) {
        QCOMPARE(actual->rowCount(), expected->rowCount());
        QCOMPARE(actual->columnCount(), expected->columnCount());
        for (int r = 0; r < expected->rowCount(); ++r)
            for (int c = 0; c < expected->columnCount(); ++c) {
                // Names the row and the column title in the failure message, since the two models
                // may hold many cells and a bare mismatch would not tell where to look.
                const QString where = QStringLiteral("row %1, %2").arg(r).arg(expected->headerData(c, Qt::Horizontal).toString());
                QVERIFY2(actual->data(actual->index(r, c)) == expected->data(expected->index(r, c)), qPrintable(where));
                QVERIFY2(actual->data(actual->index(r, c), Qt::TextAlignmentRole) ==
                             expected->data(expected->index(r, c), Qt::TextAlignmentRole),
                         qPrintable(where));
            }
    }
    QCOMPARE(allShown.columnCount(), 36);
    // The full movement is there, with its texts trimmed.
    bool found = false;
    // The comparison above would also pass if both sides kept the trailing blanks. This looks for
    // the inserted text "Ñandú OBS  " as "Ñandú OBS", which shows that the trimming took place and
    // that the inserted movement was among the rows compared.
    for (int r = 0; r < allShown.rowCount(); ++r)
        found = found || allShown.data(allShown.index(r, shown.FindField(QStringLiteral("OBS_ERVA"))->Index())) ==
                             QStringLiteral("Ñandú OBS");
    QVERIFY(found);
}

void TstExportForm::failedRecordsAreLogged()
{
    for (const Movement &m : FailingMovements())
        Insert(*m_db, m);
    Run();

    QCOMPARE(Sentences(*m_dialogs), QStringList{kWithErrors});
    QVERIFY(DtmGnLibre->gBoIndErro);
    QVERIFY(m_form->BitBtnErrores->isEnabled());
    QString conversion;
    try {
        // The wording of a failed conversion is taken from the conversion itself, by provoking it
        // with an empty text, so the expected list follows the platform's message instead of
        // repeating it. The check after the catch makes sure the call did throw.
        StrToInt(QString());
    } catch (const EConvertError &e) {
        conversion = e.Message();
    }
    QVERIFY(!conversion.isEmpty());
    QStringList wanted{QStringLiteral("Cuenta Contable no Existe en Maestro de Cuentas. [99999999]"),
                       QStringLiteral("Cuenta Contable no Existe en Maestro de Cuentas. [99999998]"),
                       QStringLiteral("Tercero no Existe en Maestro de Tercero. [111]"),
                       QStringLiteral("Tercero no Existe en Maestro de Tercero. []"), conversion, kAmountTooLong};
    // LogEntries returns its texts sorted, so the expected ones must be sorted in the same way
    // before the lists are compared.
    wanted.sort();
    QCOMPARE(LogEntries(), wanted);
    // The records after a failed one are written all the same.
    const QList<QByteArray> lines = WrittenLines();
    QCOMPARE(QSet<QByteArray>(lines.begin(), lines.end()), ExpectedLines());
    // The set comparison tells that the right lines are there; the count tells that none was
    // written twice and that the failed movements added no line.
    QCOMPARE(lines.size(), kGoodLines);
}

void TstExportForm::errorsButtonFollowsTheLastRun()
{
    // The first failing movement is the one with account 99999999. The delete further down relies
    // on this: if the list were reordered, it would remove nothing and the second run would log
    // again.
    Insert(*m_db, FailingMovements().at(0));
    Run();
    QCOMPARE(Sentences(*m_dialogs), QStringList{kWithErrors});
    QVERIFY(m_form->BitBtnErrores->isEnabled());

    // Once the movement is mended, the next run ends without entries.
    m_db->ExecSQL(QStringLiteral("DELETE FROM nm_ncmov WHERE COD_CUEN = '99999999'"));
    m_dialogs->Clear();
    Run();
    QCOMPARE(Sentences(*m_dialogs), QStringList{kSuccess});
    QVERIFY(!DtmGnLibre->gBoIndErro);
    QVERIFY(!m_form->BitBtnErrores->isEnabled());
    // The entries of the first run are gone as well: a run starts its log anew, and the button's
    // state and the list must agree.
    QCOMPARE(LogEntries(), QStringList());
}

void TstExportForm::everyLineFailsWithoutTheAccountingCodes()
{
    // The table is dropped after the form was loaded, so the failure comes up within the run. It
    // is handled record by record: the run goes on to the end and reports errors instead of
    // stopping at the first one.
    m_db->ExecSQL(QStringLiteral("DROP TABLE nm_nccon"));
    Run();
    QCOMPARE(Sentences(*m_dialogs), QStringList{kWithErrors});
    QVERIFY(WrittenLines().isEmpty());
    // One entry per record, each the database's message naming the table.
    const QStringList entries = LogEntries();
    // The same message may be logged for many records. LogEntries does not merge equal texts,
    // which is why the count can be compared with the number of records.
    QCOMPARE(entries.size(), kGoodLines);
    for (const QString &e : entries)
        QVERIFY2(e.contains(QLatin1String("nm_nccon"), Qt::CaseInsensitive), qPrintable(e));
}

void TstExportForm::cancelAfterTheThirdRecord_data()
{
    QTest::addColumn<bool>("linesFail");
    QTest::addColumn<bool>("earlierFile");
    QTest::newRow("every line passes, a file of before") << false << true;
    QTest::newRow("every line passes, no file of before") << false << false;
    QTest::newRow("every line fails, a file of before") << true << true;
}

void TstExportForm::cancelAfterTheThirdRecord()
{
    QFETCH(bool, linesFail);
    QFETCH(bool, earlierFile);
    // Without these rows each record is refused and logged, so the log has something in it when
    // the run is cancelled and the Errors button can be seen to follow it.
    if (linesFail)
        m_db->ExecSQL(QStringLiteral("DELETE FROM nm_ncmco"));
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QByteArray earlier = "LINEA DE LA CORRIDA ANTERIOR\r\n";
    if (earlierFile)
        QVERIFY(WriteBytes(path, earlier));

    // Cancel is clicked, and confirmed, while the window shows the third
    // record: the loop stops after that record.
    bool cancelled = false;
    ProgressWatch watch([&](TFrmProgress &window, int done) {
        // The value 2 means that two records are done and the third is under way. Cancel takes
        // effect once that one is finished, which is why three entries are expected below when the
        // lines fail. The flag keeps the click from being repeated.
        if (done == 2 && !cancelled) {
            cancelled = true;
            // The answer has to be queued before the click, because the click asks its question at
            // once and returns after it has been answered.
            m_dialogs->QueueAnswer(TModalResult::Yes);
            window.BtnCancel->click();
        }
    });
    Run();

    QVERIFY(cancelled);
    QCOMPARE(watch.windowsShown, 1);
    const QString outcome = earlierFile
                                ? QStringLiteral("Proceso cancelado por el usuario: no se generó el archivo plano; se "
                                                 "conserva el anterior.")
                                : QStringLiteral("Proceso cancelado por el usuario: no se generó el archivo plano.");
    // The complete list is compared, so a cancelled run must show the question and then one
    // outcome, and no sentence of success or errors after them. The outcome mentions an earlier
    // file just when there is one.
    QCOMPARE(m_dialogs->Texts(), (QStringList{kCancelQuestion, outcome}));
    QCOMPARE(m_form->UltimoResultado().outcome, TRunResult::Outcome::Cancelled);
    QVERIFY(!FrmProgress);
    QVERIFY(!DtmNmPlSol->gTxArcData.IsOpen());
    // The Errors button follows the log of the lines done before Cancel.
    QCOMPARE(m_form->BitBtnErrores->isEnabled(), linesFail);
    QCOMPARE(LogEntries().size(), linesFail ? 3 : 0);

    // The lines written before Cancel never take the file's place.
    if (earlierFile)
        QCOMPARE(ReadBytes(path), earlier);
    // Hidden files are listed too, so that a temporary or lock file left beside the flat file
    // would be found even if its name starts with a dot.
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             earlierFile ? QStringList{kJanuaryFile} : QStringList());
}

void TstExportForm::errorsButtonIsDisabledDuringARun_data()
{
    QTest::addColumn<bool>("entriesAgain");
    QTest::newRow("the next run logs again") << true;
    QTest::newRow("the next run logs nothing") << false;
}

void TstExportForm::errorsButtonIsDisabledDuringARun()
{
    QFETCH(bool, entriesAgain);
    Insert(*m_db, FailingMovements().at(0));
    Run();
    QVERIFY(m_form->BitBtnErrores->isEnabled());
    if (!entriesAgain)
        m_db->ExecSQL(QStringLiteral("DELETE FROM nm_ncmov WHERE COD_CUEN = '99999999'"));

    // The log the button prints is being cleared and written again: the
    // report of a run half done is not to be had.
    bool seen = false;
    // Starts as true, the value that fails the test, so that a run in which the button was not
    // looked at cannot pass for one in which it was disabled.
    bool enabledThen = true;
    ProgressWatch watch([&](TFrmProgress &, int done) {
        if (done == 5 && !seen) {
            seen = true;
            enabledThen = m_form->BitBtnErrores->isEnabled();
        }
    });
    m_dialogs->Clear();
    Run();

    QVERIFY(seen);
    QVERIFY(!enabledThen);
    // The button comes back according to the log of the second run. In the row that logs nothing,
    // merely restoring the state from before the run would wrongly enable it.
    QCOMPARE(m_form->BitBtnErrores->isEnabled(), entriesAgain);
    QCOMPARE(Sentences(*m_dialogs), QStringList{entriesAgain ? kWithErrors : kSuccess});
}

void TstExportForm::inputsAreDisabledDuringARun()
{
    const QList<QWidget *> inputs{m_form->cmbEmpresa, m_form->EdtFecInic, m_form->EdtFecFina,
                                  m_form->VqFecha1, m_form->VqFecha2, m_form->VQDBQbe1, m_form->BitBtnAcepta};
    bool clicked = false;
    bool runningThen = false;
    QStringList enabledThen;
    ProgressWatch watch([&](TFrmProgress &, int done) {
        if (done == 5 && !clicked) {
            clicked = true;
            runningThen = m_form->Procesando();
            for (QWidget *w : inputs)
                if (w->isEnabled())
                    enabledThen << w->objectName();
            // Nothing a click or a call does starts a second run.
            m_form->EdtFecFina->setText(QStringLiteral("28/02/2023"));
            // A disabled button ignores this click. The call that follows goes straight to the
            // handler, past the button's state, so the handler has to refuse a second run by
            // itself while one is going on.
            m_form->BitBtnAcepta->click();
            m_form->BitBtnAceptaClick(m_form->BitBtnAcepta);
        }
    });
    Run();

    QVERIFY(clicked);
    QVERIFY(runningThen);
    // The names of the inputs found enabled are collected and compared with an empty list, so that
    // a failure tells which control was left open to the user.
    QCOMPARE(enabledThen, QStringList());
    QVERIFY(!m_form->Procesando());
    for (QWidget *w : inputs)
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    // One window, one outcome, and no file of the second click's dates.
    QCOMPARE(watch.windowsShown, 1);
    QCOMPARE(Sentences(*m_dialogs), QStringList{kSuccess});
    // The end date was changed to 28/02/2023 during the run. A second run, or a first one that
    // read its dates from the edits again, would have produced the file of that date.
    QVERIFY(!QFileInfo::exists(FlatFile(*m_root, QStringLiteral("ValtiqFEB282023"))));
    const QList<QByteArray> lines = WrittenLines();
    QCOMPARE(QSet<QByteArray>(lines.begin(), lines.end()), ExpectedLines());
    QCOMPARE(lines.size(), kGoodLines);
}

void TstExportForm::runFailingHalfWayClosesFileAndWindow()
{
    // The cleanup of the stored log fails after the window is shown and the
    // file created.
    m_db->ExecSQL(QStringLiteral("DROP TABLE GN_LOGPR"));
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QByteArray earlier = "LINEA DE LA CORRIDA ANTERIOR\r\n";
    QVERIFY(WriteBytes(path, earlier));
    // The step does nothing; this watch is there to count windows, which shows that the failure
    // came after the window was put up and not before the run began.
    ProgressWatch watch([](TFrmProgress &, int) {});
    Run();

    QCOMPARE(watch.windowsShown, 1);
    const QList<TScriptedDialogs::Shown> shown = m_dialogs->ShownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().type, TMsgDlgType::Error);
    QVERIFY2(shown.first().text.startsWith(QLatin1String("Error al Borrar el Log de Errores: ")),
             qPrintable(shown.first().text));
    QVERIFY2(shown.first().text.contains(QLatin1String("gn_logpr"), Qt::CaseInsensitive), qPrintable(shown.first().text));

    QVERIFY(!FrmProgress);
    // The global pointer being null does not prove that the window was destroyed, so the
    // application's top-level widgets are searched for one as well.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY2(!qobject_cast<TFrmProgress *>(w), "a progress window is left");
    QVERIFY(!DtmNmPlSol->gTxArcData.IsOpen());
    QVERIFY(!m_form->Procesando());
    // The file of the earlier run is kept as it was, and nothing of this
    // one is left beside it.
    QCOMPARE(ReadBytes(path), earlier);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{kJanuaryFile});

    // The form is idle again: with the table back, the next run is whole.
    const Outcome init = RunProgram(*m_root, QStringLiteral("valtiq-db"),
                                    TestSuite::IsServer() ? QStringList{QStringLiteral("init"), QStringLiteral("--alias"),
                                                                    m_root->Alias(), QStringLiteral("--user"), m_root->User()}
                                                      : QStringList{QStringLiteral("init"), QStringLiteral("--alias"),
                                                                    m_root->Alias()});
    // Running the tool's init command again brings back the dropped log table. On a server the
    // tool is also given the user. If it failed, the run that follows would fail for a reason that
    // has nothing to do with the form.
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    m_dialogs->Clear();
    Run();
    QCOMPARE(Sentences(*m_dialogs), QStringList{kSuccess});
    // The same watch has counted both runs: one window for the failed run and one for this one.
    QCOMPARE(watch.windowsShown, 2);
    QCOMPARE(WrittenLines().size(), kGoodLines);
}

void TstExportForm::companySetUpThatFailsToLoadStopsTheRun()
{
    // The company's accounting set-up cannot be read when the companies are
    // loaded (as when the server is lost right then).
    m_db->ExecSQL(QStringLiteral("DROP TABLE NM_NCMCO"));
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QByteArray earlier = "LINEA DE LA CORRIDA ANTERIOR\r\n";
    QVERIFY(WriteBytes(path, earlier));
    ProgressWatch watch([](TFrmProgress &, int) {});
    // The second attempt shows that a failed load is not remembered as done: if it were, the
    // second Accept would start a run without the set-up instead of showing the error again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        m_dialogs->Clear();
        Run();
        // The error is shown and no run starts: the file of before stays,
        // and the next Accept tries the set-up again.
        const QList<TScriptedDialogs::Shown> shown = m_dialogs->ShownMessages();
        QVERIFY2(shown.size() == 1, qPrintable(m_dialogs->Texts().join(QLatin1Char('\n'))));
        QCOMPARE(shown.first().type, TMsgDlgType::Error);
        QVERIFY2(shown.first().text.contains(QLatin1String("nm_ncmco"), Qt::CaseInsensitive), qPrintable(shown.first().text));
        QCOMPARE(watch.windowsShown, 0);
        QVERIFY(!m_form->Procesando());
        QCOMPARE(ReadBytes(path), earlier);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{kJanuaryFile});
    }
}

void TstExportForm::lostServerEndsTheRunAtOnce_data()
{
    QTest::addColumn<bool>("frozen");
    // The export's server process ends (as when the server shuts down or
    // its process is killed).
    QTest::newRow("server process terminated") << false;
    // The export's server process stops answering (SIGSTOP): the alias's
    // statement limit ends the wait.
    QTest::newRow("server process frozen") << true;
}

void TstExportForm::lostServerEndsTheRunAtOnce()
{
    QFETCH(bool, frozen);
    if (!TestSuite::IsServer())
        QSKIP("needs a database server");
    // Only the export's own server sessions are touched: other tests on the
    // same server go on undisturbed. On PostgreSQL's engines they carry a
    // name of this test's own; on SQL Server they are this process's, less
    // those it held before the form connected.
    const QString appName = QStringLiteral("valtiq-lost-%1").arg(QCoreApplication::applicationPid());
    // Over 5 s, so the watchdog (at the limit and 5 s more) ends a frozen
    // call well before a driver that, having sent a cancel at the limit,
    // waits as long again for its answer (FreeTDS).
    const int limit = 10;
    // The form loaded by init is given up, because the limit has to be in the connection settings
    // and the session name in the environment before the export connects. The module is loaded
    // again further down with both in place.
    UCrearProceso::Unload();
    {
        QFile ini(m_root->Path(QStringLiteral("Version/Conexiones.ini")));
        QVERIFY(ini.open(QIODevice::Append));
        ini.write(QStringLiteral("StatementTimeout=%1\n").arg(limit).toUtf8());
    }
    // The export connects when it first needs the server, so the name stays
    // set for the whole test.
    qputenv("PGAPPNAME", appName.toUtf8());
    // Removes the variable when the test ends by any path, including a skip or a failed check that
    // returns early, so that connections of later tests do not carry this name.
    struct UnsetName
    {
        ~UnsetName() { qunsetenv("PGAPPNAME"); }
    } unsetName;
    // Taken before the module is loaded again, so these sessions belong to the test and not to the
    // export. They are subtracted later; otherwise the test could strike the connection it uses to
    // watch the server.
    const QList<qint64> before = ServerSessions::OfClient(*m_db, appName, QCoreApplication::applicationPid());
    m_form = LoadForm(*m_root, m_root->Password());
    QVERIFY(m_form);
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QByteArray earlier = "LINEA DE LA CORRIDA ANTERIOR\r\n";
    QVERIFY(WriteBytes(path, earlier));

    // Asks the server anew at each call. It is used to find what to strike and then to see when
    // those sessions are gone.
    const auto exportSessions = [&] {
        QList<qint64> sessions = ServerSessions::OfClient(*m_db, appName, QCoreApplication::applicationPid());
        sessions.removeIf([&](qint64 s) { return before.contains(s); });
        return sessions;
    };
    // Freezing stops a process of this machine. When the server reports none for the test's own
    // session there is nothing to stop, and the row is skipped instead of failing.
    if (frozen && ServerSessions::ProcessOf(ServerSessions::Own(*m_db)) == 0)
        QSKIP("the SQL Server of this run serves its sessions from no process of this machine");
    // A frozen process is let go and its session ended whatever the test finds.
    ServerSessions::Freezer freezer(*m_db);

    bool struck = false;
    QString strikeProblem;
    QElapsedTimer sinceStrike;
    ProgressWatch watch([&](TFrmProgress &, int done) {
        // Strikes after the first record and just once, in the middle of the loop, so the loss
        // meets a run that has its window up and records still to do.
        if (done != 1 || struck)
            return;
        struck = true;
        const QList<qint64> sessions = exportSessions();
        if (sessions.isEmpty()) {
            // A check macro would leave just this callback and not the test, so a problem is kept
            // as text and checked after the run.
            strikeProblem = QStringLiteral("the export has no server session");
            return;
        }
        for (qint64 session : sessions) {
            if (frozen) {
                strikeProblem = freezer.Stop(session);
                if (!strikeProblem.isEmpty())
                    return;
            } else {
                ServerSessions::End(*m_db, session);
            }
        }
        // Ending a session may take effect a little after the request, so this waits until the
        // server no longer lists it, for 30 seconds at most. Without the wait the run could go on
        // for some records over a connection that is still alive. A frozen session stays listed
        // and is not waited for.
        if (!frozen) {
            QElapsedTimer gone;
            gone.start();
            while (!exportSessions().isEmpty() && gone.elapsed() < 30000)
                QTest::qWait(20);
        }
        // Started after the strike is complete, so the time measured is that of the run noticing
        // the loss and not that of ending the sessions.
        sinceStrike.start();
    });
    Run();
    // A strike that broke off leaves the timer unstarted. The -1 then fails the check on the
    // duration below instead of passing for a very quick end.
    const qint64 ended = sinceStrike.isValid() ? sinceStrike.elapsed() : -1;
    QVERIFY(struck);
    QVERIFY2(strikeProblem.isEmpty(), qPrintable(strikeProblem));

    // The run stopped at once with the database's message: no outcome, and
    // no entry per remaining group.
    const QList<TScriptedDialogs::Shown> shown = m_dialogs->ShownMessages();
    QVERIFY2(shown.size() == 1, qPrintable(m_dialogs->Texts().join(QLatin1Char('\n'))));
    QVERIFY2(shown.first().type == TMsgDlgType::Error, qPrintable(shown.first().text));
    QVERIFY(!shown.first().text.trimmed().isEmpty());
    QVERIFY(!shown.first().text.contains(kSuccess) && !shown.first().text.contains(kWithErrors));
    // With a limit of 10 the message has to say 15 seconds, which is the limit and the watchdog's
    // 5 more, and to quote the setting as StatementTimeout=10, so that a user can tell the wait
    // from its cause.
    if (frozen)
        QVERIFY2(shown.first().text.contains(QStringLiteral("no respondió en %1 segundos (StatementTimeout=%2)")
                                                 .arg(limit + 5)
                                                 .arg(limit)),
                 qPrintable(shown.first().text));
    QCOMPARE(LogEntries(), QStringList());
    QVERIFY(!FrmProgress);
    QVERIFY(!m_form->Procesando());
    // The flat file of the earlier run stays, and nothing of this one.
    QCOMPARE(ReadBytes(path), earlier);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{kJanuaryFile});
    // Bounded by the watchdog's limit; the margin is for a loaded machine.
    QVERIFY2(ended >= 0 && ended < 60000, qPrintable(QString::number(ended)));
    qInfo("the run ended %lld ms after its server process was %s", ended, frozen ? "frozen" : "terminated");

    // The next run connects again and is whole.
    m_dialogs->Clear();
    // The module is not loaded again for this run. The lost connection must have been given up by
    // the run that failed, or this one would meet it again.
    Run();
    QCOMPARE(Sentences(*m_dialogs), QStringList{kSuccess});
    QCOMPARE(WrittenLines().size(), kGoodLines);
}

void TstExportForm::outcomeTellsWhatWasWritten_data()
{
    QTest::addColumn<bool>("withErrors");
    QTest::newRow("every line passes") << false;
    QTest::newRow("some groups refused") << true;
}

void TstExportForm::outcomeTellsWhatWasWritten()
{
    QFETCH(bool, withErrors);
    if (withErrors)
        for (const Movement &m : FailingMovements())
            Insert(*m_db, m);
    Run();

    // The figures come from the file itself: the lines, and the sums of
    // its debit and credit columns.
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QList<QByteArray> lines = WrittenLines();
    // The totals are worked out from the lines on disk, so the figures of the message are checked
    // against the file and not against the run's own counters.
    const auto [debit, credit] = ColumnTotals(lines);
    const QString wanted = QStringLiteral("%1\n\nLíneas escritas: %2\nGrupos rechazados: %3\nTotal débitos: %4\n"
                                          "Total créditos: %5\nArchivo plano: %6")
                               .arg(withErrors ? kWithErrors : kSuccess)
                               .arg(lines.size())
                               .arg(withErrors ? FailingMovements().size() : 0)
                               .arg(TRunResult::Amount(debit, QLatin1Char('.'), QLatin1Char(',')),
                                    TRunResult::Amount(credit, QLatin1Char('.'), QLatin1Char(',')), path);
    // The list has one entry, so the figures and the sentence must come in a single message box.
    // The whole text is compared, including the order of the figures and the path.
    QCOMPARE(m_dialogs->Texts(), QStringList{wanted});
    QCOMPARE(lines.size(), kGoodLines);
    QVERIFY(debit > 100000000 && credit > 100000000); // thousands are separated
}

void TstExportForm::reversedRangeIsRefusedBeforeTheRun()
{
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QByteArray earlier = "LINEA DE LA CORRIDA ANTERIOR\r\n";
    QVERIFY(WriteBytes(path, earlier));
    const auto storedLog = [this] {
        return m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR")).rows.at(0).at(0).AsInt64();
    };
    // A run deals with the stored log early on. An unchanged count, read over the test's own
    // connection, shows that the range was refused before that step.
    const int64_t logBefore = storedLog();
    ProgressWatch watch([](TFrmProgress &, int) {});

    m_form->EdtFecInic->setText(QStringLiteral("01/02/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    m_form->BitBtnAcepta->click();

    const QList<TScriptedDialogs::Shown> shown = m_dialogs->ShownMessages();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().type, TMsgDlgType::Error);
    QCOMPARE(shown.first().text, QStringLiteral("La Fecha Inicial (01/02/2023) es posterior a la Fecha Final (31/01/2023). "
                                                "Corrija las fechas de proceso y vuelva a intentarlo."));
    // Although no run was started, the last result is set to failed, so a caller asking the form
    // afterwards does not get the result of an earlier run.
    QCOMPARE(m_form->UltimoResultado().outcome, TRunResult::Outcome::Failed);
    // Nothing ran: no window, the file of before whole, the log as it was.
    QCOMPARE(watch.windowsShown, 0);
    QCOMPARE(ReadBytes(path), earlier);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{kJanuaryFile});
    QCOMPARE(storedLog(), logBefore);
    QVERIFY(!m_form->Procesando());
    QVERIFY(m_form->BitBtnAcepta->isEnabled());
}

void TstExportForm::rangeWithoutMovements_data()
{
    QTest::addColumn<bool>("earlierFile");
    QTest::addColumn<QString>("message");
    QTest::newRow("a file of before is kept")
        << true
        << QStringLiteral("No hay movimientos entre el 01/03/2023 y el 05/03/2023: no se generó el archivo plano; se "
                          "conserva el anterior.");
    QTest::newRow("without one, the empty file is written")
        << false << QStringLiteral("No hay movimientos entre el 01/03/2023 y el 05/03/2023: el archivo plano quedó vacío.");
}

void TstExportForm::rangeWithoutMovements()
{
    QFETCH(bool, earlierFile);
    QFETCH(QString, message);
    // The file is named after the end date, 05/03/2023, and has to be prepared under that name for
    // the run to find an earlier one.
    const QString path = FlatFile(*m_root, QStringLiteral("ValtiqMAR052023"));
    const QByteArray earlier = "LINEA DE LA CORRIDA ANTERIOR\r\n";
    if (earlierFile)
        QVERIFY(WriteBytes(path, earlier));

    m_form->EdtFecInic->setText(QStringLiteral("01/03/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("05/03/2023"));
    m_form->BitBtnAcepta->click();

    QCOMPARE(Sentences(*m_dialogs), QStringList{message});
    QCOMPARE(m_form->UltimoResultado().outcome, TRunResult::Outcome::NoMovements);
    QVERIFY(QFileInfo::exists(path));
    // Both rows end with a file in place; the content tells them apart. An earlier file keeps its
    // line, since a range without movements does not replace it, and where there was none an empty
    // file is written.
    QCOMPARE(ReadBytes(path), earlierFile ? earlier : QByteArray());
    QVERIFY(!m_form->BitBtnErrores->isEnabled());
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("ValtiqMAR052023")});
}

void TstExportForm::busyWhileTheMovementsAreRead()
{
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    const QString status = m_form->LblStatus->text();
    // Gives -1 when no cursor is set over the application's own. The variables that take the
    // result start at -2, so a handler that was not called cannot be mistaken for one that found
    // no wait cursor.
    const auto cursorNow = [] { return QGuiApplication::overrideCursor() ? QGuiApplication::overrideCursor()->shape() : -1; };

    // Consultar: the wait cursor and the word in the status line while the
    // movements are read.
    int consultCursor = -2;
    QString consultStatus;
    // The busy state is over by the time the click returns, so it is sampled from inside, when the
    // data set reports that it is open. The wait cursor must therefore stay on until after that
    // signal. The handler writes to locals of this test, so the data set must not be opened again
    // once the test has returned.
    connect(DtmNmPlSol->QryNmNcmov, &TDataSet::Opened, this, [&] {
        consultCursor = cursorNow();
        consultStatus = m_form->LblStatus->text();
    });
    m_form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    m_form->VQDBQbe1->click();
    QCOMPARE(consultCursor, int(Qt::WaitCursor));
    QCOMPARE(consultStatus, QStringLiteral("Consultando movimientos..."));
    QCOMPARE(cursorNow(), -1);
    QCOMPARE(m_form->LblStatus->text(), status);

    // The run's grouped query: the progress window is already on screen,
    // busy, saying what it waits for; it counts once the groups are in.
    int runCursor = -2;
    bool windowShown = false;
    int maximumThen = -1;
    QString titleThen;
    connect(DtmNmPlSol->QryData, &TDataSet::Opened, this, [&] {
        runCursor = cursorNow();
        if (FrmProgress) {
            windowShown = FrmProgress->isVisible();
            maximumThen = FrmProgress->ProgressBar1->maximum();
            titleThen = FrmProgress->lblMensaje->text();
        }
    });
    int maximumCounting = -1;
    // Keeps the maximum seen at the latest step. It must have gone from 0 while waiting, which a
    // Qt progress bar shows as a busy indicator, to the number of groups once they are known.
    ProgressWatch watch([&](TFrmProgress &window, int) { maximumCounting = window.ProgressBar1->maximum(); });
    m_form->BitBtnAcepta->click();
    QCOMPARE(runCursor, int(Qt::WaitCursor));
    QVERIFY(windowShown);
    QCOMPARE(maximumThen, 0);
    QCOMPARE(titleThen, QStringLiteral("Consultando movimientos..."));
    QCOMPARE(maximumCounting, kGoodLines);
    QCOMPARE(cursorNow(), -1);
    QCOMPARE(Sentences(*m_dialogs), QStringList{kSuccess});
}

void TstExportForm::cancelWhileTheMovementsAreRead()
{
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QByteArray earlier = "LINEA DE LA CORRIDA ANTERIOR\r\n";
    QVERIFY(WriteBytes(path, earlier));
    const int64_t logBefore = m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR")).rows.at(0).at(0).AsInt64();
    // Cancel is pressed while the server groups the movements; the click
    // is dealt with once the query is back.
    connect(DtmNmPlSol->QryData, &TDataSet::Opened, this, [&] {
        if (FrmProgress) {
            m_dialogs->QueueAnswer(TModalResult::Yes);
            // The click is posted to the event queue, as a user's click made during the query
            // would be. Called directly it would ask its question inside the data set's signal,
            // before the query had finished its work.
            QMetaObject::invokeMethod(FrmProgress->BtnCancel, &QPushButton::click, Qt::QueuedConnection);
        }
    });
    // The failure is recorded from within the callback but ends just the callback, so the run
    // still goes on and cleans up after itself.
    ProgressWatch watch([](TFrmProgress &, int) { QFAIL("a line was written after Cancel"); });
    Run();

    QCOMPARE(m_dialogs->Texts(),
             (QStringList{kCancelQuestion, QStringLiteral("Proceso cancelado por el usuario: no se generó el archivo "
                                                          "plano; se conserva el anterior.")}));
    QCOMPARE(ReadBytes(path), earlier);
    // The same count as before shows that Cancel was heeded before the run touched the stored log.
    QCOMPARE(m_db->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM GN_LOGPR")).rows.at(0).at(0).AsInt64(), logBefore);
    QVERIFY(!FrmProgress);
    QVERIFY(!QFileInfo::exists(TFileNameLock::LockFileOf(path)));
    TFileNameLock next;
    // With the lock file gone, taking the lock again shows that the name is free for the next run,
    // and that the cancelled one does not hold it by some other means.
    QVERIFY(next.TryLock(path));
}

void TstExportForm::progressWindowStaysAboveTheModule()
{
    // The module's form embedded in a host's window.
    QWidget host;
    // As a child widget the form has no window of its own, so the progress window has to find the
    // host's window to attach itself to.
    m_form->setParent(&host);
    host.resize(700, 500);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    QWindow *transientParent = nullptr;
    bool onTop = true;
    ProgressWatch watch([&](TFrmProgress &window, int done) {
        if (done == 1) {
            // Read during the run, because the progress window is gone when it ends. The window
            // handle is checked first, as a widget may not have one.
            transientParent = window.windowHandle() ? window.windowHandle()->transientParent() : nullptr;
            onTop = window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        }
    });
    Run();
    // The host is on the stack and would delete the form as its child at the end of the test.
    // Taking the form out first leaves it to the module, which is unloaded in cleanup.
    m_form->setParent(nullptr);

    QVERIFY(transientParent);
    QCOMPARE(transientParent, host.windowHandle());
    // The window must stay above its module by being transient for it, not by staying on top of
    // all other applications. The flag started as true, so it fails the test if the window was not
    // looked at.
    QVERIFY(!onTop);
    QCOMPARE(Sentences(*m_dialogs), QStringList{kSuccess});
}

void TstExportForm::closeDuringARunIsRefused()
{
    bool closedThen = true;
    ProgressWatch watch([&](TFrmProgress &, int done) {
        if (done == 2)
            closedThen = m_form->close();
    });
    Run();
    QVERIFY(!closedThen);
    const QList<TScriptedDialogs::Shown> shown = m_dialogs->ShownMessages();
    // Exactly two messages: the warning given at the refused close, then the outcome of the run,
    // in this order.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown.first().type, TMsgDlgType::Warning);
    QVERIFY2(shown.first().text.contains(QLatin1String("en curso")), qPrintable(shown.first().text));
    // The run went on to its end.
    QCOMPARE(shown.last().text.section(QStringLiteral("\n\n"), 0, 0), kSuccess);
    QCOMPARE(WrittenLines().size(), kGoodLines);
    // Idle, the form closes.
    QVERIFY(m_form->close());
}

void TstExportForm::unloadDuringARunWaitsForIt()
{
    const QString path = FlatFile(*m_root, kJanuaryFile);
    const QByteArray earlier = "LINEA DE LA CORRIDA ANTERIOR\r\n";
    QVERIFY(WriteBytes(path, earlier));
    // A host that unloads the module on its own close event, and then
    // destroys its window, with the form in it.
    auto *host = new QWidget;
    m_form->setParent(host);
    host->show();
    bool unloaded = false;
    ProgressWatch watch([&](TFrmProgress &, int done) {
        if (done == 2 && !unloaded) {
            unloaded = true;
            // Called from within the run, so the module's code is still on the call stack. It can
            // only ask the run to stop here and leave the unloading for later, and the host is
            // deleted before that has happened.
            UCrearProceso::Unload();
            delete host;
        }
    });
    // The form is gone after this run, so the member is cleared beforehand and a local pointer is
    // used up to the click and not after it. The Run helper cannot be used, as it goes through the
    // member.
    TFrmNmPlSol *form = m_form;
    m_form = nullptr;
    form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    form->BitBtnAcepta->click();

    QVERIFY(unloaded);
    // The run stopped as if cancelled, without a message, and the module
    // went once it had.
    QCOMPARE(m_dialogs->Texts(), QStringList());
    // The module goes some time after the click has returned, once the event loop gets its turn,
    // so this waits for it. The global pointers are checked after that, when they must all be
    // null.
    QTRY_VERIFY(!UCrearProceso::Loaded());
    QVERIFY(!DtmNmPlSol);
    QVERIFY(!DtmGnLibre);
    QVERIFY(!FrmProgress);
    QCOMPARE(ReadBytes(path), earlier);
    QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{kJanuaryFile});
}

void TstExportForm::runObjectOnItsOwn_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("file");
    QTest::newRow("completed") << "01/01/2023" << "31/01/2023" << false << int(TRunResult::Outcome::Success) << true
                               << kJanuaryFile;
    QTest::newRow("cancelled") << "01/01/2023" << "31/01/2023" << true << int(TRunResult::Outcome::Cancelled) << false
                               << kJanuaryFile;
    QTest::newRow("no movements") << "01/03/2023" << "31/03/2023" << false << int(TRunResult::Outcome::NoMovements)
                                  << false << "ValtiqMAR312023";
    // The file is named after the second date even when it lies before the first, so the earlier
    // file is prepared as ValtiqENE012023. The refusal must leave it alone.
    QTest::newRow("reversed range") << "31/01/2023" << "01/01/2023" << false << int(TRunResult::Outcome::Failed) << false
                                    << "ValtiqENE012023";
}

// The run as a host without a window starts it: no button is pressed and
// no message box is shown; the outcome is the answer.
void TstExportForm::runObjectOnItsOwn()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, cancel);
    QFETCH(int, outcome);
    QFETCH(bool, replaced);
    QFETCH(QString, file);
    TProcessRun *run = m_form->Proceso();
    QVERIFY(run);
    // No Accept is pressed in this test, so the companies have to be loaded explicitly before the
    // run object is used.
    QVERIFY(m_form->CargarEmpresas());
    const QString path = FlatFile(*m_root, file);
    const QByteArray earlier = "LINEA DE LA CORRIDA ANTERIOR\r\n";
    QVERIFY(WriteBytes(path, earlier));

    QList<int> ended;
    int started = 0;
    connect(run, &TProcessRun::Started, this, [&] { ++started; });
    connect(run, &TProcessRun::Ended, this, [&](const TRunResult &r) { ended << int(r.outcome); });
    bool runningThen = false;
    ProgressWatch watch([&](TFrmProgress &, int done) {
        if (done == 2) {
            runningThen = run->Running();
            // Cancel on the run object asks no question, unlike the button of the window, so no
            // answer is queued and no message may appear.
            if (cancel)
                run->Cancel();
        }
    });
    TRunResult result;
    // The guard catches what the run throws, shows it and returns false. A refused range therefore
    // reaches the test as an exception turned into one message, and the result stays as it was
    // constructed.
    const bool ran = Application()->Guard([&] { result = run->Execute({from, to}); });

    QCOMPARE(ran, outcome != int(TRunResult::Outcome::Failed));
    QVERIFY(!run->Running());
    if (ran) {
        QCOMPARE(int(result.outcome), outcome);
        QCOMPARE(result.fileReplaced, replaced);
        QCOMPARE(started, 1);
        // Comparing the whole list makes sure that the end is signalled once and with the same
        // outcome that the call returns.
        QCOMPARE(ended, QList<int>{outcome});
        // Without movements there is no second record, so the step that samples this does not get
        // that far and the flag stays false.
        QCOMPARE(runningThen, outcome != int(TRunResult::Outcome::NoMovements));
        // The outcome is the caller's to tell.
        QCOMPARE(m_dialogs->Texts(), QStringList());
    } else {
        // Refused, and shown by the guard, before it started.
        QCOMPARE(started, 0);
        QCOMPARE(ended, QList<int>());
        QCOMPARE(m_dialogs->ShownMessages().size(), 1);
    }
    // The file must differ from the earlier one exactly when the run says it replaced it, so this
    // checks the rows that keep the file as well as the one that does not.
    QCOMPARE(ReadBytes(path) == earlier, !replaced);
    if (replaced)
        QCOMPARE(SortedLines(ReadBytes(path)).size(), result.linesWritten);
    QVERIFY(!QFileInfo::exists(TFileNameLock::LockFileOf(path)));
    QVERIFY(!FrmProgress);
}

// Supplies a main function with an application object, which widgets need. The class is declared
// in this source and not in a header, so the generated meta-object code is included after it.
QTEST_MAIN(TstExportForm)
#include "tst_db_export_form.moc"
