// The settings-file reader with the regional overrides: any file either
// gives settings under which dates and numbers can be written, or is refused
// with the runtime's error.

#include "FuzzInput.h"
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace {

QString File()
{
    static const QString path = QDir::temp().filePath(QStringLiteral("fuzz-ini-%1.ini").arg(::getpid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    {
        QFile f(File());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    try {
        const TIniFile ini(File());
        for (const QString &section : ini.Sections())
            (void)ini.ReadInteger(section, QStringLiteral("Port"), 0);
        TFormatSettings fs = FuzzInput::Settings();
        fs.ApplyOverrides(File());
        const TDateTime moment = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 0);
        TDateTime back = 0;
        (void)TryStrToDateTime(DateTimeToStr(moment, fs), back, fs);
        (void)FormatDateTime(fs.LongDateFormat, moment, fs);
        (void)FormatFloat(QStringLiteral("#,##0.00"), 1234.5, fs);
    } catch (const Exception &) {}
    return 0;
}
