// The process form as a clerk uses it, by keyboard and mouse: the date
// buttons' calendar, Tab and Enter, the mnemonics, the focus, and the layout
// at the default size and in a taller window.

#include "support/ExportFixture.h"
#include "support/LoadedForm.h"

#include "export/DtmNmPlSol.h"
#include "export/FrmNmPlSol.h"
#include "framework/VNotas.h"
#include "framework/Ugnproce.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "plugin/UCrearProceso.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace ExportFixture;

namespace {

// The mnemonic letter of a caption ("&Aceptar": 'A'), or none.
QChar Mnemonic(const QString &caption)
{
    // Stops one short of the end so that the letter after an ampersand can be read; a lone
    // ampersand at the very end therefore gives none. In "A && &B" the pair is skipped and the
    // result is 'B'.
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toUpper();
        ++i; // "&&" is a plain ampersand
    }
    return {};
}

// The controls Tab stops at, in the order it visits them.
QList<QWidget *> TabStops(QWidget *form)
{
    QList<QWidget *> stops;
    // The focus chain is a ring that also holds hidden, disabled and inner widgets, so the walk
    // ends on coming back to the form and the filter keeps what Tab really stops at. A widget with
    // a focus proxy hands its focus on, so it would never be the focus widget itself.
    for (QWidget *w = form->nextInFocusChain(); w != form; w = w->nextInFocusChain())
        if (form->isAncestorOf(w) && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy())
            stops << w;
    return stops;
}

} // namespace

// Each test row runs on a new suite root, database and loaded form, made by init and taken down by
// cleanup. Messages and password prompts go to scripted dialogs, whose recorded texts the tests
// read to learn what the clerk would have been told. Tests that need focus or real geometry call
// Show first, and those that need rows call Consult after it.
class TstClerkWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void calendarOpensOnTheFieldAndKeepsItUnpicked_data();
    void calendarOpensOnTheFieldAndKeepsItUnpicked();
    void tabLeavesTheGrid();
    void enterPressesAccept_data();
    void enterPressesAccept();
    void mnemonicsAreDistinct();
    void everyTabStopShowsItsFocus_data();
    void everyTabStopShowsItsFocus();
    void titleWholeAtTheDefaultSize();
    void gridTakesTheWindowsHeight_data();
    void gridTakesTheWindowsHeight();
    void refusedLoginAsksForThePasswordAgain_data();
    void refusedLoginAsksForThePasswordAgain();
    void folderThatCannotBeMadeSaysWhy();

private:
    void Show();
    void Consult();

    // Shared with the program through SetDialogs and kept for the whole run, so it is emptied
    // before each row instead of being made anew.
    std::shared_ptr<TScriptedDialogs> m_dialogs;
    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<TConnection> m_db;
    // Not owned here: the pointer comes from UCrearProceso and is dropped once the module is
    // unloaded.
    TFrmNmPlSol *m_form = nullptr;
};

// Installs the scripted dialogs once, before init loads the first form, so that no message waits
// for a person.
void TstClerkWindow::initTestCase()
{
    m_dialogs = std::make_shared<TScriptedDialogs>();
    SetDialogs(m_dialogs);
}

