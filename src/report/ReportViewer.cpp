/*
 * Holds the process's one current viewer in a function-local static, created on first use, which
 * ReportViewer reads and SetReportViewer swaps.
 */
#include "report/ReportViewer.h"

#include "report/Report.h"
#include "report/ReportPreview.h"

namespace {

std::shared_ptr<IReportViewer> &Installed()
{
    static std::shared_ptr<IReportViewer> viewer = std::make_shared<TPreviewWindowViewer>();
    return viewer;
}

} // namespace

void TPreviewWindowViewer::Show(TReport &report, QWidget *parent)
{
    TReportPreview preview(report, parent);
    preview.exec();
}

void TPdfFileViewer::Show(TReport &report, QWidget *)
{
    // A report that is already prepared is exported as it stands.
    if (!report.IsPrepared())
        report.Prepare();
    report.ExportPdf(m_path);
}

IReportViewer &ReportViewer()
{
    // The reference does not keep the viewer alive once it is replaced.
    return *Installed();
}

std::shared_ptr<IReportViewer> SetReportViewer(std::shared_ptr<IReportViewer> viewer)
{
    std::shared_ptr<IReportViewer> previous = std::move(Installed());
    // Null becomes a new preview viewer, so ReportViewer has an object to dereference.
    Installed() = viewer ? std::move(viewer) : std::make_shared<TPreviewWindowViewer>();
    return previous;
}
