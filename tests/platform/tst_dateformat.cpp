/*
 * Checks turning dates and times into text and reading them back, with day-count doubles on one
 * side and Spanish-style regional settings on the other. Most tests are pairs: a data slot fills a
 * table of rows, and the slot of the same base name runs once per row. Expected values are built
 * from Qt's own date types or spelled out as text, then compared with what the formatting and
 * parsing functions give. Two sets of settings recur: Point, with '/' and ':' as separators, and
 * Comma, with '.' for both. The last test joins the two directions by reading back what was
 * written.
 */
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "support/RegionalSettings.h"

#include <QDate>
#include <QtTest>

namespace {

// Gives a Qt moment as a day count: the day number carries the date and the fraction the time of
// day. Callers pass valid moments only; strToDateTime checks isValid() before it gets here.
double Moment(const QDateTime &dt)
{
    return QDateTimeToDateTime(dt);
}

// The year a two-digit year stands for: the one within the window of years
// that starts `window` years before the current one; with no window, the
// current century.
int WindowedYear(int twoDigits, int window)
{
    // Reads the clock on each call, so expected years move with the calendar and no row goes
    // stale.
    const int current = QDate::currentDate().year();
    if (window <= 0)
        return current / 100 * 100 + twoDigits;
    // The window covers the 100 years from `first` on, so each two-digit year has exactly one
    // match. With 2024 and a window of 50, first is 1974: 74 gives 1974, 99 gives 1999, 0 gives
    // 2000 and 73 gives 2073.
    const int first = current - window;
    int y = twoDigits;
    // Steps by centuries from the bare two digits, so the last two digits stay the same and the
    // loop stops at the earliest year not before `first`.
    while (y < first)
        y += 100;
    return y;
}

QString TwoDigits(int year)
{
    // Pads to two places with a zero, so 2005 and 5 both give "05". Without the padding, years
    // below 10 would reach the parser as one digit, which twoDigitYears tests separately.
    return QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'));
}

// Takes the settings by value and returns the changed copy, so the caller's own stay as they were.
// Other fields come through untouched, which lets twoDigitYears keep its century window while it
// changes the order of the parts.
TFormatSettings WithShortDate(TFormatSettings s, const QString &format, QChar separator)
{
    s.ShortDateFormat = format;
    s.DateSeparator = separator;
    return s;
}

} // namespace

// Qt Test finds the private slots by name through the meta-object and runs them as tests. A slot
// ending in _data is not a test itself but fills the rows for its namesake, so the two names must
// be changed together.
class TestDateFormat : public QObject
{
    Q_OBJECT

private slots:
    void formatDateTime_data();
    void formatDateTime();
    void twelveHourClock_data();
    void twelveHourClock();
    void shortForms();
    void namedPicturesInsideEachOther_data();
    void namedPicturesInsideEachOther();

    void strToDate_data();
    void strToDate();
    void twoDigitYears_data();
    void twoDigitYears();
    void dayAndMonthOnlyIsThisYear();
    void invalidDateErrorNamesTheText();

    void strToTime_data();
    void strToTime();
    void strToDateTime_data();
    void strToDateTime();
    void strToDateTimeErrorNamesTheText();
    void formattedDatesReadBack();
};

