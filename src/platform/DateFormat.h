#pragma once

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

#include <QString>

// Date pictures, letters without regard to case:
//   d dd          day without and with a leading zero
//   ddd dddd      short and long day name; ddddd dddddd short and long date
//   m mm          month, or the minutes right after an hour
//   mmm mmmm      short and long month name of the settings
//   yy yyyy       year in two and four digits
//   h hh n nn s ss z zzz   hours, minutes, seconds, milliseconds
//   am/pm a/p ampm         12-hour clock with its marker
//   c t tt        short date and long time, short time, long time
//                 (a picture of the settings is not written inside itself:
//                 a short date format of "c" writes no date there)
//   / :           the date and time separators of the settings
// Text in double or single quotes is copied unchanged; any other character
// passes through.
QString FormatDateTime(const QString &picture, TDateTime value, const TFormatSettings &fs = FormatSettings());

QString DateToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());
// Short date, and the long time when the value has a time of day.
QString DateTimeToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());

// Text to date under the short date format: day, month and year in the
// format's order with the date separator between them; a year of one or two
// digits falls within the century window; a missing year is the current one.
bool TryStrToDate(const QString &text, TDateTime &value, const TFormatSettings &fs = FormatSettings());
TDateTime StrToDate(const QString &text, const TFormatSettings &fs = FormatSettings()); // EConvertError

// Time of day: h[:n[:s[.z]]] with the time separator and an optional am/pm marker.
bool TryStrToTime(const QString &text, TDateTime &value, const TFormatSettings &fs = FormatSettings());
// A date, optionally followed by a blank and a time of day; or a time alone.
bool TryStrToDateTime(const QString &text, TDateTime &value, const TFormatSettings &fs = FormatSettings());
TDateTime StrToDateTime(const QString &text, const TFormatSettings &fs = FormatSettings()); // EConvertError
