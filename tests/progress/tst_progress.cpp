/*
 * Drives the progress window through whole runs and checks what it shows, what it stores and when
 * it gives way to waiting events. init() gives each test its own hidden window and cleanup()
 * deletes it, while one scripted dialog object stays installed for the whole suite and answers the
 * cancel question. A run starts with Inicializar, advances with Siguiente or Estado, and ends with
 * Finalizar or a confirmed Cancel, which sets gBoCancel for the processing loop to read. Position
 * and bar value are exact after each step, but the labels may lag until events run, so most label
 * checks after a step follow LetEventsRun().
 */
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "progress/FrmProgress.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

const QString kAppTitle = QStringLiteral("Valtiq Nómina");
// Compared character for character with the text the window asks, so the wording here and in the
// window must change together.
const QString kQuestion = QStringLiteral("Esta seguro de cancelar el proceso?");

// Counts how many times waiting events were dispatched: it answers each of
// its own events by posting the next one, and an event posted while events
// are being dispatched waits for the next round.
class PumpProbe : public QObject
{
public:
    // The function-local static registers the type once. registerEventType() hands out a new
    // number on each call, so without it event() would not recognise the events that Start()
    // posted.
    static QEvent::Type ProbeType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    // The flag is set before the first event is posted, because event() only counts and reposts
    // while it is true. postEvent takes ownership of the event, so it has to come from the heap. A
    // second Start() while running would put two chains in flight and count each round twice.
    void Start() { m_running = true; QCoreApplication::postEvent(this, new QEvent(ProbeType())); }
    // The event already waiting still arrives, but it is neither counted nor answered, and so the
    // chain ends there.
    void Stop() { m_running = false; }
    int Rounds() const { return m_rounds; }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != ProbeType())
            return QObject::event(e);
        // At most one event per chain is in the queue: the next is posted only when the previous
        // one is delivered, so the count follows dispatching and not the number of records
        // processed.
        if (m_running) {
            ++m_rounds;
            QCoreApplication::postEvent(this, new QEvent(ProbeType()));
        }
        return true;
    }

private:
    bool m_running = false;
    // Start() does not reset this, so a probe started again goes on from its earlier count.
    int m_rounds = 0;
};

// Lets the waiting events run once, as any event loop would between two
// records: the window then shows its state.
void LetEventsRun()
{
    // A step may leave the labels at an earlier record until events are dispatched, so tests call
    // this before reading them. Posted events, timers and input are all delivered here, not just
    // repaints.
    QCoreApplication::processEvents();
}

// Answers the cancel question with No and keeps what the window's detail
// line and ratio showed when it was asked.
class LabelsAtQuestion : public IDialogs
{
public:
    // Keeps a reference, so the form must outlive this object.
    explicit LabelsAtQuestion(const TFrmProgress &form) : m_form(form) {}
    TModalResult Message(const QString &, const QString &, TMsgDlgType, TMsgDlgButtons, TModalResult) override
    {
        // Read inside the call, while the click is still waiting for its answer. Reading after the
        // click would not tell whether the labels were already up to date when the question
        // appeared.
        shown = {m_form.lblSubMensaje->text(), m_form.LblRelacion->text()};
        // No keeps the run going and the window on screen, so the labels can be compared once more
        // afterwards.
        return TModalResult::No;
    }
    // Stays empty until a question is asked, so a click that asks nothing also fails the
    // comparison.
    QStringList shown;

private:
    const TFrmProgress &m_form;
};

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the table for the test of
// the same name, and init() and cleanup() run around each row of it, so no row sees the window of
// another.
class TestProgress : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Creation and layout
    void createdHiddenWithFlagsClear();
    void layout_data();
    void layout();
    void windowHasNoBorderIcons();

    // The ratio label and the bar
    void ratioSequence_data();
    void ratioSequence();
    void initialRatio_data();
    void initialRatio();
    void restartInPlace();
    void undeterminedUntilInicializar();
    void positionKeptWithinBar_data();
    void positionKeptWithinBar();

    // Title and detail lines
    void tituloKeepsBlanksInicializarTrims();
    void defaultAndProcessTitles();
    void trimmingRule_data();
    void trimmingRule();
    void formShowCaption_data();
    void formShowCaption();
    void estadoMessageOnly();
    void estadoCountOutOfTotal_data();
    void estadoCountOutOfTotal();

    // Cancellation and closing
    void cancelConfirmation_data();
    void cancelConfirmation();
    void cancelledFlagClearedByNextInicializar();
    void closeRefusedExceptCancelAndFinalizar();
    void cancelDuringRunStopsLoop();
    void barWidgetFollowsOnlyWhenItsFillChanges_data();
    void barWidgetFollowsOnlyWhenItsFillChanges();
    void lastRecordShownWhenRunStops_data();
    void lastRecordShownWhenRunStops();

    // Ownership
    void freedWithNonWidgetOwner();
    void moduleReferenceClearedOnDelete();

    // Long runs
    void longRunIsNotDominatedByPumping();