// Each row: the picture, the moment, and the text under the point settings
// and under the comma settings (date separator '.', time separator '.').
void TestDateFormat::formatDateTime_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("comma");

    // Day, month, minute and second are all below 10, so a missing or extra leading zero shows.
    // The last argument is 45 milliseconds, which "z" writes as 45 and "zzz" as 045.
    const QDateTime tue(QDate(2024, 3, 5), QTime(14, 7, 9, 45)); // a Tuesday
    const QDateTime dec(QDate(2005, 12, 25), QTime(9, 30, 0));

    QTest::newRow("d") << "d" << tue << "5" << "5";
    QTest::newRow("dd") << "dd" << tue << "05" << "05";
    QTest::newRow("dd of the 25th") << "dd" << dec << "25" << "25";
    // The short names of martes and marzo are both "mar", so this row and the "mmm" one cannot
    // tell a day name from a month name. The December row, with "dic", does that for the month.
    QTest::newRow("ddd, short day name") << "ddd" << tue << "mar" << "mar";
    QTest::newRow("dddd, long day name") << "dddd" << tue << "martes" << "martes";
    QTest::newRow("m") << "m" << tue << "3" << "3";
    QTest::newRow("mm") << "mm" << tue << "03" << "03";
    QTest::newRow("mm of December") << "mm" << dec << "12" << "12";
    QTest::newRow("mmm") << "mmm" << tue << "mar" << "mar";
    QTest::newRow("mmm of December") << "mmm" << dec << "dic" << "dic";
    QTest::newRow("mmmm") << "mmmm" << tue << "marzo" << "marzo";
    QTest::newRow("mmmm of December") << "mmmm" << dec << "diciembre" << "diciembre";
    QTest::newRow("yy") << "yy" << tue << "24" << "24";
    QTest::newRow("yy of 2005") << "yy" << dec << "05" << "05";
    QTest::newRow("yyyy") << "yyyy" << tue << "2024" << "2024";
    QTest::newRow("h") << "h" << dec << "9" << "9";
    QTest::newRow("hh") << "hh" << dec << "09" << "09";
    QTest::newRow("hh of the afternoon") << "hh" << tue << "14" << "14";
    QTest::newRow("n") << "n" << tue << "7" << "7";
    QTest::newRow("nn") << "nn" << tue << "07" << "07";
    QTest::newRow("s") << "s" << tue << "9" << "9";
    QTest::newRow("ss") << "ss" << tue << "09" << "09";
    QTest::newRow("z") << "z" << tue << "45" << "45";
    QTest::newRow("zzz") << "zzz" << tue << "045" << "045";
    QTest::newRow("zzz of none") << "zzz" << dec << "000" << "000";

    // Separators.
    QTest::newRow("dd/mm/yyyy") << "dd/mm/yyyy" << tue << "05/03/2024" << "05.03.2024";
    // A ':' in the picture stands for the time separator of the settings, just as '/' stands for
    // the date separator. The '.' before zzz in the next row is plain text and stays a point under
    // both settings.
    QTest::newRow("hh:nn:ss") << "hh:nn:ss" << tue << "14:07:09" << "14.07.09";
    QTest::newRow("hh:nn:ss.zzz") << "hh:nn:ss.zzz" << tue << "14:07:09.045" << "14.07.09.045";
    QTest::newRow("other characters pass") << "yyyy-mm-dd" << tue << "2024-03-05" << "2024-03-05";
    QTest::newRow("dd mmm yyyy") << "dd mmm yyyy" << tue << "05 mar 2024" << "05 mar 2024";
    QTest::newRow("dd mmm yyyy of December") << "dd mmm yyyy" << dec << "25 dic 2005" << "25 dic 2005";
    QTest::newRow("dd/mm/yyyy hh:nn") << "dd/mm/yyyy hh:nn" << tue << "05/03/2024 14:07" << "05.03.2024 14.07";

    // m after an hour is the minutes.
    QTest::newRow("hh:mm") << "hh:mm" << tue << "14:07" << "14.07";
    QTest::newRow("h:m") << "h:m" << tue << "14:7" << "14.7";
    QTest::newRow("hh mm, blank between") << "hh mm" << tue << "14 07" << "14 07";
    QTest::newRow("hh:mm:ss") << "hh:mm:ss" << tue << "14:07:09" << "14.07.09";
    // The meaning of m depends on the part before it, not on whether an hour appears somewhere in
    // the picture. Here nothing precedes it, and in the next row the seconds do, so both give the
    // month.
    QTest::newRow("mm before the hour is the month") << "mm hh" << tue << "03 14" << "03 14";
    QTest::newRow("mm after the seconds is the month") << "hh:nn:ss mm" << tue << "14:07:09 03" << "14.07.09 03";
    QTest::newRow("mmm after an hour stays the month name") << "hh mmm" << tue << "14 mar" << "14 mar";
    // Uses both meanings in one picture: the first mm follows the day and gives 03, the second
    // follows the hour and gives 07.
    QTest::newRow("dd/mm/yyyy hh:mm") << "dd/mm/yyyy hh:mm" << tue << "05/03/2024 14:07" << "05.03.2024 14.07";

    // Letters in any case.
    QTest::newRow("DD/MM/YYYY") << "DD/MM/YYYY" << tue << "05/03/2024" << "05.03.2024";
    QTest::newRow("HH:NN") << "HH:NN" << tue << "14:07" << "14.07";
    QTest::newRow("Dd Mmm Yy") << "Dd Mmm Yy" << tue << "05 mar 24" << "05 mar 24";

    // Quoted text.
    QTest::newRow("single-quoted text") << "'Fecha:' dd" << tue << "Fecha: 05" << "Fecha: 05";
    QTest::newRow("double-quoted letters") << "\"mm\" mm" << tue << "mm 03" << "mm 03";
    // Quoting switches off the separator's special meaning, so the '/' stays even under the comma
    // settings, where an unquoted one would become '.'.
    QTest::newRow("quoted separators stay") << "dd'/'mm" << tue << "05/03" << "05/03";
    QTest::newRow("words between parts") << "d \"de\" mmmm \"de\" yyyy" << tue << "5 de marzo de 2024" << "5 de marzo de 2024";
    QTest::newRow("unclosed quote runs to the end") << "dd 'abc" << tue << "05 abc" << "05 abc";

    // Whole formats.
    QTest::newRow("c with a time") << "c" << tue << "05/03/2024 14:07:09" << "05.03.2024 14.07.09";
    // "c" writes the time only when there is one, so at midnight neither the time nor the blank
    // before it appears. Several rows of namedPicturesInsideEachOther rest on this.
    QTest::newRow("c at midnight") << "c" << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "05/03/2024" << "05.03.2024";
    QTest::newRow("ddddd, short date") << "ddddd" << tue << "05/03/2024" << "05.03.2024";
    QTest::newRow("dddddd, long date") << "dddddd" << tue << "martes, 5 de marzo de 2024" << "martes, 5 de marzo de 2024";
    QTest::newRow("t, short time") << "t" << tue << "14:07" << "14.07";
    QTest::newRow("tt, long time") << "tt" << tue << "14:07:09" << "14.07.09";
    QTest::newRow("empty picture is c") << "" << tue << "05/03/2024 14:07:09" << "05.03.2024 14.07.09";

    // Dates before day 0.
    QTest::newRow("a date before day 0") << "dd/mm/yyyy hh:nn" << QDateTime(QDate(1850, 6, 15), QTime(18, 30)) << "15/06/1850 18:30" << "15.06.1850 18.30";
}

