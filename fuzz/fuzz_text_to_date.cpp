// Text to date and time under the three orders of day, month and year; a
// date that reads must write and read back as the same day.

#include "FuzzInput.h"
#include "platform/DateFormat.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = FuzzInput::Text(data, size);
    TFormatSettings fs = FuzzInput::Settings();
    for (const char *format : {"dd/mm/yyyy", "mm/dd/yyyy", "yyyy/mm/dd"}) {
        fs.ShortDateFormat = QString::fromLatin1(format);
        TDateTime v = 0;
        if (TryStrToDate(text, v, fs)) {
            TDateTime back = 0;
            if (!TryStrToDate(DateToStr(v, fs), back, fs) || back != v)
                std::abort();
        }
        (void)TryStrToTime(text, v, fs);
        (void)TryStrToDateTime(text, v, fs);
    }
    return 0;
}