private:
    // Shared by all tests and emptied by init(), so answers and messages do not carry over from
    // one test to the next.
    std::shared_ptr<TScriptedDialogs> m_dialogs;
    // What SetDialogs() returned when the scripted object went in; cleanupTestCase() puts it back.
    std::shared_ptr<IDialogs> m_previousDialogs;
    // Valid only between init() and cleanup().
    TFrmProgress *m_form = nullptr;
};

void TestProgress::initTestCase()
{
    m_dialogs = std::make_shared<TScriptedDialogs>();
    m_previousDialogs = SetDialogs(m_dialogs);
    // The window falls back to this title when its own is blank, and the cancel question uses it
    // as caption, so it must be set before any window is shown.
    Application()->SetTitle(kAppTitle);
}

void TestProgress::cleanupTestCase()
{
    SetDialogs(m_previousDialogs);
}

void TestProgress::init()
{
    m_dialogs->Clear();
    m_form = new TFrmProgress(Application());
}

void TestProgress::cleanup()
{
    // The window is a child of Application(), but deleting it here takes it off its parent's list,
    // so it is not deleted a second time at exit.
    delete m_form;
    m_form = nullptr;
}

// ---------------------------------------------------------------- creation and layout

void TestProgress::createdHiddenWithFlagsClear()
{
    QVERIFY(!m_form->isVisible());
    QVERIFY(!m_form->isModal());
    QCOMPARE(m_form->gBoCancel, false);
    QCOMPARE(m_form->gBoActiveAvi, false);
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Estado de proceso: "));
    QCOMPARE(m_form->ProgressBar1->maximum(), 0);
    QCOMPARE(m_form->ProgressBar1->value(), 0);

    // Set to true first, because the flag is already false on a new window and the check after the
    // call would pass without the call doing anything.
    m_form->gBoActiveAvi = true;
    m_form->CopiarArchivoAVI();
    QCOMPARE(m_form->gBoActiveAvi, false);
}

void TestProgress::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");

    // Positions are relative to the window's client area, in the order x, y, width, height. The
    // first column is the object name by which layout() looks the widget up.
    QTest::newRow("logo") << "ImgLogo" << QRect(8, 24, 138, 48);
    QTest::newRow("bar") << "ProgressBar1" << QRect(160, 40, 417, 14);
    QTest::newRow("cancel") << "BtnCancel" << QRect(328, 64, 89, 28);
}

void TestProgress::layout()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);

    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(m_form->size(), QSize(585, 98));
    QCOMPARE(m_form->minimumSize(), QSize(585, 98));
    QCOMPARE(m_form->maximumSize(), QSize(585, 98));
    auto *w = m_form->findChild<QWidget *>(name);
    // A misspelt or missing object name gives a null pointer, and this check leaves the test
    // before it is dereferenced.
    QVERIFY2(w, qPrintable(name));
    QCOMPARE(w->geometry(), geometry);
}

void TestProgress::windowHasNoBorderIcons()
{
    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));

    QCOMPARE(m_form->ImgLogo->pixmap().size(), QSize(138, 48));
    QCOMPARE(m_form->BtnCancel->text(), QStringLiteral("Cancelar"));
    QVERIFY(!m_form->BtnCancel->icon().isNull());
    QVERIFY(m_form->LblRelacion->alignment().testFlag(Qt::AlignRight));
    // QRect::right() is left + width - 1, so a label whose edge lies at 576 reports 575 and needs
    // the + 1.
    QCOMPARE(m_form->LblRelacion->geometry().right() + 1, 576);
    QCOMPARE(m_form->lblMensaje->pos(), QPoint(160, 8));
    QCOMPARE(m_form->lblSubMensaje->pos(), QPoint(160, 24));
    QCOMPARE(m_form->LblRelacion->y(), 8);

    // The position is checked only after this call, since it is the one that shows the window.
    m_form->Inicializar(1);
    // Centred on the screen, give or take the window frame.
    const QRect area = m_form->screen()->availableGeometry();
    const QRect client = m_form->geometry();
    const QRect frame = m_form->frameGeometry();
    // The window may be centred by its frame or by its client area, so the allowed offset is the
    // larger of the left border and the title bar height, plus one pixel for rounding. With a 4
    // pixel border and a 24 pixel title bar that is 25.
    const int slack = qMax(client.left() - frame.left(), client.top() - frame.top()) + 1;
    QVERIFY2(qAbs(client.center().x() - area.center().x()) <= slack, qPrintable(QString::number(client.center().x())));
    QVERIFY2(qAbs(client.center().y() - area.center().y()) <= slack, qPrintable(QString::number(client.center().y())));
}

