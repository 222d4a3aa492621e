/*
 * Checks date arithmetic on doubles that count days from 30 December 1899, with the time of day as
 * the fraction. Most cases are table-driven: a `_data` slot fills rows, and the slot of the same
 * name runs once per row against one shared module instance. Expected dates are built from QDate
 * rather than by the module, so the two calendars check each other. The format settings are
 * process-wide state, so they are set again before each run, and the locale case may change them
 * freely.
 */
#include "gnlibre/DtmGnLibre.h"
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "support/RegionalSettings.h"

#include <QDate>
#include <QtTest>

namespace {

// Gives the whole-day number of a calendar date, with no time part. 30 December 1899 is 0, so 31
// December 1899 is 1 and 1 December 1899 is -29.
double Day(int y, int m, int d)
{
    return QDateToDateTime(QDate(y, m, d));
}

// Joins day and time through ComposeDateTime instead of adding them, because before day 0 the
// fraction counts away from zero: -1.75 is 18:00 on 29 December 1899.
double At(int y, int m, int d, int h, int n)
{
    return ComposeDateTime(Day(y, m, d), EncodeTime(h, n, 0, 0));
}

} // namespace

// Date parts, month boundaries, the tolerant date constructor and month
// names, run on the utility module's instance.
class TstDateParts : public QObject
{
    Q_OBJECT

private:
    // Qt Test creates the class once, so every slot and every data row uses this same instance.
    TDtmGnLibre lib;

private slots:
    void init();

    void yearMonthDay_data();
    void yearMonthDay();
    void monthBoundaries_data();
    void monthBoundaries();
    void lastDayOfEveryMonth();
    void esBisiesto_data();
    void esBisiesto();

    void encodeDateC_data();
    void encodeDateC();
    void encodeDateCFails_data();
    void encodeDateCFails();

    void nombreMes_data();
    void nombreMes();

    void formatearFecha_data();
    void formatearFecha();
    void formatearFechaFollowsTheLocale();
};

// Qt Test calls this before each test function and before each data row. Without it, the settings
// left by formatearFechaFollowsTheLocale would reach whatever runs next.
void TstDateParts::init()
{
    SetFormatSettings(RegionalSettings::Point());
}

void TstDateParts::yearMonthDay_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");

    QTest::newRow("5 March 2024") << Day(2024, 3, 5) << 2024 << 3 << 5;
    // One minute before midnight: the time of day must not push the date on to 6 March.
    QTest::newRow("with a time of day") << At(2024, 3, 5, 23, 59) << 2024 << 3 << 5;
    QTest::newRow("29 February 2024") << Day(2024, 2, 29) << 2024 << 2 << 29;
    QTest::newRow("31 December 2023") << Day(2023, 12, 31) << 2023 << 12 << 31;
    QTest::newRow("day 0") << 0.0 << 1899 << 12 << 30;
    // The whole part is cut towards zero, so -1.75 is day -1, 29 December. Rounding down would
    // give -2 and the wrong date, 28 December.
    QTest::newRow("before day 0 with a time") << -1.75 << 1899 << 12 << 29;
    QTest::newRow("1 January 1600") << Day(1600, 1, 1) << 1600 << 1 << 1;
    QTest::newRow("31 December 9999") << Day(9999, 12, 31) << 9999 << 12 << 31;
}

// The three parts are widened to int so that both sides of QCOMPARE have the same type as the
// fetched columns.
void TstDateParts::yearMonthDay()
{
    QFETCH(double, value);
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QCOMPARE(int(lib.Year(value)), year);
    QCOMPARE(int(lib.Month(value)), month);
    QCOMPARE(int(lib.Day(value)), day);
}

