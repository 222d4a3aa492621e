#pragma once

// Regional settings built field by field, so a test gives the same results on
// any machine whatever its locale.

#include "platform/FormatSettings.h"

#include <QStringList>

namespace RegionalSettings {

inline QStringList ShortMonths()
{
    return QStringLiteral("ene,feb,mar,abr,may,jun,jul,ago,sep,oct,nov,dic").split(QLatin1Char(','));
}

inline QStringList LongMonths()
{
    return QStringLiteral("enero,febrero,marzo,abril,mayo,junio,julio,agosto,septiembre,octubre,noviembre,diciembre")
        .split(QLatin1Char(','));
}

// Decimal point, grouping comma, dd/mm/yyyy, hh:nn:ss.
inline TFormatSettings Point()
{
    TFormatSettings s;
    s.DecimalSeparator = QLatin1Char('.');
    s.ThousandSeparator = QLatin1Char(',');
    s.DateSeparator = QLatin1Char('/');
    s.TimeSeparator = QLatin1Char(':');
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.LongDateFormat = QStringLiteral("dddd, d \"de\" mmmm \"de\" yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    s.LongTimeFormat = QStringLiteral("hh:nn:ss");
    s.ShortMonthNames = ShortMonths();
    s.LongMonthNames = LongMonths();
    s.ShortDayNames = QStringLiteral("dom,lun,mar,mié,jue,vie,sáb").split(QLatin1Char(','));
    s.LongDayNames = QStringLiteral("domingo,lunes,martes,miércoles,jueves,viernes,sábado").split(QLatin1Char(','));
    s.TimeAMString = QStringLiteral("AM");
    s.TimePMString = QStringLiteral("PM");
    s.TwoDigitYearCenturyWindow = 50;
    return s;
}

// Decimal comma, grouping point, dd.mm.yyyy and hh.nn.ss: every separator
// differs from the point settings.
inline TFormatSettings Comma()
{
    TFormatSettings s = Point();
    s.DecimalSeparator = QLatin1Char(',');
    s.ThousandSeparator = QLatin1Char('.');
    s.DateSeparator = QLatin1Char('.');
    s.TimeSeparator = QLatin1Char('.');
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    return s;
}

} // namespace RegionalSettings