// ---------------------------------------------------------------- ratio label and bar

void TestProgress::ratioSequence_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QStringList>("labels");

    // The length of the list sets how many steps are made, one more than the maximum here. The
    // fourth step of three must leave the label at 3/3. The trailing blank is part of the label's
    // text.
    QTest::newRow("three steps then past full") << 3 << QStringList{"1/3 ", "2/3 ", "3/3 ", "3/3 "};
    QTest::newRow("one step") << 1 << QStringList{"1/1 ", "1/1 "};
    QTest::newRow("zero maximum stays empty") << 0 << QStringList{"0/0 ", "0/0 "};
}

void TestProgress::ratioSequence()
{
    QFETCH(int, maximum);
    QFETCH(QStringList, labels);

    m_form->Inicializar(maximum);
    QStringList seen;
    for (int i = 0; i < labels.size(); ++i) {
        m_form->Siguiente(QStringLiteral("registro %1").arg(i + 1));
        LetEventsRun();
        seen << m_form->LblRelacion->text();
        // On the step past the end, i + 1 is 4 with a maximum of 3, so the bar must stay at 3.
        QCOMPARE(m_form->ProgressBar1->value(), qMin(i + 1, maximum));
        QCOMPARE(m_form->lblSubMensaje->text(), QStringLiteral("registro %1").arg(i + 1));
    }
    QCOMPARE(seen, labels);
    QCOMPARE(m_form->ProgressBarMax(), maximum);
}

void TestProgress::initialRatio_data()
{
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("label");

    // A negative count is treated as an empty run, so the bar never gets a maximum below its
    // minimum of 0.
    QTest::newRow("negative becomes zero") << -5 << 0 << "0/0 ";
    QTest::newRow("zero") << 0 << 0 << "0/0 ";
    QTest::newRow("seven") << 7 << 7 << "0/7 ";
}

void TestProgress::initialRatio()
{
    QFETCH(int, requested);
    QFETCH(int, maximum);
    QFETCH(QString, label);

    m_form->Inicializar(requested);
    QCOMPARE(m_form->ProgressBarMax(), maximum);
    QCOMPARE(m_form->ProgressBar1->maximum(), maximum);
    QCOMPARE(m_form->ProgressBarPosition(), 0);
    QCOMPARE(m_form->ProgressBar1->value(), 0);
    QCOMPARE(m_form->LblRelacion->text(), label);
    QVERIFY(m_form->isVisible());
}

void TestProgress::restartInPlace()
{
    m_form->Inicializar(QStringLiteral("Primera"), 5);
    m_form->Siguiente(QStringLiteral("a"));
    m_form->Siguiente(QStringLiteral("b"));
    LetEventsRun();
    QCOMPARE(m_form->LblRelacion->text(), QStringLiteral("2/5 "));

    // Starts a second run without Finalizar() in between. Nothing of the first may remain: the
    // detail line is emptied, and position and ratio go back to zero against the new maximum.
    m_form->Inicializar(QStringLiteral("Segunda"), 2);
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_form->lblMensaje->text(), QStringLiteral("Segunda"));
    QCOMPARE(m_form->lblSubMensaje->text(), QString());
    QCOMPARE(m_form->LblRelacion->text(), QStringLiteral("0/2 "));
    QCOMPARE(m_form->ProgressBar1->value(), 0);
}

