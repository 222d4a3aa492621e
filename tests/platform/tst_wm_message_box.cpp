// The message boxes on a desktop with a window manager: the box Qt makes,
// left as it is (a title, the system menu and the close box, of a fixed
// size), and what the window manager then lets the clerk do with it.

#include "platform/Dialogs.h"
#include "support/WindowManager.h"

#include <QMessageBox>
#include <QTest>

// Shows three boxes built by TQtDialogs::Box and checks each from two sides: the flags and size
// limits Qt holds, then the properties read back from the shown window. The data rows carry the
// enum values as int, and the test body casts them back.
class TstWmMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VALTIQ_REQUIRE_WINDOW_MANAGER(); }

    void asQtMakesIt_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("buttons");
        QTest::newRow("the outcome") << int(TMsgDlgType::Information) << int(TMsgDlgButtons::Ok);
        QTest::newRow("the cancel question") << int(TMsgDlgType::Confirmation) << int(TMsgDlgButtons::YesNo);
        QTest::newRow("an error") << int(TMsgDlgType::Error) << int(TMsgDlgButtons::Ok);
    }
    void asQtMakesIt()
    {
        QFETCH(int, type);
        QFETCH(int, buttons);
        // The checks below return from the function on failure; the unique_ptr still destroys the
        // box then.
        const std::unique_ptr<QMessageBox> box =
            TQtDialogs::Box(QStringLiteral("Proceso Terminado Exitosamente"), QStringLiteral("Valtiq"), TMsgDlgType(type),
                            TMsgDlgButtons(buttons), TModalResult::Ok);
        box->show();
        QVERIFY(VALTIQ_WAIT_EXPOSED(box.get()));
        // Exposure alone does not prove that the window manager has taken the window over, and it
        // is the one that writes the allowed actions read below.
        VALTIQ_TRY_VERIFY(TestSuite::Framed(*box));

        const Qt::WindowFlags flags = box->windowFlags();
        // Window types share bits: Qt::Tool (0xb) contains Qt::Dialog (0x3), so testFlag would
        // accept it too. Masking and comparing does not.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint})
            QVERIFY2(flags.testFlag(hint), qPrintable(QString::number(hint, 16)));
        for (Qt::WindowType hint : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowStaysOnTopHint})
            QVERIFY2(!flags.testFlag(hint), qPrintable(QString::number(hint, 16)));
        QCOMPARE(box->minimumSize(), box->maximumSize());

        // value(0) gives an empty string for an empty list, so a missing property fails the
        // comparison instead of reading out of range.
        QCOMPARE(TestSuite::WindowProperty(*box, "_NET_WM_WINDOW_TYPE").value(0), QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
        const QStringList actions = TestSuite::WindowProperty(*box, "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")), qPrintable(actions.join(u' ')));
        for (const char *refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
            QVERIFY2(!actions.contains(QLatin1String(refused)), refused);
        box->close();
    }
};

QTEST_MAIN(TstWmMessageBox)
#include "tst_wm_message_box.moc"