// Each row: a moment and the four boundaries of its year and month.
void TstDateParts::monthBoundaries_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("eneroPrimero");
    QTest::addColumn<double>("diciembreUltimo");
    QTest::addColumn<double>("primerDia");
    QTest::addColumn<double>("ultimoDia");

    // The moment carries a time of day, while all four expected boundaries are whole days, so the
    // time has to be dropped and not carried along.
    QTest::newRow("15 February 2024 at 10:30") << At(2024, 2, 15, 10, 30) << Day(2024, 1, 1) << Day(2024, 12, 31)
                                               << Day(2024, 2, 1) << Day(2024, 2, 29);
    QTest::newRow("10 December 2023") << Day(2023, 12, 10) << Day(2023, 1, 1) << Day(2023, 12, 31)
                                      << Day(2023, 12, 1) << Day(2023, 12, 31);
    QTest::newRow("February of a common year") << Day(2023, 2, 28) << Day(2023, 1, 1) << Day(2023, 12, 31)
                                               << Day(2023, 2, 1) << Day(2023, 2, 28);
    // 1900 divides by 100 but not by 400, so its February ends on the 28th. 2000, in the next row,
    // divides by 400 and keeps the 29th.
    QTest::newRow("February 1900") << Day(1900, 2, 10) << Day(1900, 1, 1) << Day(1900, 12, 31)
                                   << Day(1900, 2, 1) << Day(1900, 2, 28);
    QTest::newRow("February 2000") << Day(2000, 2, 10) << Day(2000, 1, 1) << Day(2000, 12, 31)
                                   << Day(2000, 2, 1) << Day(2000, 2, 29);
    QTest::newRow("April") << At(2024, 4, 30, 18, 0) << Day(2024, 1, 1) << Day(2024, 12, 31)
                           << Day(2024, 4, 1) << Day(2024, 4, 30);
    QTest::newRow("1 January") << Day(2024, 1, 1) << Day(2024, 1, 1) << Day(2024, 12, 31)
                               << Day(2024, 1, 1) << Day(2024, 1, 31);
    // The boundaries lie on both sides of day 0: the month runs from -29 to 1, and the year starts
    // at -363.
    QTest::newRow("before day 0") << -1.75 << Day(1899, 1, 1) << Day(1899, 12, 31)
                                  << Day(1899, 12, 1) << Day(1899, 12, 31);
}

void TstDateParts::monthBoundaries()
{
    QFETCH(double, value);
    QFETCH(double, eneroPrimero);
    QFETCH(double, diciembreUltimo);
    QFETCH(double, primerDia);
    QFETCH(double, ultimoDia);
    QCOMPARE(lib.EneroPrimero(value), eneroPrimero);
    QCOMPARE(lib.DiciembreUltimo(value), diciembreUltimo);
    QCOMPARE(lib.PrimerDiaDelMes(value), primerDia);
    QCOMPARE(lib.UltimoDiaDelMes(value), ultimoDia);
}

// Sweeps 203 years, which include the common centuries 1900 and 2100, the leap century 2000 and
// the change of sign at day 0.
void TstDateParts::lastDayOfEveryMonth()
{
    // The last day is the first of the next month minus one day.
    for (int y = 1899; y <= 2101; ++y) {
        for (int m = 1; m <= 12; ++m) {
            const QDate first(y, m, 1);
            // addMonths carries December into January of the next year. Subtracting 1 is exact on
            // both sides of day 0 because these values have no fraction: 1 January 1900 is 2, so
            // December 1899 ends on 1.
            const double expected = QDateToDateTime(first.addMonths(1)) - 1;
            // The first, a middle and the last day must all lead to the same answer; the last day
            // is the one where an off-by-one would slip into the next month.
            for (int d : {1, 15, first.daysInMonth()}) {
                const double value = At(y, m, d, 12, 0);
                // Compared with != and not QCOMPARE, whose comparison of doubles allows a small
                // relative difference. The failure text names the date, since a loop has no row
                // name to report.
                if (lib.UltimoDiaDelMes(value) != expected)
                    QFAIL(qPrintable(QStringLiteral("%1-%2-%3").arg(y).arg(m).arg(d)));
            }
        }
    }
}

void TstDateParts::esBisiesto_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<bool>("leap");

    QTest::newRow("2000") << 2000 << true;
    QTest::newRow("2024") << 2024 << true;
    QTest::newRow("1900") << 1900 << false;
    QTest::newRow("2023") << 2023 << false;
    QTest::newRow("2100") << 2100 << false;
    QTest::newRow("1600") << 1600 << true;
    QTest::newRow("2400") << 2400 << true;
    // Years 4 and 0 show that the rule is plain arithmetic with no lower limit: 0 divides by 400
    // and counts as leap, although QDate has no year 0.
    QTest::newRow("4") << 4 << true;
    QTest::newRow("0") << 0 << true;
    // Values above 32767 must stay unsigned. 33000 divides by 100 but not by 400, so it is common;
    // read as a signed 16-bit number it would be -32536, which divides by 4 and not by 100, and
    // would come out leap.
    QTest::newRow("33000") << 33000 << false;
    QTest::newRow("40000") << 40000 << true;
    QTest::newRow("65535") << 65535 << false;
}

