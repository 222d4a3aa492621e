/*
 * Checks the date button TVqFecha with its calendar window, the query button TVQDBQbe, and the
 * process form TFrmFormaProcesos with its company selector. initTestCase() prepares one database
 * with three companies for the whole run, and init() puts the session globals, the application
 * tag, the recorded messages and the date chooser back to a known state before each test. A form
 * takes its session from those globals while it is being created, so tests change them first and
 * construct the form afterwards. Messages go to a scripted object instead of modal boxes, and the
 * tests read their texts from it. ProbeForm records what reaches the form's two handlers.
 */
#include "appserver/Schema.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "framework/CalendarioFecha.h"
#include "framework/FrmFormaProcesos.h"
#include "framework/Ugnproce.h"
#include "framework/VqFecha.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "support/TestSuite.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <memory>
#include <optional>

// Lets the test tables carry an optional date through QVariant. The macro has to stand outside any
// namespace, before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(std::optional<QDate>)

namespace {

// A process form that records what its company handler saw, and can be told
// to fail in it.
class ProbeForm : public TFrmFormaProcesos
{
public:
    // Runs the creation handler inside the constructor, so a ProbeForm has its session set up as
    // soon as it is declared.
    ProbeForm() { FormCreate(this); }

    // The base handler runs first, so the tag recorded is the one it has set. The tag is recorded
    // before the optional throw, so failed runs count in tagsSeen too.
    void cmbEmpresaChange(QObject *Sender) override
    {
        TFrmFormaProcesos::cmbEmpresaChange(Sender);
        tagsSeen << Application()->Tag();
        if (failInHandler)
            throw EDatabaseError(QStringLiteral("set-up of company %1 not found").arg(Application()->Tag()));
    }
    // Replaces the base handler, so no process starts. It stores whether the companies were loaded
    // when the run would have begun; an empty list means that the click was stopped earlier.
    void BitBtnAceptaClick(QObject *) override
    {
        acceptedWithCompanies << EmpresasCargadas();
    }

    // One entry per run of the company handler, in order, so the tests can check how often it ran
    // as well as for which company.
    QList<qint64> tagsSeen;
    QList<bool> acceptedWithCompanies;
    bool failInHandler = false;
};

// Writes the globals that describe a logged-in user, with the alias and login of the test root so
// that a form can reach the test database. The company is passed as text because tests also give
// it blanks and values that are not numbers.
void SetSession(const TestSuite::Root &root, const QString &company)
{
    gStAliasCnx = root.Alias();
    gStParUsu = root.User();
    gStParPas = root.Password();
    gStParSrv = QStringLiteral("localhost");
    gStParEmp = company;
    gStServerName = QString::fromLatin1(TFrmFormaProcesos::ServerProgId);
    gStServerGUID = QStringLiteral("{C996C238-3C8E-4DBD-89A3-779921F4C6B9}");
}

// Answers the modal window open now: picks a date and presses OK, or
// presses Cancel.
void AnswerCalendar(std::optional<QDate> date)
{
    // The modal window blocks its caller, so the answer is queued first and runs once that
    // window's own event loop is turning. This is why it has to be called before the click that
    // opens the window. The date is captured by value because the function has returned by then.
    QTimer::singleShot(0, [date] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        if (date) {
            dialog->findChild<QCalendarWidget *>()->setSelectedDate(*date);
            buttons->button(QDialogButtonBox::Ok)->click();
        } else {
            buttons->button(QDialogButtonBox::Cancel)->click();
        }
    });
}

} // namespace

// The slots fall into three groups: the date button, the query button and the process form. The
// database and the scripted dialogs are shared by the whole run, so a test that alters the files
// under the root has to put them back.
class TestForms : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fechaChoice_data();
    void fechaChoice();
    void fechaCalendarWindow_data();
    void fechaCalendarWindow();
    void fechaStartsOnTheLastChoice();
    void fechaOpensOnItsFieldsDate_data();
    void fechaOpensOnItsFieldsDate();
    void calendarAnswersOnlyAPickedDay_data();
    void calendarAnswersOnlyAPickedDay();
    void fechaHandlerFailureIsShown();

    void qbeSetsUpBeforeOpening();
    void qbeWithoutDatasetIsShown();
    void qbeSetupFailureLeavesDatasetClosed();

    void formComponents_data();
    void formComponents();
    void formCreateSetsTheSession();
    void companySelectorStartsOnTheSessionCompany_data();
    void companySelectorStartsOnTheSessionCompany();
    void companyNotInTheMasterIsRefused_data();
    void companyNotInTheMasterIsRefused();
    void companySelectorFilledWhenShown();
    void companiesAreReadAfterTheFirstPaint();
    void companyChangeSetsTag();
    void companyHandlerFailureLeavesFormUsable();
    void unreachableServerIsShownAndRetried();
    void acceptFillsTheCompaniesFirst();
    void resizeCalls();
    void statusLineWarnsOfAMissingSettingsFile();

