/*
 * Checks fixed-width padding, numbers written as text, rounding through a picture, and the tests
 * of whether a Variant can be taken as a number or a date. The format settings are global to the
 * process and several tests switch them to a comma locale, so init puts the point locale back
 * before each row. FormatearNumero and FStFormatearFlotante must give the same text under either
 * locale, while FormatFloatDef reads and writes with the current separator. FormatearFloat does
 * both steps under the same settings, so its result stays the same. The last test reaches some of
 * the same helpers through GnTextNumbers, without an instance.
 */
#include "gnlibre/DtmGnLibre.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "support/RegionalSettings.h"

#include <QtTest>

#include <cmath>

// Makes Variant usable as a column type, for the tables below that hold values of many kinds.
Q_DECLARE_METATYPE(Variant)

// Fixed-width fields and numbers written as text, run on the utility
// module's instance.
class TstTextNumbers : public QObject
{
    Q_OBJECT

private:
    TDtmGnLibre lib;

private slots:
    void init();

    void corregirLongitud_data();
    void corregirLongitud();

    void formatearNumero_data();
    void formatearNumero();

    void fstFormatearFlotante_data();
    void fstFormatearFlotante();

    void formatearFloat_data();
    void formatearFloat();
    void formatearFloatCannotReadBack_data();
    void formatearFloatCannotReadBack();

    void formatFloatDef_data();
    void formatFloatDef();
    void formatFloatDefUnderACommaLocale();

    void esNumero_data();
    void esNumero();
    void esFecha_data();
    void esFecha();

    void reachableWithoutAnInstance();
};

// Qt Test calls this before each row as well as before each test, so a comma locale set by one row
// does not reach the next.
void TstTextNumbers::init()
{
    SetFormatSettings(RegionalSettings::Point());
}

// Each row: width, text, truncation selector, fill, justification selector
// and the result.
void TstTextNumbers::corregirLongitud_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("truncation");
    QTest::addColumn<QChar>("fill");
    QTest::addColumn<QChar>("justification");
    QTest::addColumn<QString>("expected");

    const QChar D(u'D'), I(u'I'), d(u'd'), i(u'i'), X(u'X'), zero(u'0'), blank(u' ');

    // Too short: the justification decides.
    QTest::newRow("fill right-aligned with zeros") << 5 << "ABC" << D << zero << D << "00ABC";
    QTest::newRow("fill left-aligned with blanks") << 5 << "ABC" << I << blank << I << "ABC  ";
    // Only the selector that the case needs is looked at: X is no valid truncation, but a short
    // text is not cut.
    QTest::newRow("fill ignores the truncation selector") << 5 << "ABC" << X << zero << D << "00ABC";
    QTest::newRow("fill with any character") << 6 << "12" << D << QChar(u'*') << I << "12****";
    QTest::newRow("empty text filled") << 3 << "" << D << zero << D << "000";
    QTest::newRow("twelve zeros") << 12 << "0" << I << zero << I << "000000000000";
    QTest::newRow("fill, lower-case d") << 5 << "ABC" << D << zero << d << "";
    QTest::newRow("fill, lower-case i") << 5 << "ABC" << I << blank << i << "";
    QTest::newRow("fill, another selector") << 5 << "ABC" << D << zero << X << "";
    QTest::newRow("fill, a null selector") << 5 << "ABC" << D << zero << QChar() << "";

    // Too long: the truncation decides.
    QTest::newRow("cut keeping the left") << 2 << "ABCD" << D << zero << D << "AB";
    QTest::newRow("cut keeping the right") << 2 << "ABCD" << I << blank << I << "CD";
    QTest::newRow("cut ignores the justification selector") << 2 << "ABCD" << D << zero << X << "AB";
    QTest::newRow("cut to one keeping the right") << 1 << "ABCD" << I << blank << D << "D";
    QTest::newRow("cut, lower-case d") << 2 << "ABCD" << d << zero << D << "";
    QTest::newRow("cut, lower-case i") << 2 << "ABCD" << i << zero << I << "";
    QTest::newRow("cut, another selector") << 2 << "ABCD" << X << zero << D << "";
    // At a width of 0 or below nothing can be kept, whichever end was chosen.
    QTest::newRow("width 0") << 0 << "ABCD" << D << zero << D << "";
    QTest::newRow("width 0 keeping the right") << 0 << "ABCD" << I << zero << I << "";
    QTest::newRow("negative width") << -3 << "ABCD" << D << zero << D << "";
    QTest::newRow("negative width keeping the right") << -3 << "ABCD" << I << zero << I << "";
    // The lowest int16_t value; its negation does not fit in 16 bits.
    QTest::newRow("smallest width") << -32768 << "ABCD" << I << zero << I << "";

    // The exact width: unchanged, whatever the selectors.
    QTest::newRow("exact width") << 4 << "ABCD" << D << zero << D << "ABCD";
    // Neither filling nor cutting is needed, so invalid selectors go unnoticed.
    QTest::newRow("exact width, other selectors") << 4 << "ABCD" << X << zero << QChar(u'?') << "ABCD";
    QTest::newRow("exact width, lower case") << 4 << "ABCD" << d << zero << i << "ABCD";
    QTest::newRow("empty text, width 0") << 0 << "" << X << zero << X << "";
    // A length of 0 is more than -1, so this counts as too long and is cut to nothing.
    QTest::newRow("empty text, negative width") << -1 << "" << D << zero << D << "";

    // Lengths count UTF-16 code units.
    QTest::newRow("accented text") << 6 << "Nómina" << D << zero << D << "Nómina";
    // The emoji is a surrogate pair with a length of 2, so width 3 leaves room for one blank.
    QTest::newRow("an emoji counts two") << 3 << QString::fromUtf16(u"\U0001F600") << D << blank << I << QString::fromUtf16(u"\U0001F600 ");
    QTest::newRow("long field") << 200 << "x" << D << blank << I << QStringLiteral("x") + QString(199, QLatin1Char(' '));
    // The highest int16_t value.
    QTest::newRow("largest width") << 32767 << "" << D << zero << D << QString(32767, QLatin1Char('0'));
}

