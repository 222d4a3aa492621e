// Number pictures and the text-to-number readers. Line 1 is a picture, line 2
// a number as text; the number is also written with the picture and in the
// general format, and the general format must read back.

#include "FuzzInput.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = FuzzInput::Lines(data, size, 2);
    TFormatSettings fs = FuzzInput::Settings();
    double value = 0;
    if (size >= sizeof value)
        std::memcpy(&value, data + size - sizeof value, sizeof value);
    for (int decimalComma = 0; decimalComma < 2; ++decimalComma) {
        if (decimalComma) {
            fs.DecimalSeparator = QLatin1Char(',');
            fs.ThousandSeparator = QLatin1Char('.');
        }
        double read = 0;
        if (TryStrToFloat(lines[1], read, fs))
            (void)FormatFloat(lines[0], read, fs);
        (void)FormatFloat(lines[0], value, fs);
        int64_t whole = 0;
        (void)TryStrToInt64(lines[1], whole);
        if (std::isfinite(value)) {
            double back = 0;
            const QString general = FloatToStr(value, fs);
            if (!TryStrToFloat(general, back, fs))
                std::abort();
        }
    }
    return 0;
}
