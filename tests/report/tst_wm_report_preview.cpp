// The preview window on a desktop with a window manager: the frame the
// window manager puts around it is known only after the window is mapped,
// and the window, frame and status line included, must still fit the screen.

#include "platform/FormatSettings.h"
#include "report/ReportPreview.h"
#include "support/ErrorReport.h"
#include "support/WindowManager.h"

#include <QLabel>
#include <QScreen>
#include <QTest>

using namespace ErrorReport;

class TstWmReportPreview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        VALTIQ_REQUIRE_WINDOW_MANAGER();
        SetFormatSettings(TFormatSettings());
    }

    void fitsTheScreenWithItsFrame_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::newRow("alone") << false;
        QTest::newRow("over a window") << true;
    }
    void fitsTheScreenWithItsFrame()
    {
        QFETCH(bool, withParent);
        Fixture f;
        f.AddClient({QStringLiteral("Entrada 1"), QStringLiteral("Entrada 2")});
        QWidget owner;
        owner.resize(400, 300);
        if (withParent) {
            owner.show();
            QVERIFY(VALTIQ_WAIT_EXPOSED(&owner));
            VALTIQ_TRY_VERIFY(TestSuite::Framed(owner));
        }
        TReportPreview preview(f.report, withParent ? &owner : nullptr);
        const QRect room = (withParent ? owner.screen() : preview.screen())->availableGeometry();
        // The case at hand: the preferred size fits the screen, but not with a
        // title bar added above it.
        QVERIFY2(TReportPreview::PreferredSize.height() >= room.height() &&
                     TReportPreview::PreferredSize.width() < room.width(),
                 "the display is not 1280 x 900");
        preview.show();
        QVERIFY(VALTIQ_WAIT_EXPOSED(&preview));
        VALTIQ_TRY_VERIFY(TestSuite::Framed(preview));
        VALTIQ_TRY_VERIFY(TestSuite::HasFrame(preview));
        auto *status = preview.findChildren<QLabel *>().last();
        const auto statusOnScreen = [&] {
            return room.contains(QRect(status->mapToGlobal(QPoint(0, 0)), status->size()));
        };
        VALTIQ_TRY_VERIFY2(room.contains(preview.frameGeometry()) && statusOnScreen(),
                     qPrintable(TestSuite::Describe(preview.frameGeometry(), room)));
        QVERIFY(status->isVisible());
        // As large as the screen lets it be, up to its preferred size.
        QCOMPARE(preview.frameGeometry().height(), room.height());
        QCOMPARE(preview.width(), TReportPreview::PreferredSize.width());
    }

    void aWindowResizedByHandIsLeftAlone()
    {
        Fixture f;
        f.AddClient({QStringLiteral("Entrada 1")});
        TReportPreview preview(f.report);
        preview.show();
        QVERIFY(VALTIQ_WAIT_EXPOSED(&preview));
        VALTIQ_TRY_VERIFY(TestSuite::Framed(preview));
        VALTIQ_TRY_VERIFY(TestSuite::HasFrame(preview));
        const QRect room = preview.screen()->availableGeometry();
        VALTIQ_TRY_VERIFY(room.contains(preview.frameGeometry()));
        const QSize chosen(700, 500);
        preview.resize(chosen);
        VALTIQ_TRY_COMPARE(preview.size(), chosen);
        // A move made by the window manager is not a reason to fit again.
        preview.move(room.topLeft() + QPoint(40, 30));
        VALTIQ_TRY_COMPARE(preview.frameGeometry().topLeft(), room.topLeft() + QPoint(40, 30));
        QCOMPARE(preview.size(), chosen);
        // Maximised, the window manager draws another frame around it; the
        // window stays maximised.
        preview.setWindowState(Qt::WindowMaximized);
        VALTIQ_TRY_VERIFY(TestSuite::WindowProperty(preview, "_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")));
        VALTIQ_TRY_COMPARE(preview.frameGeometry().size(), room.size());
        QVERIFY(preview.isMaximized());
    }
};

QTEST_MAIN(TstWmReportPreview)
#include "tst_wm_report_preview.moc"
