/*
 * Checks the calendar arithmetic of TDtmGnLibre against tables of expected values: month-end
 * adjustments, day counts between two dates, and shifts of dates and times by a quantity and a
 * unit letter. Each _data slot feeds its rows to the slot of the same name, which calls one shared
 * library object and compares the result or the exception. Dates travel through the tables as
 * doubles whose whole part is the day and whose fraction is the time of day. The commercial
 * calendar, chosen with C, counts months as 30 days; the civil one uses real dates.
 */
#include "gnlibre/DtmGnLibre.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

#include <QtTest>

// Civil and commercial day counts and the date and time shifts.
class TstCalendar : public QObject
{
    Q_OBJECT

private:
    TDtmGnLibre lib;

    static TDateTime D(const QDate &d) { return EncodeDate(d.year(), d.month(), d.day()); }
    // Joins the parts through ComposeDateTime instead of adding them, because before 30 December
    // 1899, day zero of TDateTime, the fraction counts away from zero: 29 December 18:00 is -1.75,
    // not -1 + 0.75 = -0.25.
    static TDateTime DT(const QDate &d, const QTime &t)
    {
        return ComposeDateTime(D(d), EncodeTime(t.hour(), t.minute(), t.second(), t.msec()));
    }
    static QTime TimePart(TDateTime value)
    {
        uint16_t h, n, s, ms;
        DecodeTime(value, h, n, s, ms);
        return QTime(h, n, s, ms);
    }

private slots:
    void endOfMonthRule_data();
    void endOfMonthRule();
    void startRule_data();
    void startRule();

    void diasEntre_data();
    void diasEntre();

    void sumaAFecha_data();
    void sumaAFecha();
    void sumaAFechaComerc_data();
    void sumaAFechaComerc();
    void badUnitLetter_data();
    void badUnitLetter();
    void dateOutOfRange_data();
    void dateOutOfRange();

    void sumaATiempo_data();
    void sumaATiempo();
    void sumaATiempoPastMidnight_data();
    void sumaATiempoPastMidnight();
};

void TstCalendar::endOfMonthRule_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("expected");

    // 28 February becomes 30 only when it is the last day of its month. That holds in 2023 and in
    // 1900, which is divisible by 100 but not by 400; in 2024 the 28th stays and the 29th is
    // raised.
    QTest::newRow("28 Feb common year") << 2023 << 2 << 28 << 30;
    QTest::newRow("28 Feb leap year stays") << 2024 << 2 << 28 << 28;
    QTest::newRow("29 Feb leap year") << 2024 << 2 << 29 << 30;
    QTest::newRow("28 Feb 1900, not leap") << 1900 << 2 << 28 << 30;
    QTest::newRow("31 Jan") << 2024 << 1 << 31 << 30;
    QTest::newRow("31 Dec") << 2024 << 12 << 31 << 30;
    QTest::newRow("30 Apr stays") << 2024 << 4 << 30 << 30;
    QTest::newRow("15 Mar stays") << 2024 << 3 << 15 << 15;
}

void TstCalendar::endOfMonthRule()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, expected);
    uint16_t y = uint16_t(year), m = uint16_t(month), d = uint16_t(day);
    // The arguments are changed in place, so year and month are checked as well: the rule may
    // alter nothing but the day.
    lib.ValidarLimFecCalCom(y, m, d);
    QCOMPARE(int(y), year);
    QCOMPARE(int(m), month);
    QCOMPARE(int(d), expected);
}

void TstCalendar::startRule_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("expected");

    // A starting date has its 31st lowered to 30, but February's last day stays as it is, unlike
    // under the end rule. That fits the day-count row from 28 Feb to 31 Mar 2023: 30 + (30 - 28) +
    // 1 = 33.
    QTest::newRow("28 Feb common year stays") << 2023 << 2 << 28 << 28;
    QTest::newRow("29 Feb leap year stays") << 2024 << 2 << 29 << 29;
    QTest::newRow("31 Jan") << 2024 << 1 << 31 << 30;
    QTest::newRow("31 Aug") << 2023 << 8 << 31 << 30;
    QTest::newRow("15 May stays") << 2024 << 5 << 15 << 15;
}

void TstCalendar::startRule()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, expected);
    uint16_t y = uint16_t(year), m = uint16_t(month), d = uint16_t(day);
    lib.ValidarLimFecCalComInic(y, m, d);
    QCOMPARE(int(y), year);
    QCOMPARE(int(m), month);
    QCOMPARE(int(d), expected);
}

