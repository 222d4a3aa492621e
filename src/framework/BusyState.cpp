#include "framework/BusyState.h"

#include <QGuiApplication>
#include <QLabel>

TBusyState::TBusyState(QLabel *status, const QString &text) : m_status(status)
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    if (m_status && !text.isEmpty()) {
        m_before = m_status->text();
        m_changed = true;
        m_status->setText(text);
        // Painted now: the event loop does not run again until the wait ends.
        m_status->repaint();
    }
}

TBusyState::~TBusyState()
{
    if (m_status && m_changed)
        m_status->setText(m_before);
    QGuiApplication::restoreOverrideCursor();
}