void TestDateFormat::formatDateTime()
{
    QFETCH(QString, picture);
    QFETCH(QDateTime, moment);
    QFETCH(QString, point);
    QFETCH(QString, comma);
    // The moment is the same in both comparisons, so a difference between the two texts can come
    // only from the settings.
    QCOMPARE(FormatDateTime(picture, Moment(moment), RegionalSettings::Point()), point);
    QCOMPARE(FormatDateTime(picture, Moment(moment), RegionalSettings::Comma()), comma);
}

void TestDateFormat::twelveHourClock_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    QTest::newRow("am/pm in the afternoon") << "hh:nn am/pm" << QTime(14, 7) << "02:07 pm";
    QTest::newRow("am/pm in the morning") << "h:nn am/pm" << QTime(9, 5) << "9:05 am";
    QTest::newRow("AM/PM keeps its case") << "h:nn AM/PM" << QTime(14, 7) << "2:07 PM";
    // On the 12-hour clock both hour 0 and hour 12 are written as 12, and only the marker tells
    // them apart. Taking the hour modulo 12 alone would give 0:00 here and at noon.
    QTest::newRow("midnight is 12 am") << "h:nn am/pm" << QTime(0, 0) << "12:00 am";
    QTest::newRow("noon is 12 pm") << "h:nn am/pm" << QTime(12, 0) << "12:00 pm";
    QTest::newRow("11:59 pm") << "hh:nn am/pm" << QTime(23, 59) << "11:59 pm";
    QTest::newRow("a/p") << "h a/p" << QTime(14, 0) << "2 p";
    QTest::newRow("A/P in the morning") << "h A/P" << QTime(1, 0) << "1 A";
    // "ampm" writes the settings' own texts, here in capitals although the picture is in small
    // letters. "am/pm" and "a/p" follow the case of the picture instead.
    QTest::newRow("ampm takes the settings' texts") << "hh ampm" << QTime(14, 0) << "02 PM";
    QTest::newRow("ampm in the morning") << "hh ampm" << QTime(8, 0) << "08 AM";
    // The marker switches the hour to 12-hour form even when it comes later or earlier in the
    // picture, so the formatter has to know of it before it writes any hour.
    QTest::newRow("marker before the hour") << "am/pm h:nn" << QTime(15, 30) << "pm 3:30";
    QTest::newRow("m after the 12-hour h is the minutes") << "h:mm am/pm" << QTime(15, 4) << "3:04 pm";
    QTest::newRow("no marker, 24 hours") << "h:nn" << QTime(15, 4) << "15:04";
}

