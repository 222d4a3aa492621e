#pragma once

#include <QPointer>
#include <QString>

class QLabel;

// While it lives: the wait cursor over the application and, when a status
// label is given, a text in it saying what is being waited for. Both are on
// screen before the work that follows holds the thread; the label gets its
// text back at the end.
class TBusyState
{
public:
    explicit TBusyState(QLabel *status = nullptr, const QString &text = QString());
    ~TBusyState();
    TBusyState(const TBusyState &) = delete;
    TBusyState &operator=(const TBusyState &) = delete;

private:
    QPointer<QLabel> m_status;
    QString m_before;
    bool m_changed = false;
};
