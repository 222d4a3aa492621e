#include "FirstPaint.h"

#include <QCoreApplication>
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
        // Posted now, it comes once the pass that paints and flushes ends,
        // and before what others queued meanwhile (the form reads its
        // companies after its first paint).
        QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
    }
    return QObject::eventFilter(watched, event);
}

void FirstPaint::customEvent(QEvent *event)
{
    if (event->type() != QEvent::User || !m_painting)
        return;
    m_done = true;
    if (m_loop)
        m_loop->quit();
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
