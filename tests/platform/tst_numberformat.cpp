/*
 * Checks the conversion of numbers to text, by picture or in a general 15-digit form, and the
 * strict reading of text back into floats and 32- and 64-bit integers, along with the decimal
 * rounding that yields digit strings. Most tests come in pairs: Qt Test calls the function ending
 * in _data to fill a table, then runs its partner once per row, which fetches the columns by name
 * and compares. Formatting and float parsing get their settings passed in explicitly, from
 * RegionalSettings::Point() or Comma(). The tests share no state, so a single test or row can run
 * alone and in any order.
 */
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "support/RegionalSettings.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Qt Test finds the tests through the meta-object, as private slots, so a test moved out of that
// section still compiles but no longer runs. A renamed test must take its _data partner along, or
// its QFETCH calls find no table.
class TestNumberFormat : public QObject
{
    Q_OBJECT

private slots:
    void formatFloat_data();
    void formatFloat();
    void sections_data();
    void sections();
    void halvesRoundAwayFromZero_data();
    void halvesRoundAwayFromZero();
    void zeroPicturesWriteAsTheGeneralForm_data();
    void zeroPicturesWriteAsTheGeneralForm();
    void roundToDecimals_data();
    void roundToDecimals();
    void notANumber();

    void floatToStr_data();
    void floatToStr();
    void floatToStrReadsBack_data();
    void floatToStrReadsBack();
    void floatToStrOfWholeNumbers();
    void floatToStrOfTheLargestReadsBack_data();
    void floatToStrOfTheLargestReadsBack();

    void strToFloat_data();
    void strToFloat();
    void strToFloatErrorNamesTheText();
    void strToInt_data();
    void strToInt();
    void strToInt64_data();
    void strToInt64();
    void strToIntErrorNamesTheText();
};

