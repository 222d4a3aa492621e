// Conditions of a report template: any text is a condition or a clear
// error, and so is its evaluation.

#include "FuzzInput.h"
#include "report/ReportCondition.h"
#include "report/ReportError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const TReportCondition c(FuzzInput::Text(data, size));
        const auto lookup = [](const QString &name, double &v) {
            v = name.size() * 1.5e18 - 7;
            return name.size() % 3 != 0;
        };
        (void)c.Holds(lookup);
    } catch (const EReportError &) {}
    return 0;
}
