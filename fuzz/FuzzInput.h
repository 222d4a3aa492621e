#pragma once

// What every fuzz target shares: the input as text and settings that do not
// depend on the machine. A target catches the runtime's own exceptions, which
// are the clear errors bad input is meant to give; anything else (a crash, a
// sanitizer report, another exception) is a finding.

#include "platform/FormatSettings.h"

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace FuzzInput {

inline QString Text(const uint8_t *data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

// The input's lines; missing lines are empty.
inline QStringList Lines(const uint8_t *data, size_t size, int count)
{
    QStringList lines = Text(data, size).split(QLatin1Char('\n'));
    while (lines.size() < count)
        lines << QString();
    return lines;
}

// Point settings, the same on every machine.
inline TFormatSettings Settings()
{
    TFormatSettings s;
    s.ShortMonthNames = QStringLiteral("ene,feb,mar,abr,may,jun,jul,ago,sep,oct,nov,dic").split(QLatin1Char(','));
    s.LongMonthNames = QStringLiteral("enero,febrero,marzo,abril,mayo,junio,julio,agosto,septiembre,octubre,noviembre,diciembre")
                           .split(QLatin1Char(','));
    s.ShortDayNames = QStringLiteral("dom,lun,mar,mié,jue,vie,sáb").split(QLatin1Char(','));
    s.LongDayNames = QStringLiteral("domingo,lunes,martes,miércoles,jueves,viernes,sábado").split(QLatin1Char(','));
    return s;
}

} // namespace FuzzInput
