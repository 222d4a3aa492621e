#include "ReportOutput.h"

#include "report/ReportPreview.h"

namespace ReportOutput {

bool RoutePreviewToPdf(const QString &path)
{
    TReportPreview::SetBatchPdfPath(path);
    return TReportPreview::BatchPdfPath() == path;
}

} // namespace ReportOutput