void TstClerkWindow::init()
{
    VALTIQ_REQUIRE_DATABASE();
    // Texts left by the row before would otherwise be counted against this one.
    m_dialogs->Clear();
    const QString problem = StartModule(m_root, m_db, m_form);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Takes things down in the reverse order of StartModule: the form first, then the connection, and
// last the root both were set up on.
void TstClerkWindow::cleanup()
{
    UCrearProceso::Unload();
    m_form = nullptr;
    m_db.reset();
    m_root.reset();
}

// On screen, active, with the companies read.
void TstClerkWindow::Show()
{
    m_form->show();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    QVERIFY(m_form->CargarEmpresas());
}

// The movements of January 2023 in the grid.
void TstClerkWindow::Consult()
{
    m_form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    m_form->VQDBQbe1->click();
    // A refused query shows up here with its own words as the failure text, before the row count
    // is looked at.
    QVERIFY2(m_dialogs->Texts().isEmpty(), qPrintable(m_dialogs->Texts().join(QLatin1Char('\n'))));
    QVERIFY(m_form->DBGrid1->model()->rowCount() > 0);
}

void TstClerkWindow::calendarOpensOnTheFieldAndKeepsItUnpicked_data()
{
    QTest::addColumn<bool>("final");
    QTest::addColumn<QString>("typed"); // keys typed on the sheet of days
    QTest::newRow("initial date, Aceptar without a day") << false << QString();
    QTest::newRow("final date, Aceptar without a day") << true << QString();
    // Qt's calendar would open a date editor on the digits, started on
    // today's month and year rather than the month shown.
    QTest::newRow("initial date, digits and Enter on the sheet") << false << QStringLiteral("20");
    QTest::newRow("final date, digits and Enter on the sheet") << true << QStringLiteral("2020");
}

// The calendar is modal, so click() does not return until it closes. The answer is therefore
// queued beforehand: a zero timer fires inside the dialog's own event loop, notes the day selected
// on opening and closes the window without a day being clicked. Afterwards both fields must hold
// their old text.
void TstClerkWindow::calendarOpensOnTheFieldAndKeepsItUnpicked()
{
    QFETCH(bool, final);
    QFETCH(QString, typed);
    TVqFecha *button = final ? m_form->VqFecha2 : m_form->VqFecha1;
    QLineEdit *edit = final ? m_form->EdtFecFina : m_form->EdtFecInic;
    QLineEdit *other = final ? m_form->EdtFecInic : m_form->EdtFecFina;
    // Two different past dates, so a calendar opened on today or on the other field's date cannot
    // pass for the right one.
    edit->setText(QStringLiteral("15/08/2021"));
    other->setText(QStringLiteral("02/03/2020"));
    // The real calendar, answered with Aceptar or Enter and no click on a day.
    QDate shown;
    QTimer::singleShot(0, this, [&shown, typed] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        // With no dialog open, the date noted stays null and the comparison after the click fails.
        if (!dialog)
            return;
        auto *calendar = dialog->findChild<QCalendarWidget *>();
        shown = calendar->selectedDate();
        if (typed.isEmpty()) {
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            return;
        }
        auto *sheet = calendar->findChild<QTableView *>();
        QTest::keyClicks(sheet, typed);
        // Typed digits may have opened an editor that took the focus, so Enter goes to whatever
        // holds it now, and to the sheet when nothing does.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sheet, Qt::Key_Return);
        // The window must be closed in either case, or the modal loop would go on and click()
        // would never return.
        if (dialog->isVisible()) // Enter on the sheet picks its day and closes the window
            dialog->reject();
    });
    button->click();
    QCOMPARE(shown, QDate(2021, 8, 15));
    QCOMPARE(edit->text(), QStringLiteral("15/08/2021"));
    QCOMPARE(other->text(), QStringLiteral("02/03/2020"));
    QVERIFY(m_dialogs->Texts().isEmpty());
}

// A table view by default uses Tab to move from cell to cell, which would hold a keyboard user
// inside the grid. Tab and Backtab must instead reach the neighbouring stops and leave the current
// cell where it was.
void TstClerkWindow::tabLeavesTheGrid()
{
    Show();
    Consult();
    const QList<QWidget *> stops = TabStops(m_form);
    const qsizetype at = stops.indexOf(m_form->DBGrid1);
    QVERIFY(at >= 0);
    const QModelIndex start = m_form->DBGrid1->model()->index(0, 0);
    // The stops form a ring, so both neighbours wrap round. The size is added before subtracting
    // to keep the index from going negative: with 8 stops and the grid at 0, Backtab expects (0 +
    // 8 - 1) % 8 = 7.
    for (const auto &[key, next] : {std::pair{Qt::Key_Tab, stops.value((at + 1) % stops.size())},
                                    std::pair{Qt::Key_Backtab, stops.value((at + stops.size() - 1) % stops.size())}}) {
        m_form->DBGrid1->setFocus(Qt::TabFocusReason);
        // Set again on each pass, so both keys are tried from the same cell.
        m_form->DBGrid1->setCurrentIndex(start);
        QTest::keyClick(m_form->DBGrid1, key);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(m_form->DBGrid1->currentIndex(), start);
    }
}