private:
    void FillCompanies();

    // Members are destroyed in reverse order, so the connection goes before the root whose
    // database it was configured for.
    std::unique_ptr<TestSuite::Root> m_root;
    std::shared_ptr<TScriptedDialogs> m_dialogs;
    TConnection m_db;
};

// Runs once, before the first test. The order matters: the root has to exist to configure the
// connection, the connection to create the schema, and the schema to take the companies.
void TestForms::initTestCase()
{
    m_root = std::make_unique<TestSuite::Root>();
    m_dialogs = std::make_shared<TScriptedDialogs>();
    // The dialogs are shared: the code under test writes its messages to the same object that the
    // tests read.
    SetDialogs(m_dialogs);
    m_root->Configure(m_db);
    TSchema::Create(m_db);
    FillCompanies();
}

// The rows are deleted first, so the table ends with just these three companies. The codes 1, 2
// and 5 leave a gap on purpose: the last one has index 2 but code 5, which tells a mix-up of
// position and code apart.
void TestForms::FillCompanies()
{
    m_db.ExecSQL(QStringLiteral("DELETE FROM gn_empre"));
    const struct
    {
        int code;
        const char *name;
    } companies[] = {{1, "Empresa Uno S.A."}, {2, "Empresa Dos Ltda."}, {5, "Cinco y Cia"}};
    for (const auto &c : companies) {
        TParams p;
        p.Add(TParam(QStringLiteral("COD"))).SetAsInteger(c.code);
        p.Add(TParam(QStringLiteral("NOM"))).SetAsString(QString::fromUtf8(c.name));
        m_db.ExecSQL(QStringLiteral("INSERT INTO gn_empre (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR) "
                                    "VALUES (:COD, :NOM, '900123456', 169)"),
                     p);
    }
}

// Runs before each test and before each row of a test table, so changes made to the globals by one
// case do not reach the next.
void TestForms::init()
{
    m_dialogs->Clear();
    // With an empty chooser the button opens its real calendar window.
    TVqFecha::SetChooser({});
    // Company 2 is not the first in the list, so a selector that merely falls back to the first
    // entry is noticed.
    SetSession(*m_root, QStringLiteral("2"));
    // Zero is none of the company codes, so a tag left over from another test cannot pass for one
    // the form has set.
    Application()->SetTag(0);
}

// The chooser is static and some tests give it a lambda that refers to their local variables. It
// has to be dropped when the test ends, also after a failure, or a later click would use variables
// that no longer exist.
void TestForms::cleanup()
{
    TVqFecha::SetChooser({});
}

// ---------------------------------------------------------------- TVqFecha

void TestForms::fechaChoice_data()
{
    QTest::addColumn<std::optional<QDate>>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("a date") << std::optional<QDate>(QDate(2023, 3, 5)) << QStringLiteral("05/03/2023");
    QTest::newRow("the last day of a leap February")
        << std::optional<QDate>(QDate(2024, 2, 29)) << QStringLiteral("29/02/2024");
    // This row and the next differ: here there is no answer at all, there an answer that holds an
    // invalid date. Both have to read "Unknown".
    QTest::newRow("cancelled") << std::optional<QDate>() << QStringLiteral("Unknown");
    QTest::newRow("no valid date") << std::optional<QDate>(QDate()) << QStringLiteral("Unknown");
}

void TestForms::fechaChoice()
{
    QFETCH(std::optional<QDate>, answer);
    QFETCH(QString, expected);

    // Stands in for the calendar window: it ignores the date offered and returns the answer of the
    // table row.
    TVqFecha::SetChooser([answer](TVqFecha &, const QDate &) { return answer; });
    TVqFecha button;
    QStringList seenInHandler;
    // The text is read inside the handler to show that it is already updated when OnClick runs.
    // The single entry expected afterwards also shows that the handler runs once, even after a
    // cancel.
    button.OnClick = [&](QObject *sender) {
        QCOMPARE(sender, &button);
        seenInHandler << button.TextoFecha();
    };
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(seenInHandler, QStringList{expected});
    QCOMPARE(button.TextoFecha(), expected);
}

