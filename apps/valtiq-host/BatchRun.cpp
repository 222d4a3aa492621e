#include "BatchRun.h"

#include "ConsoleProgress.h"
#include "ReportOutput.h"

#include "platform/Dialogs.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

const QString kSuccess = QStringLiteral("Proceso Terminado Exitosamente");
const QString kWithErrors = QStringLiteral("Proceso Terminado con Errores. Por Favor Verifique");

// The console dialogs, remembering whether an error was shown and the last
// outcome message of a run.
class RecordingConsoleDialogs : public TConsoleDialogs
{
public:
    TModalResult Message(const QString &text, const QString &caption, TMsgDlgType type,
                         TMsgDlgButtons buttons) override
    {
        ConsoleProgress::EndLine();
        if (type == TMsgDlgType::Error)
            errorShown = true;
        if (text == kSuccess || text == kWithErrors)
            lastOutcome = text;
        return TConsoleDialogs::Message(text, caption, type, buttons);
    }

    bool errorShown = false;
    QString lastOutcome;
};

std::shared_ptr<RecordingConsoleDialogs> &Recorder()
{
    static std::shared_ptr<RecordingConsoleDialogs> recorder;
    return recorder;
}

void Complain(const QString &text)
{
    std::fprintf(stderr, "valtiq-host: %s\n", text.toLocal8Bit().constData());
}

template <class W>
W *Require(QWidget &form, const char *name, const char *kind)
{
    auto *w = form.findChild<W *>(QString::fromLatin1(name));
    if (!w)
        Complain(QStringLiteral("the form %1 has no %2 (%3)")
                     .arg(form.objectName(), QLatin1String(name), QLatin1String(kind)));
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
    auto *fecInic = Require<QLineEdit>(form, "EdtFecInic", "QLineEdit");
    auto *fecFina = Require<QLineEdit>(form, "EdtFecFina", "QLineEdit");
    auto *acepta = Require<QAbstractButton>(form, "BitBtnAcepta", "button");
    QAbstractButton *errores = nullptr;
    if (!options.report.isEmpty())
        errores = Require<QAbstractButton>(form, "BitBtnErrores", "button");
    if (!fecInic || !fecFina || !acepta || (!options.report.isEmpty() && !errores))
        return 2;
    if (!options.report.isEmpty() && !ReportOutput::RoutePreviewToPdf(options.report)) {
        Complain(QStringLiteral("--report: this runtime cannot write the report preview to a PDF file yet"));
        return 2;
    }

    RecordingConsoleDialogs &dialogs = *Recorder();
    dialogs.lastOutcome.clear();
    ConsoleProgress progress;
    fecInic->setText(options.from);
    fecFina->setText(options.to);
    acepta->click();
    progress.Stop();

    if (dialogs.errorShown)
        return 2;
    if (dialogs.lastOutcome.isEmpty()) {
        Complain(QStringLiteral("the run ended without telling its outcome"));
        return 2;
    }
    const int status = dialogs.lastOutcome == kSuccess ? 0 : 1;

    if (!options.report.isEmpty()) {
        if (status == 0) {
            Complain(QStringLiteral("the run found no inconsistencies: no report written"));
            return 0;
        }
        const QFileInfo before(options.report);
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