void TestDateFormat::twelveHourClock()
{
    QFETCH(QString, picture);
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    QCOMPARE(FormatDateTime(picture, Moment(QDateTime(QDate(2024, 3, 5), time)), RegionalSettings::Point()), expected);
}

void TestDateFormat::shortForms()
{
    const auto fs = RegionalSettings::Point();
    const double tue = Moment(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QCOMPARE(DateToStr(tue, fs), QStringLiteral("05/03/2024"));
    QCOMPARE(TimeToStr(tue, fs), QStringLiteral("14:07:09"));
    QCOMPARE(DateTimeToStr(tue, fs), QStringLiteral("05/03/2024 14:07:09"));
    // DateOf drops the time of day, which leaves midnight, and DateTimeToStr then writes the date
    // alone.
    QCOMPARE(DateTimeToStr(DateOf(tue), fs), QStringLiteral("05/03/2024"));
    QCOMPARE(DateToStr(tue, RegionalSettings::Comma()), QStringLiteral("05.03.2024"));
}

// Each row: the pictures of the settings, the picture written and what it
// gives for 5 March 2024 at 14:07:09 (or at midnight). A picture of the
// settings that names itself is cut where it would repeat, so a long one
// costs its length and not a power of it.
void TestDateFormat::namedPicturesInsideEachOther_data()
{
    QTest::addColumn<QString>("shortDate");
    QTest::addColumn<QString>("longDate");
    QTest::addColumn<QString>("longTime");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("expected");

    // Without the cut, each of the 300 letters would open the short date again, giving 300 times
    // 300 at the second level and growing by that factor at each further one.
    const QString c300(300, QLatin1Char('c'));
    QTest::newRow("c in the usual settings") << "dd/mm/yyyy" << "d mmmm yyyy" << "hh:nn:ss" << "c" << true
                                             << "05/03/2024 14:07:09";
    // One picture naming another is not a repeat, so it is written in full; only a picture met
    // again inside itself is cut.
    QTest::newRow("the long date naming the short one") << "dd/mm/yyyy" << "ddddd (dddd)" << "hh:nn:ss" << "dddddd" << false
                                                        << "05/03/2024 (martes)";
    QTest::newRow("a short date of c, at midnight") << "c" << "d mmmm yyyy" << "hh:nn:ss" << "c" << false << "";
    // The outer c writes the short date, whose own c finds the short date already open and adds
    // only " 14:07:09". The outer c then adds its time too, so the text appears twice and starts
    // with a blank.
    QTest::newRow("a short date of c, with a time") << "c" << "d mmmm yyyy" << "hh:nn:ss" << "c" << true
                                                    << " 14:07:09 14:07:09";
    QTest::newRow("300 letters c, at midnight") << c300 << "d mmmm yyyy" << "hh:nn:ss" << "c" << false << "";
    QTest::newRow("300 letters c, written as the short date") << c300 << "d mmmm yyyy" << "hh:nn:ss" << "ddddd" << false << "";
    // Each of the 300 inner letters gives one blank and time, and the outer c adds one more, 301
    // in all.
    QTest::newRow("300 letters c, with a time") << c300 << "d mmmm yyyy" << "hh:nn:ss" << "c" << true
                                                << (QStringLiteral(" 14:07:09").repeated(300) + QStringLiteral(" 14:07:09"));
    // The short date writes "05/03/2024 " and opens the long date, which writes "5 marzo " and
    // names the short date again. That last name is cut, which leaves the blank at the end.
    QTest::newRow("two pictures naming each other") << "dd/mm/yyyy dddddd" << "d mmmm ddddd" << "hh:nn:ss" << "ddddd" << false
                                                    << "05/03/2024 5 marzo ";
    QTest::newRow("the long time naming itself") << "dd/mm/yyyy" << "d mmmm yyyy" << "hh tt" << "tt" << true << "14 ";
}

void TestDateFormat::namedPicturesInsideEachOther()
{
    QFETCH(QString, shortDate);
    QFETCH(QString, longDate);
    QFETCH(QString, longTime);
    QFETCH(QString, picture);
    QFETCH(bool, withTime);
    QFETCH(QString, expected);
    // Starts from the point settings, so separators and the day and month names stay the usual
    // ones and only the three pictures differ from row to row.
    TFormatSettings fs = RegionalSettings::Point();
    fs.ShortDateFormat = shortDate;
    fs.LongDateFormat = longDate;
    fs.LongTimeFormat = longTime;
    const double moment = Moment(QDateTime(QDate(2024, 3, 5), withTime ? QTime(14, 7, 9) : QTime(0, 0)));
    QCOMPARE(FormatDateTime(picture, moment, fs), expected);
}

// Each row: the short date format and separator, the text, and the date it
// reads as (an invalid QDate when it must not read).
void TestDateFormat::strToDate_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");

    const QString dmy = QStringLiteral("dd/mm/yyyy");
    const QString mdy = QStringLiteral("mm/dd/yyyy");
    const QString ymd = QStringLiteral("yyyy/mm/dd");
    const QChar slash = QLatin1Char('/');

    QTest::newRow("DMY") << dmy << slash << "05/03/2024" << QDate(2024, 3, 5);
    QTest::newRow("DMY without leading zeros") << dmy << slash << "5/3/2024" << QDate(2024, 3, 5);
    QTest::newRow("DMY with blanks around") << dmy << slash << "  05/03/2024 " << QDate(2024, 3, 5);
    QTest::newRow("DMY last day of the year") << dmy << slash << "31/12/1999" << QDate(1999, 12, 31);
    QTest::newRow("DMY 29 February of a leap year") << dmy << slash << "29/02/2024" << QDate(2024, 2, 29);
    // An invalid QDate marks text that must be refused. A day past the end of its month is an
    // error and does not roll over into 1 March.
    QTest::newRow("DMY 29 February of a common year") << dmy << slash << "29/02/2023" << QDate();
    QTest::newRow("DMY 31 February") << dmy << slash << "31/02/2023" << QDate();
    QTest::newRow("DMY 31 April") << dmy << slash << "31/04/2024" << QDate();
    QTest::newRow("DMY day 32") << dmy << slash << "32/01/2024" << QDate();
    QTest::newRow("DMY day 0") << dmy << slash << "00/01/2024" << QDate();
    QTest::newRow("DMY month 13") << dmy << slash << "05/13/2024" << QDate();
    QTest::newRow("DMY wrong separator") << dmy << slash << "05-03-2024" << QDate();
    QTest::newRow("DMY trailing text") << dmy << slash << "05/03/2024x" << QDate();
    QTest::newRow("DMY trailing separator") << dmy << slash << "05/03/2024/" << QDate();
    QTest::newRow("DMY four parts") << dmy << slash << "05/03/20/24" << QDate();
    QTest::newRow("DMY empty") << dmy << slash << "" << QDate();
    QTest::newRow("DMY blank") << dmy << slash << "   " << QDate();
    QTest::newRow("DMY one number") << dmy << slash << "05" << QDate();
    QTest::newRow("DMY missing day") << dmy << slash << "/03/2024" << QDate();
    QTest::newRow("DMY letters") << dmy << slash << "ab/cd/efgh" << QDate();
    QTest::newRow("DMY sign") << dmy << slash << "-5/03/2024" << QDate();
    QTest::newRow("DMY with a time is not a date") << dmy << slash << "05/03/2024 10:00" << QDate();

    QTest::newRow("MDY") << mdy << slash << "03/05/2024" << QDate(2024, 3, 5);
    QTest::newRow("MDY 31 December") << mdy << slash << "12/31/2024" << QDate(2024, 12, 31);
    // The order of the picture is binding: 31 is not a month, and the parser must not try day and
    // month the other way round.
    QTest::newRow("MDY rejects a day in the month place") << mdy << slash << "31/12/2024" << QDate();

    QTest::newRow("YMD") << ymd << slash << "2024/03/05" << QDate(2024, 3, 5);
    // Read as year, month and day, this text would ask for day 2024, so it fails.
    QTest::newRow("YMD rejects DMY") << ymd << slash << "05/03/2024" << QDate();
    QTest::newRow("YMD with '-'") << "yyyy-mm-dd" << QChar(QLatin1Char('-')) << "2024-03-05" << QDate(2024, 3, 5);
    QTest::newRow("DMY with '.'") << "dd.mm.yyyy" << QChar(QLatin1Char('.')) << "05.03.2024" << QDate(2024, 3, 5);
    // The picture decides the order of the parts, not their width: yy still accepts a four-digit
    // year.
    QTest::newRow("d/m/yy order is DMY") << "d/m/yy" << slash << "05/03/2024" << QDate(2024, 3, 5);
    // If the quoted y counted, the order would become year first and "03/05/2024" would be refused
    // for its day 2024.
    QTest::newRow("quoted letters do not count") << "'y' mm/dd/yyyy" << slash << "03/05/2024" << QDate(2024, 3, 5);

    // The number of digits typed decides whether a year is windowed, not its value: "0024" stays
    // year 24, whereas "24" would be moved into the window.
    QTest::newRow("four-digit year 0024 is year 24") << dmy << slash << "05/03/0024" << QDate(24, 3, 5);
    QTest::newRow("three-digit year") << dmy << slash << "05/03/999" << QDate(999, 3, 5);
    QTest::newRow("year 10000") << dmy << slash << "05/03/10000" << QDate();
}