void TstTextNumbers::corregirLongitud()
{
    QFETCH(int, width);
    QFETCH(QString, text);
    QFETCH(QChar, truncation);
    QFETCH(QChar, fill);
    QFETCH(QChar, justification);
    QFETCH(QString, expected);
    // The column is an int and is narrowed here, so the widths in the table have to stay within
    // int16_t.
    const QString result = lib.CorregirLongitud(int16_t(width), text, truncation, fill, justification);
    QCOMPARE(result, expected);
    // A result with text in it must have exactly the width asked for. The rows with a width of 0
    // or less expect an empty text and skip this check.
    if (!expected.isEmpty())
        QCOMPARE(result.size(), qsizetype(width));
}

// The number is rounded as a whole before its digits are split, so a carry reaches the integer
// part: 0.999 to two decimals becomes 1.00.
void TstTextNumbers::formatearNumero_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("123.5, point, 2") << 123.5 << "." << 2 << "123.50";
    // An empty separator runs the digits together, and the reader has to know the number of
    // decimals: 12350 stands for 123.50.
    QTest::newRow("123.5, no separator, 2") << 123.5 << "" << 2 << "12350";
    QTest::newRow("12.05, comma, 2") << 12.05 << "," << 2 << "12,05";
    QTest::newRow("12.75, point, 2") << 12.75 << "." << 2 << "12.75";
    QTest::newRow("0.999 rounds up") << 0.999 << "." << 2 << "1.00";
    QTest::newRow("-3.5, point, 1") << -3.5 << "." << 1 << "-3.5";
    // The separator is written even when no decimals follow it; only an empty one leaves a bare
    // integer, as in the next row.
    QTest::newRow("7 with no decimals ends in the separator") << 7.0 << "." << 0 << "7.";
    QTest::newRow("7.6, no separator, 0") << 7.6 << "" << 0 << "8";
    QTest::newRow("negative decimals count as 0") << 7.6 << "." << -2 << "8.";
    // Rounding half to even would give 2 here.
    QTest::newRow("half rounds away from zero") << 2.5 << "" << 0 << "3";
    QTest::newRow("negative half rounds away from zero") << -2.5 << "" << 0 << "-3";
    // The double nearest to 1.005 lies slightly below it, so rounding the stored value would give
    // 1.00. The expected 1.01 needs the rounding to work on the decimal digits.
    QTest::newRow("1.005 to 2") << 1.005 << "." << 2 << "1.01";
    QTest::newRow("zero") << 0.0 << "." << 2 << "0.00";
    QTest::newRow("below one") << 0.05 << "." << 2 << "0.05";
    // The zeros at the front of the fraction must be kept, or 3.007 would read as 3.7.
    QTest::newRow("a fraction with leading zeros") << 3.007 << "." << 3 << "3.007";
    QTest::newRow("a separator of several characters") << 1.5 << " dec " << 1 << "1 dec 5";
    QTest::newRow("no grouping") << 1234567.891 << "." << 2 << "1234567.89";
    // Without the separator the digits form a number far beyond 32 bits.
    QTest::newRow("large amount") << 98765432109.87 << "" << 2 << "9876543210987";
    QTest::newRow("negative amount without separator") << -1234.5 << "" << 2 << "-123450";
    // The sign is dropped once the rounded digits are all zero.
    QTest::newRow("negative rounding to zero has no sign") << -0.001 << "." << 2 << "0.00";
    // The digits past the precision of a double are written as zeros, not as the tail of its
    // binary value, which would end in 555.
    QTest::newRow("many decimals") << 0.1 << "." << 20 << "0.10000000000000000000";
}