void TstCalendar::diasEntre_data()
{
    QTest::addColumn<double>("ini");
    QTest::addColumn<double>("fin");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("days");         // DiasEntre
    QTest::addColumn<int>("consolidated"); // DiasEntreConsol

    const QString A = QStringLiteral("A"), C = QStringLiteral("C");
    // Civil calendar.
    QTest::newRow("A same day") << D({2024, 3, 1}) << D({2024, 3, 1}) << A << 1 << 1;
    QTest::newRow("A 1 to 31 Mar") << D({2024, 3, 1}) << D({2024, 3, 31}) << A << 31 << 31;
    // Both end days are counted. For a reversed range DiasEntre adds 1 to the distance, 30 + 1 =
    // 31, while DiasEntreConsol keeps the sign, -30 + 1 = -29.
    QTest::newRow("A 31 to 1 Mar") << D({2024, 3, 31}) << D({2024, 3, 1}) << A << 31 << -29;
    QTest::newRow("A end one day before") << D({2024, 3, 1}) << D({2024, 2, 29}) << A << 2 << 0;
    QTest::newRow("A end two days before") << D({2024, 3, 1}) << D({2024, 2, 28}) << A << 3 << -1;
    QTest::newRow("A a whole leap year") << D({2023, 1, 1}) << D({2024, 1, 1}) << A << 366 << 366;
    QTest::newRow("A fraction dropped") << DT({2024, 3, 1}, {18, 0}) << DT({2024, 3, 2}, {6, 0}) << A << 1 << 1;
    // The end is half a day earlier. The values fit a distance of 0.5 cut to 0, plus 1, for
    // DiasEntre, and a difference of -0.5 rounded down to -1, plus 1, for DiasEntreConsol.
    QTest::newRow("A fraction, end earlier") << DT({2024, 3, 2}, {6, 0}) << DT({2024, 3, 1}, {18, 0}) << A << 1 << 0;
    // The range crosses day zero, where the encoded value changes sign: -1.75 and 0.25 differ by 2
    // as plain numbers, but just 12 hours pass, hence 0 + 1.
    QTest::newRow("A times of day before 1899") << DT({1899, 12, 29}, {18, 0}) << DT({1899, 12, 30}, {6, 0}) << A << 1 << 1;
    QTest::newRow("A from a longer text") << D({2024, 3, 1}) << D({2024, 3, 10}) << QStringLiteral("Anual") << 10 << 10;

    // Commercial calendar.
    QTest::newRow("C 1 to 31 Jan") << D({2024, 1, 1}) << D({2024, 1, 31}) << C << 30 << 30;
    QTest::newRow("C 1 to 30 Jan") << D({2024, 1, 1}) << D({2024, 1, 30}) << C << 30 << 30;
    // Both ends are included and 31 December is lowered to 30: 11 * 30 + (30 - 1) + 1 = 360.
    QTest::newRow("C 1 Jan to 31 Dec") << D({2024, 1, 1}) << D({2024, 12, 31}) << C << 360 << 360;
    QTest::newRow("C Feb 2023 whole") << D({2023, 2, 1}) << D({2023, 2, 28}) << C << 30 << 30;
    QTest::newRow("C 1 to 28 Feb 2024") << D({2024, 2, 1}) << D({2024, 2, 28}) << C << 28 << 28;
    QTest::newRow("C Feb 2024 whole") << D({2024, 2, 1}) << D({2024, 2, 29}) << C << 30 << 30;
    QTest::newRow("C 28 Feb to 31 Mar 2023") << D({2023, 2, 28}) << D({2023, 3, 31}) << C << 33 << 33;
    QTest::newRow("C 31 Jan to 28 Feb 2023") << D({2023, 1, 31}) << D({2023, 2, 28}) << C << 31 << 31;
    QTest::newRow("C 15 Feb to 15 Mar") << D({2023, 2, 15}) << D({2023, 3, 15}) << C << 31 << 31;
    QTest::newRow("C end before start") << D({2024, 3, 31}) << D({2024, 3, 1}) << C << -28 << -28;
    QTest::newRow("C end the day before start") << D({2024, 3, 10}) << D({2024, 3, 9}) << C << 0 << 0;
    // February anniversaries: whole years, and the consolidated count keeps
    // the first February's day.
    QTest::newRow("C anniversary 2023-2024") << D({2023, 2, 28}) << D({2024, 2, 28}) << C << 360 << 362;
    // The end is 27 February, a day short of the month's end, and still counts as a whole year.
    // The consolidated values of these rows fit 360 per year plus 30 minus the starting day: 360 +
    // 30 - 29 = 361 here, 1080 + 30 - 28 = 1082 over three years.
    QTest::newRow("C anniversary 2024-2025") << D({2024, 2, 29}) << D({2025, 2, 27}) << C << 360 << 361;
    QTest::newRow("C anniversary over 3 years") << D({2021, 2, 28}) << D({2024, 2, 28}) << C << 1080 << 1082;
    // A start at noon is not taken as an anniversary, so the ordinary count applies to both
    // functions: 360 + (28 - 28) + 1 = 361.
    QTest::newRow("C time of day breaks the anniversary")
        << DT({2023, 2, 28}, {12, 0}) << D({2024, 2, 28}) << C << 361 << 361;
    QTest::newRow("C from a longer text") << D({2024, 1, 1}) << D({2024, 1, 31}) << QStringLiteral("Comercial") << 30 << 30;

    // Types outside the table.
    QTest::newRow("lower-case c") << D({2024, 1, 1}) << D({2024, 1, 31}) << QStringLiteral("c") << 0 << 0;
    QTest::newRow("lower-case a") << D({2024, 1, 1}) << D({2024, 1, 31}) << QStringLiteral("a") << 0 << 0;
    QTest::newRow("X") << D({2024, 1, 1}) << D({2024, 1, 31}) << QStringLiteral("X") << 0 << 0;
    QTest::newRow("empty") << D({2024, 1, 1}) << D({2024, 1, 31}) << QString() << 0 << 0;
}