// The focus column holds object names, which the test looks up on the form. A row that does not
// accept must leave Accept unpressed; only the row on Consultar expects a query.
void TstClerkWindow::enterPressesAccept_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepts");
    QTest::newRow("Enter in the initial date") << QStringLiteral("EdtFecInic") << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter in the final date") << QStringLiteral("EdtFecFina") << int(Qt::Key_Enter) << true;
    QTest::newRow("Enter in the grid") << QStringLiteral("DBGrid1") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter in the company selector") << QStringLiteral("cmbEmpresa") << int(Qt::Key_Return) << true;
    QTest::newRow("Enter on Consultar presses Consultar") << QStringLiteral("VQDBQbe1") << int(Qt::Key_Return) << false;
    QTest::newRow("Escape in a date") << QStringLiteral("EdtFecInic") << int(Qt::Key_Escape) << false;
}

void TstClerkWindow::enterPressesAccept()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, accepts);
    Show();
    Consult();
    int accepted = 0;
    int consulted = 0;
    // Connected after Consult, whose own click on Consultar would otherwise be counted.
    connect(m_form->BitBtnAcepta, &QPushButton::clicked, this, [&] { ++accepted; });
    connect(m_form->VQDBQbe1, &QPushButton::clicked, this, [&] { ++consulted; });
    // Accept then stops at once on the date, before any run.
    m_form->EdtFecInic->setText(QStringLiteral("31/02/2023"));
    auto *widget = m_form->findChild<QWidget *>(focus);
    QVERIFY(widget);
    widget->setFocus(Qt::TabFocusReason);
    QTest::keyClick(widget, Qt::Key(key));
    QCOMPARE(accepted, accepts ? 1 : 0);
    // The one message about the date shows that Accept's work really began and stopped at its
    // first check.
    if (accepts)
        QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("Formato de Fecha Inicial no Válido")});
    QCOMPARE(consulted, focus == QLatin1String("VQDBQbe1") ? 1 : 0);
}

// Gathers the mnemonic of each visible button, group box and label with a buddy, and lists every
// letter taken twice, so that one run reports all clashes.
void TstClerkWindow::mnemonicsAreDistinct()
{
    Show();
    QMap<QChar, QString> owners;
    QStringList clashes;
    // On a clash the later control becomes the owner, so a third control with the same letter is
    // reported against the second.
    const auto take = [&](const QString &caption, const QString &name) {
        const QChar letter = Mnemonic(caption);
        if (letter.isNull())
            return;
        if (owners.contains(letter))
            clashes << QStringLiteral("Alt+%1: %2 and %3").arg(letter, owners.value(letter), name);
        owners.insert(letter, name);
    };
    for (QWidget *w : m_form->findChildren<QWidget *>()) {
        // Hidden controls cannot be reached by Alt, so their letters are free for others.
        if (!w->isVisible())
            continue;
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            take(button->text(), w->objectName());
        else if (auto *label = qobject_cast<QLabel *>(w); label && label->buddy())
            take(label->text(), w->objectName());
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            take(group->title(), w->objectName());
    }
    QVERIFY2(clashes.isEmpty(), qPrintable(clashes.join(QStringLiteral("; "))));
    // Each one reaches its control.
    QVERIFY(owners.size() >= 4);
    QCOMPARE(owners.value(QLatin1Char('E')), QStringLiteral("BitBtnErrores"));
}

void TstClerkWindow::everyTabStopShowsItsFocus_data()
{
    QTest::addColumn<bool>("rows");
    QTest::newRow("an empty grid") << false;
    QTest::newRow("movements in the grid") << true;
}