void TstTextNumbers::formatearNumero()
{
    QFETCH(double, number);
    QFETCH(QString, separator);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(lib.FormatearNumero(number, separator, int16_t(decimals)), expected);
    // The locale plays no part.
    SetFormatSettings(RegionalSettings::Comma());
    QCOMPARE(lib.FormatearNumero(number, separator, int16_t(decimals)), expected);
}

// Numbers are written with at most 15 significant digits and without trailing zeros. The
// scientific form has a bare E, with no plus sign and no padding of the exponent.
void TstTextNumbers::fstFormatearFlotante_data()
{
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("expected");

    QTest::newRow("123.5") << 123.5 << "123.5";
    QTest::newRow("0.1") << 0.1 << "0.1";
    QTest::newRow("12") << 12.0 << "12";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative") << -0.5 << "-0.5";
    // The digits beyond the fifteenth are lost, so this text does not read back as exactly the
    // same double.
    QTest::newRow("15 significant digits") << 1.0 / 3.0 << "0.333333333333333";
    QTest::newRow("large, scientific") << 1.5e20 << "1.5E20";
    QTest::newRow("small, scientific") << 1.5e-7 << "1.5E-7";
    QTest::newRow("smallest plain") << 0.00001 << "0.00001";
    // Fifteen integer digits still fit in the plain form; 1.5e20 above would need twenty-one.
    QTest::newRow("largest plain") << 123456789012345.0 << "123456789012345";
}

void TstTextNumbers::fstFormatearFlotante()
{
    QFETCH(double, number);
    QFETCH(QString, expected);
    // A point whatever the locale's decimal separator.
    SetFormatSettings(RegionalSettings::Comma());
    QCOMPARE(lib.FStFormatearFlotante(number), expected);
    SetFormatSettings(RegionalSettings::Point());
    QCOMPARE(lib.FStFormatearFlotante(number), expected);
    TFormatSettings es = TFormatSettings::FromLocale(QLocale(QStringLiteral("es_CO")));
    // Makes sure that the locale really has a comma, or this last pass would only repeat the point
    // case.
    QCOMPARE(es.DecimalSeparator, QLatin1Char(','));
    SetFormatSettings(es);
    QCOMPARE(lib.FStFormatearFlotante(number), expected);
}