void TstCalendar::diasEntre()
{
    QFETCH(double, ini);
    QFETCH(double, fin);
    QFETCH(QString, type);
    QFETCH(int, days);
    QFETCH(int, consolidated);
    QCOMPARE(int(lib.DiasEntre(ini, fin, type)), days);
    QCOMPARE(int(lib.DiasEntreConsol(ini, fin, type)), consolidated);
}

void TstCalendar::sumaAFecha_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QChar>("unit");
    QTest::addColumn<double>("date");
    QTest::addColumn<bool>("adjust");
    QTest::addColumn<double>("expected");

    // Month and year shifts keep the day where the target month has it and otherwise take that
    // month's last day.
    QTest::newRow("month into a shorter month") << 1 << QChar('m') << D({2023, 1, 31}) << false << D({2023, 2, 28});
    // The adjustment moves the date on by one day: 31 January becomes 1 February, and one month
    // later is 1 March.
    QTest::newRow("month after the day's adjustment") << 1 << QChar('M') << D({2023, 1, 31}) << true << D({2023, 3, 1});
    QTest::newRow("month back over the year") << -1 << QChar('M') << D({2024, 1, 15}) << false << D({2023, 12, 15});
    QTest::newRow("twelve months back") << -12 << QChar('M') << D({2024, 3, 1}) << false << D({2023, 3, 1});
    QTest::newRow("month into a leap February") << 1 << QChar('M') << D({2024, 1, 31}) << false << D({2024, 2, 29});
    QTest::newRow("month drops the time") << 1 << QChar('M') << DT({2024, 1, 10}, {10, 30}) << false << D({2024, 2, 10});
    // 32767 is the largest int16_t, the type the quantity is cast to: 2730 years and 7 months
    // after January 2024 is August 4754.
    QTest::newRow("many months carry whole years") << 32767 << QChar('M') << D({2024, 1, 1}) << false << D({4754, 8, 1});
    QTest::newRow("year from 29 Feb") << 1 << QChar('y') << D({2024, 2, 29}) << false << D({2025, 2, 28});
    QTest::newRow("year with A") << 1 << QChar('A') << D({2024, 2, 29}) << false << D({2025, 2, 28});
    QTest::newRow("four years to 29 Feb") << 4 << QChar('a') << D({2024, 2, 29}) << false << D({2028, 2, 29});
    QTest::newRow("year drops the time") << -1 << QChar('Y') << DT({2024, 5, 10}, {8, 0}) << false << D({2023, 5, 10});
    QTest::newRow("two weeks") << 2 << QChar('S') << D({2024, 3, 5}) << false << D({2024, 3, 19});
    QTest::newRow("a week back, lower case") << -1 << QChar('s') << D({2024, 3, 5}) << false << D({2024, 2, 27});
    QTest::newRow("days back over February") << -3 << QChar('d') << D({2024, 3, 2}) << false << D({2024, 2, 28});
    QTest::newRow("days keep the time") << 1 << QChar('D') << DT({2024, 3, 5}, {10, 30}) << false
                                        << DT({2024, 3, 6}, {10, 30});
    QTest::newRow("days keep the time before 1899") << 1 << QChar('D') << DT({1899, 12, 29}, {6, 0}) << false
                                                    << DT({1899, 12, 30}, {6, 0});
    QTest::newRow("zero days with the adjustment") << 0 << QChar('D') << D({2024, 12, 31}) << true << D({2025, 1, 1});
}