// Each row: the picture, the value, and the text under the point settings
// and under the comma settings.
void TestNumberFormat::formatFloat_data()
{
    // The values streamed into a row must follow the order and the exact types of these columns.
    // Writing 5 instead of 5.0 would stream an int into a double column and abort the run; string
    // literals are turned into QString.
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("comma");

    // "0": a whole number, no grouping.
    QTest::newRow("0 of zero") << "0" << 0.0 << "0" << "0";
    QTest::newRow("0 of 7") << "0" << 7.0 << "7" << "7";
    QTest::newRow("0 of 1234567") << "0" << 1234567.0 << "1234567" << "1234567";
    QTest::newRow("0 of 0.49") << "0" << 0.49 << "0" << "0";
    QTest::newRow("0 of 1234.5") << "0" << 1234.5 << "1235" << "1235";
    QTest::newRow("0 of -7") << "0" << -7.0 << "-7" << "-7";
    // The sign is judged after rounding: -0.4 becomes 0, and zero carries no minus. In the "0.00"
    // rows below, -0.004 loses its minus the same way, while -0.005 rounds to -0.01 and keeps it.
    QTest::newRow("0 of -0.4 has no minus") << "0" << -0.4 << "0" << "0";
    QTest::newRow("0 of 123456789012") << "0" << 123456789012.0 << "123456789012" << "123456789012";

    // "00": at least two digits.
    QTest::newRow("00 of 5") << "00" << 5.0 << "05" << "05";
    QTest::newRow("00 of 0") << "00" << 0.0 << "00" << "00";
    QTest::newRow("00 of 31") << "00" << 31.0 << "31" << "31";
    QTest::newRow("00 of 123") << "00" << 123.0 << "123" << "123";
    QTest::newRow("00 of 9.5") << "00" << 9.5 << "10" << "10";
    // The minus does not count as one of the two digits, so -5 still gets its padding zero.
    QTest::newRow("00 of -5") << "00" << -5.0 << "-05" << "-05";

    // "0.00": two decimals, the locale's separator.
    QTest::newRow("0.00 of zero") << "0.00" << 0.0 << "0.00" << "0,00";
    QTest::newRow("0.00 of 1234.5") << "0.00" << 1234.5 << "1234.50" << "1234,50";
    QTest::newRow("0.00 of 0.5") << "0.00" << 0.5 << "0.50" << "0,50";
    // The double nearest to 1.005 lies just below it (1.00499999999999989...), so rounding the
    // exact binary value would give 1.00. Expecting 1.01 means that rounding has to start from the
    // short decimal form. The same goes for 2.675 and 9.995.
    QTest::newRow("0.00 of 1.005") << "0.00" << 1.005 << "1.01" << "1,01";
    QTest::newRow("0.00 of 2.675") << "0.00" << 2.675 << "2.68" << "2,68";
    // The carry runs through both decimals and the units and adds an integer digit: 9.995 becomes
    // 10.00.
    QTest::newRow("0.00 of 9.995") << "0.00" << 9.995 << "10.00" << "10,00";
    QTest::newRow("0.00 of 0.125") << "0.00" << 0.125 << "0.13" << "0,13";
    QTest::newRow("0.00 of 0.004") << "0.00" << 0.004 << "0.00" << "0,00";
    QTest::newRow("0.00 of 0.005") << "0.00" << 0.005 << "0.01" << "0,01";
    QTest::newRow("0.00 of -0.004 has no minus") << "0.00" << -0.004 << "0.00" << "0,00";
    QTest::newRow("0.00 of -0.005") << "0.00" << -0.005 << "-0.01" << "-0,01";
    QTest::newRow("0.00 of -1234.567") << "0.00" << -1234.567 << "-1234.57" << "-1234,57";
    QTest::newRow("0.00 of 1e-10") << "0.00" << 1e-10 << "0.00" << "0,00";

    // "00#": three digits; the '#' after the zeros still writes the units.
    QTest::newRow("00# of 0") << "00#" << 0.0 << "000" << "000";
    QTest::newRow("00# of 5") << "00#" << 5.0 << "005" << "005";
    QTest::newRow("00# of 42") << "00#" << 42.0 << "042" << "042";
    QTest::newRow("00# of 99") << "00#" << 99.0 << "099" << "099";
    QTest::newRow("00# of 123") << "00#" << 123.0 << "123" << "123";
    // The placeholders set a minimum width only: a value with more digits than the picture keeps
    // all of them.
    QTest::newRow("00# of 1234") << "00#" << 1234.0 << "1234" << "1234";
    QTest::newRow("00# of 4.5") << "00#" << 4.5 << "005" << "005";

    // '#' placeholders only: nothing but significant digits.
    QTest::newRow("# of 0") << "#" << 0.0 << "" << "";
    QTest::newRow("# of 12") << "#" << 12.0 << "12" << "12";
    QTest::newRow("## of 5") << "##" << 5.0 << "5" << "5";
    QTest::newRow("#0 of 5") << "#0" << 5.0 << "5" << "5";
    // An optional '#' decimal leaves out a trailing zero, so 12.5 is not written as 12.50. When no
    // decimals remain, as for 12 in the next row, the separator goes too.
    QTest::newRow("#.## of 12.5") << "#.##" << 12.5 << "12.5" << "12,5";
    QTest::newRow("#.## of 12") << "#.##" << 12.0 << "12" << "12";
    // With '#' before the point, the lone zero of the integer part is not significant either, so
    // the text begins with the separator.
    QTest::newRow("#.## of 0.5") << "#.##" << 0.5 << ".5" << ",5";
    QTest::newRow("0.## of 12.345") << "0.##" << 12.345 << "12.35" << "12,35";
    QTest::newRow("0.## of 12.1") << "0.##" << 12.1 << "12.1" << "12,1";
    // A '0' forces the decimals up to its own place, even through a '#' on its left: 12.1 gives
    // 12.10 here but 12.1 under "0.##".
    QTest::newRow("0.#0 of 12.1") << "0.#0" << 12.1 << "12.10" << "12,10";

    // No integer placeholder: the integer digits go before the point.
    QTest::newRow(".00 of 0.5") << ".00" << 0.5 << ".50" << ",50";
    QTest::newRow(".00 of 12.5") << ".00" << 12.5 << "12.50" << "12,50";
    QTest::newRow(".00 of 0") << ".00" << 0.0 << ".00" << ",00";

    // Grouping.
    QTest::newRow("#,##0.00 of 1234567.891") << "#,##0.00" << 1234567.891 << "1,234,567.89" << "1.234.567,89";
    QTest::newRow("#,##0.00 of 0") << "#,##0.00" << 0.0 << "0.00" << "0,00";
    QTest::newRow("#,##0.00 of 12") << "#,##0.00" << 12.0 << "12.00" << "12,00";
    // Rounding comes before grouping: 999.999 first becomes 1000.00, and only then is it seen to
    // need a thousands separator.
    QTest::newRow("#,##0.00 of 999.999") << "#,##0.00" << 999.999 << "1,000.00" << "1.000,00";
    QTest::newRow("#,##0.00 of 100000") << "#,##0.00" << 100000.0 << "100,000.00" << "100.000,00";
    QTest::newRow("#,##0.00 of -1234.5") << "#,##0.00" << -1234.5 << "-1,234.50" << "-1.234,50";
    QTest::newRow("#,##0 of 1234") << "#,##0" << 1234.0 << "1,234" << "1.234";
    QTest::newRow("#,##0 of 123") << "#,##0" << 123.0 << "123" << "123";
    QTest::newRow("#,##0 of 1000000") << "#,##0" << 1000000.0 << "1,000,000" << "1.000.000";
    QTest::newRow("#,##0 of 0.4") << "#,##0" << 0.4 << "0" << "0";
    QTest::newRow("#,# of 1234567") << "#,#" << 1234567.0 << "1,234,567" << "1.234.567";
    // Padding zeros are grouped like real digits: 5 is filled to 0005 and then split into 0,005.
    QTest::newRow("0,000 of 5") << "0,000" << 5.0 << "0,005" << "0.005";
    // In a picture the comma is a switch for grouping, not a character to be written in its place,
    // so it works even after the decimals.
    QTest::newRow("#,##0.00 with a trailing comma") << "#,##0.00," << 1234.5 << "1,234.50" << "1.234,50";

    // Literal text, quoted and unquoted.
    QTest::newRow("quoted prefix") << "'$'#,##0.00" << 1234.5 << "$1,234.50" << "$1.234,50";
    QTest::newRow("double-quoted suffix") << "0.00 \"kg\"" << 1.5 << "1.50 kg" << "1,50 kg";
    // Inside quotes, '#', '0' and '.' lose their meaning. Only the last 0 of this picture is a
    // placeholder, and it takes the 5.
    QTest::newRow("quoted placeholders are text") << "'#0.'0" << 5.0 << "#0.5" << "#0.5";
    QTest::newRow("quoted prefix with zero fill") << "'No. '000" << 7.0 << "No. 007" << "No. 007";
    // Digits are dealt to the placeholders from the right, and the literal keeps its place between
    // them: 34 goes after the dash, 12 before it. In the next row 5 is filled to 0005 and becomes
    // 00-05.
    QTest::newRow("literal between digits") << "00-00" << 1234.0 << "12-34" << "12-34";
    QTest::newRow("literal between digits, short value") << "00-00" << 5.0 << "00-05" << "00-05";
    QTest::newRow("unquoted literal after") << "0%" << 50.0 << "50%" << "50%";
    // The minus goes in front of the whole text, ahead of the leading literal, rather than next to
    // the digits.
    QTest::newRow("minus before the literal") << "'$'0.00" << -5.0 << "-$5.00" << "-$5,00";

    // Scientific notation.
    QTest::newRow("0.00E+00 of 12345") << "0.00E+00" << 12345.0 << "1.23E+04" << "1,23E+04";
    QTest::newRow("0.00E+00 of 0.000123") << "0.00E+00" << 0.000123 << "1.23E-04" << "1,23E-04";
    // With E- a positive exponent is written without a sign, where E+ gives 1.23E+04 for the same
    // value.
    QTest::newRow("0.00E-00 of 12345") << "0.00E-00" << 12345.0 << "1.23E04" << "1,23E04";
    // 99.99 is 9.999 times ten, and 9.999 to one decimal is 10.0. The mantissa must then go back
    // to one integer digit, 1.0, and the exponent rises from 1 to 2.
    QTest::newRow("0.0E+0 of 99.99 carries") << "0.0E+0" << 99.99 << "1.0E+2" << "1,0E+2";

    // No picture: the general format.
    QTest::newRow("empty picture") << "" << 1234.5 << "1234.5" << "1234,5";
}

