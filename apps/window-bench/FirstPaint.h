#pragma once

#include <QObject>
#include <QPointer>

class QEventLoop;
class QWidget;

// Watches for the next paint of a widget to be done: its paint event handled
// and the window's backing store flushed to the screen, which happen in the
// same pass of the event loop.
class FirstPaint : public QObject
{
    Q_OBJECT
public:
    explicit FirstPaint(QWidget *widget);

    // From now on, the next paint is the one waited for.
    void Expect();
    // Runs the event loop until that paint is done (at once when it is);
    // false when it was not done within the time.
    bool Wait(int timeoutMs);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    QEventLoop *m_loop = nullptr;
    bool m_painting = false;
    bool m_done = false;
};