void TstTextNumbers::formatearFloat_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("number");
    QTest::addColumn<double>("expected");

    QTest::newRow("0.0 of 1.25") << "0.0" << 1.25 << 1.3;
    QTest::newRow("0 of -2.5") << "0" << -2.5 << -3.0;
    QTest::newRow("0 of 2.4") << "0" << 2.4 << 2.0;
    QTest::newRow("0.00 of 1.005") << "0.00" << 1.005 << 1.01;
    // Stored slightly below 2.675, yet it has to round up as the decimal digits say.
    QTest::newRow("0.00 of 2.675") << "0.00" << 2.675 << 2.68;
    QTest::newRow("0.00 of -0.004 is zero") << "0.00" << -0.004 << 0.0;
    QTest::newRow("00 of 5") << "00" << 5.0 << 5.0;
    // The digits before the point are a minimum, not a limit: 42.5 is written 043 and reads back
    // as 43.
    QTest::newRow("00# of 42.5") << "00#" << 42.5 << 43.0;
    QTest::newRow("0.### of 3.14159") << "0.###" << 3.14159 << 3.142;
    QTest::newRow("0.0000 of 1234.56785") << "0.0000" << 1234.56785 << 1234.5679;
    QTest::newRow("#.## of 0.5") << "#.##" << 0.5 << 0.5;
}

void TstTextNumbers::formatearFloat()
{
    QFETCH(QString, picture);
    QFETCH(double, number);
    QFETCH(double, expected);
    // QCOMPARE compares doubles with a small relative tolerance, so a difference in the last bit
    // does not fail a row.
    QCOMPARE(lib.FormatearFloat(picture, number), expected);
    // The text is read back under the same settings, so a comma locale
    // rounds alike.
    SetFormatSettings(RegionalSettings::Comma());
    QCOMPARE(lib.FormatearFloat(picture, number), expected);
}

// The written text has to be a plain number to be read back. 1234 with the grouping picture
// becomes 1,234, and reading does not accept the group separator.
void TstTextNumbers::formatearFloatCannotReadBack_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<double>("number");

    QTest::newRow("grouping of 1234") << "#,##0" << 1234.0;
    QTest::newRow("grouping with decimals") << "#,##0.00" << 1234567.5;
    QTest::newRow("literal text") << "0.00 'kg'" << 1.5;
    // The '#' leaves out a digit that is not needed, so zero produces an empty text, which is no
    // number.
    QTest::newRow("a '#' picture of zero writes nothing") << "#" << 0.0;
}

void TstTextNumbers::formatearFloatCannotReadBack()
{
    QFETCH(QString, picture);
    QFETCH(double, number);
    try {
        // The settings stay the same until the handler, so the text written there again matches
        // the one that the helper failed to read.
        lib.FormatearFloat(picture, number);
        QFAIL("no exception");
    } catch (const EConvertError &e) {
        // The message names the text that could not be read.
        const QString written = FormatFloat(picture, number);
        QVERIFY2(e.Message().contains(QLatin1Char('\'') + written + QLatin1Char('\'')), qPrintable(e.Message()));
    }
    // Grouping that the number does not reach reads back.
    if (picture == QLatin1String("#,##0"))
        QCOMPARE(lib.FormatearFloat(picture, 999.4), 999.0);
}

// The default replaces a null or a value that cannot become a number. Whichever is used goes
// through the picture.
void TstTextNumbers::formatFloatDef_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<Variant>("value");
    QTest::addColumn<double>("fallback");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a number") << "0.00" << Variant(3.14159) << 0.0 << "3.14";
    QTest::newRow("an integer") << "0.00" << Variant(int32_t(7)) << 0.0 << "7.00";
    QTest::newRow("a numeric text") << "0.00" << Variant("2.5") << 0.0 << "2.50";
    QTest::newRow("a text that is not a number") << "0.00" << Variant("abc") << 0.0 << "0.00";
    // The default is rounded like any other number, so 9.999 is not written as given.
    QTest::newRow("a text that is not a number, another default") << "0.00" << Variant("abc") << 9.999 << "10.00";
    QTest::newRow("null writes the default") << "0.00" << Variant::Null() << 1.5 << "1.50";
    // An unassigned Variant converts to 0 without an error, so the default of 1.5 is not used; a
    // null, as in the row above, does use it.
    QTest::newRow("empty is zero, not the default") << "0.00" << Variant() << 1.5 << "0.00";
    QTest::newRow("true is -1") << "0" << Variant(true) << 5.0 << "-1";
    // The fraction is half a day, and the half rounds away from zero; half to even would give
    // 45356.
    QTest::newRow("a date is its day count") << "0" << Variant::FromDate(45356.5) << 1.0 << "45357";
    // Currency holds four exact decimals, so 12.345 is a true half and goes up.
    QTest::newRow("currency") << "0.00" << Variant::FromCurrency(12.345) << 0.0 << "12.35";
    QTest::newRow("an array writes the default") << "0" << Variant::CreateArray(2) << 4.0 << "4";
    QTest::newRow("grouping picture") << "#,##0.00" << Variant(1234567.891) << 0.0 << "1,234,567.89";
    // The picture asks for at least three digits, which fills with zeros at the front.
    QTest::newRow("00# of a number") << "00#" << Variant(int32_t(7)) << 0.0 << "007";
}

