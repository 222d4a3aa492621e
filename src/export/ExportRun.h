#pragma once

#include "framework/ProcessRun.h"
#include "platform/DateTime.h"
#include "platform/FileNameLock.h"

#include <QPointer>

class QWidget;
class SDCOMConnection;
class TFrmProgress;

// One run of the export, from the dates typed to its outcome. It reads the
// two dates, builds and opens the grouped query with the progress window
// already on screen, locks the flat file's name and writes the run beside
// the file, starts and clears the log, walks the groups, and then puts the
// new file in the old one's place or keeps the old one:
//
//   completed        the new file replaces the old one
//   cancelled        the old file stays as it was, whatever was written
//   no movements     an old file stays; with none, the empty file is written
//   failed half-way  the old file stays, and the error is raised
//
// The run holds the lock, the file being written and the progress window
// from its start to its end, and lets go of all of them on every way out.
class TExportRun : public TProcessRun
{
    Q_OBJECT
public:
    // `connection` is the process form's, through which the log is cleared
    // and the server's time asked; the progress window stays above
    // `window`, the module's window, as a window of its own.
    TExportRun(SDCOMConnection *connection, QWidget *window, QObject *parent = nullptr);
    ~TExportRun() override;

    TRunResult Execute(const TRunRequest &request) override;
    void Cancel() override;
    bool Running() const override { return m_running; }

    // Start and end time of the last run that got as far as its log.
    TDateTime gDtHorInic = 0;
    TDateTime gDtHorFina = 0;

    static QString ConsultandoText() { return QStringLiteral("Consultando movimientos..."); }

private:
    // The dates of the request, checked as a range.
    void LeerFechas(const TRunRequest &request);
    // The grouped query, with the progress window undetermined until the
    // number of groups is known.
    void Consultar();
    // The file beside the flat file, the log, the server's start time.
    void IniciarVariables();
    // The log, the file (put in place, or discarded when `keepPrevious`)
    // and the progress window.
    void CerrarVariables(bool keepPrevious);
    void CloseProgress() noexcept;
    // After a failure half-way: the file being written and the progress
    // window go; the old file stays.
    void Abandon() noexcept;
    bool CancelRequested();
    TRunResult Result(TRunResult::Outcome outcome, bool fileReplaced, bool hadPrevious) const;

    QPointer<SDCOMConnection> m_connection;
    QPointer<QWidget> m_window;
    QPointer<TFrmProgress> m_progress;
    TFileNameLock m_flatFileLock;
    bool m_running = false;
    bool m_cancelRequested = false;
};
