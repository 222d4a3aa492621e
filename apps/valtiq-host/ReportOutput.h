#pragma once

#include <QString>

// Batch runs write the error report to a PDF file instead of showing it.
namespace ReportOutput {

// Empty when a PDF file can be written at `path`; otherwise why not, naming
// the path. Checked before the run starts, so a wrong path costs no export.
QString Problem(const QString &path);

// Every report the process shows from now on is written to `path`.
void WriteReportsTo(const QString &path);

} // namespace ReportOutput