void TestProgress::undeterminedUntilInicializar()
{
    // Shown at once, busy, while the number of steps is not known.
    m_form->Indeterminado(QStringLiteral(" Consultando movimientos... "));
    QVERIFY(m_form->isVisible());
    LetEventsRun();
    QCOMPARE(m_form->lblMensaje->text(), QStringLiteral("Consultando movimientos..."));
    // A QProgressBar whose minimum and maximum are both 0 draws its busy indicator instead of a
    // fill.
    QCOMPARE(m_form->ProgressBar1->minimum(), 0);
    QCOMPARE(m_form->ProgressBar1->maximum(), 0);
    // An empty label tells an unknown number of steps from a known count of none, which
    // Inicializar(0) shows as 0/0.
    QCOMPARE(m_form->LblRelacion->text(), QString());
    QVERIFY(!m_form->gBoCancel);

    // Then it counts, in the same window.
    m_form->Inicializar(3);
    m_form->Siguiente(QStringLiteral("a"));
    LetEventsRun();
    // Inicializar without a title puts the default one in place of the text that Indeterminado had
    // set.
    QCOMPARE(m_form->lblMensaje->text(), QStringLiteral("Procesando Información ..."));
    QCOMPARE(m_form->ProgressBar1->maximum(), 3);
    QCOMPARE(m_form->LblRelacion->text(), QStringLiteral("1/3 "));
}

void TestProgress::positionKeptWithinBar_data()
{
    QTest::addColumn<int>("assigned");
    QTest::addColumn<int>("barValue");
    QTest::addColumn<QString>("label");

    QTest::newRow("inside") << 4 << 4 << "4/10 ";
    QTest::newRow("at maximum") << 10 << 10 << "10/10 ";
    // The position keeps the 40 it was given, while bar and label stop at 10. Only what is shown
    // is clamped.
    QTest::newRow("beyond maximum") << 40 << 10 << "10/10 ";
    QTest::newRow("negative") << -3 << 0 << "0/10 ";
}

void TestProgress::positionKeptWithinBar()
{
    QFETCH(int, assigned);
    QFETCH(int, barValue);
    QFETCH(QString, label);

    m_form->Inicializar(10);
    m_form->Estado(QStringLiteral("paso"), assigned);
    LetEventsRun();
    // Returns the assigned value as it is, -3 and 40 included, so callers must not take it for a
    // valid bar value.
    QCOMPARE(m_form->ProgressBarPosition(), assigned);
    QCOMPARE(m_form->ProgressBar1->value(), barValue);
    QCOMPARE(m_form->LblRelacion->text(), label);

    // Lowering the maximum below the position moves the bar down to it.
    m_form->AsignarProgressBarMax(2);
    LetEventsRun();
    // From 4 the bar drops to 2, while the negative row was already at 0 and stays there, giving
    // 0/2.
    QCOMPARE(m_form->ProgressBar1->value(), qMin(barValue, 2));
    QCOMPARE(m_form->LblRelacion->text(), barValue < 2 ? QStringLiteral("%1/2 ").arg(barValue) : QStringLiteral("2/2 "));
}

// ---------------------------------------------------------------- title and detail lines

void TestProgress::tituloKeepsBlanksInicializarTrims()
{
    const QString padded = QStringLiteral("  Cargando movimientos  ");
    // Titulo stores the text as given, whereas the title passed to Inicializar loses its outer
    // blanks.
    m_form->Titulo(padded);
    QCOMPARE(m_form->lblMensaje->text(), padded);

    m_form->Inicializar(padded, 4);
    QCOMPARE(m_form->lblMensaje->text(), QStringLiteral("Cargando movimientos"));
    // The title line is not the window's title.
    QCOMPARE(m_form->TituloProgreso(), QString());
}

void TestProgress::defaultAndProcessTitles()
{
    m_form->Inicializar(3);
    QCOMPARE(m_form->lblMensaje->text(), QStringLiteral("Procesando Información ..."));
    // A run started without a window title takes the application's title for its caption.
    QCOMPARE(m_form->windowTitle(), kAppTitle);
    m_form->Finalizar();

    // With three arguments the first is the window's title and the second the title line; both are
    // trimmed.
    m_form->Inicializar(QStringLiteral("  Interfaz contable "), QStringLiteral(" Leyendo "), 3);
    QCOMPARE(m_form->TituloProgreso(), QStringLiteral("Interfaz contable"));
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Interfaz contable"));
    QCOMPARE(m_form->lblMensaje->text(), QStringLiteral("Leyendo"));
}

