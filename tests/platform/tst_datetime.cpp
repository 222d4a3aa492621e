/*
 * Checks the conversions between calendar dates, times of day and one double that counts days from
 * 30 December 1899 and holds the time as a fraction. Most slots are fed by a twin ending in _data:
 * Qt Test runs the test once for each row the twin adds. Expected day numbers come mainly from
 * Qt's calendar and expected fractions from milliseconds over 86400000, so the encoding is not
 * measured against itself. Below zero the whole part still names the day and the size of the
 * fraction still runs forwards from midnight, a rule many of the rows pin down.
 */
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QDate>
#include <QtTest>

#include <cmath>

namespace {

// Day count of a calendar date, computed by Qt's own calendar: the oracle the
// encoding is checked against.
double QtDayCount(int y, int m, int d)
{
    // Julian day numbers are whole, so the difference is exact in a double: 1 January 1900 lies
    // two days after 30 December 1899 and gives 2. Earlier dates come out negative.
    return static_cast<double>(QDate(y, m, d).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
}

// Takes a double so that rows can ask for parts of a millisecond: 43200000 gives 0.5, and
// 43200000.4 lies just past noon.
double MsFraction(double ms)
{
    return ms / 86400000.0;
}

} // namespace

// Qt Test runs the private slots in the order they are declared here. A _data slot must keep the
// exact name of its test plus the suffix, or the test runs without rows and its QFETCH calls fail.
class TestDateTime : public QObject
{
    Q_OBJECT

private slots:
    void everyDayFrom1900To2100RoundTrips();
    void knownDayCounts_data();
    void knownDayCounts();
    void negativeDaysCarryTheTimeForwards_data();
    void negativeDaysCarryTheTimeForwards();
    void invalidDatesRaise_data();
    void invalidDatesRaise();
    void leapYearsAndMonthLengths_data();
    void leapYearsAndMonthLengths();

    void everySecondOfTheDayRoundTrips();
    void encodeTimeIsTheFractionOfTheDay_data();
    void encodeTimeIsTheFractionOfTheDay();
    void decodeRoundsToTheNearestMillisecond_data();
    void decodeRoundsToTheNearestMillisecond();
    void invalidTimesRaise_data();
    void invalidTimesRaise();

    void dateOfTimeOfAndCompose_data();
    void dateOfTimeOfAndCompose();
    void dayOfWeek_data();
    void dayOfWeek();
    void validRange();
    void qtConversionsRoundTrip_data();
    void qtConversionsRoundTrip();
    void clockIsToday();
};

void TestDateTime::everyDayFrom1900To2100RoundTrips()
{
    // The start value comes from the function under test, so the loop by itself proves only that
    // consecutive dates differ by one. The comparison with Qt's count after the loop anchors the
    // whole range.
    const double first = EncodeDate(1900, 1, 1);
    double expected = first;
    int checked = 0;
    for (QDate q(1900, 1, 1); q <= QDate(2100, 12, 31); q = q.addDays(1), expected += 1) {
        const double serial = EncodeDate(q.year(), q.month(), q.day());
        // Whole day numbers are exact in a double, so a plain comparison is enough. QFAIL leaves
        // the slot at the first wrong date.
        if (serial != expected)
            QFAIL(qPrintable(QStringLiteral("%1 encodes as %2, expected %3").arg(q.toString(Qt::ISODate)).arg(serial).arg(expected)));
        uint16_t y = 0, m = 0, d = 0;
        DecodeDate(serial, y, m, d);
        if (y != q.year() || m != q.month() || d != q.day())
            QFAIL(qPrintable(QStringLiteral("%1 decodes as %2-%3-%4").arg(serial).arg(y).arg(m).arg(d)));
        ++checked;
    }
    QCOMPARE(first, QtDayCount(1900, 1, 1));
    // daysTo leaves out the starting day, hence the 1 added. The range holds 201 years of 365 days
    // and 49 leap days, 73414 dates, and the count shows that the loop visited them all.
    QCOMPARE(checked, static_cast<int>(QDate(1900, 1, 1).daysTo(QDate(2100, 12, 31)) + 1));
}

void TestDateTime::knownDayCounts_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<double>("serial");

