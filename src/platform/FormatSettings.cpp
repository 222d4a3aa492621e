/*
 * Builds the date, time and number formats of the process and holds the one set in force. A set
 * starts from the system locale, whose Qt formats are translated into the picture notation used
 * here, and the settings file then overrides single values. FormatSettings loads it on first use,
 * while SetFormatSettings and ReloadFormatSettings replace it. A warning text kept beside the set
 * follows each of these changes.
 */
#include "platform/FormatSettings.h"

#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/RegionalValues.h"
#include "platform/SuitePaths.h"

#include <QFileInfo>

#include <cstdio>
#include <optional>

namespace {

// Empty means not loaded yet, which is what makes FormatSettings load.
std::optional<TFormatSettings> &Current()
{
    static std::optional<TFormatSettings> settings;
    return settings;
}

QString &CurrentWarning()
{
    static QString warning;
    return warning;
}

// Loads the settings in force from the suite's settings file. Without that
// file every date and number follows the machine's locale, which the user
// would only notice in a flat file already written: the warning says so on
// standard error and stays for the windows to show.
TFormatSettings LoadFromSuite()
{
    const QString path = SuitePaths::TextosIni();
    TFormatSettings settings = TFormatSettings::Load(path);
    // Assigned in both cases, so a load that finds the file also clears the warning of an earlier
    // one.
    CurrentWarning() = QFileInfo::exists(path) ? QString() : settings.MissingFileWarning(path);
    if (!CurrentWarning().isEmpty())
        std::fprintf(stderr, "%s\n", CurrentWarning().toLocal8Bit().constData());
    return settings;
}

// The first character that is not a letter, quote or blank: "dd/MM/yyyy" gives '/', "d. M. yyyy"
// gives '.'.
QChar FirstSeparator(const QString &picture, QChar fallback)
{
    for (QChar c : picture)
        if (!c.isLetter() && c != QLatin1Char('\'') && c != QLatin1Char('"') && !c.isSpace())
            return c;
    return fallback;
}

// Replaces the literal separator of a Qt format by the picture's '/' or ':'.
QString GenericSeparators(QString picture, QChar dateSep, QChar timeSep)
{
    // With '-' as date separator, "dd-mm-yyyy" becomes "dd/mm/yyyy". Text between double quotes is
    // copied untouched, so a literal that contains the separator keeps it. A blank separator is
    // never replaced, since blanks also stand between the parts of a format.
    QString out;
    bool quoted = false;
    for (QChar c : picture) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && c == dateSep && dateSep != QLatin1Char(' '))
            out += QLatin1Char('/');
        else if (!quoted && c == timeSep && timeSep != QLatin1Char(' '))
            out += QLatin1Char(':');
        else
            out += c;
    }
    return out;
}

} // namespace

// Translates run by run of equal characters, because the length of a run selects the form:
// "dd/MM/yyyy HH:mm" becomes "dd/mm/yyyy hh:nn". Minutes must turn into 'n' since 'm' is the month
// in a picture. Characters without a rule, such as 'd', 's' and separators, are copied as they
// are.
QString QtFormatToPicture(const QString &qtFormat)
{
    QString out;
    for (qsizetype i = 0; i < qtFormat.size();) {
        const QChar c = qtFormat[i];
        int run = 1;
        while (i + run < qtFormat.size() && qtFormat[i + run] == c)
            ++run;
        const QString same(run, c);
        if (c == QLatin1Char('\'')) {
            // Qt quotes literals with '; a picture uses ".
            qsizetype end = qtFormat.indexOf(QLatin1Char('\''), i + 1);
            // A quote that is never closed runs to the end of the format.
            if (end < 0)
                end = qtFormat.size();
            // The quoted text is copied whole, so its letters are not translated: d 'de' MMMM
            // becomes d "de" mmmm.
            out += QLatin1Char('"') + qtFormat.mid(i + 1, end - i - 1) + QLatin1Char('"');
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('M'))
            out += QString(qMin(run, 4), QLatin1Char('m'));
        else if (c == QLatin1Char('m'))
            out += QString(qMin(run, 2), QLatin1Char('n'));
        else if (c == QLatin1Char('H') || c == QLatin1Char('h'))
            out += QString(qMin(run, 2), QLatin1Char('h'));
        else if (c == QLatin1Char('y'))
            out += run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
        else if (c == QLatin1Char('A') || c == QLatin1Char('a')) {
            out += QStringLiteral("ampm");
            // Takes the 'P' of "AP" together with the 'A'; otherwise it would be copied after
            // "ampm" as a stray letter.
            if (i + run < qtFormat.size() && qtFormat[i + run].toLower() == QLatin1Char('p'))
                ++run;
        } else if (c == QLatin1Char('t'))
            ; // time zone: no picture letter
        else
            out += same;
        i += run;
    }
    // Dropping the time zone can leave a blank at the end: "HH:mm:ss t" gives "hh:nn:ss " before
    // the trim.
    return out.trimmed();
}