void TestDateFormat::strToDate()
{
    QFETCH(QString, format);
    QFETCH(QChar, separator);
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    const TFormatSettings fs = WithShortDate(RegionalSettings::Point(), format, separator);
    // A start value no row expects, so the failing branch can check that a refused text leaves the
    // output variable as it was.
    double v = -1;
    QCOMPARE(TryStrToDate(text, v, fs), expected.isValid());
    if (expected.isValid()) {
        QCOMPARE(v, QDateToDateTime(expected));
        // The throwing form must agree with the Try form on each row: the same value when the text
        // reads, EConvertError when it does not.
        QCOMPARE(StrToDate(text, fs), QDateToDateTime(expected));
    } else {
        QCOMPARE(v, -1.0);
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToDate(text, fs));
    }
}

void TestDateFormat::twoDigitYears_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("twoDigits");

    const int current = QDate::currentDate().year();
    for (int window : {50, 30, 0}) {
        QTest::addRow("window %d, 00", window) << window << 0;
        QTest::addRow("window %d, 99", window) << window << 99;
        QTest::addRow("window %d, this year", window) << window << current % 100;
        QTest::addRow("window %d, next year", window) << window << (current + 1) % 100;
        // This row and the next sit on the two edges of the window, where an error of one year
        // would move the result by a century. In 2024 with a window of 50 they give 74, read as
        // 1974, and 73, read as 2073.
        QTest::addRow("window %d, first year of the window", window) << window << (current - window + 100) % 100;
        QTest::addRow("window %d, last year of the window", window) << window << (current - window + 99) % 100;
    }
}