void TstCalendar::sumaAFecha()
{
    QFETCH(int, quantity);
    QFETCH(QChar, unit);
    QFETCH(double, date);
    QFETCH(bool, adjust);
    QFETCH(double, expected);
    // QCOMPARE on doubles allows a tiny relative difference, so rounding in the fraction of a day
    // does not fail a row.
    QCOMPARE(lib.SumaAFecha(int16_t(quantity), unit, date, adjust), expected);
    // With any calendar but "C" the commercial shift is the same.
    QCOMPARE(lib.SumaAFechaComerc(int16_t(quantity), unit, date, adjust, QChar('X')), expected);
}

void TstCalendar::sumaAFechaComerc_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QChar>("unit");
    QTest::addColumn<double>("date");
    QTest::addColumn<bool>("adjust");
    QTest::addColumn<QChar>("calendar");
    QTest::addColumn<double>("expected");

    // The plain shift ends on 31 January; the 31st found in the span adds one more day, which
    // gives 1 February.
    QTest::newRow("skips 31 Jan") << 1 << QChar('D') << D({2023, 1, 30}) << false << QChar('C') << D({2023, 2, 1});
    QTest::newRow("no 31st on the way") << 1 << QChar('D') << D({2023, 1, 29}) << false << QChar('C') << D({2023, 1, 30});
    QTest::newRow("civil with X") << 1 << QChar('D') << D({2023, 1, 30}) << false << QChar('X') << D({2023, 1, 31});
    QTest::newRow("lower-case c is civil") << 1 << QChar('D') << D({2023, 1, 30}) << false << QChar('c') << D({2023, 1, 31});
    QTest::newRow("lower-case unit") << 1 << QChar('d') << D({2023, 1, 30}) << false << QChar('C') << D({2023, 2, 1});
    // The way back from 3 April to 29 March passes 31 March, yet a negative quantity gets no
    // correction.
    QTest::newRow("backwards skips nothing") << -5 << QChar('D') << D({2023, 4, 3}) << false << QChar('C') << D({2023, 3, 29});
    // The order of steps shows here: the adjustment leads to 30 January, the shift to the 31st,
    // and the skip to 1 February. Adjusting last would end on 31 January.
    QTest::newRow("adjustment first") << 1 << QChar('D') << D({2023, 1, 29}) << true << QChar('C') << D({2023, 2, 1});
    QTest::newRow("two 31sts in the span") << 61 << QChar('D') << D({2023, 7, 1}) << false << QChar('C') << D({2023, 9, 2});
    // The starting day is part of the search: 30 days lead to 30 August and 31 July adds one. The
    // result may itself be a 31st, because the added day is not searched.
    QTest::newRow("the lengthened span is not searched again")
        << 30 << QChar('D') << D({2023, 7, 31}) << false << QChar('C') << D({2023, 8, 31});
    QTest::newRow("start on a 31st, zero days") << 0 << QChar('D') << D({2023, 5, 31}) << false << QChar('C') << D({2023, 6, 1});
    QTest::newRow("keeps the time") << 1 << QChar('D') << DT({2023, 1, 30}, {9, 15}) << false << QChar('C')
                                    << DT({2023, 2, 1}, {9, 15});
    QTest::newRow("months as SumaAFecha") << 1 << QChar('M') << D({2023, 1, 31}) << false << QChar('C') << D({2023, 2, 28});
    // Skipping applies to the day unit: this week passes 31 January and still moves 7 real days.
    QTest::newRow("weeks as SumaAFecha") << 1 << QChar('S') << D({2023, 1, 25}) << false << QChar('C') << D({2023, 2, 1});
}

void TstCalendar::sumaAFechaComerc()
{
    QFETCH(int, quantity);
    QFETCH(QChar, unit);
    QFETCH(double, date);
    QFETCH(bool, adjust);
    QFETCH(QChar, calendar);
    QFETCH(double, expected);
    QCOMPARE(lib.SumaAFechaComerc(int16_t(quantity), unit, date, adjust, calendar), expected);
}

