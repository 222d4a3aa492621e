#pragma once

#include <QProgressBar>

// A progress bar that knows its position exactly after every step but
// passes it to the widget only when the filled part changes by a pixel or
// more, or reaches an end. A run of many thousands of steps on a bar of a few
// hundred pixels then costs one widget update per pixel, not per step: each
// update of the widget formats its texts and notifies accessibility; its
// paint waits for the next round of messages. The widget's own value (its
// property, what accessibility reads) may lag the exact position by less
// than a pixel of the bar.
class TProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit TProgressBar(QWidget *parent = nullptr) : QProgressBar(parent) {}

    // The position last assigned, kept within the range.
    int value() const { return m_value; }
    void setValue(int value);
    void setRange(int minimum, int maximum);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // The width of the filled part for a position, in pixels.
    qint64 FilledWidth(int value) const;
    void Show(int value);

    int m_value = -1; // as the widget's own before any position is set
};