// Runs each row under both settings. The picture stays the same, with '.' as its point and ',' as
// its grouping mark; only the separators in the result change.
void TestNumberFormat::formatFloat()
{
    QFETCH(QString, picture);
    QFETCH(double, value);
    QFETCH(QString, point);
    QFETCH(QString, comma);
    QCOMPARE(FormatFloat(picture, value, RegionalSettings::Point()), point);
    QCOMPARE(FormatFloat(picture, value, RegionalSettings::Comma()), comma);
}

// A picture splits at ';' into sections for positive, negative and zero values, in that order.
// These rows pin down which section is chosen and what happens when one is empty or absent.
void TestNumberFormat::sections_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    const QString three = QStringLiteral("0.00;(0.00);'cero'");
    QTest::newRow("positive section") << three << 5.0 << "5.00";
    // A negative section receives the value without its sign, so the picture has to show the sign
    // by itself, here with parentheses. Adding a minus as well would give -(5.00).
    QTest::newRow("negative section") << three << -5.0 << "(5.00)";
    QTest::newRow("zero section") << three << 0.0 << "cero";
    // The section is settled by the rounded value, not the raw one: -0.001 has two decimals to go
    // into, becomes 0.00, and so counts as zero rather than negative.
    QTest::newRow("a value that rounds to zero takes the zero section") << three << -0.001 << "cero";
    QTest::newRow("two sections, negative") << "0.00;(0.00)" << -1234.5 << "(1234.50)";
    QTest::newRow("two sections, zero uses the first") << "0.00;(0.00)" << 0.0 << "0.00";
    // An empty negative section is not an empty result: the first section is used and the minus is
    // put in front, giving -3.00.
    QTest::newRow("empty negative section keeps the minus") << "0.00;;'-'" << -3.0 << "-3.00";
    QTest::newRow("empty negative section, zero") << "0.00;;'-'" << 0.0 << "-";
    QTest::newRow("empty zero section uses the first") << "0;(0);" << 0.0 << "0";
    // The quoted ';' is literal text inside one section, so the two zeros around it share the
    // digits of 12.
    QTest::newRow("a quoted ';' does not split") << "0' ; '0" << 12.0 << "1 ; 2";
    // The minus here comes from the quoted text of the negative section, not from the formatter.
    QTest::newRow("negative section with grouping") << "#,##0;'-'#,##0" << -1234567.0 << "-1,234,567";
}

void TestNumberFormat::sections()
{
    QFETCH(QString, picture);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(picture, value, RegionalSettings::Point()), expected);
}