void TstDateParts::esBisiesto()
{
    QFETCH(int, year);
    QFETCH(bool, leap);
    QCOMPARE(lib.EsBisiesto(uint16_t(year)), leap);
}

void TstDateParts::encodeDateC_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected");

    // Months carried into the year.
    QTest::newRow("month 13") << 2023 << 13 << 5 << QDate(2024, 1, 5);
    // Month 0 is December of the year before, and lower numbers go on backwards from there: -11 is
    // January 2023, and -12 is already December 2022.
    QTest::newRow("month 0") << 2024 << 0 << 15 << QDate(2023, 12, 15);
    QTest::newRow("month -1") << 2024 << -1 << 10 << QDate(2023, 11, 10);
    QTest::newRow("month -12") << 2024 << -12 << 1 << QDate(2022, 12, 1);
    QTest::newRow("month -11") << 2024 << -11 << 1 << QDate(2023, 1, 1);
    // Multiples of 12 are the edge of the carry: 24 is December of the next year, not month 0 of
    // the year after, and 25 is the first month to move two years on.
    QTest::newRow("month 24") << 2024 << 24 << 1 << QDate(2025, 12, 1);
    QTest::newRow("month 25") << 2024 << 25 << 1 << QDate(2026, 1, 1);
    QTest::newRow("month 12 stays") << 2024 << 12 << 31 << QDate(2024, 12, 31);
    QTest::newRow("month 1 stays") << 2024 << 1 << 1 << QDate(2024, 1, 1);
    QTest::newRow("month -24") << 2024 << -24 << 3 << QDate(2021, 12, 3);

    // Days fitted to the month.
    QTest::newRow("31 February of a common year") << 2023 << 2 << 31 << QDate(2023, 2, 28);
    QTest::newRow("29 February of a common year") << 2023 << 2 << 29 << QDate(2023, 2, 28);
    QTest::newRow("30 February of a leap year") << 2024 << 2 << 30 << QDate(2024, 2, 29);
    QTest::newRow("31 February of a leap year") << 2024 << 2 << 31 << QDate(2024, 2, 29);
    QTest::newRow("29 February 2100") << 2100 << 2 << 29 << QDate(2100, 2, 28);
    QTest::newRow("29 February 2000") << 2000 << 2 << 29 << QDate(2000, 2, 29);
    QTest::newRow("31 April") << 2024 << 4 << 31 << QDate(2024, 4, 30);
    QTest::newRow("31 June") << 2024 << 6 << 31 << QDate(2024, 6, 30);
    QTest::newRow("31 September") << 2024 << 9 << 31 << QDate(2024, 9, 30);
    QTest::newRow("31 November") << 2024 << 11 << 31 << QDate(2024, 11, 30);
    QTest::newRow("31 January unchanged") << 2024 << 1 << 31 << QDate(2024, 1, 31);
    QTest::newRow("30 April unchanged") << 2024 << 4 << 30 << QDate(2024, 4, 30);
    QTest::newRow("28 February unchanged") << 2023 << 2 << 28 << QDate(2023, 2, 28);

    // Both: the carry comes first, then the day is fitted to the new month.
    QTest::newRow("month 14, day 31") << 2023 << 14 << 31 << QDate(2024, 2, 29);
    // Month 0 is December 2023, so -8 is April 2023, and day 31 becomes 30. Fitting the day before
    // the carry would have no real month to fit it to.
    QTest::newRow("month -8, day 31") << 2024 << -8 << 31 << QDate(2023, 4, 30);
    // 26 months from the start of 2098 lead to February 2100, a common century year, so the leap
    // rule must use the carried year.
    QTest::newRow("month 26, day 30") << 2098 << 26 << 30 << QDate(2100, 2, 28);

    // The ends of the calendar.
    QTest::newRow("1 January 0001") << 1 << 1 << 1 << QDate(1, 1, 1);
    QTest::newRow("31 December 9999") << 9999 << 12 << 31 << QDate(9999, 12, 31);
    // The carry may reach the last year of the calendar, but the same month in year 9999 fails, as
    // encodeDateCFails_data shows.
    QTest::newRow("month 13 of 9998") << 9998 << 13 << 31 << QDate(9999, 1, 31);
}

