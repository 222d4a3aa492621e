#pragma once

// For the tests that run under a window manager (tst_wm_*, started by
// scripts/wm-display.sh): what the window manager made of a window, read
// back from the X server.

#include "support/TestSuite.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace TestSuite {

// How long a test waits at most for the window manager's answer: a loaded
// machine can be slow to give it, and the wait ends as soon as it comes.
constexpr int kWindowManagerWaitMs = 30000;

// Qt knows the size of the window manager's frame around the window.
inline bool HasFrame(const QWidget &window)
{
    return window.frameGeometry().size() != window.geometry().size();
}

inline QString Describe(const QRect &window, const QRect &room)
{
    return QStringLiteral("window %1,%2 %3x%4 on %5,%6 %7x%8")
        .arg(window.x())
        .arg(window.y())
        .arg(window.width())
        .arg(window.height())
        .arg(room.x())
        .arg(room.y())
        .arg(room.width())
        .arg(room.height());
}

namespace detail {

// xprop's answer for PROPERTY, split into its values.
inline QStringList PropertyValues(const QStringList &where, const char *property)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), QStringList{QStringLiteral("-notype")} + where + QStringList{QString::fromLatin1(property)});
    if (!xprop.waitForFinished(30000) || xprop.exitCode() != 0)
        return {};
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput()).trimmed();
    // "NAME = a, b" for atoms, "NAME: window id # 0x400007" for a window,
    // "NAME:  not found." when unset.
    QString rest = out.mid(qsizetype(qstrlen(property))).trimmed();
    if (rest.startsWith(QLatin1Char('=')) || rest.startsWith(QLatin1Char(':')))
        rest = rest.mid(1);
    if (rest.contains(QLatin1String("not found")) || rest.contains(QLatin1String("no such atom")))
        return {};
    QStringList values = rest.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &v : values) {
        v = v.trimmed();
        if (const qsizetype blank = v.lastIndexOf(QLatin1Char(' ')); blank >= 0)
            v = v.mid(blank + 1);
    }
    values.removeAll(QString());
    return values;
}

} // namespace detail

// The values of an X property of the window, as xprop prints them (atoms by
// name, windows as hexadecimal ids); empty when the property is not set.
inline QStringList WindowProperty(const QWidget &window, const char *property)
{
    return detail::PropertyValues({QStringLiteral("-id"), QString::number(window.windowHandle()->winId())}, property);
}

// The same for the root window, where the window manager keeps its lists.
inline QStringList RootProperty(const char *property)
{
    return detail::PropertyValues({QStringLiteral("-root")}, property);
}

// A click of the first mouse button at a point of the screen, through the
// X server, so the window manager sees it as it sees the clerk's.
inline bool ClickOnScreen(const QPoint &at)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                              QStringLiteral("click"), QStringLiteral("1")});
    return xdotool.waitForFinished(30000) && xdotool.exitCode() == 0;
}

// The window manager has put its frame around the window: it has told the
// frame's extents. (Qt learns them only when the window next moves or
// changes size, so its frame geometry can lag behind.)
inline bool Framed(const QWidget &window)
{
    return WindowProperty(window, "_NET_FRAME_EXTENTS").size() == 4;
}

inline QString WindowId(const QWidget &window)
{
    return QStringLiteral("0x") + QString::number(window.windowHandle()->winId(), 16);
}

} // namespace TestSuite

// Waits for a state the window manager brings about.
#define VALTIQ_TRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, TestSuite::kWindowManagerWaitMs)
#define VALTIQ_TRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, TestSuite::kWindowManagerWaitMs)
#define VALTIQ_TRY_COMPARE(actual, expected) QTRY_COMPARE_WITH_TIMEOUT(actual, expected, TestSuite::kWindowManagerWaitMs)
#define VALTIQ_WAIT_EXPOSED(window) QTest::qWaitForWindowExposed(window, TestSuite::kWindowManagerWaitMs)

// Skips (locally) or fails (in CI) a test when it does not run on an X
// display with a window manager, xprop to read it back and xdotool to click.
#define VALTIQ_REQUIRE_WINDOW_MANAGER()                                                                      \
    do {                                                                                                     \
        QString why_;                                                                                        \
        if (QGuiApplication::platformName() != QLatin1String("xcb"))                                       \
            why_ = QStringLiteral("not on an X display (run it through scripts/wm-display.sh)");             \
        else if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())                          \
            why_ = QStringLiteral("xprop (x11-utils) is not installed");                                     \
        else if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())                        \
            why_ = QStringLiteral("xdotool is not installed");                                               \
        if (!why_.isEmpty()) {                                                                               \
            if (TestSuite::InCi())                                                                           \
                QFAIL(qPrintable(why_));                                                                     \
            QSKIP(qPrintable(why_));                                                                         \
        }                                                                                                    \
    } while (false)
