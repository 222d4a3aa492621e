// The process form of the export in process, as the load creates it, on a
// database made by valtiq-db: cancelling a run, a second Accept during a
// run, the log of failed records, a run that fails half-way, and the date
// edits and buttons.

#include "support/ExportFixture.h"

#include "export/DtmNmPlSol.h"
#include "export/FrmNmPlSol.h"
#include "framework/Ugnproce.h"
#include "framework/VqFecha.h"
#include "gnlibre/DtmGnLibre.h"
#include "platform/Application.h"
#include "platform/DateFormat.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "plugin/UCrearProceso.h"
#include "progress/FrmProgress.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace ExportFixture;

namespace {

const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");
const QString kWithErrors = QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique");
const QString kCancelQuestion = QStringLiteral("Esta seguro de cancelar el proceso?");
const QString kJanuaryFile = QStringLiteral("ValtiqENE312023");

// Calls `step` with the progress window each time the run moves it on by a
// record (its bar's value is the number of records done). The window is
// created inside the run, so it is caught when it is shown.
class ProgressWatch : public QObject
{
public:
    using Step = std::function<void(TFrmProgress &window, int done)>;

    explicit ProgressWatch(Step step) : m_step(std::move(step)) { qApp->installEventFilter(this); }
    ~ProgressWatch() override { qApp->removeEventFilter(this); }

    int windowsShown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *window = qobject_cast<TFrmProgress *>(watched)) {
                ++windowsShown;
                connect(window->ProgressBar1, &QProgressBar::valueChanged, window,
                        [this, window](int value) { m_step(*window, value); });
            }
        }
        return false;
    }

private:
    Step m_step;
};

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

    void failedRecordsAreLogged();
    void errorsButtonFollowsTheLastRun();
    void everyLineFailsWithoutTheAccountingCodes();
    void cancelAfterTheThirdRecord_data();
    void cancelAfterTheThirdRecord();
    void acceptDuringARunIsIgnored();
    void runFailingHalfWayClosesFileAndWindow();

private:
    void Run();
    QList<QByteArray> WrittenLines() const;
    QSet<QByteArray> ExpectedLines() const;

    std::shared_ptr<TScriptedDialogs> m_dialogs;
    std::unique_ptr<TestSuite::Root> m_root;
    std::unique_ptr<TConnection> m_db;
    TFrmNmPlSol *m_form = nullptr;
};

void TstExportForm::initTestCase()
{
    m_dialogs = std::make_shared<TScriptedDialogs>();
    SetDialogs(m_dialogs);
}

void TstExportForm::init()
{
    VALTIQ_REQUIRE_DATABASE();
    QVERIFY2(!BinDir().isEmpty(), "VALTIQ_BIN_DIR is not set");
    m_dialogs->Clear();
    m_root = std::make_unique<TestSuite::Root>();
    m_db = std::make_unique<TConnection>();
    const QString problem = Build(*m_root, *m_db);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    UCrearProceso::Load({QStringLiteral("DCOM"), m_root->Alias(), QString(), m_root->User(), m_root->Password(),
                         QStringLiteral("1"), QString(), QStringLiteral("1.0;2023-01-31")});
    m_form = UCrearProceso::Form();
    QVERIFY(m_form);
    QVERIFY2(m_dialogs->Texts().isEmpty(), qPrintable(m_dialogs->Texts().join(QLatin1Char('\n'))));
}

void TstExportForm::cleanup()
{
    UCrearProceso::Unload();
    TVqFecha::SetChooser({});
    m_form = nullptr;
    m_db.reset();
    m_root.reset();
}

// A run of January 2023, as the user starts it.
void TstExportForm::Run()
{
    m_form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    m_form->BitBtnAcepta->click();
}

QList<QByteArray> TstExportForm::WrittenLines() const
{
    return SortedLines(ReadBytes(FlatFile(*m_root, kJanuaryFile)));
}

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
    for (QLineEdit *edit : {m_form->EdtFecInic, m_form->EdtFecFina}) {
        edit->setText(QStringLiteral("31/01/202"));
        edit->setCursorPosition(edit->text().size());
        QTest::keyClick(edit, key);
        QCOMPARE(edit->text(), after);
    }
    // Typed from empty, a date goes in key by key and the letters stay out.
    m_form->EdtFecInic->clear();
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
    TVqFecha::SetChooser([chosen](TVqFecha &, const QDate &) -> std::optional<QDate> {
        if (!chosen)
            return std::nullopt;
        return QDate(2023, 3, 5);
    });
    m_form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    m_form->EdtFecFina->setText(QStringLiteral("31/01/2023"));

    m_form->VqFecha1->click();
    QCOMPARE(m_form->VqFecha1->TextoFecha(), chosen ? QStringLiteral("05/03/2023") : TVqFecha::UnknownText());
    QCOMPARE(m_form->EdtFecInic->text(), chosen ? QStringLiteral("05/03/2023") : QStringLiteral("01/01/2023"));
    QCOMPARE(m_form->EdtFecFina->text(), QStringLiteral("31/01/2023"));

    m_form->VqFecha2->click();
    QCOMPARE(m_form->EdtFecFina->text(), chosen ? QStringLiteral("05/03/2023") : QStringLiteral("31/01/2023"));
    QVERIFY(m_dialogs->Texts().isEmpty());
}