void TstCalendar::badUnitLetter_data()
{
    QTest::addColumn<QChar>("unit");
    QTest::addColumn<QChar>("calendar");
    QTest::newRow("H") << QChar('H') << QChar('C');
    QTest::newRow("L") << QChar('L') << QChar('X');
    QTest::newRow("blank") << QChar(' ') << QChar('C');
    QTest::newRow("digit") << QChar('1') << QChar('X');
    // The accented letter must not be folded to a plain A, which is accepted as years.
    QTest::newRow("accented") << QChar(u'Á') << QChar('C');
}

void TstCalendar::badUnitLetter()
{
    QFETCH(QChar, unit);
    QFETCH(QChar, calendar);
    const QString expected = QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha");
    const TDateTime date = D({2024, 3, 5});
    // Handlers are tried in order, so the narrower EConvertError stands before Exception, which
    // could otherwise take it and hide the difference.
    try {
        lib.SumaAFecha(1, unit, date, false);
        QFAIL("SumaAFecha accepted the unit");
    } catch (const EConvertError &) {
        QFAIL("a bad unit is not a conversion error");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), expected);
    }
    try {
        lib.SumaAFechaComerc(1, unit, date, true, calendar);
        QFAIL("SumaAFechaComerc accepted the unit");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), expected);
    }
}

void TstCalendar::dateOutOfRange_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QChar>("unit");
    QTest::addColumn<double>("date");
    QTest::addColumn<bool>("adjust");
    QTest::addColumn<QChar>("calendar");

    QTest::newRow("day past 9999") << 1 << QChar('D') << D({9999, 12, 31}) << false << QChar('X');
    QTest::newRow("adjustment past 9999") << 0 << QChar('M') << D({9999, 12, 31}) << true << QChar('X');
    QTest::newRow("day before year 1") << -1 << QChar('D') << D({1, 1, 1}) << false << QChar('X');
    QTest::newRow("week past 9999") << 1 << QChar('S') << D({9999, 12, 28}) << false << QChar('X');
    QTest::newRow("month past 9999") << 1 << QChar('M') << D({9999, 12, 15}) << false << QChar('X');
    QTest::newRow("month before year 1") << -1 << QChar('M') << D({1, 1, 15}) << false << QChar('X');
    QTest::newRow("year past 9999") << 1 << QChar('A') << D({9999, 6, 1}) << false << QChar('X');
    // 2024 + 32767 = 34791 exceeds a signed 16-bit number; the year must be refused, not wrapped
    // into another value.
    QTest::newRow("years beyond 16 bits") << 32767 << QChar('Y') << D({2024, 6, 1}) << false << QChar('X');
    QTest::newRow("years back before year 1") << -2024 << QChar('Y') << D({2024, 6, 1}) << false << QChar('X');
    // The plain shift ends on 31 December 9999, which is still valid; the extra day for skipping
    // that 31st is what leaves the range.
    QTest::newRow("commercial day past 9999") << 1 << QChar('D') << D({9999, 12, 30}) << false << QChar('C');
    QTest::newRow("commercial skip past 9999") << 0 << QChar('D') << D({9999, 12, 31}) << false << QChar('C');
}

void TstCalendar::dateOutOfRange()
{
    QFETCH(int, quantity);
    QFETCH(QChar, unit);
    QFETCH(double, date);
    QFETCH(bool, adjust);
    QFETCH(QChar, calendar);
    // The rows for C end on 31 December 9999 under the civil shift, so SumaAFecha is not expected
    // to throw for them.
    if (calendar != QLatin1Char('C'))
        QVERIFY_THROWS_EXCEPTION(EDateEncodeError, lib.SumaAFecha(int16_t(quantity), unit, date, adjust));
    QVERIFY_THROWS_EXCEPTION(EDateEncodeError,
                             lib.SumaAFechaComerc(int16_t(quantity), unit, date, adjust, calendar));
}