TFormatSettings TFormatSettings::FromLocale(const QLocale &locale)
{
    TFormatSettings s;
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    // Qt returns these as strings; only the first unit is kept, with '.' and ',' for a locale that
    // gives none.
    s.DecimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec[0];
    s.ThousandSeparator = grp.isEmpty() ? QLatin1Char(',') : grp[0];
    const QString qtShortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString qtShortTime = locale.timeFormat(QLocale::ShortFormat);
    // The separators must be found before the formats are converted, since GenericSeparators looks
    // for them there.
    s.DateSeparator = FirstSeparator(QString(qtShortDate).remove(QLatin1Char('\'')), QLatin1Char('/'));
    s.TimeSeparator = FirstSeparator(qtShortTime, QLatin1Char(':'));
    s.ShortDateFormat = GenericSeparators(QtFormatToPicture(qtShortDate), s.DateSeparator, s.TimeSeparator);
    s.LongDateFormat =
        GenericSeparators(QtFormatToPicture(locale.dateFormat(QLocale::LongFormat)), s.DateSeparator, s.TimeSeparator);
    s.ShortTimeFormat = GenericSeparators(QtFormatToPicture(qtShortTime), s.DateSeparator, s.TimeSeparator);
    s.LongTimeFormat =
        GenericSeparators(QtFormatToPicture(locale.timeFormat(QLocale::LongFormat)), s.DateSeparator, s.TimeSeparator);
    // A four-digit year keeps dates unambiguous; the short formats of many
    // locales only carry two.
    if (!s.ShortDateFormat.contains(QLatin1String("yyyy")))
        s.ShortDateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    for (int m = 1; m <= 12; ++m) {
        s.ShortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        s.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    // The day lists start on Sunday: index 0 takes Qt's day 7, index 1 takes Monday, day 1.
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt: Monday = 1 ... Sunday = 7
        s.ShortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        s.LongDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }
    // A locale without these texts leaves the members as they were constructed.
    if (!locale.amText().isEmpty())
        s.TimeAMString = locale.amText();
    if (!locale.pmText().isEmpty())
        s.TimePMString = locale.pmText();
    return s;
}