    QTest::newRow("day 0 is 30 December 1899") << 1899 << 12 << 30 << 0.0;
    QTest::newRow("day 1 is 31 December 1899") << 1899 << 12 << 31 << 1.0;
    QTest::newRow("1 January 1900") << 1900 << 1 << 1 << 2.0;
    // With 1 January as day 2, the 31 days of January and 28 of February put 1 March on day 61. A
    // calendar that gave 1900 a leap day would answer 62.
    QTest::newRow("1 March 1900, no 29 February") << 1900 << 3 << 1 << QtDayCount(1900, 3, 1);
    // Ties the constant to the encoding: both must place 1 January 1970 on the same day number.
    QTest::newRow("1 January 1970") << 1970 << 1 << 1 << double(DateTimeConstants::UnixDateDelta);
    QTest::newRow("29 February 2000") << 2000 << 2 << 29 << QtDayCount(2000, 2, 29);
    QTest::newRow("5 March 2024") << 2024 << 3 << 5 << QtDayCount(2024, 3, 5);
    QTest::newRow("31 December 9999") << 9999 << 12 << 31 << QtDayCount(9999, 12, 31);
}

void TestDateTime::knownDayCounts()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(double, serial);
    QCOMPARE(EncodeDate(year, month, day), serial);
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(serial, y, m, d);
    // QCOMPARE wants both sides of one type, so the uint16_t parts are widened to the int of the
    // columns.
    QCOMPARE(int(y), year);
    QCOMPARE(int(m), month);
    QCOMPARE(int(d), day);
}

void TestDateTime::negativeDaysCarryTheTimeForwards_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");

    QTest::newRow("day -1 is 29 December 1899") << -1.0 << QDate(1899, 12, 29) << QTime(0, 0);
    // The whole part, -1, names the day and the remaining 0.25 is added forwards from its
    // midnight. Plain arithmetic on the number line would land on 28 December at 18:00 instead.
    QTest::newRow("-1.25 is 29 December 1899 at 06:00") << -1.25 << QDate(1899, 12, 29) << QTime(6, 0);
    // The whole part is zero, so this is the same moment as 0.5.
    QTest::newRow("-0.5 is 30 December 1899 at noon") << -0.5 << QDate(1899, 12, 30) << QTime(12, 0);
    QTest::newRow("-2.75 is 28 December 1899 at 18:00") << -2.75 << QDate(1899, 12, 28) << QTime(18, 0);
    QTest::newRow("1 January 1800") << QtDayCount(1800, 1, 1) << QDate(1800, 1, 1) << QTime(0, 0);
    QTest::newRow("29 February 1600") << QtDayCount(1600, 2, 29) << QDate(1600, 2, 29) << QTime(0, 0);
    QTest::newRow("1 January 0001") << QtDayCount(1, 1, 1) << QDate(1, 1, 1) << QTime(0, 0);
    // 1 January 0001 is day -693593, so its noon is -693593.5: half a day is subtracted to move
    // later within a day whose number is negative.
    QTest::newRow("1 January 0001 at noon") << QtDayCount(1, 1, 1) - 0.5 << QDate(1, 1, 1) << QTime(12, 0);
}

void TestDateTime::negativeDaysCarryTheTimeForwards()
{
    QFETCH(double, value);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    uint16_t y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    // Date and time are decoded by separate calls on the same value, so the two must agree on
    // where the day begins.
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, ms);
    QCOMPARE(QDate(y, m, d), date);
    QCOMPARE(QTime(h, n, s, ms), time);
    // And back: the date with the time composed onto it. Within day 0 the
    // moment has two forms (-0.5 and 0.5); composing gives the positive one.
    const double composed = ComposeDateTime(EncodeDate(date.year(), date.month(), date.day()),
                                            EncodeTime(time.hour(), time.minute(), time.second(), time.msec()));
    // Both bounds are exclusive. -1.0 is midnight of a day of its own and has to come back
    // unchanged, while -0.5 comes back as 0.5 because its date encodes as 0, which carries no
    // sign.
    QCOMPARE(composed, value > -1 && value < 0 ? -value : value);
}

