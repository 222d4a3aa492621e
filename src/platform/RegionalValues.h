#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

class TCodePage;

// Reading of the regional keys of the suite's settings file. Each reader takes
// the value as written and answers what the settings hold, or raises
// EConvertError with a Spanish message that names the file, the key and the
// value, so a bad file stops a run instead of falling back to the locale.
namespace RegionalValues {

// One character that is neither a letter nor a digit (a quoted blank is one).
QChar Separator(const QString &file, const QString &key, const QString &value);
// Exactly twelve names separated by commas, none empty, none longer than
// MaxMonthName, each one the flat file's code page can hold.
QStringList MonthNames(const QString &file, const QString &key, const QString &value, const TCodePage &page);
// A date picture with its quotes closed; a short date format must also name
// the day, the month and the year, since dates are read by it.
QString Picture(const QString &file, const QString &key, const QString &value, bool shortDate);
// A whole number of years from 0 to 99.
int CenturyWindow(const QString &file, const QString &key, const QString &value);

inline constexpr int MaxMonthName = 20;

} // namespace RegionalValues