void TestDateFormat::twoDigitYears()
{
    QFETCH(int, window);
    QFETCH(int, twoDigits);
    TFormatSettings fs = RegionalSettings::Point();
    fs.TwoDigitYearCenturyWindow = window;
    const int year = WindowedYear(twoDigits, window);
    // 5 March exists in every year, so whichever year the window picks, the date can be encoded.
    const double expected = EncodeDate(year, 3, 5);
    QCOMPARE(StrToDate(QStringLiteral("05/03/") + TwoDigits(twoDigits), fs), expected);
    // One digit is windowed the same way.
    if (twoDigits < 10)
        QCOMPARE(StrToDate(QStringLiteral("05/03/%1").arg(twoDigits), fs), expected);
    // The same under the other orders.
    QCOMPARE(StrToDate(QStringLiteral("03/05/") + TwoDigits(twoDigits), WithShortDate(fs, QStringLiteral("mm/dd/yy"), QLatin1Char('/'))), expected);
    // The year comes first here, so the window has to apply to the year part wherever it stands
    // and not just to the last number.
    QCOMPARE(StrToDate(TwoDigits(twoDigits) + QStringLiteral("-03-05"), WithShortDate(fs, QStringLiteral("yy-mm-dd"), QLatin1Char('-'))), expected);
    // Four digits are never windowed.
    QCOMPARE(StrToDate(QStringLiteral("05/03/%1").arg(year), fs), expected);
}