void TstTextNumbers::formatFloatDef()
{
    QFETCH(QString, picture);
    QFETCH(Variant, value);
    QFETCH(double, fallback);
    QFETCH(QString, expected);
    // Kept to show that the call leaves its argument alone: a text such as "2.5" must still be a
    // text afterwards.
    const Variant before = value;
    QCOMPARE(lib.FormatFloatDef(picture, value, fallback), expected);
    QCOMPARE(int(value.kind()), int(before.kind()));
    // Nulls are checked apart, so that the result does not depend on how the comparison treats two
    // of them.
    QVERIFY(value == before || (value.IsNull() && before.IsNull()));
}

void TstTextNumbers::formatFloatDefUnderACommaLocale()
{
    // Under a comma locale a text is a number when it reads with the comma.
    SetFormatSettings(RegionalSettings::Comma());
    QCOMPARE(lib.FormatFloatDef(QStringLiteral("0.00"), Variant("2,5"), 0), QStringLiteral("2,50"));
    // The point is not the decimal separator here, so the text does not read as a number and the
    // default 0 is written, itself with a comma.
    QCOMPARE(lib.FormatFloatDef(QStringLiteral("0.00"), Variant("2.5"), 0), QStringLiteral("0,00"));
}

// Each row: a value of some kind and whether it can be taken as a number.
void TstTextNumbers::esNumero_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<bool>("expected");

    // An empty value converts to 0 and so counts as a number; a null does not. FormatFloatDef
    // makes the same distinction.
    QTest::newRow("empty") << Variant() << true;
    QTest::newRow("null") << Variant::Null() << false;
    QTest::newRow("int8") << Variant(int8_t(-1)) << true;
    QTest::newRow("int16") << Variant(int16_t(300)) << true;
    QTest::newRow("int32") << Variant(int32_t(70000)) << true;
    QTest::newRow("int64") << Variant(int64_t(1) << 40) << true;
    QTest::newRow("uint8") << Variant(uint8_t(200)) << true;
    QTest::newRow("uint16") << Variant(uint16_t(60000)) << true;
    QTest::newRow("uint32") << Variant(uint32_t(4000000000u)) << true;
    // One more than the largest signed 64-bit value, so it must not be forced through int64_t.
    QTest::newRow("uint64") << Variant(uint64_t(1) << 63) << true;
    QTest::newRow("single") << Variant(1.5f) << true;
    QTest::newRow("double") << Variant(-2.25) << true;
    QTest::newRow("currency") << Variant::FromCurrency(10.5) << true;
    QTest::newRow("date") << Variant::FromDate(45356.5) << true;
    QTest::newRow("boolean") << Variant(false) << true;
    QTest::newRow("numeric text") << Variant("123") << true;
    QTest::newRow("decimal text") << Variant("-12.5") << true;
    QTest::newRow("text with blanks") << Variant(" 7 ") << true;
    QTest::newRow("letters") << Variant("abc") << false;
    QTest::newRow("empty text") << Variant("") << false;
    // This row and the next fail for the same character: under the point locale the comma is
    // neither a decimal separator nor accepted as grouping.
    QTest::newRow("decimal comma under a point locale") << Variant("12,5") << false;
    QTest::newRow("grouped text") << Variant("1,234") << false;
    QTest::newRow("date text") << Variant("05/03/2024") << false;
    QTest::newRow("array") << Variant::CreateArray(1) << false;
    // The byte holds the digit 1, but bytes are not read as text.
    QTest::newRow("bytes") << Variant::FromBytes("1") << false;
}