void TestDateTime::invalidDatesRaise_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");

    QTest::newRow("29 February of a common year") << 2023 << 2 << 29;
    // 1900 is divisible by 100 but not by 400, so it has no leap day.
    QTest::newRow("29 February 1900") << 1900 << 2 << 29;
    QTest::newRow("30 February of a leap year") << 2024 << 2 << 30;
    QTest::newRow("31 April") << 2024 << 4 << 31;
    QTest::newRow("day 0") << 2024 << 1 << 0;
    QTest::newRow("day 32") << 2024 << 1 << 32;
    // Negative parts are refused like those that are too large. They must not wrap round into a
    // number that passes the range check.
    QTest::newRow("negative day") << 2024 << 1 << -1;
    QTest::newRow("month 0") << 2024 << 0 << 1;
    QTest::newRow("month 13") << 2024 << 13 << 1;
    QTest::newRow("year 0") << 0 << 1 << 1;
    // Together with year 0 this row fixes the accepted years at 1 to 9999.
    QTest::newRow("year 10000") << 10000 << 1 << 1;
    QTest::newRow("negative year") << -5 << 1 << 1;
}

void TestDateTime::invalidDatesRaise()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    // A start value other than zero also exposes an encoder that clears its result before it
    // fails.
    double result = 12345;
    QVERIFY(!TryEncodeDate(year, month, day, result));
    QCOMPARE(result, 12345.0); // untouched on failure
    try {
        EncodeDate(year, month, day);
        // Reached only if EncodeDate returns normally. QFAIL then records the failure and leaves
        // the slot.
        QFAIL("no exception");
    } catch (const EDateEncodeError &e) {
        QVERIFY(!e.Message().isEmpty());
        QCOMPARE(QString::fromLatin1(e.ClassName()), QStringLiteral("EDateEncodeError"));
    }
    // The date-encoding error is a conversion error.
    QVERIFY_THROWS_EXCEPTION(EConvertError, EncodeDate(year, month, day));
}

void TestDateTime::leapYearsAndMonthLengths_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("leap");

    QTest::newRow("1600") << 1600 << true;
    // 1700, 1900 and 2100 are divisible by 100 but not by 400 and are common years; 1600, 2000 and
    // 2400 are divisible by 400 and are leap years.
    QTest::newRow("1700") << 1700 << false;
    QTest::newRow("1900") << 1900 << false;
    QTest::newRow("2000") << 2000 << true;
    QTest::newRow("2023") << 2023 << false;
    QTest::newRow("2024") << 2024 << true;
    QTest::newRow("2100") << 2100 << false;
    QTest::newRow("2400") << 2400 << true;
}

void TestDateTime::leapYearsAndMonthLengths()
{
    QFETCH(int, year);
    QFETCH(bool, leap);
    QCOMPARE(IsLeapYear(year), leap);
    for (int m = 1; m <= 12; ++m)
        QCOMPARE(DaysInAMonth(year, m), QDate(year, m, 1).daysInMonth());
    QCOMPARE(DaysInAMonth(year, 2), leap ? 29 : 28);
    // A month outside 1 to 12 yields a length of 0 here, whereas EncodeDate raises for it.
    QCOMPARE(DaysInAMonth(year, 0), 0);
    QCOMPARE(DaysInAMonth(year, 13), 0);
}

