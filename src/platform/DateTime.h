#pragma once

#include <QDateTime>
#include <cstdint>

// A moment as the suite stores it: days since 30 December 1899, the time of
// day as the fraction. A date without time of day has no fraction. For days
// before day 0 the fraction is still the time of day, counted forwards.
using TDateTime = double;

namespace DateTimeConstants {
// Days from 30 December 1899 to 1 January 1970.
inline constexpr int UnixDateDelta = 25569;
inline constexpr double MSecsPerDay = 86400000.0;
inline constexpr int MinYear = 1;
inline constexpr int MaxYear = 9999;
} // namespace DateTimeConstants

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);

// Gregorian calendar extended backwards, years 1 to 9999.
bool TryEncodeDate(int year, int month, int day, TDateTime &result);
TDateTime EncodeDate(int year, int month, int day); // EDateEncodeError when invalid
void DecodeDate(TDateTime value, uint16_t &year, uint16_t &month, uint16_t &day);

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime &result);
TDateTime EncodeTime(int hour, int min, int sec, int msec); // EDateEncodeError when invalid
void DecodeTime(TDateTime value, uint16_t &hour, uint16_t &min, uint16_t &sec, uint16_t &msec);

// The date part (midnight) and the time part of a moment.
TDateTime DateOf(TDateTime value);
TDateTime TimeOf(TDateTime value);
// A moment built from a date and a time of day, either sign of date.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// 1 = Sunday ... 7 = Saturday; 0 for a value outside the calendar.
int DayOfWeek(TDateTime value);

// The machine's clock, local time.
TDateTime Now();
TDateTime Date();
TDateTime Time();

// True when the value lies within the years the calendar holds.
bool IsValidDateTime(TDateTime value);

QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime &value);
TDateTime QDateToDateTime(const QDate &value);