void TstCalendar::sumaATiempo_data()
{
    QTest::addColumn<int>("quantity");
    // The letters stand for other units here than in the date shifts: M is minutes and S seconds,
    // not months and weeks.
    QTest::addColumn<QChar>("unit");
    QTest::addColumn<double>("time");
    QTest::addColumn<QTime>("expected");

    const auto T = [](int h, int n, int s = 0, int ms = 0) { return EncodeTime(h, n, s, ms); };
    QTest::newRow("minutes carry into hours") << 90 << QChar('M') << T(10, 45) << QTime(12, 15);
    // 900 + 1500 = 2400 ms leaves 400 and carries 2 s; 59 + 2 = 61 s leaves 1 and carries a
    // minute.
    QTest::newRow("milliseconds carry twice") << 1500 << QChar('L') << T(10, 0, 59, 900) << QTime(10, 1, 1, 400);
    // Unlike in SumaAFecha, an unknown letter raises no exception and the time comes back
    // unchanged.
    QTest::newRow("other letter changes nothing") << 5 << QChar('Q') << T(10, 0) << QTime(10, 0);
    QTest::newRow("hours, lower case") << 2 << QChar('h') << T(8, 15) << QTime(10, 15);
    QTest::newRow("seconds up to the last second") << 30 << QChar('s') << T(23, 59, 29) << QTime(23, 59, 59);
    QTest::newRow("minutes back within the field") << -10 << QChar('M') << T(10, 30) << QTime(10, 20);
    QTest::newRow("milliseconds borrow") << -200 << QChar('L') << T(10, 0, 0, 100) << QTime(9, 59, 59, 900);
    // 30 - 61 = -31 s borrows a minute and leaves 29; minute 0 becomes -1, borrows an hour and
    // leaves 59.
    QTest::newRow("seconds borrow over the hour") << -61 << QChar('S') << T(10, 0, 30) << QTime(9, 59, 29);
    QTest::newRow("back to midnight") << -1 << QChar('S') << T(0, 0, 1) << QTime(0, 0);
    QTest::newRow("date part dropped")
        << 90 << QChar('M') << ComposeDateTime(D({2024, 3, 5}), T(10, 45)) << QTime(12, 15);
    QTest::newRow("date part dropped, other letter")
        << 1 << QChar('X') << ComposeDateTime(D({2024, 3, 5}), T(7, 5, 3, 2)) << QTime(7, 5, 3, 2);
}

void TstCalendar::sumaATiempo()
{
    QFETCH(int, quantity);
    QFETCH(QChar, unit);
    QFETCH(double, time);
    QFETCH(QTime, expected);
    const TDateTime got = lib.SumaATiempo(int16_t(quantity), unit, time);
    // TimePart looks at the time of day alone, so a leftover date would pass unnoticed without
    // this range check.
    QVERIFY2(got >= 0 && got < 1, "a time of day without date");
    QCOMPARE(TimePart(got), expected);
}

void TstCalendar::sumaATiempoPastMidnight_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QChar>("unit");
    QTest::addColumn<double>("time");
    // The fields after the carries, as the time-encoding message names them.
    QTest::addColumn<QList<int>>("fields");

    // Hours are the last field to receive a carry and are not wrapped into the next day: 22 + 3
    // stays 25, which cannot be encoded.
    QTest::newRow("hours reach 25") << 3 << QChar('H') << EncodeTime(22, 30, 0, 0) << QList<int>{25, 30, 0, 0};
    QTest::newRow("last millisecond plus one") << 1 << QChar('L') << EncodeTime(23, 59, 59, 999) << QList<int>{24, 0, 0, 0};
    QTest::newRow("millisecond before midnight") << -1 << QChar('L') << EncodeTime(0, 0, 0, 0) << QList<int>{-1, 59, 59, 999};
    QTest::newRow("minutes before midnight") << -11 << QChar('m') << EncodeTime(0, 10, 0, 0) << QList<int>{-1, 59, 0, 0};
    QTest::newRow("many hours back") << -30 << QChar('H') << EncodeTime(5, 0, 0, 0) << QList<int>{-25, 0, 0, 0};
}

void TstCalendar::sumaATiempoPastMidnight()
{
    QFETCH(int, quantity);
    QFETCH(QChar, unit);
    QFETCH(double, time);
    QFETCH(QList<int>, fields);
    QString expected;
    try {
        // The expected text comes from EncodeTime itself, so no wording is fixed here, and equal
        // messages show that the carries ended in the listed fields.
        EncodeTime(fields[0], fields[1], fields[2], fields[3]);
        QFAIL("the fields should not encode");
    } catch (const EDateEncodeError &e) {
        expected = e.Message();
    }
    try {
        lib.SumaATiempo(int16_t(quantity), unit, time);
        QFAIL("SumaATiempo gave a time past midnight");
    } catch (const EDateEncodeError &e) {
        QCOMPARE(e.Message(), expected);
    }
}

QTEST_GUILESS_MAIN(TstCalendar)
#include "tst_calendar.moc"
