/*
 * Turns moments into text by a picture and reads text back into moments. Writing decodes the value
 * once, then Append walks the picture letter by letter and calls itself through AppendNamed for
 * the pictures held in the settings, sharing one Context. Reading is done by ScanDate and
 * ScanTime, which move a caller's index forward over the text; ScanWhole and TryStrToDateTime skip
 * the blanks, demand that the whole text is used and set the result only on success. StrToDate and
 * StrToDateTime raise EConvertError where their Try forms return false.
 */
#include "platform/DateFormat.h"

#include "platform/Exception.h"

#include <array>
#include <cmath>
#include <optional>

namespace {

QString Pad(int value, int width)
{
    // The width is a minimum: 5 at width 2 gives "05", 12 at width 1 stays "12".
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

int Count(const QString &p, qsizetype i, QChar lower)
{
    int n = 0;
    while (i + n < p.size() && p[i + n].toLower() == lower)
        ++n;
    return n;
}

bool HasAmPm(const QString &p)
{
    const QString l = p.toLower();
    return l.contains(QLatin1String("am/pm")) || l.contains(QLatin1String("a/p")) || l.contains(QLatin1String("ampm"));
}

struct Parts
{
    uint16_t y, m, d, h, n, s, ms;
    int dow;
};

// The pictures of the settings that a letter of a picture stands for.
enum Named { ShortDate, LongDate, ShortTime, LongTime, NamedCount };

// What one call of FormatDateTime shares between its nested pictures.
struct Context
{
    const Parts &t;
    TDateTime value;
    const TFormatSettings &fs;
    // A named picture written inside the named pictures of `active` (a bit
    // per picture) always gives the same text within one call, so each is
    // written once: pictures that name each other many times cost no more
    // than their length.
    std::array<std::array<std::optional<QString>, 1 << NamedCount>, NamedCount> written;
};

void Append(QString &out, const QString &picture, Context &cx, unsigned active);

// A named picture at most this long; no date text comes near it, and a
// settings picture that names others many times stays small.
constexpr qsizetype kMaxNamedText = 4096;

// Writes a named picture; one that would expand inside itself is cut there
// and writes nothing.
void AppendNamed(QString &out, Named which, Context &cx, unsigned active)
{
    const unsigned bit = 1u << which;
    // With a short date format of "c", the inner c finds the ShortDate bit set and stops here. One
    // bit per picture also limits the nesting to four named pictures.
    if (active & bit)
        return;
    // The text depends on which pictures are already open, so the key holds active as well. Nested
    // calls add a bit and therefore never touch this entry while it is being filled.
    std::optional<QString> &text = cx.written[which][active];
    if (!text) {
        // Must stay in the order of Named, which indexes it.
        const QString *pictures[NamedCount] = {&cx.fs.ShortDateFormat, &cx.fs.LongDateFormat, &cx.fs.ShortTimeFormat,
                                               &cx.fs.LongTimeFormat};
        QString own;
        Append(own, *pictures[which], cx, active | bit);
        own.truncate(kMaxNamedText);
        text = std::move(own);
    }
    out += *text;
}

void Append(QString &out, const QString &p, Context &cx, unsigned active)
{
    const Parts &t = cx.t;
    const TDateTime value = cx.value;
    const TFormatSettings &fs = cx.fs;
    // Looked up ahead because the hour can stand before its marker. Each picture is judged by
    // itself: a marker in the outer picture does not change a nested time picture.
    const bool twelve = HasAmPm(p);
    // Set by an hour field and cleared by a day, month, year, minute or second field. It makes mm
    // the minutes in "hh:mm" and the month in "dd/mm".
    bool afterHour = false;
    for (qsizetype i = 0; i < p.size();) {
        const QChar c = p[i];
        const QChar l = c.toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = p.indexOf(c, i + 1);
            // An unclosed quote copies the rest of the picture; i then passes the end and stops
            // the loop.
            if (end < 0)
                end = p.size();
            out += p.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (l == QLatin1Char('a')) {
            const QString rest = p.mid(i, 5);
            if (rest.toLower() == QLatin1String("am/pm")) {
                // The marker is copied from the picture, so its case is kept: at 15 hours "AM/PM"
                // writes "PM" and "am/pm" writes "pm". Only ampm takes the texts of the settings.
                const QString marker = t.h < 12 ? rest.left(2) : rest.mid(3, 2);
                out += marker;
                i += 5;
                continue;
            }
            if (rest.left(3).toLower() == QLatin1String("a/p")) {
                out += t.h < 12 ? p[i] : p[i + 2];
                i += 3;
                continue;
            }
            if (rest.left(4).toLower() == QLatin1String("ampm")) {
                out += t.h < 12 ? fs.TimeAMString : fs.TimePMString;
                i += 4;
                continue;
            }
            out += c;
            ++i;
            continue;
        }
        const int n = Count(p, i, l);
        // The day names must be listed from Sunday, since dow is 1 for Sunday. Outside the
        // calendar dow is 0 and the index -1, for which value() of a Qt list gives an empty name
        // where [] would be out of range.
        if (l == QLatin1Char('d')) {
            if (n <= 2)
                out += Pad(t.d, n);
            else if (n == 3)
                out += fs.ShortDayNames.value(t.dow - 1);
            else if (n == 4)
                out += fs.LongDayNames.value(t.dow - 1);
            else if (n == 5)
                AppendNamed(out, ShortDate, cx, active);
            else
                AppendNamed(out, LongDate, cx, active);
            afterHour = false;
            // A run longer than six is split: seven d write the long date and then the day number.
            i += qMin(n, 6);
            continue;
        }
        if (l == QLatin1Char('m')) {
            if (afterHour && n <= 2)
                out += Pad(t.n, n);
            else if (n <= 2)
                out += Pad(t.m, n);
            else if (n == 3)
                out += fs.ShortMonthNames.value(t.m - 1);
            else
                out += fs.LongMonthNames.value(t.m - 1);
            afterHour = false;
            i += qMin(n, 4);
            continue;
        }
        if (l == QLatin1Char('y')) {
            // 2005 gives "05" for y or yy and "2005" for longer runs; the whole run is one field.
            out += n <= 2 ? Pad(t.y % 100, 2) : Pad(t.y, 4);
            afterHour = false;
            i += n;
            continue;
        }
        if (l == QLatin1Char('h')) {
            int hour = t.h;
            if (twelve) {
                // Hours 0 and 12 both show as 12, and 15 shows as 3.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += Pad(hour, qMin(n, 2));
            afterHour = true;
            i += n;
            continue;
        }
        if (l == QLatin1Char('n') || l == QLatin1Char('s')) {
            out += Pad(l == QLatin1Char('n') ? t.n : t.s, qMin(n, 2));
            afterHour = false;
            i += n;
            continue;
        }
        if (l == QLatin1Char('z')) {
            out += n >= 3 ? Pad(t.ms, 3) : QString::number(t.ms);
            i += n >= 3 ? 3 : 1;
            continue;
        }
        if (l == QLatin1Char('c')) {
            AppendNamed(out, ShortDate, cx, active);
            if (TimeOf(value) != 0) {
                out += QLatin1Char(' ');
                AppendNamed(out, LongTime, cx, active);
            }
            ++i;
            continue;
        }
        if (l == QLatin1Char('t')) {
            AppendNamed(out, n >= 2 ? LongTime : ShortTime, cx, active);
            i += n >= 2 ? 2 : 1;
            continue;
        }
        if (c == QLatin1Char('/')) {
            out += fs.DateSeparator;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':')) {
            out += fs.TimeSeparator;
            ++i;
            continue; // an hour followed by ':' still makes the next m the minutes
        }
        // A blank keeps the hour open, so "h mm" writes minutes; after a character such as the
        // dash in "h-mm", mm is the month.
        if (c != QLatin1Char(' '))
            afterHour = false;
        out += c;
        ++i;
    }
}

// Order of day, month and year in a date picture: "DMY", "MDY" or "YMD".
QString DateOrder(const QString &picture)
{
    QString order;
    bool quoted = false;
    for (QChar c : picture) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted)
            continue;
        const QChar u = c.toUpper();
        if ((u == QLatin1Char('D') || u == QLatin1Char('M') || u == QLatin1Char('Y')) && !order.contains(u))
            order += u;
    }
    // ScanDate indexes the order at 0 to 2, so it must have three letters. "yyyy-mm-dd" gives
    // "YMD"; a picture without a year, such as "d/m", falls back to "DMY".
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

bool ReadNumber(const QString &t, int &i, int &value, int &digits)
{
    value = 0;
    digits = 0;
    // Nine digits at most keep the value within an int; a tenth is left unread.
    while (i < t.size() && t[i].unicode() >= '0' && t[i].unicode() <= '9' && digits < 9) {
        value = value * 10 + (t[i].unicode() - '0');
        ++digits;
        ++i;
    }
    return digits > 0;
}

int CurrentYear()
{
    uint16_t y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
}

int WindowYear(int year, const TFormatSettings &fs)
{
    const int current = CurrentYear();
    if (fs.TwoDigitYearCenturyWindow <= 0)
        return current / 100 * 100 + year;
    // With 2024 as the current year and a window of 50, the threshold is 1974: 80 gives 1980,
    // while 30 gives 1930, which is below the threshold and moves to 2030. Results lie from 1974
    // to 2073.
    const int threshold = current - fs.TwoDigitYearCenturyWindow;
    int y = threshold / 100 * 100 + year;
    if (y < threshold)
        y += 100;
    return y;
}

bool ScanDate(const QString &t, int &i, TDateTime &value, const TFormatSettings &fs)
{
    int n[3] = {0, 0, 0}, len[3] = {0, 0, 0};
    if (!ReadNumber(t, i, n[0], len[0]))
        return false;
    if (i >= t.size() || t[i] != fs.DateSeparator)
        return false;
    ++i;
    if (!ReadNumber(t, i, n[1], len[1]))
        return false;
    int parts = 2;
    if (i < t.size() && t[i] == fs.DateSeparator) {
        ++i;
        if (!ReadNumber(t, i, n[2], len[2]))
            return false;
        parts = 3;
    }
    const QString order = DateOrder(fs.ShortDateFormat);
    // yLen starts at 4 so that the current year, taken when only two numbers are given, is not put
    // through the century window. It counts digits, not size: a year typed as "0099" stays the
    // year 99.
    int y = 0, m = 0, d = 0, yLen = 4;
    if (parts == 3) {
        for (int k = 0; k < 3; ++k) {
            if (order[k] == QLatin1Char('D'))
                d = n[k];
            else if (order[k] == QLatin1Char('M'))
                m = n[k];
            else {
                y = n[k];
                yLen = len[k];
            }
        }
    } else {
        // Two numbers: day and month in the format's order, this year.
        y = CurrentYear();
        // Under "YMD" the month comes first, so "3/5" is the fifth of March.
        const bool monthFirst = order.indexOf(QLatin1Char('M')) < order.indexOf(QLatin1Char('D'));
        m = monthFirst ? n[0] : n[1];
        d = monthFirst ? n[1] : n[0];
    }
    if (yLen <= 2)
        y = WindowYear(y, fs);
    return TryEncodeDate(y, m, d, value);
}

void SkipBlanks(const QString &t, int &i)
{
    while (i < t.size() && t[i].isSpace())
        ++i;
}

bool ScanTime(const QString &t, int &i, TDateTime &value, const TFormatSettings &fs)
{
    int h = 0, n = 0, s = 0, ms = 0, len = 0;
    if (!ReadNumber(t, i, h, len))
        return false;
    bool minutes = false;
    if (i < t.size() && t[i] == fs.TimeSeparator) {
        ++i;
        if (!ReadNumber(t, i, n, len))
            return false;
        minutes = true;
        if (i < t.size() && t[i] == fs.TimeSeparator) {
            ++i;
            if (!ReadNumber(t, i, s, len))
                return false;
            if (i < t.size() && t[i] == fs.DecimalSeparator) {
                ++i;
                if (!ReadNumber(t, i, ms, len))
                    return false;
                // A fraction of a second: ".5" is 500 ms, ".045" is 45 ms;
                // digits beyond the milliseconds are cut.
                for (; len < 3; ++len)
                    ms *= 10;
                for (; len > 3; --len)
                    ms /= 10;
            }
        }
    }
    // Looks past the blanks with j; i moves on only when a marker is found there.
    int j = i;
    SkipBlanks(t, j);
    const QString rest = t.mid(j);
    // The empty test matters because startsWith accepts an empty text, so settings without a
    // marker would match whatever follows.
    auto marker = [&](const QString &m) { return !m.isEmpty() && rest.startsWith(m, Qt::CaseInsensitive); };
    int pm = -1;
    if (marker(fs.TimeAMString) || marker(QStringLiteral("AM"))) {
        pm = 0;
        j += static_cast<int>(marker(fs.TimeAMString) ? fs.TimeAMString.size() : 2); // a marker is a few characters
    } else if (marker(fs.TimePMString) || marker(QStringLiteral("PM"))) {
        pm = 1;
        j += static_cast<int>(marker(fs.TimePMString) ? fs.TimePMString.size() : 2);
    }
    if (pm >= 0) {
        if (h < 1 || h > 12)
            return false;
        // 12 AM gives 0, 12 PM gives 12 and 3 PM gives 15, while 15:00 PM was refused above. With
        // a marker the minutes may be missing.
        h = h % 12 + (pm ? 12 : 0);
        i = j;
    } else if (!minutes) {
        return false; // a bare number is not a time
    }
    return TryEncodeTime(h, n, s, ms, value);
}

} // namespace