void TestProgress::trimmingRule_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("stored");

    QTest::newRow("blanks") << "  Empleado 10  " << "Empleado 10";
    // Everything up to and including the blank goes at both ends, control characters too. The
    // blank after \x01 also ends the hex escape: without it the E of Empleado would be read as
    // another hex digit.
    QTest::newRow("control characters") << QStringLiteral("\t\x01 Empleado\r\n") << "Empleado";
    QTest::newRow("inner blanks kept") << " a  b " << "a  b";
    // QString::trimmed() cannot stand in for this rule: it would strip the no-break space and
    // leave the \x01 of the row above.
    QTest::newRow("no-break space kept") << QStringLiteral("\u00a0x\u00a0") << QStringLiteral("\u00a0x\u00a0");
    QTest::newRow("only blanks") << " \t " << "";
    // A QLabel left to detect its format would render this as bold text, hence the check for
    // Qt::PlainText below.
    QTest::newRow("markup shown as text") << "<b>Centro</b>" << "<b>Centro</b>";
}

void TestProgress::trimmingRule()
{
    QFETCH(QString, given);
    QFETCH(QString, stored);

    m_form->AsignarMensajeProgreso(given);
    LetEventsRun();
    QCOMPARE(m_form->MensajeProgreso(), stored);
    QCOMPARE(m_form->lblSubMensaje->text(), stored);
    QCOMPARE(m_form->lblSubMensaje->textFormat(), Qt::PlainText);

    m_form->AsignarTituloProgreso(given);
    QCOMPARE(m_form->TituloProgreso(), stored);
    // In the row with only blanks the caption is empty at this point. The application title comes
    // in when the window is shown, as formShowCaption checks.
    QCOMPARE(m_form->windowTitle(), stored);
}

void TestProgress::formShowCaption_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");

    QTest::newRow("empty") << "" << kAppTitle;
    QTest::newRow("blank") << "    " << kAppTitle;
    QTest::newRow("control characters only") << "\t\r\n" << kAppTitle;
    QTest::newRow("named") << " Exportación " << "Exportación";
}

void TestProgress::formShowCaption()
{
    QFETCH(QString, title);
    QFETCH(QString, caption);

    m_form->AsignarTituloProgreso(title);
    // Set beforehand to prove that showing the window clears a cancellation left over from an
    // earlier run.
    m_form->gBoCancel = true;
    m_form->show();
    QCOMPARE(m_form->windowTitle(), caption);
    QCOMPARE(m_form->gBoCancel, false);
}

void TestProgress::estadoMessageOnly()
{
    m_form->Inicializar(10);
    for (int i = 0; i < 3; ++i)
        m_form->Siguiente(QStringLiteral("r"));
    const QString title = m_form->lblMensaje->text();

    // Estado with a message alone changes the detail line and must leave the title, the position 3
    // and the maximum 10 as they were.
    m_form->Estado(QStringLiteral("  solo el detalle "));
    LetEventsRun();
    QCOMPARE(m_form->lblSubMensaje->text(), QStringLiteral("solo el detalle"));
    QCOMPARE(m_form->MensajeProgreso(), QStringLiteral("solo el detalle"));
    QCOMPARE(m_form->lblMensaje->text(), title);
    QCOMPARE(m_form->ProgressBar1->value(), 3);
    QCOMPARE(m_form->ProgressBar1->maximum(), 10);
    QCOMPARE(m_form->ProgressBarPosition(), 3);
    QCOMPARE(m_form->ProgressBarMax(), 10);
    QCOMPARE(m_form->LblRelacion->text(), QStringLiteral("3/10 "));
}

void TestProgress::estadoCountOutOfTotal_data()
{
    QTest::addColumn<int>("startMax");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("barMax");
    QTest::addColumn<int>("barValue");
    QTest::addColumn<QString>("label");

    // The new total has to count before the position is shown: measured against the old maximum of
    // 10, a count of 25 would stop at 10/10 instead of reading 25/50.
    QTest::newRow("count of a new total") << 10 << 25 << 50 << 50 << 25 << "25/50 ";
    QTest::newRow("whole total") << 10 << 50 << 50 << 50 << 50 << "50/50 ";
    // A total of 0 means that none was given, so the 10 from Inicializar stays and the count of 6
    // is shown against it.
    QTest::newRow("zero total keeps maximum") << 10 << 6 << 0 << 10 << 6 << "6/10 ";
    QTest::newRow("no maximum leaves position") << 0 << 6 << 0 << 0 << 0 << "0/0 ";
}