void TestForms::fechaCalendarWindow_data()
{
    QTest::addColumn<std::optional<QDate>>("answer");
    QTest::addColumn<QString>("expected");
    QTest::newRow("OK on a date") << std::optional<QDate>(QDate(2022, 12, 31)) << QStringLiteral("31/12/2022");
    QTest::newRow("Cancel") << std::optional<QDate>() << QStringLiteral("Unknown");
}

void TestForms::fechaCalendarWindow()
{
    QFETCH(std::optional<QDate>, answer);
    QFETCH(QString, expected);

    // The calendar window itself, answered as a user would.
    TVqFecha button;
    int calls = 0;
    button.OnClick = [&](QObject *) { ++calls; };
    // Queued before click(), which does not return until the window is closed.
    AnswerCalendar(answer);
    button.click();
    QCOMPARE(calls, 1);
    QCOMPARE(button.TextoFecha(), expected);
}

// Follows the starting date through three clicks. The first offers today, as nothing was chosen
// yet, and answers 9 July 2021; the second offers that day and is cancelled; the third offers
// today again, because the cancel discarded the earlier choice.
void TestForms::fechaStartsOnTheLastChoice()
{
    QList<QDate> offered;
    std::optional<QDate> answer = QDate(2021, 7, 9);
    // The answer is captured by reference, so resetting it between the clicks turns the later ones
    // into cancels.
    TVqFecha::SetChooser([&](TVqFecha &, const QDate &initial) {
        offered << initial;
        return answer;
    });
    TVqFecha button;
    button.click();
    answer.reset();
    button.click();
    button.click();
    QCOMPARE(offered.size(), 3);
    QCOMPARE(offered.at(0), QDate::currentDate());
    QCOMPARE(offered.at(1), QDate(2021, 7, 9));
    QCOMPARE(offered.at(2), QDate::currentDate()); // after a cancel: "Unknown"
}

void TestForms::fechaOpensOnItsFieldsDate_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QDate>("offered");
    QTest::newRow("a date") << QStringLiteral("15/08/2021") << QDate(2021, 8, 15);
    // Blanks around the text are ignored and the day comes first: 01/02/2020 is 1 February.
    QTest::newRow("a date between blanks") << QStringLiteral(" 01/02/2020 ") << QDate(2020, 2, 1);
    QTest::newRow("empty: today") << QString() << QDate::currentDate();
    // The text has the right shape but names a day that does not exist, so it has to be treated
    // like text that is no date.
    QTest::newRow("not a date: today") << QStringLiteral("31/02/2023") << QDate::currentDate();
}

void TestForms::fechaOpensOnItsFieldsDate()
{
    QFETCH(QString, field);
    QFETCH(QDate, offered);
    QList<QDate> seen;
    TVqFecha::SetChooser([&](TVqFecha &, const QDate &initial) {
        seen << initial;
        // The answer is a date that no table row offers. A button that started from its last
        // choice and not from its field would offer 3 April 2019 at the second click and fail the
        // comparison.
        return std::optional<QDate>(QDate(2019, 4, 3));
    });
    QLineEdit edit;
    TVqFecha button;
    button.SetCampo(&edit);
    edit.setText(field);
    button.click();
    // The last choice does not count: the field's text does.
    edit.setText(field);
    button.click();
    QCOMPARE(seen, (QList<QDate>{offered, offered}));
}

namespace {

// The ways a user can leave the calendar window. The test table carries them as int, which needs
// no metatype declaration, and the switch casts them back.
enum class CalendarMove { AcceptAlone, YearBoxEnter, ClickSelectedDay, ArrowAndEnter, ClickThenCancel };

} // namespace

void TestForms::calendarAnswersOnlyAPickedDay_data()
{
    QTest::addColumn<int>("move");
    QTest::addColumn<std::optional<QDate>>("answer");
    const QDate initial(2021, 8, 15);
    // The window opens with a day already highlighted. Accepting that highlight alone gives no
    // date, whereas a click on the same day does.
    QTest::newRow("Aceptar without a click on a day") << int(CalendarMove::AcceptAlone) << std::optional<QDate>();
    QTest::newRow("Enter in the year box, then Aceptar") << int(CalendarMove::YearBoxEnter) << std::optional<QDate>();
    QTest::newRow("a click on the day shown, then Aceptar")
        << int(CalendarMove::ClickSelectedDay) << std::optional<QDate>(initial);
    // From 15 August 2021 the right arrow moves to the 16th, which is the expected answer.
    QTest::newRow("the next day by the arrow key, Enter")
        << int(CalendarMove::ArrowAndEnter) << std::optional<QDate>(initial.addDays(1));
    QTest::newRow("a click, then Cancelar") << int(CalendarMove::ClickThenCancel) << std::optional<QDate>();
}