void TstTextNumbers::esNumero()
{
    QFETCH(Variant, value);
    QFETCH(bool, expected);
    QCOMPARE(lib.EsNumero(value), expected);
}

// Each row: a value of some kind and whether it can be taken as a date.
void TstTextNumbers::esFecha_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<bool>("expected");

    // Empty converts to 0, which is day zero of the calendar and so a valid date.
    QTest::newRow("empty") << Variant() << true;
    QTest::newRow("null") << Variant::Null() << false;
    // Day counts may be negative: this is the day before day zero, 1899-12-29.
    QTest::newRow("int8") << Variant(int8_t(-1)) << true;
    QTest::newRow("int16") << Variant(int16_t(300)) << true;
    QTest::newRow("int32") << Variant(int32_t(45356)) << true;
    QTest::newRow("int64") << Variant(int64_t(45356)) << true;
    // A number counts as a date only while its day count stays within the calendar. 2^40 days
    // would be about three thousand million years.
    QTest::newRow("int64 beyond the calendar") << Variant(int64_t(1) << 40) << false;
    QTest::newRow("uint8") << Variant(uint8_t(1)) << true;
    QTest::newRow("uint16") << Variant(uint16_t(1)) << true;
    QTest::newRow("uint32") << Variant(uint32_t(45356)) << true;
    QTest::newRow("uint64") << Variant(uint64_t(45356)) << true;
    QTest::newRow("single") << Variant(1.5f) << true;
    QTest::newRow("double") << Variant(45356.75) << true;
    QTest::newRow("double beyond the calendar") << Variant(1e10) << false;
    QTest::newRow("currency") << Variant::FromCurrency(45356.5) << true;
    QTest::newRow("date") << Variant::FromDate(45356.5) << true;
    QTest::newRow("boolean") << Variant(true) << true;
    QTest::newRow("date text") << Variant("05/03/2024") << true;
    QTest::newRow("date and time text") << Variant("05/03/2024 10:30") << true;
    // A time alone is enough; it stands for a fraction of day zero.
    QTest::newRow("time text") << Variant("10:30") << true;
    // The calendar is checked and not just the shape of the text, as February has no day 31.
    QTest::newRow("impossible date text") << Variant("31/02/2023") << false;
    // The fields must come in the order of the current settings, which do not put the year first.
    QTest::newRow("date text in another order") << Variant("2024/03/05") << false;
    QTest::newRow("letters") << Variant("abc") << false;
    QTest::newRow("empty text") << Variant("") << false;
    QTest::newRow("array") << Variant::CreateArray(1) << false;
    QTest::newRow("bytes") << Variant::FromBytes("x") << false;
}

void TstTextNumbers::esFecha()
{
    QFETCH(Variant, value);
    QFETCH(bool, expected);
    QCOMPARE(lib.EsFecha(value), expected);
}

// The results repeat rows of the tables above, so both ways of calling must agree on them,
// including that a null is no number while an empty value is one.
void TstTextNumbers::reachableWithoutAnInstance()
{
    QCOMPARE(GnTextNumbers::CorregirLongitud(5, QStringLiteral("ABC"), u'D', u'0', u'D'), QStringLiteral("00ABC"));
    QCOMPARE(GnTextNumbers::FormatearNumero(123.5, QStringLiteral("."), 2), QStringLiteral("123.50"));
    QVERIFY(!GnTextNumbers::EsNumero(Variant::Null()));
    QVERIFY(!GnTextNumbers::EsFecha(Variant::Null()));
    QVERIFY(GnTextNumbers::EsNumero(Variant()));
}

QTEST_MAIN(TstTextNumbers)
#include "tst_textnumbers.moc"