QString FormatDateTime(const QString &picture, TDateTime value, const TFormatSettings &fs)
{
    Parts t{};
    // Both decoders round to the millisecond in the same way, so a time that rounds up to midnight
    // shows the next day with a time of zero. Outside the calendar the date parts are 0.
    DecodeDate(value, t.y, t.m, t.d);
    DecodeTime(value, t.h, t.n, t.s, t.ms);
    t.dow = DayOfWeek(value);
    QString out;
    Context cx{t, value, fs, {}};
    Append(out, picture.isEmpty() ? QStringLiteral("c") : picture, cx, 0);
    return out;
}

QString DateToStr(TDateTime value, const TFormatSettings &fs)
{
    return FormatDateTime(fs.ShortDateFormat, value, fs);
}

QString TimeToStr(TDateTime value, const TFormatSettings &fs)
{
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

QString DateTimeToStr(TDateTime value, const TFormatSettings &fs)
{
    return FormatDateTime(QStringLiteral("c"), value, fs);
}

namespace {

// The whole text, blanks around it allowed, read by one scanner.
template <typename Scanner> bool ScanWhole(const QString &text, TDateTime &value, const TFormatSettings &fs, Scanner scan)
{
    int i = 0;
    SkipBlanks(text, i);
    TDateTime v = 0;
    // The scan works on a copy, so value is untouched when the scan or the test for leftover text
    // fails.
    if (!scan(text, i, v, fs))
        return false;
    SkipBlanks(text, i);
    if (i != text.size())
        return false;
    value = v;
    return true;
}

} // namespace

bool TryStrToDate(const QString &text, TDateTime &value, const TFormatSettings &fs)
{
    return ScanWhole(text, value, fs, ScanDate);
}

TDateTime StrToDate(const QString &text, const TFormatSettings &fs)
{
    TDateTime v = 0;
    if (!TryStrToDate(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    return v;
}

bool TryStrToTime(const QString &text, TDateTime &value, const TFormatSettings &fs)
{
    return ScanWhole(text, value, fs, ScanTime);
}

bool TryStrToDateTime(const QString &text, TDateTime &value, const TFormatSettings &fs)
{
    int i = 0;
    SkipBlanks(text, i);
    TDateTime date = 0, time = 0;
    const int start = i;
    if (ScanDate(text, i, date, fs)) {
        // A date alone leaves the time at 0; text behind the date must be a time.
        SkipBlanks(text, i);
        if (i < text.size() && !ScanTime(text, i, time, fs))
            return false;
    } else {
        // ScanDate may have moved i before failing: with '/' as the date separator it stops after
        // the 10 of "10:30". The time scan has to start over.
        i = start;
        if (!ScanTime(text, i, time, fs))
            return false;
    }
    SkipBlanks(text, i);
    if (i != text.size())
        return false;
    // A time alone falls on day 0. A plain sum would be wrong before day 0, where the time is
    // subtracted: date -2 and 6 hours give -2.25.
    value = ComposeDateTime(date, time);
    return true;
}

TDateTime StrToDateTime(const QString &text, const TFormatSettings &fs)
{
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
    return v;
}
