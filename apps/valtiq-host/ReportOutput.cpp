#include "ReportOutput.h"

namespace ReportOutput {

bool RoutePreviewToPdf(const QString &path)
{
    // HOOK(report): the report layer's process-wide "preview to PDF file"
    // setting is set here once it exists, and this answers true. Until then
    // a batch run with --report stops before the run with a clear error,
    // rather than open a preview window nobody can close.
    Q_UNUSED(path);
    return false;
}

} // namespace ReportOutput