// Compares two pictures of each stop, one with the focus and one without; if they are equal, the
// clerk cannot see where the focus is. The names are collected first, so a failure lists every
// such control.
void TstClerkWindow::everyTabStopShowsItsFocus()
{
    QFETCH(bool, rows);
    Show();
    if (rows)
        Consult();
    // Errores is a stop once a run logged something.
    m_form->BitBtnErrores->setEnabled(true);
    // Taken after Errores is enabled, since TabStops leaves disabled controls out.
    const QList<QWidget *> stops = TabStops(m_form);
    QVERIFY(stops.size() >= 7);
    // Focus moved by the Tab key, as the clerk moves it: styles draw the
    // focus of some controls only then. Each stop is drawn while it has the
    // focus and again once Tab has taken it on.
    stops.first()->setFocus(Qt::OtherFocusReason);
    // One step on and one back, so that the first stop too gets its focus from a key.
    QTest::keyClick(stops.first(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), stops.first());
    QStringList unseen;
    for (QWidget *stop : stops) {
        // Also checks that Tab visits the stops in the listed order, since each pass relies on the
        // key pressed in the one before.
        QCOMPARE(QApplication::focusWidget(), stop);
        const QImage with = stop->grab().toImage();
        QTest::keyClick(stop, Qt::Key_Tab);
        QVERIFY(!stop->hasFocus());
        if (stop->grab().toImage() == with)
            unseen << stop->objectName();
    }
    QVERIFY2(unseen.isEmpty(), qPrintable(QStringLiteral("no focus shown on: ") + unseen.join(QStringLiteral(", "))));
}