void TestForms::calendarAnswersOnlyAPickedDay()
{
    QFETCH(int, move);
    QFETCH(std::optional<QDate>, answer);
    TCalendarioFecha dialog(QDate(2021, 8, 15));
    dialog.show();
    // The clicks below use the position of a day's cell, so the window has to be laid out and on
    // screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    // These object names belong to the inner widgets of QCalendarWidget. The check that follows
    // makes a missing widget fail the test instead of being used as a null pointer.
    auto *view = dialog.findChild<QTableView *>(QStringLiteral("qt_calendar_calendarview"));
    QVERIFY(buttons && view);
    const auto clickSelectedDay = [&] {
        // visualRect gives coordinates inside the viewport, so the click is sent to the viewport
        // and not to the view.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->currentIndex()).center());
    };
    switch (CalendarMove(move)) {
    case CalendarMove::AcceptAlone: buttons->button(QDialogButtonBox::Ok)->click(); break;
    case CalendarMove::YearBoxEnter: {
        auto *yearButton = dialog.findChild<QToolButton *>(QStringLiteral("qt_calendar_yearbutton"));
        auto *yearBox = dialog.findChild<QSpinBox *>(QStringLiteral("qt_calendar_yearedit"));
        QVERIFY(yearButton && yearBox);
        // The year box is hidden until its button is pressed, and keys can be typed into it only
        // after that.
        yearButton->click();
        QVERIFY(yearBox->isVisible());
        yearBox->selectAll();
        QTest::keyClicks(yearBox, QStringLiteral("2020"));
        QTest::keyClick(yearBox, Qt::Key_Return);
        // Enter ends the year's edit and leaves the window open on that year.
        QVERIFY(dialog.isVisible());
        // The year shown has changed to 2020, yet the expected answer stays empty: paging through
        // the calendar is not picking a day.
        QCOMPARE(dialog.Calendario()->yearShown(), 2020);
        buttons->button(QDialogButtonBox::Ok)->click();
        break;
    }
    case CalendarMove::ClickSelectedDay:
        clickSelectedDay();
        buttons->button(QDialogButtonBox::Ok)->click();
        break;
    case CalendarMove::ArrowAndEnter:
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Right);
        // Enter on a day closes the window by itself; the OK button is not pressed in this case.
        QTest::keyClick(view, Qt::Key_Return);
        break;
    case CalendarMove::ClickThenCancel:
        clickSelectedDay();
        buttons->button(QDialogButtonBox::Cancel)->click();
        break;
    }
    // Each of the moves has to end with the window closed, and the choice is read after that.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.Eleccion(), answer);
}

// The button has to catch what its handler throws and show the text. The handler fails on the
// first click and not on the second, so two calls with one message show that the button still
// works after a failure.
void TestForms::fechaHandlerFailureIsShown()
{
    TVqFecha::SetChooser([](TVqFecha &, const QDate &) { return std::optional<QDate>(QDate(2023, 1, 2)); });
    TVqFecha button;
    int calls = 0;
    button.OnClick = [&](QObject *) {
        if (++calls == 1)
            throw EConvertError(QStringLiteral("'x' no es una fecha válida"));
    };
    button.click();
    QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("'x' no es una fecha válida")});
    button.click();
    QCOMPARE(calls, 2);
    QCOMPARE(m_dialogs->Texts().size(), 1);
}

// ---------------------------------------------------------------- TVQDBQbe

void TestForms::qbeSetsUpBeforeOpening()
{
    TQuery query;
    query.setObjectName(QStringLiteral("QryEmpresas"));
    query.SetConnection(&m_db);
    query.SetSQL(QStringLiteral("SELECT COD_EMPR, NOM_EMPR FROM gn_empre WHERE COD_EMPR >= :DESDE ORDER BY COD_EMPR"));
    QStringList order;
    // The dataset's signals and the set-up handler write to the same list, which gives the order
    // of the steps across both.
    connect(&query, &TDataSet::Closed, this, [&] { order << QStringLiteral("closed"); });
    connect(&query, &TDataSet::Opened, this, [&] { order << QStringLiteral("opened"); });

    TVQDBQbe qbe;
    qbe.SetDataset(&query);
    int from = 2;
    // The start code is read through a reference at each click, so changing the variable is enough
    // to query with another value.
    qbe.OnSetupParametros = [&] {
        order << QStringLiteral("setup");
        query.ParamByName(QStringLiteral("DESDE")).SetAsInteger(from);
    };
    QTest::mouseClick(&qbe, Qt::LeftButton);
    QVERIFY(query.Active());
    QCOMPARE(order.first(), QStringLiteral("setup"));
    QCOMPARE(order.last(), QStringLiteral("opened"));
    // The codes are 1, 2 and 5, so a start at 2 finds two rows, the first of them 2. The second
    // round starts at 5 and finds one.
    QCOMPARE(query.RecordCount(), 2);
    QCOMPARE(query.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 2);

    // An open dataset is closed after the set-up and opened again with the
    // new values.
    order.clear();
    from = 5;
    qbe.click();
    QCOMPARE(order, (QStringList{QStringLiteral("setup"), QStringLiteral("closed"), QStringLiteral("opened")}));
    QCOMPARE(query.RecordCount(), 1);
    QVERIFY(m_dialogs->Texts().isEmpty());
}