// Halves go away from zero, not to the even neighbour: 2.5 gives 3 where rounding to even would
// give 2, and -2.5 gives -3.
void TestNumberFormat::halvesRoundAwayFromZero_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0.5") << "0" << 0.5 << "1";
    QTest::newRow("1.5") << "0" << 1.5 << "2";
    QTest::newRow("2.5") << "0" << 2.5 << "3";
    QTest::newRow("-0.5") << "0" << -0.5 << "-1";
    QTest::newRow("-2.5") << "0" << -2.5 << "-3";
    QTest::newRow("0.05 to one decimal") << "0.0" << 0.05 << "0.1";
    // The doubles for 0.15 and 0.35 lie just below the half (0.35 is held as
    // 0.34999999999999997...), yet both must round up as the decimal texts suggest.
    QTest::newRow("0.15 to one decimal") << "0.0" << 0.15 << "0.2";
    QTest::newRow("0.25 to one decimal") << "0.0" << 0.25 << "0.3";
    QTest::newRow("0.35 to one decimal") << "0.0" << 0.35 << "0.4";
    QTest::newRow("1.25 to one decimal") << "0.0" << 1.25 << "1.3";
    QTest::newRow("-0.25 to one decimal") << "0.0" << -0.25 << "-0.3";
    // Guards the other side: this value really is below 1.005, so leniency towards binary error
    // must not push it up to 1.01.
    QTest::newRow("1.0049999 stays down") << "0.00" << 1.0049999 << "1.00";
    QTest::newRow("1234.5675 to three decimals") << "0.000" << 1234.5675 << "1234.568";
    QTest::newRow("9.5 carries") << "0" << 9.5 << "10";
    // The carry passes through two nines and widens the integer part: 99.95 becomes 100.0.
    QTest::newRow("99.95 carries twice") << "0.0" << 99.95 << "100.0";
}

void TestNumberFormat::halvesRoundAwayFromZero()
{
    QFETCH(QString, picture);
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(FormatFloat(picture, value, RegionalSettings::Point()), expected);
}

// A picture of zeros alone is written by a shorter path. With an empty
// negative section added, the same picture goes the general way, which must
// give the same text.
void TestNumberFormat::zeroPicturesWriteAsTheGeneralForm_data()
{
    // The rows vary only the picture. The values are made in the test itself, and the whole list
    // is run against every picture.
    QTest::addColumn<QString>("picture");
    QTest::newRow("amount") << QStringLiteral("0.00");
    QTest::newRow("two places") << QStringLiteral("00");
    QTest::newRow("wide") << QStringLiteral("0000.0000");
    QTest::newRow("point, no decimals") << QStringLiteral("0.");
    QTest::newRow("one zero") << QStringLiteral("0");
}

void TestNumberFormat::zeroPicturesWriteAsTheGeneralForm()
{
    QFETCH(QString, picture);
    // Starts with the edges: both zeros, halves of a cent and their near neighbours, carries, and
    // magnitudes from the smallest subnormal (5e-324) to the largest double.
    std::vector<double> values = {0.0, -0.0, 0.005, -0.005, 0.004999, 0.5, -0.5, 1.005, 2.675, 9.995, -9.995,
                                  99.999, 1234.5, -1234.5, 1e15, 123456789012.345, 1e-300, 5e-324, 1e300, -1e300,
                                  std::numeric_limits<double>::max()};
    // And a spread of magnitudes, signs and fractions.
    uint64_t state = 88172645463325252ULL;
    for (int i = 0; i < 2000; ++i) {
        // These three steps are a xorshift generator. With its fixed start it gives the same
        // values on each run, so a failure can be repeated. The state must not be zero, since
        // shifting and xoring zero yields zero for ever.
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // The top 53 bits divided by 2^53 give a number from 0 up to but not including 1, and 53
        // bits fit a double exactly.
        const double unit = static_cast<double>(state >> 11) / 9007199254740992.0;
        // The exponent runs from -6 (i = 0) to 12 (i = 18) and starts over. As 19 is odd, each
        // power meets both signs in turn.
        values.push_back((i % 2 ? -1 : 1) * unit * std::pow(10.0, i % 19 - 6));
        // Dividing a whole number by 200 gives steps of 0.005, and odd ones land on half a cent:
        // 201 / 200 = 1.005. Random values alone would hardly ever hit such ties.
        values.push_back(std::round(unit * 1e6) / 200.0); // halves of cents
    }
    // QCOMPARE leaves the test at the first mismatch, so a failing row reports one pair of texts
    // out of all the values and settings tried.
    for (const double v : values)
        for (const TFormatSettings &fs : {RegionalSettings::Point(), RegionalSettings::Comma()})
            QCOMPARE(FormatFloat(picture, v, fs), FormatFloat(picture + QLatin1Char(';'), v, fs));
}

