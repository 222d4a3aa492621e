/*
 * Runs a module's process without a window and turns what happened into an exit status.
 * InstallConsoleDialogs has to come first, because it creates the recorder that Run dereferences;
 * the recorder's flag tells Run whether an error message has appeared since then. Run checks the
 * form and the report path, executes the process while progress and stop signals are live, then
 * prints the outcome. When the run ended with errors and a report was asked for, it presses the
 * form's button and checks that the file changed.
 */
#include "BatchRun.h"

#include "ConsoleProgress.h"
#include "ReportOutput.h"
#include "StopSignals.h"

#include "framework/FrmFormaProcesos.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFileInfo>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

// The console dialogs, remembering whether an error was shown.
class RecordingConsoleDialogs : public TConsoleDialogs
{
public:
    // The progress line may still be open on the same terminal, so it is ended before the message
    // is printed.
    TModalResult Message(const QString &text, const QString &caption, TMsgDlgType type, TMsgDlgButtons buttons,
                         TModalResult defaultButton) override
    {
        ConsoleProgress::EndLine();
        if (type == TMsgDlgType::Error)
            errorShown = true;
        return TConsoleDialogs::Message(text, caption, type, buttons, defaultButton);
    }
    using TConsoleDialogs::Message;

    // Stays set once an error is shown, so one that appears while the module loads also makes Run
    // answer 2.
    bool errorShown = false;
};

// The dialogs service is given this same object, which is how Run can read the flag that Message
// sets. Empty until InstallConsoleDialogs.
std::shared_ptr<RecordingConsoleDialogs> &Recorder()
{
    static std::shared_ptr<RecordingConsoleDialogs> recorder;
    return recorder;
}

void Complain(const QString &text)
{
    std::fprintf(stderr, "valtiq-host: %s\n", text.toLocal8Bit().constData());
}

// What the run wrote, for the operator and for a script that checks a
// posting balances before it is imported.
void PrintSummary(const TRunResult &r)
{
    const QString text = QStringLiteral(
                             "archivo plano: %1\n"
                             "líneas escritas: %2\n"
                             "grupos rechazados: %3\n"
                             "total débitos: %4\n"
                             "total créditos: %5\n")
                             .arg(r.file)
                             .arg(r.linesWritten)
                             .arg(r.groupsRefused)
                             .arg(TRunResult::Amount(r.debitCents), TRunResult::Amount(r.creditCents));
    // A posting whose sides do not balance is said, not left to be found.
    const QString difference = r.debitCents == r.creditCents
                                   ? QString()
                                   : QStringLiteral("débitos y créditos difieren en: %1\n")
                                         .arg(TRunResult::Amount(r.debitCents - r.creditCents));
    // The difference is debits minus credits: 100000 against 99950 cents passes 50 to Amount, and
    // a larger credit side passes a negative number.
    std::fputs((text + difference).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// Looks through the form's whole widget tree by name and type. A null result has already been
// reported, so the caller only has to stop.
template <class W> W *Require(QWidget &form, const char *name, const char *kind)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        Complain(QStringLiteral("the form %1 has no %2 (%3)").arg(form.objectName(), QLatin1String(name), QLatin1String(kind)));
    return w;
}

} // namespace

namespace BatchRun {

void InstallConsoleDialogs()
{
    Recorder() = std::make_shared<RecordingConsoleDialogs>();
    SetDialogs(Recorder());
}

int Run(QWidget &form, const HostOptions &options)
{
    auto *process = qobject_cast<TFrmFormaProcesos *>(&form);
    TProcessRun *run = process ? process->Proceso() : nullptr;
    if (!run) {
        Complain(QStringLiteral("the form %1 has no process to run").arg(form.objectName()));
        return 2;
    }
    QAbstractButton *errores = nullptr;
    if (!options.report.isEmpty()) {
        // Looked up before the run, so a form without the button fails before any work is done.
        errores = Require<QAbstractButton>(form, "BitBtnErrores", "button");
        if (!errores)
            return 2;
        const QString problem = ReportOutput::Problem(options.report);
        if (!problem.isEmpty()) {
            Complain(QStringLiteral("--report: ") + problem);
            return 2;
        }
        ReportOutput::WriteReportsTo(options.report);
    }

    RecordingConsoleDialogs &dialogs = *Recorder();
    if (!process->CargarEmpresas())
        return 2;
    TRunResult result;
    {
        // The block closes before the outcome is printed. Its objects go in reverse order: the
        // signal actions are restored first, then the progress line is ended.
        ConsoleProgress progress;
        // Ctrl-C and SIGTERM cancel the run as its Cancel button does.
        const StopSignals stop(*run);
        Application()->Guard([&] { result = run->Execute({options.from, options.to}); });
    }
    // An error box outweighs the outcome, even a successful one.
    if (dialogs.errorShown)
        return 2;
    int status = 2;
    switch (result.outcome) {
    case TRunResult::Outcome::Success: status = 0; break;
    case TRunResult::Outcome::WithErrors: status = 1; break;
    case TRunResult::Outcome::Cancelled: status = 2; break;
    case TRunResult::Outcome::NoMovements: status = 3; break;
    case TRunResult::Outcome::Failed: return 2;
    case TRunResult::Outcome::None: Complain(QStringLiteral("the run ended without telling its outcome")); return 2;
    }
    ShowMessage(result.message);
    if (result.fileReplaced)
        PrintSummary(result);

    if (!options.report.isEmpty()) {
        if (status == 0)
            Complain(QStringLiteral("the run found no inconsistencies: no report written"));
        if (status != 1)
            return status;
        const QFileInfo before(options.report);
        // An invalid stamp means there was no file before, so its existence afterwards is enough.
        // An older file must come back with another modification time, or it would pass for this
        // run's report.
        const QDateTime stamp = before.exists() ? before.lastModified() : QDateTime();
        errores->click();
        if (dialogs.errorShown)
            return 2;
        const QFileInfo after(options.report);
        if (!after.exists() || (stamp.isValid() && after.lastModified() == stamp)) {
            Complain(QStringLiteral("the report was not written to %1").arg(options.report));
            return 2;
        }
    }
    return status;
}

} // namespace BatchRun