// The missing dataset is noticed before the set-up handler is called, so its flag stays false. The
// message begins with the button's object name, which tells the user which button on a form is
// meant.
void TestForms::qbeWithoutDatasetIsShown()
{
    TVQDBQbe qbe;
    qbe.setObjectName(QStringLiteral("VQDBQbe1"));
    bool setUp = false;
    qbe.OnSetupParametros = [&] { setUp = true; };
    qbe.click();
    QVERIFY(!setUp);
    QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("VQDBQbe1: no dataset to query")});
}

// A failed set-up must not open the query, as it would run with incomplete parameters. Its message
// is shown instead.
void TestForms::qbeSetupFailureLeavesDatasetClosed()
{
    TQuery query;
    query.SetConnection(&m_db);
    query.SetSQL(QStringLiteral("SELECT COD_EMPR FROM gn_empre"));
    TVQDBQbe qbe;
    qbe.SetDataset(&query);
    qbe.OnSetupParametros = [] { throw EConvertError(QStringLiteral("'31/02/2023' no es una fecha válida")); };
    qbe.click();
    QVERIFY(!query.Active());
    QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("'31/02/2023' no es una fecha válida")});
    // An empty handler means that there is nothing to set up: the next click opens the dataset
    // directly, and the earlier failure does not block it.
    qbe.OnSetupParametros = {};
    qbe.click();
    QVERIFY(query.Active());
}

// ---------------------------------------------------------------- TFrmFormaProcesos

void TestForms::formComponents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    for (const char *panel : {"PnlFrmPrncpal", "Panel2", "Panel3", "PnlStatus", "GridPanel1", "PnlMenu", "PnlValtiq",
                              "PnlOkCancel"})
        QTest::newRow(panel) << QString::fromLatin1(panel) << QStringLiteral("QFrame");
    QTest::newRow("ScBFrm") << "ScBFrm" << "QScrollArea";
    QTest::newRow("ImgValtiq") << "ImgValtiq" << "QLabel";
    QTest::newRow("NotasValtiq") << "NotasValtiq" << "TVNotas";
    QTest::newRow("BitBtnAcepta") << "BitBtnAcepta" << "QPushButton";
    QTest::newRow("VQDBQbe1") << "VQDBQbe1" << "TVQDBQbe";
    QTest::newRow("cmbEmpresa") << "cmbEmpresa" << "QComboBox";
    QTest::newRow("DtsFrm") << "DtsFrm" << "TDataSource";
    QTest::newRow("DCOMCnction") << "DCOMCnction" << "SDCOMConnection";
    QTest::newRow("QryConsulta") << "QryConsulta" << "SClientDataSet";
    QTest::newRow("QryGnEmpre") << "QryGnEmpre" << "SClientDataSet";
}

