#pragma once

#include "framework/RunResult.h"

#include <QObject>
#include <QString>

// What a run of a process needs from whoever starts it: the range of
// processing dates, as the user typed them.
struct TRunRequest
{
    QString from;
    QString to;
};

// One run of a process form's process, from its start to its outcome. The
// form starts it when Accept is pressed and shows the outcome; a host
// without a window starts the same run and prints it.
//
// Everything runs on the user-interface thread; while the run works it lets
// waiting window messages through (so Cancel can be pressed), which is why
// it tells when it starts and ends and takes a cancellation request at any
// moment.
class TProcessRun : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs to the end and answers the outcome. A run that cannot start (a
    // date that cannot be read, a reversed range, its file taken by another
    // run) or that fails half-way raises; what it started is undone first.
    virtual TRunResult Execute(const TRunRequest &request) = 0;
    // Asks the run in progress to stop after the record in hand, as a
    // confirmed Cancel does; nothing when no run is in progress.
    virtual void Cancel() = 0;
    virtual bool Running() const = 0;

signals:
    void Started();
    // After the run has let go of everything it held, whatever its outcome
    // (Failed when it raised).
    void Ended(const TRunResult &result);
};