void TestNumberFormat::roundToDecimals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<QString>("integerDigits");
    QTest::addColumn<QString>("fractionDigits");

    QTest::newRow("123.5 to 2") << 123.5 << 2 << false << "123" << "50";
    // The fraction digits are text with their leading zeros kept: "05" and "5" would be different
    // values after the point.
    QTest::newRow("12.05 to 2") << 12.05 << 2 << false << "12" << "05";
    QTest::newRow("0.999 to 2") << 0.999 << 2 << false << "1" << "00";
    // The sign lives in its own flag, and the digit strings hold the magnitude alone.
    QTest::newRow("-3.5 to 1") << -3.5 << 1 << true << "3" << "5";
    QTest::newRow("-3.5 to 0") << -3.5 << 0 << true << "4" << "";
    QTest::newRow("7.6 to 0") << 7.6 << 0 << false << "8" << "";
    QTest::newRow("negative decimals count as 0") << 7.6 << -2 << false << "8" << "";
    QTest::newRow("zero") << 0.0 << 3 << false << "0" << "000";
    QTest::newRow("-0.001 to 2 is zero, unsigned") << -0.001 << 2 << false << "0" << "00";
    // The double for 0.1 is slightly above it, and its exact expansion to 20 decimals would end in
    // 555. The expected digits are the short form filled up with zeros.
    QTest::newRow("0.1 to 20") << 0.1 << 20 << false << "0" << "10000000000000000000";
    // 10^20 is beyond the range of a 64-bit integer, so the digits cannot be produced by way of
    // one.
    QTest::newRow("1e20 to 0") << 1e20 << 0 << false << "100000000000000000000" << "";
}

void TestNumberFormat::roundToDecimals()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(bool, negative);
    QFETCH(QString, integerDigits);
    QFETCH(QString, fractionDigits);
    const DecimalText t = RoundToDecimals(value, decimals);
    QCOMPARE(t.negative, negative);
    QCOMPARE(t.integerDigits, integerDigits);
    QCOMPARE(t.fractionDigits, fractionDigits);
    // IsZero must hold exactly when both strings consist of zeros: "0" and "00" have three zeros
    // in three characters, while "12" and "05" have one in four.
    QCOMPARE(t.IsZero(), (integerDigits + fractionDigits).count(QLatin1Char('0')) == (integerDigits + fractionDigits).size());
}

// Values without digits are written as words, whatever the picture asks for, and only infinity
// carries a minus here.
void TestNumberFormat::notANumber()
{
    const auto fs = RegionalSettings::Point();
    QCOMPARE(FormatFloat(QStringLiteral("0.00"), std::nan(""), fs), QStringLiteral("NAN"));
    QCOMPARE(FormatFloat(QStringLiteral("0.00"), HUGE_VAL, fs), QStringLiteral("INF"));
    QCOMPARE(FormatFloat(QStringLiteral("0.00"), -HUGE_VAL, fs), QStringLiteral("-INF"));
    QCOMPARE(FloatToStr(std::nan(""), fs), QStringLiteral("NAN"));
    // Rounding has no digits to return for NaN, so it throws where formatting gives a word. Code
    // that asks for digits has to deal with NaN first.
    QVERIFY_THROWS_EXCEPTION(EConvertError, RoundToDecimals(std::nan(""), 2));
}