// Looks the components up by object name, so the names are part of what is tested. Certain rows
// then check the parent, provider or connection of the component; the others check presence and
// class.
void TestForms::formComponents()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    ProbeForm form;
    QObject *component = form.findChild<QObject *>(name);
    QVERIFY2(component, qPrintable(name));
    // inherits() also accepts a subclass, so a component may be of a more specific class than the
    // table names.
    QVERIFY(component->inherits(className.toLatin1().constData()));

    if (name == QLatin1String("VQDBQbe1")) {
        QCOMPARE(form.VQDBQbe1->Tag(), 1);
        QCOMPARE(form.VQDBQbe1->parentWidget(), form.PnlOkCancel);
        QCOMPARE(form.BitBtnAcepta->parentWidget(), form.PnlOkCancel);
    } else if (name == QLatin1String("DCOMCnction")) {
        QCOMPARE(form.DCOMCnction->ServerName, QStringLiteral("VNmPlSol.VNmPlSolDmr"));
    } else if (name == QLatin1String("QryConsulta")) {
        QCOMPARE(form.QryConsulta->ProviderName(), QStringLiteral("DtsPConsulta"));
        QCOMPARE(form.QryConsulta->RemoteServer(), form.DCOMCnction);
    } else if (name == QLatin1String("QryGnEmpre")) {
        QCOMPARE(form.QryGnEmpre->ProviderName(), QStringLiteral("DtsPGnEmpre"));
        QCOMPARE(form.QryGnEmpre->RemoteServer(), form.DCOMCnction);
        QVERIFY(form.QryGnEmpre->CommandText().contains(QLatin1String("gn_empre")));
    } else if (name == QLatin1String("NotasValtiq")) {
        form.NotasValtiq->SetTituloForma(QStringLiteral("Archivo Plano"));
        form.NotasValtiq->SetForma(QStringLiteral("FrmNmPlSol"));
        QCOMPARE(form.NotasValtiq->TituloForma(), QStringLiteral("Archivo Plano"));
        QCOMPARE(form.NotasValtiq->Forma(), QStringLiteral("FrmNmPlSol"));
    }
    // Creating the form asked nothing of the server.
    QVERIFY(!form.DCOMCnction->Connected());
    QVERIFY(!form.EmpresasCargadas());
}

void TestForms::formCreateSetsTheSession()
{
    // The blanks around the user name have to be trimmed before it becomes the user code, which is
    // cleared first so that the expected value can come only from the form.
    gStParUsu = QStringLiteral(" ADMIN  ");
    gStCodiUsua.clear();
    gInSessionID = 0;
    ProbeForm first;
    QCOMPARE(gStCodiUsua, QStringLiteral("ADMIN"));
    const int32_t firstSession = gInSessionID;
    QVERIFY(firstSession > 0);
    QCOMPARE(Application()->Tag(), 2); // the session's company, before the list is read
    // A second form in the same process has to get a session number of its own: positive and
    // different from the first.
    ProbeForm second;
    QVERIFY(gInSessionID > 0);
    QVERIFY(gInSessionID != firstSession);
    // The password reaches the connection's login, never the status line.
    gStParPas = QStringLiteral("s3cr3t");
    ProbeForm third;
    QVERIFY(!third.LblStatus->text().contains(QLatin1String("s3cr3t")));
    QVERIFY(third.LblStatus->text().contains(QLatin1String("ADMIN")));
}

void TestForms::companySelectorStartsOnTheSessionCompany_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<int>("index");
    QTest::addColumn<qint64>("tag");
    QTest::newRow("second of three") << "2" << 1 << qint64(2);
    // Index and tag differ here: " 5 " is trimmed to 5, which stands third in the list, at index
    // 2. The row after it holds just a blank, which counts as no company given and selects the
    // first entry.
    QTest::newRow("last, with blanks") << " 5 " << 2 << qint64(5);
    QTest::newRow("none given: the first") << " " << 0 << qint64(1);
}