void TstExportForm::failedRecordsAreLogged()
{
    for (const Movement &m : FailingMovements())
        Insert(*m_db, m);
    Run();

    QCOMPARE(m_dialogs->Texts(), QStringList{kWithErrors});
    QVERIFY(DtmGnLibre->gBoIndErro);
    QVERIFY(m_form->BitBtnErrores->isEnabled());
    QString conversion;
    try {
        StrToInt(QString());
    } catch (const EConvertError &e) {
        conversion = e.Message();
    }
    QVERIFY(!conversion.isEmpty());
    QStringList wanted{QStringLiteral("Cuenta Contable no Existe en Maestro de Cuentas. [99999999]"),
                       QStringLiteral("Cuenta Contable no Existe en Maestro de Cuentas. [99999998]"),
                       QStringLiteral("Tercero no Existe en Maestro de Tercero. [111]"),
                       QStringLiteral("Tercero no Existe en Maestro de Tercero. []"), conversion};
    wanted.sort();
    QCOMPARE(LogEntries(), wanted);
    // The records after a failed one are written all the same.
    const QList<QByteArray> lines = WrittenLines();
    QCOMPARE(QSet<QByteArray>(lines.begin(), lines.end()), ExpectedLines());
    QCOMPARE(lines.size(), kGoodLines);
}

void TstExportForm::errorsButtonFollowsTheLastRun()
{
    Insert(*m_db, FailingMovements().at(0));
    Run();
    QCOMPARE(m_dialogs->Texts(), QStringList{kWithErrors});
    QVERIFY(m_form->BitBtnErrores->isEnabled());

    // Once the movement is mended, the next run ends without entries.
    m_db->ExecSQL(QStringLiteral("DELETE FROM nm_ncmov WHERE COD_CUEN = '99999999'"));
    m_dialogs->Clear();
    Run();
    QCOMPARE(m_dialogs->Texts(), QStringList{kSuccess});
    QVERIFY(!DtmGnLibre->gBoIndErro);
    QVERIFY(!m_form->BitBtnErrores->isEnabled());
    QCOMPARE(LogEntries(), QStringList());
}

void TstExportForm::everyLineFailsWithoutTheAccountingCodes()
{
    m_db->ExecSQL(QStringLiteral("DROP TABLE nm_nccon"));
    Run();
    QCOMPARE(m_dialogs->Texts(), QStringList{kWithErrors});
    QVERIFY(WrittenLines().isEmpty());
    // One entry per record, each the database's message naming the table.
    const QStringList entries = LogEntries();
    QCOMPARE(entries.size(), kGoodLines);
    for (const QString &e : entries)
        QVERIFY2(e.contains(QLatin1String("nm_nccon"), Qt::CaseInsensitive), qPrintable(e));
}

void TstExportForm::cancelAfterTheThirdRecord_data()
{
    QTest::addColumn<bool>("linesFail");
    QTest::newRow("every line passes") << false;
    QTest::newRow("every line fails") << true;
}

void TstExportForm::cancelAfterTheThirdRecord()
{
    QFETCH(bool, linesFail);
    if (linesFail)
        m_db->ExecSQL(QStringLiteral("DELETE FROM nm_ncmco"));

    // Cancel is clicked, and confirmed, while the window shows the third
    // record: the loop stops after that record.
    bool cancelled = false;
    ProgressWatch watch([&](TFrmProgress &window, int done) {
        if (done == 2 && !cancelled) {
            cancelled = true;
            m_dialogs->QueueAnswer(TModalResult::Yes);
            window.BtnCancel->click();
        }
    });
    Run();

    QVERIFY(cancelled);
    QCOMPARE(watch.windowsShown, 1);
    QCOMPARE(m_dialogs->Texts(), (QStringList{kCancelQuestion, linesFail ? kWithErrors : kSuccess}));
    QVERIFY(!FrmProgress);
    QVERIFY(!DtmNmPlSol->gTxArcData.IsOpen());
    QCOMPARE(m_form->BitBtnErrores->isEnabled(), linesFail);

    const QList<QByteArray> lines = WrittenLines();
    if (linesFail) {
        QVERIFY(lines.isEmpty());
        QCOMPARE(LogEntries().size(), 3);
        return;
    }
    QCOMPARE(lines.size(), 3);
    const QSet<QByteArray> written(lines.begin(), lines.end());
    QCOMPARE(written.size(), 3);
    QVERIFY(ExpectedLines().contains(written));
    QCOMPARE(LogEntries(), QStringList());
}

void TstExportForm::acceptDuringARunIsIgnored()
{
    bool clicked = false;
    bool runningThen = false;
    ProgressWatch watch([&](TFrmProgress &, int done) {
        if (done == 5 && !clicked) {
            clicked = true;
            runningThen = m_form->Procesando();
            m_form->EdtFecFina->setText(QStringLiteral("28/02/2023"));
            m_form->BitBtnAcepta->click();
        }
    });
    Run();

    QVERIFY(clicked);
    QVERIFY(runningThen);
    QVERIFY(!m_form->Procesando());
    // One window, one outcome, and no file of the second click's dates.
    QCOMPARE(watch.windowsShown, 1);
    QCOMPARE(m_dialogs->Texts(), QStringList{kSuccess});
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
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile previous(path);
    QVERIFY(previous.open(QIODevice::WriteOnly) && previous.write(earlier) == earlier.size());
    previous.close();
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
                                    TestSuite::IsPg() ? QStringList{QStringLiteral("init"), QStringLiteral("--alias"),
                                                                    m_root->Alias(), QStringLiteral("--user"), m_root->User()}
                                                      : QStringList{QStringLiteral("init"), QStringLiteral("--alias"),
                                                                    m_root->Alias()});
    QVERIFY2(init.exitCode == 0, qPrintable(init.err));
    m_dialogs->Clear();
    Run();
    QCOMPARE(m_dialogs->Texts(), QStringList{kSuccess});
    QCOMPARE(watch.windowsShown, 2);
    QCOMPARE(WrittenLines().size(), kGoodLines);
}

QTEST_MAIN(TstExportForm)
#include "tst_db_export_form.moc"