void TestNumberFormat::floatToStr_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("point");
    QTest::addColumn<QString>("comma");

    QTest::newRow("zero") << 0.0 << "0" << "0";
    QTest::newRow("negative zero") << -0.0 << "0" << "0";
    QTest::newRow("one") << 1.0 << "1" << "1";
    QTest::newRow("12") << 12.0 << "12" << "12";
    QTest::newRow("100") << 100.0 << "100" << "100";
    QTest::newRow("123.5") << 123.5 << "123.5" << "123,5";
    QTest::newRow("-1.5") << -1.5 << "-1.5" << "-1,5";
    QTest::newRow("0.1") << 0.1 << "0.1" << "0,1";
    // The sum is held as 0.30000000000000004. Fifteen significant digits round that away, and the
    // trailing zeros are dropped.
    QTest::newRow("0.1 + 0.2 at 15 digits") << 0.1 + 0.2 << "0.3" << "0,3";
    QTest::newRow("one third, 15 digits") << 1.0 / 3.0 << "0.333333333333333" << "0,333333333333333";
    QTest::newRow("two thirds, rounded") << 2.0 / 3.0 << "0.666666666666667" << "0,666666666666667";
    QTest::newRow("123.456") << 123.456 << "123.456" << "123,456";
    QTest::newRow("largest plain") << 999999999999999.0 << "999999999999999" << "999999999999999";
    QTest::newRow("10^14") << 1e14 << "100000000000000" << "100000000000000";
    // Plain notation ends just below 10^15. The exponent is written without a plus and without
    // padding: 1E15.
    QTest::newRow("10^15 is scientific") << 1e15 << "1E15" << "1E15";
    QTest::newRow("16 digits round to 15") << 1234567890123456.0 << "1.23456789012346E15" << "1,23456789012346E15";
    QTest::newRow("1.5E20") << 1.5e20 << "1.5E20" << "1,5E20";
    QTest::newRow("1E100") << 1e100 << "1E100" << "1E100";
    QTest::newRow("-2.5E30") << -2.5e30 << "-2.5E30" << "-2,5E30";
    // At the small end 0.00001 is still plain, and 0.0000099 two rows on is already scientific.
    // The limit goes by magnitude, not by the number of digits: 0.000012345 stays plain.
    QTest::newRow("0.00001 is plain") << 0.00001 << "0.00001" << "0,00001";
    QTest::newRow("0.000012345 is plain") << 0.000012345 << "0.000012345" << "0,000012345";
    QTest::newRow("0.0000099 is scientific") << 0.0000099 << "9.9E-6" << "9,9E-6";
    QTest::newRow("1E-7") << 1e-7 << "1E-7" << "1E-7";
    QTest::newRow("-0.00001234 is plain") << -0.00001234 << "-0.00001234" << "-0,00001234";
    QTest::newRow("-1.234E-6") << -0.000001234 << "-1.234E-6" << "-1,234E-6";
    QTest::newRow("1E-300") << 1e-300 << "1E-300" << "1E-300";
    QTest::newRow("15 significant digits stay") << 9999999999999.99 << "9999999999999.99" << "9999999999999,99";
    QTest::newRow("16 significant digits round") << 99999999999999.99 << "100000000000000" << "100000000000000";
    // The notation is chosen after rounding to 15 digits. The raw value is below 10^15 and would
    // be plain, but it rounds up to 10^15 and so takes the exponent form. The row above rounds to
    // 10^14 and stays plain.
    QTest::newRow("999999999999999.9 rounds up to 10^15") << 999999999999999.9 << "1E15" << "1E15";
    // Rounded up, 15 digits would name a number beyond the largest double.
    QTest::newRow("the largest double is cut") << std::numeric_limits<double>::max() << "1.79769313486231E308"
                                               << "1,79769313486231E308";
    // The largest magnitude is 1.7976931348623157E308. Rounded to 15 digits it would end in 232
    // and lie out of range, so the extra digits are cut off, towards zero, leaving 231.
    QTest::newRow("the lowest double is cut") << std::numeric_limits<double>::lowest() << "-1.79769313486231E308"
                                              << "-1,79769313486231E308";
    // This value has only 14 significant digits, so nothing needs rounding up and the cut must not
    // alter it.
    QTest::newRow("below the cut, rounding stays") << 1.7976931348623e308 << "1.7976931348623E308" << "1,7976931348623E308";
}

void TestNumberFormat::floatToStr()
{
    QFETCH(double, value);
    QFETCH(QString, point);
    QFETCH(QString, comma);
    QCOMPARE(FloatToStr(value, RegionalSettings::Point()), point);
    QCOMPARE(FloatToStr(value, RegionalSettings::Comma()), comma);
}

// Whole numbers below 10^15 are written by a shorter path: as the general
// form with 15 digits writes them.
void TestNumberFormat::floatToStrOfWholeNumbers()
{
    // Whole numbers of this size are held exactly by a double, so QString::number without decimals
    // serves as an independent reference.
    for (const double v : {1.0, -1.0, 7.0, 800000001.0, -123456789.0, 999999999999999.0, -999999999999999.0, 1e14,
                           562949953421311.0})
        QCOMPARE(FloatToStr(v, RegionalSettings::Point()), QString::number(v, 'f', 0));
    // From 10^15 on, the exponent form.
    QCOMPARE(FloatToStr(1e15, RegionalSettings::Point()), QStringLiteral("1E15"));
    QCOMPARE(FloatToStr(-1234567890123456.0, RegionalSettings::Point()), QStringLiteral("-1.23456789012346E15"));
}

void TestNumberFormat::floatToStrReadsBack_data()
{
    QTest::addColumn<double>("value");
    QTest::newRow("0.1") << 0.1;
    QTest::newRow("123456.789") << 123456.789;
    QTest::newRow("-42.125") << -42.125;
    QTest::newRow("1.5E20") << 1.5e20;
    QTest::newRow("3.25E-9") << 3.25e-9;
}

void TestNumberFormat::floatToStrReadsBack()
{
    QFETCH(double, value);
    // Writing and reading must use the same settings, or the separator would be refused. QCOMPARE
    // compares doubles fuzzily, to about 12 significant digits.
    for (const auto &fs : {RegionalSettings::Point(), RegionalSettings::Comma()})
        QCOMPARE(StrToFloat(FloatToStr(value, fs), fs), value);
}

// Every finite double, the largest ones too, is written as a text that reads
// back as a number within the 15 digits written.
void TestNumberFormat::floatToStrOfTheLargestReadsBack_data()
{
    QTest::addColumn<double>("value");
    const double max = std::numeric_limits<double>::max();
    QTest::newRow("largest") << max;
    QTest::newRow("lowest") << -max;
    QTest::newRow("one step below the largest") << std::nextafter(max, 0.0);
    // After 15 digits this value goes on with 51, so ordinary rounding would also lift it to
    // 1.79769313486232E308, above the largest double. The cut must therefore cover a range of
    // values, not just the maximum itself.
    QTest::newRow("1.79769313486232E308 rounded down") << 1.7976931348623151e308;
}

