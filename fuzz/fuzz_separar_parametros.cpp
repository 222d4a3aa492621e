// The host's parameter string: any text splits into entries and a filter.

#include "FuzzInput.h"
#include "plugin/SepararParametros.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString s = FuzzInput::Text(data, size);
    const QString before = s;
    const QStringList entries = SplitParameterString(s);
    // Splitting only removes characters (a quote inside a token may alter
    // it, but never lengthen it).
    if (s.size() > before.size())
        std::abort();
    for (const QString &e : entries)
        if (e.size() > before.size())
            std::abort();
    return 0;
}
