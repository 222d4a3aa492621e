#pragma once

#include <QChar>
#include <QLocale>
#include <QString>
#include <QStringList>

// The regional settings every conversion between numbers, dates and text
// follows. Date and time formats are date pictures ("dd/mm/yyyy").
struct TFormatSettings
{
    QChar DecimalSeparator = QLatin1Char('.');
    QChar ThousandSeparator = QLatin1Char(',');
    QChar DateSeparator = QLatin1Char('/');
    QChar TimeSeparator = QLatin1Char(':');
    QString ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString LongDateFormat = QStringLiteral("dddd, d mmmm yyyy");
    QString ShortTimeFormat = QStringLiteral("hh:nn");
    QString LongTimeFormat = QStringLiteral("hh:nn:ss");
    QStringList ShortMonthNames; // 12 names, January first
    QStringList LongMonthNames;
    QStringList ShortDayNames; // 7 names, Sunday first
    QStringList LongDayNames;
    QString TimeAMString = QStringLiteral("AM");
    QString TimePMString = QStringLiteral("PM");
    // Two-digit years fall within this many years before the current one
    // and the years after it; 0 means the current century.
    int TwoDigitYearCenturyWindow = 50;

    // Settings taken from a Qt locale.
    static TFormatSettings FromLocale(const QLocale &locale);
    // Settings of the machine's locale with the overrides of the suite's
    // settings file applied key by key.
    static TFormatSettings Load(const QString &textosIni);

    // Applies the keys of section "ConfiguracionRegional" found in the file.
    // EConvertError naming the key and the value when one is malformed;
    // EInOutError when the file is not readable text.
    void ApplyOverrides(const QString &textosIni);

    // What to tell the user when the settings file `textosIni` is missing:
    // its path and the values of these settings used instead.
    QString MissingFileWarning(const QString &textosIni) const;
};

// The settings in force. Loaded from the machine and the suite's settings file
// on first use (a bad file raises its error there, and again on the next
// use); tests and hosts can replace them.
const TFormatSettings &FormatSettings();
void SetFormatSettings(const TFormatSettings &settings);
// Loads them again from the machine and the settings file under the suite root.
void ReloadFormatSettings();
// When the settings in force were loaded without the suite's settings file:
// the warning, also written to standard error at the load; empty otherwise.
const QString &FormatSettingsWarning();

// Turns a Qt date/time format ("dd.MM.yyyy HH:mm") into a date picture.
QString QtFormatToPicture(const QString &qtFormat);
