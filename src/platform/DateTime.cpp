#include "platform/DateTime.h"

#include "platform/Exception.h"

#include <chrono>
#include <cmath>

using namespace std::chrono;
using namespace DateTimeConstants;

namespace {

// Day 0 of the suite's calendar.
constexpr sys_days Epoch = sys_days{year{1899} / December / 30};

constexpr int64_t MinDay = -693593; // 1 January 0001
constexpr int64_t MaxDay = 2958465; // 31 December 9999

// Splits a moment into its calendar day (as a day count) and the milliseconds
// of that day, rounding to the nearest millisecond so that a time written as a
// fraction reads back exactly. The fraction is the time of day on either side
// of day 0, so a time that rounds up to midnight moves to the next calendar
// day, which for a negative day count is one day nearer zero.
// False for values no day count can hold.
bool Split(TDateTime value, int64_t &days, int64_t &msecOfDay)
{
    days = 0;
    msecOfDay = 0;
    if (!std::isfinite(value) || std::fabs(value) > 1e12)
        return false;
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    int64_t ms = static_cast<int64_t>(std::llround(frac * MSecsPerDay));
    days = static_cast<int64_t>(whole);
    if (ms >= static_cast<int64_t>(MSecsPerDay)) {
        ms = 0;
        days += 1;
    }
    msecOfDay = ms;
    return true;
}

// The calendar day of a moment, when it lies within the years 1 to 9999.
bool CalendarDay(TDateTime value, int64_t &days)
{
    int64_t ms = 0;
    return Split(value, days, ms) && days >= MinDay && days <= MaxDay;
}

} // namespace

// Plain arithmetic rather than std::chrono::year, which holds only the years
// -32767 to 32767 and would fold larger ones.
bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInAMonth(int y, int m)
{
    static constexpr int Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m < 1 || m > 12)
        return 0;
    return m == 2 && IsLeapYear(y) ? 29 : Days[m - 1];
}

bool TryEncodeDate(int y, int m, int d, TDateTime &result)
{
    if (y < MinYear || y > MaxYear || m < 1 || m > 12 || d < 1 || d > DaysInAMonth(y, m))
        return false;
    const sys_days day = year{y} / month{unsigned(m)} / std::chrono::day{unsigned(d)};
    result = static_cast<double>((day - Epoch).count());
    return true;
}

TDateTime EncodeDate(int y, int m, int d)
{
    TDateTime result = 0;
    if (!TryEncodeDate(y, m, d, result))
        throw EDateEncodeError(
            QStringLiteral("Fecha no válida: %1-%2-%3").arg(y).arg(m, 2, 10, QLatin1Char('0')).arg(d, 2, 10, QLatin1Char('0')));
    return result;
}

void DecodeDate(TDateTime value, uint16_t &y, uint16_t &m, uint16_t &d)
{
    int64_t days = 0;
    if (!CalendarDay(value, days)) {
        y = m = d = 0;
        return;
    }
    const year_month_day ymd{Epoch + std::chrono::days{days}};
    y = static_cast<uint16_t>(int(ymd.year()));
    m = static_cast<uint16_t>(unsigned(ymd.month()));
    d = static_cast<uint16_t>(unsigned(ymd.day()));
}

bool TryEncodeTime(int h, int n, int s, int ms, TDateTime &result)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
        return false;
    result = ((h * 3600000.0) + (n * 60000.0) + (s * 1000.0) + ms) / MSecsPerDay;
    return true;
}

TDateTime EncodeTime(int h, int n, int s, int ms)
{
    TDateTime result = 0;
    if (!TryEncodeTime(h, n, s, ms, result))
        throw EDateEncodeError(QStringLiteral("Hora no válida: %1:%2:%3.%4").arg(h).arg(n).arg(s).arg(ms));
    return result;
}

void DecodeTime(TDateTime value, uint16_t &h, uint16_t &n, uint16_t &s, uint16_t &ms)
{
    int64_t days = 0, msec = 0;
    Split(value, days, msec); // zero for a value no day count can hold
    h = static_cast<uint16_t>(msec / 3600000);
    n = static_cast<uint16_t>(msec / 60000 % 60);
    s = static_cast<uint16_t>(msec / 1000 % 60);
    ms = static_cast<uint16_t>(msec % 1000);
}

TDateTime DateOf(TDateTime value)
{
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value)
{
    return std::fabs(value - std::trunc(value));
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    const double d = std::trunc(date);
    return d < 0 ? d - std::fabs(time) : d + std::fabs(time);
}

int DayOfWeek(TDateTime value)
{
    int64_t days = 0;
    if (!CalendarDay(value, days))
        return 0;
    const weekday wd{Epoch + std::chrono::days{days}};
    return static_cast<int>(wd.c_encoding()) + 1;
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return DateOf(Now());
}

TDateTime Time()
{
    return TimeOf(Now());
}

bool IsValidDateTime(TDateTime value)
{
    int64_t days = 0;
    return CalendarDay(value, days);
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    uint16_t y, m, d, h, n, s, ms;
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, ms);
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

TDateTime QDateToDateTime(const QDate &value)
{
    return EncodeDate(value.year(), value.month(), value.day());
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    const QTime t = value.time();
    return ComposeDateTime(QDateToDateTime(value.date()), EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
}
