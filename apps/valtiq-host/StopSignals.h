#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class TProcessRun;

// While it lives, SIGINT and SIGTERM cancel `run` as its Cancel button does,
// so the run lets go of its lock and keeps the flat file of before. The
// signal is noted by its handler and acted on by the event loop, which the
// run lets through between records. A second signal ends the process as it
// would without this: the first one restores the usual handling. A signal
// that was ignored when the run started stays ignored.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(TProcessRun &run);
    ~StopSignals() override;

private:
    void Stop();

    TProcessRun &m_run;
    std::unique_ptr<QSocketNotifier> m_notifier;
};
