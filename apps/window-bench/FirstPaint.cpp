#include "FirstPaint.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

FirstPaint::FirstPaint(QWidget *widget) : m_widget(widget)
{
    widget->installEventFilter(this);
}

void FirstPaint::Expect()
{
    m_painting = false;
    m_done = false;
}

bool FirstPaint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_widget && event->type() == QEvent::Paint && !m_painting) {
        m_painting = true;
        // Queued now, it runs once the pass that paints and flushes ends.
        QTimer::singleShot(0, this, [this] {
            m_done = true;
            if (m_loop)
                m_loop->quit();
        });
    }
    return QObject::eventFilter(watched, event);
}

bool FirstPaint::Wait(int timeoutMs)
{
    if (m_done)
        return true;
    QEventLoop loop;
    m_loop = &loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    m_loop = nullptr;
    return m_done;
}
