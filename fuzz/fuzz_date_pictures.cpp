// Date pictures under settings whose own pictures come from the input: line 1
// is the picture written, lines 2 to 5 the short and long date and the short
// and long time formats, so pictures that name each other are exercised.

#include "FuzzInput.h"
#include "platform/DateFormat.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = FuzzInput::Lines(data, size, 5);
    TFormatSettings fs = FuzzInput::Settings();
    if (!lines[1].isEmpty())
        fs.ShortDateFormat = lines[1];
    if (!lines[2].isEmpty())
        fs.LongDateFormat = lines[2];
    if (!lines[3].isEmpty())
        fs.ShortTimeFormat = lines[3];
    if (!lines[4].isEmpty())
        fs.LongTimeFormat = lines[4];
    for (const TDateTime moment :
         {EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45), EncodeDate(1, 1, 1), EncodeDate(9999, 12, 31)}) {
        (void)FormatDateTime(lines[0], moment, fs);
        (void)DateTimeToStr(moment, fs);
    }
    return 0;
}
