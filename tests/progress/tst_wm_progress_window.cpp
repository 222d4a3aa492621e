// The progress window on a desktop with a window manager: what the window
// manager lets the clerk do with it, and where it stays when the clerk
// clicks the window it belongs to.

#include "progress/FrmProgress.h"
#include "support/WindowManager.h"

#include <QPushButton>
#include <QTest>

class TstWmProgressWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { VALTIQ_REQUIRE_WINDOW_MANAGER(); }

    void aFixedDialogOverItsWindow()
    {
        QWidget owner;
        owner.resize(500, 400);
        owner.show();
        QVERIFY(VALTIQ_WAIT_EXPOSED(&owner));
        TFrmProgress progress(&owner);
        progress.Inicializar(QStringLiteral("Generando archivo plano"), 10);
        QVERIFY(VALTIQ_WAIT_EXPOSED(&progress));
        VALTIQ_TRY_VERIFY(TestSuite::Framed(progress));

        // The flags ask for a title bar alone: no system menu, no close,
        // minimise or maximise box.
        const Qt::WindowFlags flags = progress.windowFlags();
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint, Qt::WindowMinimizeButtonHint,
                                    Qt::WindowMaximizeButtonHint, Qt::WindowStaysOnTopHint})
            QVERIFY2(!flags.testFlag(hint), qPrintable(QString::number(hint, 16)));
        // Modeless: the run's window stays readable; its inputs are disabled
        // by the run instead.
        QVERIFY(!progress.isModal());
        QCOMPARE(progress.windowModality(), Qt::NonModal);

        // A dialog of its owner's window, of a fixed size, so the window
        // manager offers neither maximise nor resize, and not above other
        // programs.
        QCOMPARE(TestSuite::WindowProperty(progress, "_NET_WM_WINDOW_TYPE").value(0),
                 QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG"));
        QCOMPARE(TestSuite::WindowProperty(progress, "WM_TRANSIENT_FOR"), QStringList{TestSuite::WindowId(owner)});
        const QStringList actions = TestSuite::WindowProperty(progress, "_NET_WM_ALLOWED_ACTIONS");
        QVERIFY2(actions.contains(QStringLiteral("_NET_WM_ACTION_MOVE")), qPrintable(actions.join(u' ')));
        for (const char *refused : {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
            QVERIFY2(!actions.contains(QLatin1String(refused)), refused);
        QVERIFY(!TestSuite::WindowProperty(progress, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        progress.Finalizar();
    }

    void aboveItsWindowAndNotAboveOtherPrograms()
    {
        QWidget owner;
        owner.setGeometry(20, 40, 700, 500);
        owner.show();
        QVERIFY(VALTIQ_WAIT_EXPOSED(&owner));
        TFrmProgress progress(&owner);
        progress.Inicializar(QStringLiteral("Generando archivo plano"), 10);
        QVERIFY(VALTIQ_WAIT_EXPOSED(&progress));
        // Another program's window, over both.
        QWidget other;
        other.setGeometry(640, 320, 500, 400);
        other.show();
        QVERIFY(VALTIQ_WAIT_EXPOSED(&other));
        VALTIQ_TRY_VERIFY(TestSuite::Framed(progress) && TestSuite::Framed(other));

        const QString ownerId = TestSuite::WindowId(owner), progressId = TestSuite::WindowId(progress),
                      otherId = TestSuite::WindowId(other);
        // Bottom to top; a click raises the window in one restacking.
        const auto above = [](const QString &upper, const QString &lower) {
            const QStringList order = TestSuite::RootProperty("_NET_CLIENT_LIST_STACKING");
            return order.contains(upper) && order.contains(lower) && order.indexOf(upper) > order.indexOf(lower);
        };
        const auto clickAt = [&](QWidget &window, const QPoint &spot) {
            const QPoint at = window.mapToGlobal(spot);
            QVERIFY2(!progress.frameGeometry().contains(at) || &window == &progress, "the spot is under the progress window");
            QVERIFY(TestSuite::ClickOnScreen(at));
        };

        // The clerk clicks the main window: the window manager raises it,
        // with its dialog above it, Cancel in sight.
        clickAt(owner, QPoint(10, 10));
        VALTIQ_TRY_VERIFY(above(ownerId, otherId));
        QVERIFY2(above(progressId, ownerId), "the main window hides the progress window");
        // Another program clicked comes above the progress window too.
        clickAt(other, QPoint(other.width() - 10, other.height() - 10));
        VALTIQ_TRY_VERIFY(above(otherId, ownerId));
        QVERIFY2(above(otherId, progressId), "the progress window stays above other programs");
        progress.Finalizar();
    }
};

QTEST_MAIN(TstWmProgressWindow)
#include "tst_wm_progress_window.moc"
