#include "progress/ProgressBar.h"

void TProgressBar::setValue(int value)
{
    // The same bounds as the widget's own: outside the range the position
    // does not move, unless the range is empty.
    if ((value < minimum() || value > maximum()) && (minimum() != 0 || maximum() != 0))
        return;
    m_value = value;
    if (value == minimum() || value == maximum() || FilledWidth(value) != FilledWidth(QProgressBar::value()))
        Show(value);
}

void TProgressBar::setRange(int minimum, int maximum)
{
    // The widget decides from its own position what a new range leaves of
    // it, so it gets the exact position first.
    Show(m_value);
    QProgressBar::setRange(minimum, maximum);
    m_value = QProgressBar::value();
}

void TProgressBar::resizeEvent(QResizeEvent *event)
{
    QProgressBar::resizeEvent(event);
    Show(m_value);
}

qint64 TProgressBar::FilledWidth(int value) const
{
    const qint64 span = qint64(maximum()) - minimum();
    if (span <= 0)
        return 0;
    return (qint64(value) - minimum()) * width() / span;
}

void TProgressBar::Show(int value)
{
    if (QProgressBar::value() == value)
        return;
    // The widget repaints itself at once when its fill moves; held back,
    // the paint waits for the next round of messages, so a run's many
    // pixels cost a paint a round, not a paint a pixel.
    const bool painting = updatesEnabled();
    if (painting)
        setUpdatesEnabled(false);
    QProgressBar::setValue(value);
    if (painting)
        setUpdatesEnabled(true);
}