void TestDateTime::everySecondOfTheDayRoundTrips()
{
    for (int sec = 0; sec < 86400; ++sec) {
        // The milliseconds are spread by a factor that shares no divisor with 1000, so any 1000
        // consecutive seconds use each value from 0 to 999 once. Second 50829 is 14:07:09, and
        // 50829 * 7 = 355803 gives 803 ms.
        const int h = sec / 3600, n = sec / 60 % 60, s = sec % 60, ms = (sec * 7) % 1000;
        const double t = EncodeTime(h, n, s, ms);
        uint16_t dh = 0, dn = 0, ds = 0, dms = 0;
        DecodeTime(t, dh, dn, ds, dms);
        if (dh != h || dn != n || ds != s || dms != ms)
            QFAIL(qPrintable(QStringLiteral("%1:%2:%3.%4 decodes as %5:%6:%7.%8")
                                 .arg(h).arg(n).arg(s).arg(ms).arg(dh).arg(dn).arg(ds).arg(dms)));
        // The same time on a date before day 0 and after it.
        for (double day : {-700.0, 45356.0}) {
            // For day -700 the time has to be subtracted to move forwards: noon is -700.5. Day
            // 45356 takes the plain sum. The larger whole part also leaves fewer bits for the
            // fraction, and the millisecond must still survive.
            const double v = ComposeDateTime(day, t);
            DecodeTime(v, dh, dn, ds, dms);
            if (dh != h || dn != n || ds != s || dms != ms)
                QFAIL(qPrintable(QStringLiteral("day %1 at %2:%3:%4.%5 decodes as %6:%7:%8.%9")
                                     .arg(day).arg(h).arg(n).arg(s).arg(ms).arg(dh).arg(dn).arg(ds).arg(dms)));
            // The day must hold up to the last second. Just before midnight the value is close to
            // -701, yet its day is still -700, so dropping the fraction has to go towards zero and
            // not down.
            QCOMPARE(DateOf(v), day);
        }
    }
}

void TestDateTime::encodeTimeIsTheFractionOfTheDay_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("ms");
    QTest::addColumn<double>("fraction");

    QTest::newRow("midnight") << 0 << 0 << 0 << 0 << 0.0;
    QTest::newRow("06:00") << 6 << 0 << 0 << 0 << 0.25;
    QTest::newRow("noon") << 12 << 0 << 0 << 0 << 0.5;
    QTest::newRow("18:00") << 18 << 0 << 0 << 0 << 0.75;
    QTest::newRow("one millisecond") << 0 << 0 << 0 << 1 << MsFraction(1);
    // The largest time is still below 1; a result of 1 would already be the next day.
    QTest::newRow("last millisecond") << 23 << 59 << 59 << 999 << MsFraction(86399999);
    // 14:07 is 847 minutes, with 9 seconds 50829 seconds, and with the milliseconds 50829045 ms.
    QTest::newRow("14:07:09.045") << 14 << 7 << 9 << 45 << MsFraction(((14 * 60 + 7) * 60 + 9) * 1000.0 + 45);
}

void TestDateTime::encodeTimeIsTheFractionOfTheDay()
{
    QFETCH(int, h);
    QFETCH(int, n);
    QFETCH(int, s);
    QFETCH(int, ms);
    QFETCH(double, fraction);
    // QCOMPARE allows doubles a small relative difference, so a last bit that depends on the order
    // of the divisions does not fail the row.
    QCOMPARE(EncodeTime(h, n, s, ms), fraction);
}

void TestDateTime::decodeRoundsToTheNearestMillisecond_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QTime>("time");

    const double day = QtDayCount(2024, 3, 5);
    QTest::newRow("0.4 ms past noon rounds down") << day + MsFraction(43200000.4) << QDate(2024, 3, 5) << QTime(12, 0, 0, 0);
    QTest::newRow("0.6 ms past noon rounds up") << day + MsFraction(43200000.6) << QDate(2024, 3, 5) << QTime(12, 0, 0, 1);
    QTest::newRow("0.4 ms before noon rounds up") << day + MsFraction(43199999.6) << QDate(2024, 3, 5) << QTime(12, 0, 0, 0);
    // A third has no exact double, and adding it to 45356 drops more bits. Rounding has to give
    // 08:00 exactly; cutting off could give 07:59:59.999.
    QTest::newRow("a third of a day") << day + 1.0 / 3.0 << QDate(2024, 3, 5) << QTime(8, 0);
    QTest::newRow("two thirds of a day") << day + 2.0 / 3.0 << QDate(2024, 3, 5) << QTime(16, 0);
    // The carry must reach DecodeDate as well as DecodeTime. If only the time rounded up, the
    // result would be midnight of 5 March, a whole day early.
    QTest::newRow("23:59:59.9996 rounds into the next day")
        << day + MsFraction(86399999.6) << QDate(2024, 3, 6) << QTime(0, 0);
    QTest::newRow("23:59:59.9996 of 31 December rounds into the next year")
        << QtDayCount(2023, 12, 31) + MsFraction(86399999.6) << QDate(2024, 1, 1) << QTime(0, 0);
    // The value is just above -2 on the number line, but it means the end of day -1. The carry
    // goes forwards in time to day 0; rounding the bare number would give day -2.
    QTest::newRow("23:59:59.9996 of a day before day 0 rounds into the next day")
        << -1.0 - MsFraction(86399999.6) << QDate(1899, 12, 30) << QTime(0, 0);
    // Just above -1, yet still day 0 by its whole part. The next midnight is therefore day 1, 31
    // December, and not day -1.
    QTest::newRow("23:59:59.9996 of day 0 written as a negative fraction")
        << -MsFraction(86399999.6) << QDate(1899, 12, 31) << QTime(0, 0);
}