void TestDateFormat::dayAndMonthOnlyIsThisYear()
{
    // Text with two parts has no year and takes the current one; the picture still settles which
    // part is the day, as the second check shows.
    const int year = QDate::currentDate().year();
    QCOMPARE(StrToDate(QStringLiteral("05/03"), RegionalSettings::Point()), EncodeDate(year, 3, 5));
    QCOMPARE(StrToDate(QStringLiteral("03/05"), WithShortDate(RegionalSettings::Point(), QStringLiteral("mm/dd/yyyy"), QLatin1Char('/'))),
             EncodeDate(year, 3, 5));
}

void TestDateFormat::invalidDateErrorNamesTheText()
{
    try {
        StrToDate(QStringLiteral("31/02/2023"), RegionalSettings::Point());
        QFAIL("no exception");
    } catch (const EConvertError &e) {
        // The quotes are part of the text looked for, so the message must show the input exactly
        // as it was typed, between quotes.
        QVERIFY2(e.Message().contains(QStringLiteral("'31/02/2023'")), qPrintable(e.Message()));
    }
}

void TestDateFormat::strToTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("expected");

    QTest::newRow("hours and minutes") << "14:07" << QTime(14, 7);
    QTest::newRow("with seconds") << "14:07:09" << QTime(14, 7, 9);
    QTest::newRow("with milliseconds") << "14:07:09.045" << QTime(14, 7, 9, 45);
    // Digits after the point are a decimal fraction of a second, not a count of milliseconds: .5
    // is 500 ms and .25 is 250 ms.
    QTest::newRow("tenths of a second") << "14:07:09.5" << QTime(14, 7, 9, 500);
    QTest::newRow("hundredths of a second") << "14:07:09.25" << QTime(14, 7, 9, 250);
    // Cut, not rounded: .0459 gives 45 ms, where rounding would give 46.
    QTest::newRow("digits beyond the milliseconds are cut") << "14:07:09.0459" << QTime(14, 7, 9, 45);
    QTest::newRow("one digit each") << "1:2:3" << QTime(1, 2, 3);
    QTest::newRow("pm") << "2:07 pm" << QTime(14, 7);
    QTest::newRow("PM without blank") << "2:07PM" << QTime(14, 7);
    QTest::newRow("12 am is midnight") << "12:00 am" << QTime(0, 0);
    QTest::newRow("12 pm is noon") << "12:00 PM" << QTime(12, 0);
    // A marker is enough to make a lone hour a time; without one, the bare "14" below is refused.
    QTest::newRow("an hour with a marker") << "3 pm" << QTime(15, 0);
    QTest::newRow("midnight") << "0:00" << QTime(0, 0);
    QTest::newRow("last minute") << "23:59:59" << QTime(23, 59, 59);
    QTest::newRow("hour 24") << "24:00" << QTime();
    QTest::newRow("minute 60") << "10:60" << QTime();
    // With a marker the hour must lie between 1 and 12, so both 13 pm and 0 am are refused, though
    // 13:00 and 0:00 read well without one.
    QTest::newRow("13 pm") << "13:00 pm" << QTime();
    QTest::newRow("0 am") << "0:00 am" << QTime();
    QTest::newRow("a bare number") << "14" << QTime();
    QTest::newRow("missing minutes") << "14:" << QTime();
    QTest::newRow("trailing text") << "14:07 xyz" << QTime();
    QTest::newRow("empty") << "" << QTime();
}

void TestDateFormat::strToTime()
{
    QFETCH(QString, text);
    QFETCH(QTime, expected);
    double v = -1;
    // QTime(0, 0) is valid while a default QTime() is not, so the midnight rows still count as
    // texts that must read.
    QCOMPARE(TryStrToTime(text, v, RegionalSettings::Point()), expected.isValid());
    if (expected.isValid())
        QCOMPARE(v, EncodeTime(expected.hour(), expected.minute(), expected.second(), expected.msec()));
}