void TestNumberFormat::floatToStrOfTheLargestReadsBack()
{
    QFETCH(double, value);
    double back = 0;
    const QString text = FloatToStr(value, RegionalSettings::Point());
    QVERIFY2(TryStrToFloat(text, back, RegionalSettings::Point()), qPrintable(text));
    // Cutting loses less than one unit of the 15th digit, 1E294 against about 1.8E308, which is
    // some 5.6E-15 of the value. The limit of 1e-14 is just wide enough for that.
    QVERIFY2(std::fabs(back - value) <= std::fabs(value) * 1e-14, qPrintable(text));
}

// Each row: the text, whether it reads under the point settings and its
// value, whether it reads under the comma settings and its value.
void TestNumberFormat::strToFloat_data()
{
    // Where a row says false, the value beside it is a filler that the test does not compare.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("pointOk");
    QTest::addColumn<double>("pointValue");
    QTest::addColumn<bool>("commaOk");
    QTest::addColumn<double>("commaValue");

    QTest::newRow("integer") << "12" << true << 12.0 << true << 12.0;
    QTest::newRow("point decimal") << "-12.5" << true << -12.5 << false << 0.0;
    QTest::newRow("comma decimal") << "12,5" << false << 0.0 << true << 12.5;
    QTest::newRow("blanks around") << "  7  " << true << 7.0 << true << 7.0;
    QTest::newRow("plus sign") << "+3" << true << 3.0 << true << 3.0;
    QTest::newRow("exponent") << "1e3" << true << 1000.0 << true << 1000.0;
    QTest::newRow("negative exponent") << "15E-1" << true << 1.5 << true << 1.5;
    QTest::newRow("exponent with plus") << "2E+2" << true << 200.0 << true << 200.0;
    // Digits on one side of the separator are enough. These two rows fail under the comma settings
    // only because the point is not their decimal separator.
    QTest::newRow("no integer digits") << ".5" << true << 0.5 << false << 0.0;
    QTest::newRow("no fraction digits") << "5." << true << 5.0 << false << 0.0;
    QTest::newRow("leading zeros") << "007" << true << 7.0 << true << 7.0;
    QTest::newRow("empty") << "" << false << 0.0 << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0 << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0 << false << 0.0;
    QTest::newRow("trailing letters") << "12abc" << false << 0.0 << false << 0.0;
    QTest::newRow("thousands separators") << "1,234.5" << false << 0.0 << false << 0.0;
    // Under the comma settings the point is the thousands separator, and grouping is not accepted
    // on input. The text must be refused rather than read as 1234 or as 1.234.
    QTest::newRow("grouped integer under comma") << "1.234" << true << 1.234 << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0 << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0 << false << 0.0;
    QTest::newRow("two signs") << "--1" << false << 0.0 << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0 << false << 0.0;
    QTest::newRow("exponent alone") << "e5" << false << 0.0 << false << 0.0;
    // C's strtod takes hexadecimal, "inf" and "nan"; this reader must accept none of them.
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0 << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0 << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0 << false << 0.0;
    // A number too large for a double is a failure, not an infinity.
    QTest::newRow("overflow") << "1e999" << false << 0.0 << false << 0.0;
    QTest::newRow("blank inside") << "1 000" << false << 0.0 << false << 0.0;
}

void TestNumberFormat::strToFloat()
{
    QFETCH(QString, text);
    QFETCH(bool, pointOk);
    QFETCH(double, pointValue);
    QFETCH(bool, commaOk);
    QFETCH(double, commaValue);
    // Pairs each settings object with its own expectations, so the same checks run for both.
    const struct
    {
        TFormatSettings fs;
        bool ok;
        double value;
    } cases[] = {{RegionalSettings::Point(), pointOk, pointValue}, {RegionalSettings::Comma(), commaOk, commaValue}};
    for (const auto &c : cases) {
        // No row expects -99, so the marker shows whether a failed read wrote to the output
        // variable.
        double v = -99;
        QCOMPARE(TryStrToFloat(text, v, c.fs), c.ok);
        if (c.ok) {
            QCOMPARE(v, c.value);
            QCOMPARE(StrToFloat(text, c.fs), c.value);
        } else {
            QCOMPARE(v, -99.0); // untouched on failure
            // The throwing form must refuse exactly the texts for which the Try form returns
            // false.
            QVERIFY_THROWS_EXCEPTION(EConvertError, StrToFloat(text, c.fs));
        }
    }
}

void TestNumberFormat::strToFloatErrorNamesTheText()
{
    try {
        StrToFloat(QStringLiteral("12x5"), RegionalSettings::Point());
        // Reached only if nothing was thrown; QFAIL then records the failure and ends the test.
        QFAIL("no exception");
    } catch (const EConvertError &e) {
        // The quotes are part of what is searched for: the message has to set the rejected text
        // apart from its own words.
        QVERIFY2(e.Message().contains(QStringLiteral("'12x5'")), qPrintable(e.Message()));
    }
}