void TestDateTime::decodeRoundsToTheNearestMillisecond()
{
    QFETCH(double, value);
    QFETCH(QDate, date);
    QFETCH(QTime, time);
    uint16_t y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDate(value, y, m, d);
    DecodeTime(value, h, n, s, ms);
    QCOMPARE(QDate(y, m, d), date);
    QCOMPARE(QTime(h, n, s, ms), time);
}

void TestDateTime::invalidTimesRaise_data()
{
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("s");
    QTest::addColumn<int>("ms");

    // Hour 24 is refused even with all other parts zero, so the end of a day can only be written
    // as midnight of the next date.
    QTest::newRow("hour 24") << 24 << 0 << 0 << 0;
    QTest::newRow("minute 60") << 0 << 60 << 0 << 0;
    QTest::newRow("second 60") << 0 << 0 << 60 << 0;
    QTest::newRow("millisecond 1000") << 0 << 0 << 0 << 1000;
    QTest::newRow("negative hour") << -1 << 0 << 0 << 0;
    QTest::newRow("negative millisecond") << 0 << 0 << 0 << -1;
}

void TestDateTime::invalidTimesRaise()
{
    QFETCH(int, h);
    QFETCH(int, n);
    QFETCH(int, s);
    QFETCH(int, ms);
    double result = 7;
    QVERIFY(!TryEncodeTime(h, n, s, ms, result));
    QCOMPARE(result, 7.0);
    QVERIFY_THROWS_EXCEPTION(EDateEncodeError, EncodeTime(h, n, s, ms));
}

void TestDateTime::dateOfTimeOfAndCompose_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("date");
    QTest::addColumn<double>("time");

    QTest::newRow("after day 0") << 45356.75 << 45356.0 << 0.75;
    QTest::newRow("midnight") << 45356.0 << 45356.0 << 0.0;
    // The time comes back positive although the value is negative. Composing has to give -3 -
    // 0.25; adding the parts would give -2.75, which is a different day.
    QTest::newRow("before day 0") << -3.25 << -3.0 << 0.25;
    QTest::newRow("within day 0") << 0.5 << 0.0 << 0.5;
}

void TestDateTime::dateOfTimeOfAndCompose()
{
    QFETCH(double, value);
    QFETCH(double, date);
    QFETCH(double, time);
    QCOMPARE(DateOf(value), date);
    QCOMPARE(TimeOf(value), time);
    QCOMPARE(ComposeDateTime(date, time), value);
}

void TestDateTime::dayOfWeek_data()
{
    QTest::addColumn<QDate>("date");
    QTest::newRow("day 0, a Saturday") << QDate(1899, 12, 30);
    QTest::newRow("day -1") << QDate(1899, 12, 29);
    QTest::newRow("1 January 1900") << QDate(1900, 1, 1);
    QTest::newRow("5 March 2024") << QDate(2024, 3, 5);
    QTest::newRow("a Sunday") << QDate(2024, 3, 10);
    QTest::newRow("1 January 1800") << QDate(1800, 1, 1);
}

