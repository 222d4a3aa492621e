// Log entries as the error report renders them: whatever a value holds, the
// only tags that reach the page are the code prefix's bold and the line
// breaks.

#include "FuzzInput.h"
#include "report/BoxDocument.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString html = SafeReportHtml(FuzzInput::Text(data, size));
    for (qsizetype i = html.indexOf(QLatin1Char('<')); i >= 0; i = html.indexOf(QLatin1Char('<'), i + 1)) {
        const QStringView at = QStringView(html).mid(i);
        if (!at.startsWith(u"<b>") && !at.startsWith(u"</b>") && !at.startsWith(u"<br>"))
            std::abort();
    }
    if (html.contains(QLatin1Char('>')) && html.count(QLatin1Char('>')) != html.count(QLatin1Char('<')))
        std::abort();
    return 0;
}