void TestDateFormat::strToDateTime_data()
{
    QTest::addColumn<bool>("comma");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    const QDate d(2024, 3, 5);
    QTest::newRow("date and time") << false << "05/03/2024 14:07" << QDateTime(d, QTime(14, 7));
    QTest::newRow("date and time with seconds") << false << "05/03/2024 14:07:09" << QDateTime(d, QTime(14, 7, 9));
    // The time has a blank of its own before "pm", which must not be taken for the gap between
    // date and time.
    QTest::newRow("date and 12-hour time") << false << "05/03/2024 2:07 pm" << QDateTime(d, QTime(14, 7));
    QTest::newRow("several blanks between") << false << "05/03/2024   14:07" << QDateTime(d, QTime(14, 7));
    QTest::newRow("date alone") << false << "05/03/2024" << QDateTime(d, QTime(0, 0));
    // Day 0 is 30 December 1899, so this date has a negative day number, yet its time must still
    // count forward from midnight to 18:30.
    QTest::newRow("date before day 0 with a time") << false << "15/06/1850 18:30" << QDateTime(QDate(1850, 6, 15), QTime(18, 30));
    QTest::newRow("time alone is on day 0") << false << "14:07" << QDateTime(QDate(1899, 12, 30), QTime(14, 7));
    QTest::newRow("comma settings") << true << "05.03.2024 14.07.09" << QDateTime(d, QTime(14, 7, 9));
    // Date and time both use '.' here, so only the blank parts them, and the milliseconds follow a
    // comma instead of a point.
    QTest::newRow("comma settings, milliseconds after a comma") << true << "05.03.2024 14.07.09,045" << QDateTime(d, QTime(14, 7, 9, 45));
    QTest::newRow("invalid time") << false << "05/03/2024 25:00" << QDateTime();
    QTest::newRow("a bare hour after the date") << false << "05/03/2024 14" << QDateTime();
    QTest::newRow("trailing text") << false << "05/03/2024 14:07 xyz" << QDateTime();
    QTest::newRow("invalid date") << false << "31/02/2023 10:00" << QDateTime();
    QTest::newRow("point settings' text under comma settings") << true << "05/03/2024 14:07" << QDateTime();
    QTest::newRow("empty") << false << "" << QDateTime();
}

void TestDateFormat::strToDateTime()
{
    QFETCH(bool, comma);
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const TFormatSettings fs = comma ? RegionalSettings::Comma() : RegionalSettings::Point();
    double v = -1;
    QCOMPARE(TryStrToDateTime(text, v, fs), expected.isValid());
    if (expected.isValid()) {
        // QCOMPARE allows doubles a small relative difference. At a day number near 45356 that
        // comes to about 4 ms, still finer than the 45 ms in the comma row.
        QCOMPARE(v, Moment(expected));
        QCOMPARE(StrToDateTime(text, fs), Moment(expected));
    } else {
        QCOMPARE(v, -1.0);
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToDateTime(text, fs));
    }
}

void TestDateFormat::strToDateTimeErrorNamesTheText()
{
    try {
        StrToDateTime(QStringLiteral("05/03/2024 99:00"), RegionalSettings::Point());
        QFAIL("no exception");
    } catch (const EConvertError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("'05/03/2024 99:00'")), qPrintable(e.Message()));
    }
}

void TestDateFormat::formattedDatesReadBack()
{
    for (const auto &fs : {RegionalSettings::Point(), RegionalSettings::Comma()}) {
        // The range runs over the end of a year and through 29 February 2024, so the year change
        // and the leap day are both read back.
        for (QDate q(2023, 12, 25); q <= QDate(2024, 3, 5); q = q.addDays(1)) {
            const double day = QDateToDateTime(q);
            QCOMPARE(StrToDate(DateToStr(day, fs), fs), day);
            // Derives a different time from each date while keeping it valid: the hour stays
            // within 0 to 23 and the minute within 4 to 48. 25 December gives 01:48:30. The 30
            // seconds keep it off midnight, so the time is always written, and the milliseconds
            // stay 0 because the written form has no place for them.
            const double moment = ComposeDateTime(day, EncodeTime(q.day() % 24, q.month() * 4, 30, 0));
            QCOMPARE(StrToDateTime(DateTimeToStr(moment, fs), fs), moment);
        }
    }
}

// Supplies a main() that runs the tests without creating an application object. The .moc file is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_APPLESS_MAIN(TestDateFormat)
#include "tst_dateformat.moc"