void TestDateTime::dayOfWeek()
{
    QFETCH(QDate, date);
    const double serial = EncodeDate(date.year(), date.month(), date.day());
    // 5 March 2024 is a Tuesday: 2 % 7 + 1 = 3. The remainder matters for Sunday, where 7 % 7 + 1
    // = 1.
    const int expected = date.dayOfWeek() % 7 + 1; // Qt: Monday 1 ... Sunday 7; here Sunday 1 ... Saturday 7
    QCOMPARE(DayOfWeek(serial), expected);
    // The time of day does not move the day, on either side of day 0.
    QCOMPARE(DayOfWeek(ComposeDateTime(serial, 0.75)), expected);
}

void TestDateTime::validRange()
{
    QVERIFY(IsValidDateTime(0));
    QVERIFY(IsValidDateTime(EncodeDate(1, 1, 1)));
    // Noon of the first day, -693593.5, is numerically below its midnight, -693593, and still
    // valid. A lower limit set at the first day's own number would reject it.
    QVERIFY(IsValidDateTime(ComposeDateTime(EncodeDate(1, 1, 1), 0.5)));
    // The upper limit likewise has to admit the hours of the last day, and ends only at the
    // following midnight.
    QVERIFY(IsValidDateTime(ComposeDateTime(EncodeDate(9999, 12, 31), 0.5)));
    QVERIFY(!IsValidDateTime(EncodeDate(1, 1, 1) - 1.0));
    QVERIFY(!IsValidDateTime(EncodeDate(9999, 12, 31) + 1.0));
    QVERIFY(!IsValidDateTime(std::nan("")));
    QVERIFY(!IsValidDateTime(HUGE_VAL));
    // A value outside the calendar decodes as zeros rather than as a wrong date.
    uint16_t y = 1, m = 1, d = 1;
    DecodeDate(EncodeDate(9999, 12, 31) + 1.0, y, m, d);
    QCOMPARE(int(y), 0);
    DecodeDate(std::nan(""), y, m, d);
    QCOMPARE(int(y), 0);
    QCOMPARE(DayOfWeek(std::nan("")), 0);
    // Finite, but far beyond what an integer day number can hold, so the range has to be checked
    // before any conversion to an integer.
    QCOMPARE(DayOfWeek(1e300), 0);
}

void TestDateTime::qtConversionsRoundTrip_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::newRow("5 March 2024 14:07:09.045") << QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    QTest::newRow("midnight") << QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    QTest::newRow("before day 0") << QDateTime(QDate(1850, 6, 15), QTime(18, 30));
}

void TestDateTime::qtConversionsRoundTrip()
{
    QFETCH(QDateTime, moment);
    const double v = QDateTimeToDateTime(moment);
    // The moment before day 0 has a negative value with a time in it, so this also checks that the
    // time was composed in the right direction.
    QCOMPARE(DateOf(v), QtDayCount(moment.date().year(), moment.date().month(), moment.date().day()));
    QCOMPARE(DateTimeToQDateTime(v), moment);
    QCOMPARE(QDateToDateTime(moment.date()), DateOf(v));
}

void TestDateTime::clockIsToday()
{
    // The date is read before and after the calls because midnight may pass during the test;
    // either day is then accepted.
    const QDate before = QDate::currentDate();
    const double today = Date();
    const double now = Now();
    const QDate after = QDate::currentDate();
    QCOMPARE(TimeOf(today), 0.0);
    QVERIFY(today == QtDayCount(before.year(), before.month(), before.day())
            || today == QtDayCount(after.year(), after.month(), after.day()));
    // Date and Now read the clock separately, so Now may already belong to the next day. The extra
    // 0.0001 of a day allows 8.64 seconds for that.
    QVERIFY(now >= today && now < today + 1.0001);
    QVERIFY(Time() >= 0 && Time() < 1);
}

// No application object is created, as the tests need neither an event loop nor windows.
QTEST_APPLESS_MAIN(TestDateTime)
#include "tst_datetime.moc"
