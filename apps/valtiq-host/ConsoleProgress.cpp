/*
 * Polls the module's progress window from a timer and redraws one terminal line when its text
 * changes. Whether that line is open is shared state, because EndLine is static and the message
 * boxes call it too.
 */
#include "ConsoleProgress.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

bool g_lineOpen = false;

QWidget *ProgressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("FrmProgress") && w->isVisible())
            return w;
    return nullptr;
}

} // namespace

ConsoleProgress::ConsoleProgress()
{
    // Without a terminal the timer never starts, so a redirected log gets no control sequences.
    if (!::isatty(STDERR_FILENO))
        return;
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &ConsoleProgress::Poll);
    m_timer.start();
}

ConsoleProgress::~ConsoleProgress()
{
    Stop();
}

void ConsoleProgress::Stop()
{
    m_timer.stop();
    EndLine();
}

void ConsoleProgress::EndLine()
{
    if (!g_lineOpen)
        return;
    std::fputc('\n', stderr);
    std::fflush(stderr);
    g_lineOpen = false;
}

void ConsoleProgress::Poll()
{
    QWidget *w = ProgressWindow();
    if (!w) {
        EndLine();
        return;
    }
    const QString line = QStringLiteral("%1 %2/%3")
                             .arg(w->property("TituloProgreso").toString().trimmed())
                             .arg(w->property("ProgressBarPosition").toInt())
                             .arg(w->property("ProgressBarMax").toInt());
    // The text alone does not decide: after a message has ended the line, the same "Title 5/20"
    // must be drawn again.
    if (line == m_last && g_lineOpen)
        return;
    m_last = line;
    // Returns to the first column and erases to the end, so a shorter text leaves no remains.
    std::fprintf(stderr, "\r\033[K%s", line.toLocal8Bit().constData());
    std::fflush(stderr);
    g_lineOpen = true;
}
