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
    if (QProgressBar::value() != value)
        QProgressBar::setValue(value);
}