// Measures the title with the label's own font, because text that does not fit a label is cut
// without any error.
void TstClerkWindow::titleWholeAtTheDefaultSize()
{
    Show();
    QCOMPARE(m_form->size(), QSize(674, 433));
    auto *title = m_form->NotasValtiq->findChild<QLabel *>(QStringLiteral("LblTituloForma"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Archivo Plano Contable Solmarenta"));
    // Every word fits the label's width and all its lines its height; and
    // the label is not under the company selector.
    const QFontMetrics metrics(title->font());
    // Wrapping breaks between words, so a single word wider than the label would be cut.
    for (const QString &word : title->text().split(QLatin1Char(' ')))
        QVERIFY2(metrics.horizontalAdvance(word) <= title->width(), qPrintable(word));
    // The 1000 is only ample room; the rectangle returned has the height the wrapped text really
    // takes.
    const QRect needed = metrics.boundingRect(QRect(0, 0, title->width(), 1000), Qt::TextWordWrap, title->text());
    QVERIFY2(needed.height() <= title->height(),
             qPrintable(QStringLiteral("%1 high, %2 shown").arg(needed.height()).arg(title->height())));
    const QRect titleOnForm(title->mapTo(m_form, QPoint(0, 0)), title->size());
    const QRect company(m_form->cmbEmpresa->mapTo(m_form, QPoint(0, 0)), m_form->cmbEmpresa->size());
    QVERIFY(!titleOnForm.intersects(company));
    // Stricter than not overlapping: the title must end to the left of the selector, not merely
    // above or below it.
    QVERIFY(titleOnForm.right() < company.left());
}

void TstClerkWindow::gridTakesTheWindowsHeight_data()
{
    QTest::addColumn<int>("height");
    QTest::newRow("the default size") << 433;
    QTest::newRow("taller") << 700;
    QTest::newRow("much taller") << 1000;
}

// All extra height must go to the grid, while the buttons only move down. At 700 the window has
// grown by 267, so the grid is 169 + 267 = 436 high and the button panel starts at 252 + 267 =
// 519, still 11 pixels below the grid.
void TstClerkWindow::gridTakesTheWindowsHeight()
{
    QFETCH(int, height);
    Show();
    m_form->resize(674, height);
    // Lets pending resize and layout events run before anything is measured.
    QCoreApplication::processEvents();
    const int grown = height - 433;
    QCOMPARE(m_form->DBGrid1->geometry(), QRect(38, 72, 579, 169 + grown));
    // The buttons stay under the grid, at their distance from the bottom.
    QCOMPARE(m_form->PnlOkCancel->geometry(), QRect(72, 252 + grown, 371, 50));
    // The panel must end within the visible part of the scroll area, so that the buttons are
    // reached without scrolling.
    QVERIFY(m_form->PnlOkCancel->geometry().bottom() < m_form->ScBFrm->viewport()->height());
}

void TstClerkWindow::refusedLoginAsksForThePasswordAgain_data()
{
    QTest::addColumn<QStringList>("typed"); // the passwords typed, in turn
    QTest::addColumn<bool>("filled");
    const QString good = TestSuite::Password();
    QTest::newRow("the right one") << QStringList{good} << true;
    QTest::newRow("wrong again, then the right one") << QStringList{QStringLiteral("otra"), good} << true;
    QTest::newRow("cancelled") << QStringList() << false;
}

// Loads the module with a wrong password and lets CargarEmpresas ask for another until one is
// accepted or none is given.
void TstClerkWindow::refusedLoginAsksForThePasswordAgain()
{
    QFETCH(QStringList, typed);
    QFETCH(bool, filled);
    if (!TestSuite::IsServer())
        QSKIP("a server only: SQLite has no login");
    // The form from init holds the right password, so it is replaced by one whose first login must
    // fail.
    UCrearProceso::Unload();
    m_form = LoadForm(*m_root, QStringLiteral("mala"));
    for (const QString &password : typed)
        m_dialogs->QueuePassword(password);
    QCOMPARE(m_form->CargarEmpresas(), filled);
    // Each refusal is shown, then the password asked for.
    const qsizetype refusals = filled ? typed.size() : 1;
    QCOMPARE(m_dialogs->PasswordPrompts().size(), refusals);
    QVERIFY(m_dialogs->PasswordPrompts().first().contains(m_root->User()));
    QCOMPARE(m_dialogs->Texts().size(), refusals);
    for (const QString &text : m_dialogs->Texts()) {
        QVERIFY2(text.startsWith(QStringLiteral("El servidor de base de datos rechazó el usuario")), qPrintable(text));
        // No password tried may be quoted in the message. One that equals the user name is let
        // through, since the message may name the user.
        for (const QString &password : typed + QStringList{QStringLiteral("mala")})
            QVERIFY2(!text.contains(QStringLiteral("«%1»").arg(password)) || password == m_root->User(), qPrintable(text));
    }
    QCOMPARE(m_form->cmbEmpresa->count() > 0, filled);
    // The password that worked must become the session's, replacing the refused one.
    if (filled)
        QCOMPARE(gStParPas, typed.last());
}

void TstClerkWindow::folderThatCannotBeMadeSaysWhy()
{
    // Zazi, on the flat file's path, is a file.
    QFile blocker(m_root->Path(QStringLiteral("Zazi")));
    // Opening for writing creates the file, which then stands where the export needs a folder.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    m_form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    m_form->BitBtnAcepta->click();
    // Exactly one message: the run stops at the folder, with no second complaint about the flat
    // file.
    QCOMPARE(m_dialogs->Texts().size(), 1);
    const QString text = m_dialogs->Texts().first();
    const QString folder = QDir::toNativeSeparators(m_root->Path(QStringLiteral("Zazi/nm/wrk")));
    QVERIFY2(text.startsWith(QStringLiteral("No se pudo crear la carpeta %1 del archivo plano").arg(folder)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("%1 es un archivo, no una carpeta").arg(QDir::toNativeSeparators(blocker.fileName()))),
             qPrintable(text));
    // After the failure the form must not be left marked as still processing.
    QVERIFY(!m_form->Procesando());
}

QTEST_MAIN(TstClerkWindow)
#include "tst_db_clerk_window.moc"