void TestProgress::estadoCountOutOfTotal()
{
    QFETCH(int, startMax);
    QFETCH(int, count);
    QFETCH(int, total);
    QFETCH(int, barMax);
    QFETCH(int, barValue);
    QFETCH(QString, label);

    m_form->Inicializar(startMax);
    m_form->Estado(QStringLiteral("grupo"), count, total);
    LetEventsRun();
    QCOMPARE(m_form->lblSubMensaje->text(), QStringLiteral("grupo"));
    QCOMPARE(m_form->ProgressBar1->maximum(), barMax);
    QCOMPARE(m_form->ProgressBar1->value(), barValue);
    QCOMPARE(m_form->LblRelacion->text(), label);
}

// ---------------------------------------------------------------- cancellation and closing

void TestProgress::cancelConfirmation_data()
{
    QTest::addColumn<TModalResult>("answer");
    QTest::addColumn<bool>("cancelled");

    QTest::newRow("yes cancels and hides") << TModalResult::Yes << true;
    QTest::newRow("no goes on") << TModalResult::No << false;
    // A stray Enter takes the question's default, which goes on.
    QTest::newRow("unanswered: the default goes on") << TModalResult::Ok << false;
}

void TestProgress::cancelConfirmation()
{
    QFETCH(TModalResult, answer);
    QFETCH(bool, cancelled);

    m_form->Inicializar(5);
    m_form->Siguiente(QStringLiteral("uno"));
    QVERIFY(QTest::qWaitForWindowExposed(m_form));

    // Ok only marks the row without an answer. Nothing is queued for it, so the outcome rests on
    // the default button of the question, which is No.
    if (answer != TModalResult::Ok)
        m_dialogs->QueueAnswer(answer);
    QTest::mouseClick(m_form->BtnCancel, Qt::LeftButton);

    // Checked before first() is called, which must not be used on an empty list; a failing
    // QCOMPARE leaves the test here.
    QCOMPARE(m_dialogs->ShownMessages().size(), 1);
    const auto &shown = m_dialogs->ShownMessages().first();
    QCOMPARE(shown.text, kQuestion);
    QCOMPARE(shown.caption, kAppTitle);
    QCOMPARE(shown.type, TMsgDlgType::Confirmation);
    QCOMPARE(shown.buttons, TMsgDlgButtons::YesNo);
    QCOMPARE(shown.defaultButton, TModalResult::No);

    QCOMPARE(m_form->gBoCancel, cancelled);
    QCOMPARE(m_form->isVisible(), !cancelled);
    // The run's figures are untouched either way.
    QCOMPARE(m_form->LblRelacion->text(), QStringLiteral("1/5 "));
}

void TestProgress::cancelledFlagClearedByNextInicializar()
{
    m_form->Inicializar(5);
    // Queued before the click, because the question is asked and answered before mouseClick
    // returns.
    m_dialogs->QueueAnswer(TModalResult::Yes);
    QTest::mouseClick(m_form->BtnCancel, Qt::LeftButton);
    QVERIFY(m_form->gBoCancel);
    QVERIFY(!m_form->isVisible());

    // The flag stays set while the process looks at it ...
    m_form->Siguiente(QStringLiteral("en curso"));
    QVERIFY(m_form->gBoCancel);

    // ... until the next run starts.
    m_form->Inicializar(5);
    QCOMPARE(m_form->gBoCancel, false);
    QVERIFY(m_form->isVisible());
}

void TestProgress::closeRefusedExceptCancelAndFinalizar()
{
    m_form->Inicializar(5);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));

    // close() returns false when the window refuses the close event.
    QVERIFY(!m_form->close());
    QVERIFY(m_form->isVisible());

    // Escape must neither hide the window nor raise the cancel question.
    QTest::keyClick(m_form, Qt::Key_Escape);
    QVERIFY(m_form->isVisible());
    QVERIFY(m_dialogs->ShownMessages().isEmpty());

    m_form->Finalizar();
    QVERIFY(!m_form->isVisible());
    // A normal end leaves the flag clear, so the caller can tell a finished run from a cancelled
    // one.
    QCOMPARE(m_form->gBoCancel, false);
}

