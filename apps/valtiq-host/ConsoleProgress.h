#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

// The progress of a batch run on standard error, when that is a terminal:
// the title and 'position/maximum' of the module's progress window, on one
// line rewritten in place. The window itself is never on screen in a batch
// run; its values are read a few times a second while the run lets waiting
// events through.
class ConsoleProgress : public QObject
{
    Q_OBJECT
public:
    ConsoleProgress();
    ~ConsoleProgress() override;
    void Stop();

    // Ends a progress line in place, so a message starts on a line of its own.
    static void EndLine();

private:
    void Poll();

    QTimer m_timer;
    QString m_last;
};