void TestNumberFormat::strToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("positive") << "42" << true << 42;
    QTest::newRow("negative") << "-42" << true << -42;
    QTest::newRow("plus sign") << "+42" << true << 42;
    QTest::newRow("leading blanks") << "   42" << true << 42;
    QTest::newRow("leading zeros") << "007" << true << 7;
    QTest::newRow("hexadecimal with $") << "$FF" << true << 255;
    QTest::newRow("hexadecimal with 0x") << "0x1f" << true << 31;
    // The sign stands before the prefix, and the digits after it are hexadecimal: 10 is 16, so the
    // result is -16.
    QTest::newRow("negative hexadecimal") << "-$10" << true << -16;
    QTest::newRow("largest") << "2147483647" << true << std::numeric_limits<int>::max();
    // The magnitude 2147483648 is one more than the largest int, so the range check has to take
    // the sign into account.
    QTest::newRow("smallest") << "-2147483648" << true << std::numeric_limits<int>::min();
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("blank") << "  " << false << 0;
    // Blanks are allowed in front only, unlike in StrToFloat, which accepts them on both sides.
    QTest::newRow("trailing blank") << "42 " << false << 0;
    QTest::newRow("blank inside") << "4 2" << false << 0;
    QTest::newRow("decimal") << "12.0" << false << 0;
    QTest::newRow("exponent") << "1e3" << false << 0;
    QTest::newRow("too large") << "2147483648" << false << 0;
    QTest::newRow("too small") << "-2147483649" << false << 0;
    // This text overflows 64 bits as well, so passing through a wider integer is not enough unless
    // overflow is noticed there too.
    QTest::newRow("far too large") << "99999999999999999999999" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("sign alone") << "-" << false << 0;
    QTest::newRow("$ alone") << "$" << false << 0;
    QTest::newRow("0x alone") << "0x" << false << 0;
    QTest::newRow("bad hexadecimal digit") << "$1G" << false << 0;
    QTest::newRow("hexadecimal letters without prefix") << "FF" << false << 0;
    // U+0663 is the Arabic-Indic digit three, which Unicode classes as a decimal digit; only ASCII
    // digits may pass.
    QTest::newRow("non-ASCII digits") << QString::fromUtf16(u"\u0663") << false << 0;
}

void TestNumberFormat::strToInt()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    int32_t v = -99;
    QCOMPARE(TryStrToInt(text, v), ok);
    // No row has -7 as its value, so the default cannot be mistaken for a number that was read.
    QCOMPARE(StrToIntDef(text, -7), ok ? value : -7);
    if (ok) {
        QCOMPARE(v, value);
        QCOMPARE(StrToInt(text), value);
    } else {
        QCOMPARE(v, -99);
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt(text));
    }
}

void TestNumberFormat::strToInt64_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("value");

    QTest::newRow("beyond 32 bits") << "2147483648" << true << qint64(2147483648LL);
    QTest::newRow("largest") << "9223372036854775807" << true << std::numeric_limits<qint64>::max();
    QTest::newRow("smallest") << "-9223372036854775808" << true << std::numeric_limits<qint64>::min();
    QTest::newRow("too large") << "9223372036854775808" << false << qint64(0);
    QTest::newRow("too small") << "-9223372036854775809" << false << qint64(0);
    QTest::newRow("largest hexadecimal") << "$7FFFFFFFFFFFFFFF" << true << std::numeric_limits<qint64>::max();
    // This is 2^63, one above the largest value. Taken as a bit pattern it would turn into the
    // smallest negative number, so it must be refused instead.
    QTest::newRow("hexadecimal too large") << "$8000000000000000" << false << qint64(0);
}

void TestNumberFormat::strToInt64()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(qint64, value);
    int64_t v = -99;
    QCOMPARE(TryStrToInt64(text, v), ok);
    if (ok) {
        // int64_t and qint64 can be different types of the same width (long and long long), and
        // QCOMPARE wants both sides to have one type, hence the casts.
        QCOMPARE(qint64(v), value);
        QCOMPARE(qint64(StrToInt64(text)), value);
    } else {
        QVERIFY_THROWS_EXCEPTION(EConvertError, StrToInt64(text));
    }
}

void TestNumberFormat::strToIntErrorNamesTheText()
{
    try {
        StrToInt(QStringLiteral("12a"));
        QFAIL("no exception");
    } catch (const EConvertError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("'12a'")), qPrintable(e.Message()));
    }
    // The 64-bit reader must name the text in the same way, so it gets its own check.
    try {
        StrToInt64(QStringLiteral("x"));
        QFAIL("no exception");
    } catch (const EConvertError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("'x'")), qPrintable(e.Message()));
    }
}

// Generates a main without an application object, so tests added here cannot rely on an event
// loop. As the Q_OBJECT class is defined in a source file, the moc output has to be included after
// it, or its meta-object would be missing at link time.
QTEST_APPLESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