void TestForms::companySelectorStartsOnTheSessionCompany()
{
    QFETCH(QString, company);
    QFETCH(int, index);
    QFETCH(qint64, tag);
    // Set before the form is constructed, because its creation reads the session.
    gStParEmp = company;
    ProbeForm form;
    QVERIFY(form.CargarEmpresas());
    QCOMPARE(form.cmbEmpresa->count(), 3);
    QCOMPARE(form.cmbEmpresa->itemText(0), QStringLiteral("1 - Empresa Uno S.A."));
    QCOMPARE(form.cmbEmpresa->currentIndex(), index);
    QCOMPARE(Application()->Tag(), tag);
    // The handler ran once, for that company, with the tag already set.
    QCOMPARE(form.tagsSeen, QList<qint64>{tag});
    // Filled once.
    QVERIFY(form.CargarEmpresas());
    // The second load succeeds without running the company handler again, so the size stays at
    // one.
    QCOMPARE(form.tagsSeen.size(), 1);
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TestForms::companyNotInTheMasterIsRefused_data()
{
    QTest::addColumn<QString>("company");
    QTest::newRow("a number not in the list") << "9";
    // Zero and negative numbers are refused with the same message as an unknown code; they are not
    // taken to mean that no company was given.
    QTest::newRow("zero") << "0";
    QTest::newRow("negative") << "-1";
    QTest::newRow("not a number") << "x";
}

void TestForms::companyNotInTheMasterIsRefused()
{
    QFETCH(QString, company);
    gStParEmp = company;
    ProbeForm form;
    const QString message = QStringLiteral("La Empresa %1 no Existe en Maestro de Empresas").arg(company);
    QVERIFY(!form.CargarEmpresas());
    QCOMPARE(m_dialogs->Texts(), QStringList{message});
    QCOMPARE(m_dialogs->ShownMessages().first().type, TMsgDlgType::Error);
    // The list is there, with no company of the session's among it.
    QCOMPARE(form.cmbEmpresa->count(), 3);
    QCOMPARE(form.cmbEmpresa->currentIndex(), -1);
    QVERIFY(form.tagsSeen.isEmpty());

    // Accept does not start a run and says why again.
    form.BitBtnAcepta->click();
    QVERIFY(form.acceptedWithCompanies.isEmpty());
    QCOMPARE(m_dialogs->Texts(), (QStringList{message, message}));

    // A company the user picks makes the form usable.
    form.cmbEmpresa->setCurrentIndex(2);
    QCOMPARE(Application()->Tag(), 5);
    form.BitBtnAcepta->click();
    QCOMPARE(form.acceptedWithCompanies, QList<bool>{true});
    QCOMPARE(m_dialogs->Texts().size(), 2);
}

void TestForms::companySelectorFilledWhenShown()
{
    ProbeForm form;
    QVERIFY(!form.EmpresasCargadas());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The list is filled some time after the window appears, so the check is repeated while events
    // are processed.
    QTRY_VERIFY(form.EmpresasCargadas());
    QCOMPARE(form.cmbEmpresa->currentData().toInt(), 2);
    QCOMPARE(form.tagsSeen, QList<qint64>{2});
    QVERIFY(form.LblStatus->text().contains(QLatin1String("Empresa Dos Ltda.")));
}

void TestForms::companiesAreReadAfterTheFirstPaint()
{
    // What the form holds when its window is first exposed, the moment the
    // window system asks for its first paint.
    class ExposeProbe : public QObject
    {
    public:
        explicit ExposeProbe(const ProbeForm &form) : m_form(form) {}
        bool exposed = false;
        bool companiesAtExpose = false;

    protected:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Expose events also arrive when a window is hidden, hence the isExposed() test. The
            // flag keeps the state seen at the first exposure and ignores later ones.
            if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed() && !exposed) {
                exposed = true;
                companiesAtExpose = m_form.EmpresasCargadas();
            }
            // Returning false passes the event on; otherwise the window would not be painted.
            return false;
        }

    private:
        const ProbeForm &m_form;
    };

    ProbeForm form;
    // windowHandle() is null until the native window exists. winId() creates it, so the filter is
    // in place before show() can cause the first expose event.
    form.winId(); // a native window, as the module's forms are
    ExposeProbe probe(form);
    form.windowHandle()->installEventFilter(&probe);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(probe.exposed);
    // Not loaded at the first exposure but loaded soon after: the window appears before the
    // database is read, so a slow server does not delay it.
    QVERIFY(!probe.companiesAtExpose);
    QTRY_VERIFY(form.EmpresasCargadas());
    QCOMPARE(form.tagsSeen, QList<qint64>{2});
}

// Changing the index from code runs the same handler as a user's pick. Loading selects company 2,
// then index 2 gives code 5 and index 0 gives code 1, hence the recorded 2, 5, 1.
void TestForms::companyChangeSetsTag()
{
    ProbeForm form;
    QVERIFY(form.CargarEmpresas());
    form.cmbEmpresa->setCurrentIndex(2);
    QCOMPARE(Application()->Tag(), 5);
    form.cmbEmpresa->setCurrentIndex(0);
    QCOMPARE(Application()->Tag(), 1);
    QCOMPARE(form.tagsSeen, (QList<qint64>{2, 5, 1}));
}

// Follows a form whose company set-up fails. Two loads fail for company 2, then the change to
// company 5 fails, each with its own message; once the failure is switched off, the change to
// company 1 succeeds. The handler therefore runs for 2, 2, 5 and 1.
void TestForms::companyHandlerFailureLeavesFormUsable()
{
    ProbeForm form;
    form.failInHandler = true;
    // The list is there and the set-up failure is shown; no run may start
    // without the set-up, and the next try loads it again.
    QVERIFY(!form.CargarEmpresas());
    QCOMPARE(form.cmbEmpresa->count(), 3);
    QCOMPARE(m_dialogs->Texts(), QStringList{QStringLiteral("set-up of company 2 not found")});
    QVERIFY(!form.CargarEmpresas());
    QCOMPARE(m_dialogs->Texts().size(), 2);
    form.cmbEmpresa->setCurrentIndex(2);
    QCOMPARE(m_dialogs->Texts().size(), 3);
    // The tag already names company 5 although its set-up failed, because the tag is set before
    // the failing step.
    QCOMPARE(Application()->Tag(), 5);
    form.failInHandler = false;
    form.cmbEmpresa->setCurrentIndex(0);
    QCOMPARE(Application()->Tag(), 1);
    QCOMPARE(m_dialogs->Texts().size(), 3);
    // Loaded by the change of company, the set-up is not read again.
    QVERIFY(form.CargarEmpresas());
    QCOMPARE(form.tagsSeen, (QList<qint64>{2, 2, 5, 1}));
}