// Changes only the fields whose keys are present, so it must run on settings that are already
// filled.
void TFormatSettings::ApplyOverrides(const QString &textosIni)
{
    const TIniFile ini(textosIni);
    const QString sec = QStringLiteral("ConfiguracionRegional");
    if (!ini.SectionExists(sec))
        return;
    // The value of a key that is present, as written.
    auto value = [&](const char *key, auto &&take) {
        // Hands on the key's name along with its value, because the RegionalValues readers take
        // both.
        const QString k = QLatin1String(key);
        if (ini.ValueExists(sec, k))
            take(k, ini.ReadString(sec, k, QString()));
    };
    // An empty separator keeps the locale's.
    auto chr = [&](const char *key, QChar &target) {
        value(key, [&](const QString &k, const QString &v) {
            if (!v.isEmpty())
                target = RegionalValues::Separator(textosIni, k, v);
        });
    };
    auto picture = [&](const char *key, QString &target, bool shortDate) {
        value(key, [&](const QString &k, const QString &v) { target = RegionalValues::Picture(textosIni, k, v, shortDate); });
    };
    // The code page is fetched once, and only if a month name key is present; both name lists then
    // share it.
    std::shared_ptr<const TCodePage> page;
    auto names = [&](const char *key, QStringList &target) {
        value(key, [&](const QString &k, const QString &v) {
            if (!page)
                page = TCodePage::Get(ini.ReadInteger(QStringLiteral("Plataforma"), QStringLiteral("CodigoPaginaAnsi"), 1252));
            target = RegionalValues::MonthNames(textosIni, k, v, *page);
        });
    };
    // Unlike a separator, a key present with an empty value does replace the text.
    auto text = [&](const char *key, QString &target) { value(key, [&](const QString &, const QString &v) { target = v; }); };
    chr("DecimalSeparator", DecimalSeparator);
    chr("ThousandSeparator", ThousandSeparator);
    chr("DateSeparator", DateSeparator);
    chr("TimeSeparator", TimeSeparator);
    picture("ShortDateFormat", ShortDateFormat, true);
    picture("LongDateFormat", LongDateFormat, false);
    picture("ShortTimeFormat", ShortTimeFormat, false);
    picture("LongTimeFormat", LongTimeFormat, false);
    names("ShortMonthNames", ShortMonthNames);
    names("LongMonthNames", LongMonthNames);
    text("TimeAMString", TimeAMString);
    text("TimePMString", TimePMString);
    value("TwoDigitYearCenturyWindow", [&](const QString &k, const QString &v) {
        TwoDigitYearCenturyWindow = RegionalValues::CenturyWindow(textosIni, k, v);
    });
}

TFormatSettings TFormatSettings::Load(const QString &textosIni)
{
    // The locale comes first: whatever the file does not name keeps the machine's value.
    TFormatSettings s = FromLocale(QLocale::system());
    s.ApplyOverrides(textosIni);
    return s;
}

QString TFormatSettings::MissingFileWarning(const QString &textosIni) const
{
    // Quotes make a separator visible in the message even when it is a blank.
    const auto quoted = [](QChar c) { return QStringLiteral("'%1'").arg(c); };
    // The months are shown as first and last name, and only when the list has all twelve, so
    // first() and last() are never called on an empty list.
    const QString months = ShortMonthNames.size() == 12
                               ? QStringLiteral("%1 ... %2").arg(ShortMonthNames.first(), ShortMonthNames.last())
                               : QString();
    // The arguments go in through one arg call, so a "%1" inside the path is not taken for a
    // placeholder.
    return QStringLiteral("Aviso: no se encontró el archivo de configuración %1; se usan los valores regionales de "
                          "la máquina (%2): fecha %3, separador de fecha %4, separador decimal %5, separador de miles "
                          "%6, meses %7, página de códigos 1252. Copie allí el Textos.ini de la suite.")
        .arg(textosIni, QLocale::system().name(), ShortDateFormat, quoted(DateSeparator), quoted(DecimalSeparator),
             quoted(ThousandSeparator), months);
}

const TFormatSettings &FormatSettings()
{
    auto &current = Current();
    // If loading throws, nothing is stored and the next call tries again. The returned reference
    // points into the shared set: do not keep it across ReloadFormatSettings, which destroys that
    // object.
    if (!current)
        current = LoadFromSuite();
    return *current;
}

void SetFormatSettings(const TFormatSettings &settings)
{
    Current() = settings;
    // The warning describes settings loaded without their file, which no longer apply once others
    // are set.
    CurrentWarning().clear();
}

void ReloadFormatSettings()
{
    // A failed reload leaves no settings behind, so the next use fails too.
    Current().reset();
    Current() = LoadFromSuite();
}

// Does not load anything itself: it is empty until FormatSettings or ReloadFormatSettings has run,
// so call one of them first.
const QString &FormatSettingsWarning()
{
    return CurrentWarning();
}