// The time part is checked on its own because QCOMPARE allows doubles a relative difference, which
// could hide a tiny fraction on a large day number. Against 0.0 there is no such margin.
void TstDateParts::encodeDateC()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, expected);
    const double result = lib.EncodeDateC(int16_t(year), int16_t(month), int16_t(day));
    QCOMPARE(result, QDateToDateTime(expected));
    QCOMPARE(TimeOf(result), 0.0);
}

void TstDateParts::encodeDateCFails_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");

    QTest::newRow("day 32") << 2024 << 1 << 32;
    QTest::newRow("day 0") << 2024 << 3 << 0;
    QTest::newRow("negative day") << 2024 << 3 << -1;
    // Fitting applies only to days 1 to 31. Day 31 of February becomes its last day, but 32 is an
    // error in any month.
    QTest::newRow("day 32 of February is not fitted") << 2024 << 2 << 32;
    QTest::newRow("day 32 of April is not fitted") << 2024 << 4 << 32;
    QTest::newRow("year 0") << 0 << 1 << 1;
    // The year is checked after the carry: month 0 of year 1 is December of year 0, which does not
    // exist.
    QTest::newRow("month 0 of year 1 leaves the calendar") << 1 << 0 << 1;
    QTest::newRow("month 13 of 9999 leaves the calendar") << 9999 << 13 << 1;
    QTest::newRow("year 10000") << 10000 << 6 << 1;
    QTest::newRow("negative year") << -2024 << 6 << 1;
    // Month -10 of year 1 is February of year 0. The leap rule gives that February 29 days, so the
    // day passes the fitting and the missing year must still raise the error.
    QTest::newRow("29 February of year 0 after a carry") << 1 << -10 << 29;
    QTest::newRow("largest day") << 2024 << 1 << 32767;
}

void TstDateParts::encodeDateCFails()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QVERIFY_THROWS_EXCEPTION(EDateEncodeError, lib.EncodeDateC(int16_t(year), int16_t(month), int16_t(day)));
}