void TestForms::unreachableServerIsShownAndRetried()
{
    // The alias is spoilt before the form is created, so the form starts with a login that cannot
    // connect. The session company cannot be selected from an empty list, so the handler does not
    // run.
    gStAliasCnx = QStringLiteral("NOSUCHALIAS");
    ProbeForm form;
    QVERIFY(!form.CargarEmpresas());
    QCOMPARE(m_dialogs->ShownMessages().size(), 1);
    QCOMPARE(m_dialogs->ShownMessages().first().type, TMsgDlgType::Error);
    QVERIFY(m_dialogs->Texts().first().contains(QLatin1String("NOSUCHALIAS")));
    QCOMPARE(form.cmbEmpresa->count(), 0);
    QVERIFY(form.tagsSeen.isEmpty());

    // With a usable alias the next attempt fills it.
    form.DCOMCnction->SetLogin(TServerLogin{m_root->Alias(), m_root->User(), m_root->Password(), QString()});
    QVERIFY(form.CargarEmpresas());
    QCOMPARE(form.cmbEmpresa->count(), 3);
}

// The form was not shown, so nothing has loaded the companies before the click. Accepting has to
// load them first, which runs the company handler once for company 2, and only then reach the
// accept handler.
void TestForms::acceptFillsTheCompaniesFirst()
{
    ProbeForm form;
    QTest::mouseClick(form.BitBtnAcepta, Qt::LeftButton);
    QCOMPARE(form.acceptedWithCompanies, QList<bool>{true});
    QCOMPARE(form.tagsSeen, QList<qint64>{2});

    // Without a server the run does not start; the failure is shown.
    gStAliasCnx = QStringLiteral("NOSUCHALIAS");
    ProbeForm offline;
    offline.BitBtnAcepta->click();
    QVERIFY(offline.acceptedWithCompanies.isEmpty());
    QCOMPARE(m_dialogs->Texts().size(), 1);
}

void TestForms::resizeCalls()
{
    ProbeForm form;
    QCOMPARE(form.size(), QSize(674, 433));
    form.CambiarTamano(800, 600);
    QCOMPARE(form.size(), QSize(800, 600));
    // Changes the height alone; the width of 800 from the call before has to stay.
    form.CambiarAltura(450);
    QCOMPARE(form.size(), QSize(800, 450));
    form.CambiarTamano(-10, -20);
    // Negative sizes end at the form's minimum size; expandedTo() keeps the expected value from
    // being below zero.
    QCOMPARE(form.size(), form.minimumSize().expandedTo(QSize(0, 0)));
}

// Removes a settings file that the other tests share, so its content is read first and written
// back at the end.
void TestForms::statusLineWarnsOfAMissingSettingsFile()
{
    const QString textos = m_root->Path(QStringLiteral("Version/Textos.ini"));
    QFile file(textos);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    file.close();
    {
        // The inner scope destroys this form before the file is removed. It gives the comparison
        // case: with the file present there is no warning.
        ProbeForm form;
        QVERIFY(!form.LblStatus->text().contains(QLatin1String("Textos.ini")));
    }
    QVERIFY(QFile::remove(textos));
    // The settings are held in memory, so removing the file has no effect until they are read
    // again.
    ReloadFormatSettings();
    ProbeForm form;
    const QString warning = FormatSettingsWarning();
    QVERIFY(warning.contains(textos));
    // First, so a narrow window still shows which file is missing.
    QVERIFY2(form.LblStatus->text().startsWith(warning), qPrintable(form.LblStatus->text()));
    QCOMPARE(form.LblStatus->toolTip(), warning);
    // The warning contains a full path and can be long; the window has to keep its width of 674
    // and not grow to fit the label.
    QCOMPARE(form.width(), 674);
    // Latin-1 maps each byte to one character, so the bytes read survive the conversion to text
    // whatever they are.
    m_root->WriteTextos(QString::fromLatin1(kept));
}

QTEST_MAIN(TestForms)
#include "tst_forms.moc"
