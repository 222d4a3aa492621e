#pragma once

#include <QString>

// Batch runs write the error report's preview to a PDF file instead of
// showing it.
namespace ReportOutput {

// Asks the report layer to write every preview of this process to `path`.
// False when the setting did not take.
bool RoutePreviewToPdf(const QString &path);

} // namespace ReportOutput