// Only a capital C asks for the full name; the other characters tried here give the abbreviation.
// A month outside 1 to 12 gives an empty string and no error.
void TstDateParts::nombreMes_data()
{
    QTest::addColumn<int>("month");
    QTest::addColumn<QChar>("kind");
    QTest::addColumn<QString>("expected");

    const QStringList full{"ENERO", "FEBRERO", "MARZO", "ABRIL", "MAYO", "JUNIO", "JULIO",
                           "AGOSTO", "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    const QStringList abbr{"ENE", "FEB", "MAR", "ABR", "MAY", "JUN", "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    for (int m = 1; m <= 12; ++m) {
        QTest::addRow("%d full", m) << m << QChar(u'C') << full[m - 1];
        QTest::addRow("%d abbreviated", m) << m << QChar(u'A') << abbr[m - 1];
    }
    QTest::newRow("lower-case c is the abbreviation") << 9 << QChar(u'c') << "SEP";
    QTest::newRow("blank is the abbreviation") << 1 << QChar(u' ') << "ENE";
    QTest::newRow("null character is the abbreviation") << 12 << QChar() << "DIC";
    QTest::newRow("month 13") << 13 << QChar(u'C') << "";
    QTest::newRow("month 0") << 0 << QChar(u'C') << "";
    QTest::newRow("month -1") << -1 << QChar(u'A') << "";
    QTest::newRow("month 32767") << 32767 << QChar(u'A') << "";
}

void TstDateParts::nombreMes()
{
    QFETCH(int, month);
    QFETCH(QChar, kind);
    QFETCH(QString, expected);
    QCOMPARE(lib.NombreMes(int16_t(month), kind), expected);
}

void TstDateParts::formatearFecha_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("expected");

    // The parts all differ, so a swapped field shows up: 14:07:09 and 45 milliseconds, where ZZZ
    // pads to 045.
    const double tue = ComposeDateTime(Day(2024, 3, 5), EncodeTime(14, 7, 9, 45));
    QTest::newRow("DD/MM/YYYY") << Day(2024, 3, 5) << "DD/MM/YYYY" << "05/03/2024";
    QTest::newRow("dd/mm/yyyy") << Day(2024, 3, 5) << "dd/mm/yyyy" << "05/03/2024";
    QTest::newRow("mixed case") << Day(2024, 3, 5) << "Dd/mM/yYyY" << "05/03/2024";
    QTest::newRow("D/M/YY") << Day(2024, 3, 5) << "D/M/YY" << "5/3/24";
    QTest::newRow("DD MMM YYYY") << Day(2024, 3, 5) << "DD MMM YYYY" << "05 mar 2024";
    QTest::newRow("MMMM") << Day(2024, 3, 5) << "MMMM" << "marzo";
    QTest::newRow("HH:NN:SS") << tue << "HH:NN:SS" << "14:07:09";
    // MM directly after hours means minutes, here 07, and not the month, which would be 03.
    QTest::newRow("HH:MM is hours and minutes") << tue << "HH:MM" << "14:07";
    QTest::newRow("ZZZ") << tue << "SS.ZZZ" << "09.045";
    // The marker also switches the hours to the 12-hour clock, so 14 becomes 02.
    QTest::newRow("AM/PM is lowered") << tue << "HH:NN AM/PM" << "02:07 pm";
    QTest::newRow("AM/PM in the morning") << At(2024, 3, 5, 9, 30) << "H:NN AM/PM" << "9:30 am";
    QTest::newRow("A/P is lowered") << tue << "H A/P" << "2 p";
    // The whole picture is lowered before it is read, quoted literals included, so a caller cannot
    // keep capitals by quoting them.
    QTest::newRow("quoted text is lowered") << Day(2024, 3, 5) << "'FECHA:' DD" << "fecha: 05";
    QTest::newRow("double-quoted text is lowered") << Day(2024, 3, 5) << "\"CORTE\" YYYY" << "corte 2024";
    QTest::newRow("other characters pass") << Day(2024, 3, 5) << "YYYY-MM-DD" << "2024-03-05";
    QTest::newRow("the server picture") << tue << "YYYY/MM/DD HH:NN:SS" << "2024/03/05 14:07:09";
}

// The literal result guards the output, and the second comparison states the rule itself: the same
// as FormatDateTime with the picture in lower case.
void TstDateParts::formatearFecha()
{
    QFETCH(double, value);
    QFETCH(QString, picture);
    QFETCH(QString, expected);
    QCOMPARE(lib.FormatearFecha(value, picture), expected);
    QCOMPARE(lib.FormatearFecha(value, picture), FormatDateTime(picture.toLower(), value));
}

// The slash in a picture stands for the date separator of the current settings, so the same
// picture gives dots here and slashes under the settings made in init.
void TstDateParts::formatearFechaFollowsTheLocale()
{
    SetFormatSettings(RegionalSettings::Comma());
    const double day = Day(2024, 3, 5);
    QCOMPARE(lib.FormatearFecha(day, QStringLiteral("DD/MM/YYYY")), QStringLiteral("05.03.2024"));
    QCOMPARE(lib.FormatearFecha(day, QStringLiteral("DD/MM/YYYY")), lib.FormatearFecha(day, QStringLiteral("dd/mm/yyyy")));
    TFormatSettings upper = RegionalSettings::Point();
    upper.ShortMonthNames = QStringLiteral("ENE,FEB,MAR,ABR,MAY,JUN,JUL,AGO,SEP,OCT,NOV,DIC").split(QLatin1Char(','));
    SetFormatSettings(upper);
    // The names come from the settings as they are; only the picture is lowered.
    QCOMPARE(lib.FormatearFecha(day, QStringLiteral("DD MMM YYYY")), QStringLiteral("05 MAR 2024"));
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TstDateParts)
#include "tst_dateparts.moc"