void TestProgress::cancelDuringRunStopsLoop()
{
    // The processing loop's shape: check the flag, work, step.
    constexpr int records = 1000000;
    m_form->Inicializar(records);
    m_dialogs->QueueAnswer(TModalResult::Yes);
    // A zero timer fires only when events are dispatched. The loop below never does that itself,
    // so the click gets through only if Siguiente lets events run.
    QTimer::singleShot(0, m_form->BtnCancel, &QPushButton::click);

    int done = 0;
    // The flag is read before each record, so the record during which Cancel was confirmed is
    // still counted and no further one is started.
    while (done < records && !m_form->gBoCancel) {
        ++done;
        m_form->Siguiente(QStringLiteral("registro %1").arg(done));
    }

    QVERIFY(m_form->gBoCancel);
    QVERIFY2(done < records, "the Cancel click never got through during the run");
    QCOMPARE(m_dialogs->Texts(), QStringList{kQuestion});
    QVERIFY(!m_form->isVisible());
    // The step that was under way when the click arrived keeps its place: the bar stands at that
    // record, not at the one before it.
    QCOMPARE(m_form->ProgressBar1->value(), done);
    // The window went away showing the record the click came during.
    QCOMPARE(m_form->lblSubMensaje->text(), QStringLiteral("registro %1").arg(done));
}

void TestProgress::barWidgetFollowsOnlyWhenItsFillChanges_data()
{
    QTest::addColumn<int>("maximum");
    QTest::newRow("fewer steps than pixels") << 100;
    // At the bar's laid out width of 417 pixels this is about 120 steps to a pixel, against fewer
    // than one step per pixel in the row above.
    QTest::newRow("many steps per pixel") << 50000;
}

void TestProgress::barWidgetFollowsOnlyWhenItsFillChanges()
{
    QFETCH(int, maximum);
    m_form->Inicializar(maximum);
    // QProgressBar::value() is not virtual, so through this reference it gives the value the
    // widget paints from, while ProgressBar1->value() gives the exact position. The two may differ
    // between pixels.
    QProgressBar &widget = *m_form->ProgressBar1;
    QSignalSpy updates(&widget, &QProgressBar::valueChanged);
    const int pixels = widget.width();
    // With 50000 steps over 417 pixels, step 119 fills 119 * 417 / 50000 = 0 whole pixels and step
    // 120 fills 1. The widget has to move by step 120 and can then rest until step 240 fills the
    // second.
    for (int i = 1; i <= maximum; ++i) {
        m_form->Siguiente(QStringLiteral("r"));
        QCOMPARE(m_form->ProgressBar1->value(), i);
        QCOMPARE(m_form->ProgressBarPosition(), i);
        // The widget never shows less than the whole pixels of the exact position.
        QCOMPARE(qint64(widget.value()) * pixels / maximum, qint64(i) * pixels / maximum);
    }
    // At the end the same pixel is not enough: the widget must hold the maximum itself.
    QCOMPARE(widget.value(), maximum);
    LetEventsRun();
    QCOMPARE(m_form->LblRelacion->text(), QStringLiteral("%1/%1 ").arg(maximum));
    // The limit is 418 updates for 50000 steps at a width of 417, and one per step when there are
    // only 100.
    QVERIFY2(updates.count() <= qMin(maximum, pixels + 1), qPrintable(QString::number(updates.count())));
}

void TestProgress::lastRecordShownWhenRunStops_data()
{
    // The text picks the branch in the test. Anything other than Finalizar or events is handled as
    // a click on Cancel.
    QTest::addColumn<QString>("stop");
    QTest::newRow("run ends") << "Finalizar";
    QTest::newRow("run lets events through") << "events";
    QTest::newRow("Cancel clicked") << "Cancel";
}

void TestProgress::lastRecordShownWhenRunStops()
{
    QFETCH(QString, stop);
    // Steps far closer together than the rounds of waiting messages, so the
    // last ones come between two rounds.
    constexpr int records = 5000;
    m_form->Inicializar(records);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    for (int i = 1; i <= records; ++i)
        m_form->Siguiente(QStringLiteral("registro %1").arg(i));
    const QStringList last{QStringLiteral("registro %1").arg(records), QStringLiteral("%1/%1 ").arg(records)};

    if (stop == QLatin1String("Finalizar")) {
        m_form->Finalizar();
        QVERIFY(!m_form->isVisible());
    } else if (stop == QLatin1String("events")) {
        LetEventsRun();
    } else {
        // Stands in for the scripted dialogs during this one click, because the labels have to be
        // read at the moment of the question.
        auto question = std::make_shared<LabelsAtQuestion>(*m_form);
        const auto previous = SetDialogs(question);
        QTest::mouseClick(m_form->BtnCancel, Qt::LeftButton);
        // Restored before the comparison, since a failing QCOMPARE returns at once and would leave
        // the later tests with this object.
        SetDialogs(previous);
        QCOMPARE(question->shown, last);
    }
    // No events are let through here first, so after Finalizar the labels must already have been
    // brought up to the last record by Finalizar itself.
    QCOMPARE((QStringList{m_form->lblSubMensaje->text(), m_form->LblRelacion->text()}), last);
}

