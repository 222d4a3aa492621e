// The host's window with the module's form in it, in process: closing it
// while the form's run works is refused, and the window stays.

#include "export/support/LoadedForm.h"

#include "HostWindow.h"

#include "export/DtmNmPlSol.h"
#include "export/FrmNmPlSol.h"
#include "platform/Dialogs.h"
#include "plugin/UCrearProceso.h"
#include "progress/FrmProgress.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace ExportFixture;

class TstHostWindow : public QObject
{
    Q_OBJECT

private slots:
    void closingDuringARunIsRefused();
};

void TstHostWindow::closingDuringARunIsRefused()
{
    VALTIQ_REQUIRE_DATABASE();
    auto dialogs = std::make_shared<TScriptedDialogs>();
    SetDialogs(dialogs);
    std::unique_ptr<TestSuite::Root> root;
    std::unique_ptr<TConnection> db;
    TFrmNmPlSol *form = nullptr;
    const QString problem = StartModule(root, db, form);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    struct Unload
    {
        ~Unload() { UCrearProceso::Unload(); }
    } unload;
    HostWindow window(form, {});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The window is closed as its close button does, while the second
    // record is in hand. The run's progress window is there from the moment
    // the movements are read.
    bool asked = false;
    bool closedThen = true;
    connect(DtmNmPlSol->QryData, &TDataSet::Opened, this, [&] {
        QVERIFY(FrmProgress);
        connect(FrmProgress->ProgressBar1, &QProgressBar::valueChanged, this, [&](int done) {
            if (done == 2 && !asked) {
                asked = true;
                closedThen = window.close();
            }
        });
    });
    form->EdtFecInic->setText(QStringLiteral("01/01/2023"));
    form->EdtFecFina->setText(QStringLiteral("31/01/2023"));
    form->BitBtnAcepta->click();

    QVERIFY(asked);
    QVERIFY(!closedThen);
    QVERIFY(window.isVisible());
    QVERIFY(form->isVisible());
    // The form said why, and the run went on to its end.
    QCOMPARE(dialogs->ShownMessages().size(), 2);
    QCOMPARE(dialogs->ShownMessages().first().type, TMsgDlgType::Warning);
    QVERIFY(dialogs->ShownMessages().last().text.startsWith(QLatin1String("Proceso Terminado")));
    // Idle, the window closes.
    QVERIFY(window.close());
}

QTEST_MAIN(TstHostWindow)
#include "tst_db_hostwindow.moc"