// ---------------------------------------------------------------- ownership

void TestProgress::freedWithNonWidgetOwner()
{
    auto *owner = new QObject;
    QPointer<TFrmProgress> form = new TFrmProgress(owner);
    // An owner that is not a widget cannot be a parent widget, yet the window must still be
    // deleted along with it.
    QVERIFY(form->parentWidget() == nullptr);
    QVERIFY(form->isWindow());
    delete owner;
    QVERIFY(form.isNull());

    QWidget host;
    // Not deleted by hand: host owns it and destroys it at the end of the test.
    QPointer<TFrmProgress> child = new TFrmProgress(&host);
    QCOMPARE(child->parentWidget(), &host);
    // Having a parent widget does not embed it; it remains a window of its own.
    QVERIFY(child->isWindow());
}

void TestProgress::moduleReferenceClearedOnDelete()
{
    auto *form = new TFrmProgress(Application());
    FrmProgress = form;
    // The window's destruction must reset the global pointer, but only when it points to that very
    // window, as the second half checks.
    delete form;
    QVERIFY(FrmProgress == nullptr);

    // Another window leaves the reference alone.
    FrmProgress = m_form;
    delete new TFrmProgress(Application());
    QCOMPARE(FrmProgress, m_form);
    FrmProgress = nullptr;
}

// ---------------------------------------------------------------- long runs

void TestProgress::longRunIsNotDominatedByPumping()
{
    constexpr int records = 200000;
    m_form->Inicializar(QStringLiteral("Generando archivo"), records);
    QVERIFY(QTest::qWaitForWindowExposed(m_form));

    PumpProbe probe;
    // Started right before the clock, so that the rounds counted and the time measured cover the
    // same stretch.
    probe.Start();
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= records; ++i) {
        m_form->Siguiente(QStringLiteral("Empleado %1").arg(i));
        // Every step is exact, whether or not it was painted, and shown as
        // soon as events run.
        if (i % 50000 == 0) {
            QCOMPARE(m_form->ProgressBarPosition(), i);
            QCOMPARE(m_form->ProgressBar1->value(), i);
            QCOMPARE(m_form->MensajeProgreso(), QStringLiteral("Empleado %1").arg(i));
            LetEventsRun();
            QCOMPARE(m_form->LblRelacion->text(), QStringLiteral("%1/%2 ").arg(i).arg(records));
            QCOMPARE(m_form->lblSubMensaje->text(), QStringLiteral("Empleado %1").arg(i));
        }
    }
    // Read before the probe stops and before anything is printed, so only the run is measured.
    const qint64 elapsedMs = clock.elapsed();
    probe.Stop();
    qInfo("%d steps in %lld ms, %d rounds of waiting messages", records, elapsedMs, probe.Rounds());

    // A bound no loaded machine reaches, against a run that hangs or paints
    // every step; what the run costs is told by the counts below.
#ifdef VALTIQ_SANITIZED_BUILD
    constexpr qint64 boundMs = 240000; // the sanitizers make every call several times dearer
#else
    // For 200000 records this allows 0.3 ms a step on average.
    constexpr qint64 boundMs = 60000;
#endif
    QVERIFY2(elapsedMs < boundMs, qPrintable(QStringLiteral("%1 ms").arg(elapsedMs)));
    // Waiting messages still ran during the run, but at a bounded rate, not
    // once or twice per record: far fewer rounds than steps, and no more
    // than the pumping interval lets through in the time the run took.
    QVERIFY(probe.Rounds() >= 1);
    // For 200000 records this is at most 4000 rounds, however long the run took.
    QVERIFY2(probe.Rounds() <= records / 50, qPrintable(QStringLiteral("%1 rounds").arg(probe.Rounds())));
    // One round per pumping interval, plus two, then doubled. If the interval were 50 ms, a run of
    // 1000 ms would be allowed 2 * (20 + 2) = 44 rounds. A run shorter than one interval still
    // gets 4, as many as the LetEventsRun() calls made in the loop.
    const qint64 allowed = 2 * (elapsedMs / TFrmProgress::kPumpIntervalMs + 2);
    QVERIFY2(probe.Rounds() <= allowed,
             qPrintable(QStringLiteral("%1 rounds, at most %2 allowed").arg(probe.Rounds()).arg(allowed)));

    m_form->Finalizar();
    QVERIFY(!m_form->isVisible());
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestProgress)
#include "tst_progress.moc"
