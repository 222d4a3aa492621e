/*
 * Pins down how a value that can hold many kinds converts, compares and copies. Most tests are
 * pairs: a data function fills a table with a value and its expected result, and the function of
 * the same name runs once per row, with a marker in the expected column for conversions that must
 * raise. Text conversions depend on process-wide regional settings, so init puts the point-decimal
 * settings back before each run. Taken together the tables define which conversions are allowed,
 * and a change to one conversion can also alter equality and ordering between kinds.
 */
#include "platform/DateFormat.h"
#include "platform/Exception.h"
#include "platform/Variant.h"
#include "support/RegionalSettings.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Registers the type with Qt's meta-type system, which test columns of type Variant go through.
// The macro belongs at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Variant)

namespace {

// Lets a table row write an array as a braced list, nested lists included.
Variant Array(std::vector<Variant> elements)
{
    return Variant(std::move(elements));
}

// Dates are counted in days, with day 0 on 30 December 1899, and the fraction is the time of day.
// 14:00 is 14/24, about 0.5833.
const double Tuesday = 45356.0;                          // 5 March 2024
const double TuesdayAfternoon = 45356.0 + 14.0 / 24.0;   // 5 March 2024 14:00

} // namespace

class TestVariant : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void kinds_data();
    void kinds();
    void toDouble_data();
    void toDouble();
    void toInteger_data();
    void toInteger();
    void toString_data();
    void toString();
    void toDate_data();
    void toDate();
    void toBoolean_data();
    void toBoolean();
    void textsFollowTheSettingsInForce();
    void castErrorNamesBothKinds();
    void currency();

    void equality_data();
    void equality();
    void compare_data();
    void compare();
    void compareFails_data();
    void compareFails();

    void arrays();
    void arraysAreCopiedOnWrite();
    void bytes();
    void qtValues_data();
    void qtValues();
    void toQVariant();
};

void TestVariant::init()
{
    // One test switches to comma decimals, and this call keeps that from reaching the tests after
    // it.
    SetFormatSettings(RegionalSettings::Point());
}

// A date is neither numeric nor ordinal, though it converts to a number. A boolean is ordinal but
// not numeric.
void TestVariant::kinds_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("numeric");
    QTest::addColumn<bool>("ordinal");

    using K = Variant::Kind;
    QTest::newRow("empty") << Variant() << int(K::Empty) << "Empty" << false << false;
    QTest::newRow("null") << Variant::Null() << int(K::Null) << "Null" << false << false;
    QTest::newRow("int8") << Variant(int8_t(-5)) << int(K::Int8) << "ShortInt" << true << true;
    QTest::newRow("int16") << Variant(int16_t(-5)) << int(K::Int16) << "SmallInt" << true << true;
    QTest::newRow("int32") << Variant(int32_t(-5)) << int(K::Int32) << "Integer" << true << true;
    QTest::newRow("int64") << Variant(int64_t(-5)) << int(K::Int64) << "Int64" << true << true;
    QTest::newRow("uint8") << Variant(uint8_t(5)) << int(K::UInt8) << "Byte" << true << true;
    QTest::newRow("uint16") << Variant(uint16_t(5)) << int(K::UInt16) << "Word" << true << true;
    QTest::newRow("uint32") << Variant(uint32_t(5)) << int(K::UInt32) << "LongWord" << true << true;
    QTest::newRow("uint64") << Variant(uint64_t(5)) << int(K::UInt64) << "UInt64" << true << true;
    QTest::newRow("single") << Variant(1.5f) << int(K::Single) << "Single" << true << false;
    QTest::newRow("double") << Variant(1.5) << int(K::Double) << "Double" << true << false;
    QTest::newRow("currency") << Variant::FromCurrency(1.5) << int(K::Currency) << "Currency" << true << false;
    QTest::newRow("date") << Variant::FromDate(Tuesday) << int(K::Date) << "Date" << false << false;
    QTest::newRow("string") << Variant("abc") << int(K::String) << "String" << false << false;
    QTest::newRow("boolean") << Variant(true) << int(K::Boolean) << "Boolean" << false << true;
    QTest::newRow("array") << Variant::CreateArray(2) << int(K::Array) << "Array" << false << false;
    QTest::newRow("bytes") << Variant::FromBytes("ab") << int(K::Bytes) << "Bytes" << false << false;
}

void TestVariant::kinds()
{
    QFETCH(Variant, value);
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(bool, numeric);
    QFETCH(bool, ordinal);
    // Kinds are compared as int because that is how the table column carries them.
    QCOMPARE(int(value.kind()), kind);
    QCOMPARE(value.KindName(), name);
    QCOMPARE(value.IsNumeric(), numeric);
    QCOMPARE(value.IsOrdinal(), ordinal);
    QCOMPARE(value.IsEmpty(), kind == int(Variant::Kind::Empty));
    QCOMPARE(value.IsNull(), kind == int(Variant::Kind::Null));
    // Checked against the two separate questions instead of a third table column, so the three
    // answers cannot drift apart.
    QCOMPARE(value.IsEmptyOrNull(), value.IsEmpty() || value.IsNull());
    QCOMPARE(value.IsString(), kind == int(Variant::Kind::String));
    QCOMPARE(value.IsArray(), kind == int(Variant::Kind::Array));
}

// Each row: the value and its number, or NaN when the conversion must fail.
void TestVariant::toDouble_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<double>("expected");

    // NaN marks a row that must raise. It cannot clash with a real result here, since no row
    // expects NaN as a value.
    const double fails = std::nan("");
    QTest::newRow("empty is zero") << Variant() << 0.0;
    QTest::newRow("null fails") << Variant::Null() << fails;
    QTest::newRow("int8") << Variant(int8_t(-128)) << -128.0;
    QTest::newRow("int16") << Variant(int16_t(32767)) << 32767.0;
    // Written as a subtraction because 2147483648 does not fit in an int, so negating that literal
    // would not be int arithmetic.
    QTest::newRow("int32") << Variant(int32_t(-2147483647 - 1)) << -2147483648.0;
    QTest::newRow("int64") << Variant(int64_t(1) << 40) << 1099511627776.0;
    QTest::newRow("uint8") << Variant(uint8_t(255)) << 255.0;
    QTest::newRow("uint16") << Variant(uint16_t(65535)) << 65535.0;
    QTest::newRow("uint32") << Variant(uint32_t(4294967295u)) << 4294967295.0;
    QTest::newRow("uint64") << Variant(uint64_t(1) << 63) << 9223372036854775808.0;
    QTest::newRow("single") << Variant(0.25f) << 0.25;
    QTest::newRow("double") << Variant(-12.75) << -12.75;
    QTest::newRow("currency") << Variant::FromCurrency(12.3456) << 12.3456;
    QTest::newRow("date") << Variant::FromDate(TuesdayAfternoon) << TuesdayAfternoon;
    // True converts to -1, not 1. Equality, dates and integers follow the same rule in their own
    // tables.
    QTest::newRow("true is -1") << Variant(true) << -1.0;
    QTest::newRow("false is 0") << Variant(false) << 0.0;
    QTest::newRow("numeric text") << Variant("12.5") << 12.5;
    QTest::newRow("numeric text with blanks") << Variant(" -3 ") << -3.0;
    QTest::newRow("text with exponent") << Variant("1e3") << 1000.0;
    // The decimal mark must be the one of the settings in force, and grouping marks are refused in
    // numbers altogether.
    QTest::newRow("text with a comma fails") << Variant("12,5") << fails;
    QTest::newRow("text with grouping fails") << Variant("1,234.5") << fails;
    // An empty text is no number and fails, whereas an empty value is zero.
    QTest::newRow("empty text fails") << Variant("") << fails;
    QTest::newRow("letters fail") << Variant("abc") << fails;
    QTest::newRow("array fails") << Variant::CreateArray(1) << fails;
    QTest::newRow("bytes fail") << Variant::FromBytes("12") << fails;
}

void TestVariant::toDouble()
{
    QFETCH(Variant, value);
    QFETCH(double, expected);
    // NaN is unequal to itself, so the marker has to be tested with isnan and not by comparison.
    if (std::isnan(expected)) {
        QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, value.AsDouble());
    } else {
        QCOMPARE(value.AsDouble(), expected);
    }
}

// Each row: the value and its integer, or `fails` with the kind of error.
void TestVariant::toInteger_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<QString>("error"); // empty, "cast" or "overflow"

    QTest::newRow("empty") << Variant() << qint64(0) << "";
    QTest::newRow("null") << Variant::Null() << qint64(0) << "cast";
    QTest::newRow("int32") << Variant(int32_t(42)) << qint64(42) << "";
    QTest::newRow("uint32") << Variant(uint32_t(4000000000u)) << qint64(4000000000LL) << "";
    // The largest uint64 is about twice the largest int64, so it must raise instead of wrapping
    // round to -1.
    QTest::newRow("uint64 beyond int64") << Variant(std::numeric_limits<uint64_t>::max()) << qint64(0) << "overflow";
    // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Ordinary
    // rounding would give 3, 4 and -3.
    QTest::newRow("double rounds half to even, 2.5") << Variant(2.5) << qint64(2) << "";
    QTest::newRow("double rounds half to even, 3.5") << Variant(3.5) << qint64(4) << "";
    QTest::newRow("double rounds half to even, -2.5") << Variant(-2.5) << qint64(-2) << "";
    QTest::newRow("double 2.6") << Variant(2.6) << qint64(3) << "";
    // 1e19 is above the int64 limit of about 9.22e18.
    QTest::newRow("double too large") << Variant(1e19) << qint64(0) << "overflow";
    QTest::newRow("infinity") << Variant(HUGE_VAL) << qint64(0) << "overflow";
    QTest::newRow("currency 2.5") << Variant::FromCurrency(2.5) << qint64(2) << "";
    // Currency keeps four decimals, so 2.5001 is above the half and rounds up to 3, while 2.5 is a
    // tie and goes to 2.
    QTest::newRow("currency 2.5001") << Variant::FromCurrency(2.5001) << qint64(3) << "";
    // The afternoon is past the middle of the day, so 45356.58 rounds to 45357, the day after.
    // Code that wants the calendar day of a date must not get it this way.
    QTest::newRow("date") << Variant::FromDate(TuesdayAfternoon) << qint64(45357) << "";
    QTest::newRow("true") << Variant(true) << qint64(-1) << "";
    QTest::newRow("integer text") << Variant("42") << qint64(42) << "";
    // 255 is 15 times 16 plus 15; the dollar sign introduces hexadecimal digits.
    QTest::newRow("hexadecimal text") << Variant("$FF") << qint64(255) << "";
    // A text that is no integer is read as a decimal number and rounded like one, so the tie in
    // "2.5" goes to 2.
    QTest::newRow("decimal text") << Variant("2.5") << qint64(2) << "";
    QTest::newRow("letters") << Variant("abc") << qint64(0) << "cast";
    QTest::newRow("array") << Variant::CreateArray(1) << qint64(0) << "cast";
}

void TestVariant::toInteger()
{
    QFETCH(Variant, value);
    QFETCH(qint64, expected);
    QFETCH(QString, error);
    // The two markers stand for two failures: "cast" for a kind or text that has no number,
    // "overflow" for a number that exists but does not fit.
    if (error == QLatin1String("cast")) {
        QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, value.AsInt64());
        QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, value.AsInteger());
    } else if (error == QLatin1String("overflow")) {
        QVERIFY_THROWS_EXCEPTION(EVariantError, value.AsInt64());
    } else {
        QCOMPARE(qint64(value.AsInt64()), expected);
        // A value can fit 64 bits and still be too large for 32. For 4000000000, AsInt64 succeeds
        // and AsInteger must raise, because the int32 limit is 2147483647.
        if (expected >= std::numeric_limits<int32_t>::min() && expected <= std::numeric_limits<int32_t>::max())
            QCOMPARE(qint64(value.AsInteger()), expected);
        else
            QVERIFY_THROWS_EXCEPTION(EVariantError, value.AsInteger());
    }
}

void TestVariant::toString_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<QString>("expected"); // "<fails>" when AsString must fail

    QTest::newRow("empty") << Variant() << "";
    QTest::newRow("null fails") << Variant::Null() << "<fails>";
    QTest::newRow("text") << Variant("abc") << "abc";
    QTest::newRow("int8") << Variant(int8_t(-5)) << "-5";
    QTest::newRow("int64") << Variant(std::numeric_limits<int64_t>::min()) << "-9223372036854775808";
    QTest::newRow("uint64") << Variant(std::numeric_limits<uint64_t>::max()) << "18446744073709551615";
    QTest::newRow("double") << Variant(1234.5) << "1234.5";
    // The text has 15 significant digits, fewer than a double holds, so converting it back need
    // not give the same bits.
    QTest::newRow("double, general format") << Variant(1.0 / 3.0) << "0.333333333333333";
    QTest::newRow("single") << Variant(0.5f) << "0.5";
    QTest::newRow("currency") << Variant::FromCurrency(12.5) << "12.5";
    // A date at midnight is written without a time; the next row shows that another time of day
    // adds it, seconds included.
    QTest::newRow("date") << Variant::FromDate(Tuesday) << "05/03/2024";
    QTest::newRow("date and time") << Variant::FromDate(TuesdayAfternoon) << "05/03/2024 14:00:00";
    QTest::newRow("true") << Variant(true) << "True";
    QTest::newRow("false") << Variant(false) << "False";
    QTest::newRow("array fails") << Variant::CreateArray(1) << "<fails>";
}

void TestVariant::toString()
{
    QFETCH(Variant, value);
    QFETCH(QString, expected);
    if (expected == QLatin1String("<fails>")) {
        QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, value.AsString());
        // Null is where the two conversions part: AsString raises, while ToString and VarToStr
        // give an empty text.
        if (value.IsNull()) {
            QCOMPARE(value.ToString(), QString());
            QCOMPARE(VarToStr(value), QString());
        }
    } else {
        QCOMPARE(value.AsString(), expected);
        QCOMPARE(value.ToString(), expected);
        QCOMPARE(VarToStr(value), expected);
    }
}

// Each row: the value and its date, or NaN when the conversion must fail.
void TestVariant::toDate_data()
{
    QTest::addColumn<Variant>("value");
    QTest::addColumn<double>("expected");

    const double fails = std::nan("");
    QTest::newRow("empty is day 0") << Variant() << 0.0;
    QTest::newRow("null fails") << Variant::Null() << fails;
    QTest::newRow("date") << Variant::FromDate(TuesdayAfternoon) << TuesdayAfternoon;
    QTest::newRow("double") << Variant(Tuesday) << Tuesday;
    QTest::newRow("integer") << Variant(int32_t(45356)) << Tuesday;
    QTest::newRow("negative double") << Variant(-1.25) << -1.25;
    // A number is taken as a count of days, but just within the range of the calendar.
    QTest::newRow("double beyond the calendar fails") << Variant(1e10) << fails;
    // Follows from true being -1: it is the day before day 0.
    QTest::newRow("boolean") << Variant(true) << -1.0;
    QTest::newRow("date text") << Variant("05/03/2024") << Tuesday;
    QTest::newRow("date and time text") << Variant("05/03/2024 14:00") << TuesdayAfternoon;
    // A time alone lands on day 0, so the result is the bare fraction 14/24.
    QTest::newRow("time text") << Variant("14:00") << 14.0 / 24.0;
    QTest::newRow("impossible date text fails") << Variant("31/02/2023") << fails;
    QTest::newRow("letters fail") << Variant("abc") << fails;
    // The integer 45356 is a valid date while the text "45356" is not: texts must be written as a
    // date or time in the current format.
    QTest::newRow("number text fails") << Variant("45356") << fails;
    QTest::newRow("empty text fails") << Variant("") << fails;
    QTest::newRow("array fails") << Variant::CreateArray(1) << fails;
    QTest::newRow("bytes fail") << Variant::FromBytes("x") << fails;
}

void TestVariant::toDate()
{
    QFETCH(Variant, value);
    QFETCH(double, expected);
    if (std::isnan(expected)) {
        QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, value.AsDate());
    } else {
        QCOMPARE(value.AsDate(), expected);
    }
}

void TestVariant::toBoolean_data()
{
    QTest::addColumn<Variant>("value");
    // Three outcomes in one int column, since a bool has no room for a conversion that must raise.
    QTest::addColumn<int>("expected"); // 0 false, 1 true, -1 fails

    QTest::newRow("empty") << Variant() << 0;
    QTest::newRow("null fails") << Variant::Null() << -1;
    QTest::newRow("true") << Variant(true) << 1;
    QTest::newRow("false") << Variant(false) << 0;
    QTest::newRow("zero") << Variant(int32_t(0)) << 0;
    QTest::newRow("one") << Variant(int32_t(1)) << 1;
    QTest::newRow("minus one") << Variant(int32_t(-1)) << 1;
    // The value is tested against zero and not rounded first: rounding half to even would turn 0.5
    // into 0 and give false.
    QTest::newRow("half") << Variant(0.5) << 1;
    QTest::newRow("text True") << Variant("True") << 1;
    QTest::newRow("text FALSE") << Variant("FALSE") << 0;
    QTest::newRow("text 0") << Variant("0") << 0;
    // Texts may be the words True and False in upper or mixed case, or a number, where anything
    // but zero is true. Other words raise.
    QTest::newRow("text 2") << Variant("2") << 1;
    QTest::newRow("letters fail") << Variant("si") << -1;
    QTest::newRow("array fails") << Variant::CreateArray(1) << -1;
}

void TestVariant::toBoolean()
{
    QFETCH(Variant, value);
    QFETCH(int, expected);
    if (expected < 0)
        QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, value.AsBoolean());
    else
        QCOMPARE(value.AsBoolean(), expected == 1);
}

// The same texts are tried under both sets of settings in one process, so the settings must be
// consulted at each conversion. A decimal mark remembered from the first use would fail here.
void TestVariant::textsFollowTheSettingsInForce()
{
    SetFormatSettings(RegionalSettings::Comma());
    QCOMPARE(Variant("12,5").AsDouble(), 12.5);
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, Variant("12.5").AsDouble());
    QCOMPARE(Variant(12.5).AsString(), QStringLiteral("12,5"));
    QCOMPARE(Variant("05.03.2024").AsDate(), Tuesday);
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, Variant("05/03/2024").AsDate());
    QCOMPARE(Variant::FromDate(Tuesday).AsString(), QStringLiteral("05.03.2024"));
    QVERIFY(Variant("12,5") == Variant(12.5));
    // A text that cannot be read as a number makes the two values unequal; the comparison does not
    // raise.
    QVERIFY(Variant("12.5") != Variant(12.5));

    SetFormatSettings(RegionalSettings::Point());
    QCOMPARE(Variant("12.5").AsDouble(), 12.5);
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, Variant("12,5").AsDouble());
}

void TestVariant::castErrorNamesBothKinds()
{
    try {
        // Null and "abc" fail for different reasons, the kind in one case and the content in the
        // other, yet both messages must name the source kind and the target kind.
        Variant::Null().AsDouble();
        QFAIL("no exception");
    } catch (const EVariantTypeCastError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("Null")) && e.Message().contains(QLatin1String("Double")), qPrintable(e.Message()));
    }
    try {
        Variant("abc").AsDate();
        QFAIL("no exception");
    } catch (const EVariantTypeCastError &e) {
        QVERIFY2(e.Message().contains(QLatin1String("String")) && e.Message().contains(QLatin1String("Date")), qPrintable(e.Message()));
    }
}

void TestVariant::currency()
{
    // One unit is a ten-thousandth. 1.23456 is 12345.6 units and is stored as 12346; the negative
    // amount mirrors it with -12346.
    QCOMPARE(qint64(Variant::FromCurrency(1.23456).AsCurrencyUnits()), qint64(12346));
    QCOMPARE(qint64(Variant::FromCurrency(-1.23456).AsCurrencyUnits()), qint64(-12346));
    QCOMPARE(qint64(Variant::FromCurrencyUnits(15).AsCurrencyUnits()), qint64(15));
    // 15 units divided by 10000 are 0.0015.
    QCOMPARE(Variant::FromCurrencyUnits(15).AsDouble(), 0.0015);
    QCOMPARE(qint64(Variant(2.5).AsCurrencyUnits()), qint64(25000));
    // The fifth decimal is gone once the value is stored, so the text shows 1.2346.
    QCOMPARE(Variant::FromCurrency(1.23456).AsString(), QStringLiteral("1.2346"));
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, Variant::Null().AsCurrencyUnits());
}

void TestVariant::equality_data()
{
    QTest::addColumn<Variant>("a");
    QTest::addColumn<Variant>("b");
    QTest::addColumn<bool>("equal");

    // Null equals itself here, unlike in SQL, and is unequal to the other kinds it is paired with.
    QTest::newRow("null and null") << Variant::Null() << Variant::Null() << true;
    QTest::newRow("null and empty") << Variant::Null() << Variant() << false;
    QTest::newRow("null and zero") << Variant::Null() << Variant(int32_t(0)) << false;
    QTest::newRow("null and empty text") << Variant::Null() << Variant("") << false;
    QTest::newRow("empty and empty") << Variant() << Variant() << true;
    // An empty value matches the zero of the other side: 0, 0.0, an empty text, false, or day 0.
    QTest::newRow("empty and zero") << Variant() << Variant(int32_t(0)) << true;
    QTest::newRow("empty and 0.0") << Variant() << Variant(0.0) << true;
    QTest::newRow("empty and one") << Variant() << Variant(int32_t(1)) << false;
    QTest::newRow("empty and empty text") << Variant() << Variant("") << true;
    QTest::newRow("empty and text") << Variant() << Variant("a") << false;
    QTest::newRow("empty and false") << Variant() << Variant(false) << true;
    QTest::newRow("empty and date 0") << Variant() << Variant::FromDate(0) << true;
    QTest::newRow("int32 and double") << Variant(int32_t(1)) << Variant(1.0) << true;
    QTest::newRow("int32 and double 1.5") << Variant(int32_t(1)) << Variant(1.5) << false;
    QTest::newRow("int8 and uint64") << Variant(int8_t(5)) << Variant(uint64_t(5)) << true;
    // The two numbers are 2^53 + 1 and 2^53. As doubles both would become 2^53 and look equal, so
    // integers must be compared as integers.
    QTest::newRow("large int64 values one apart") << Variant(int64_t(9007199254740993LL)) << Variant(int64_t(9007199254740992LL)) << false;
    QTest::newRow("uint64 max and itself") << Variant(std::numeric_limits<uint64_t>::max()) << Variant(std::numeric_limits<uint64_t>::max()) << true;
    // 2^63 and the lowest int64 share the same 64 bits, as do -1 and the largest uint64 in the row
    // after. The comparison must take signedness into account and not just the bits.
    QTest::newRow("uint64 2^63 and int64 min") << Variant(uint64_t(1) << 63) << Variant(std::numeric_limits<int64_t>::min()) << false;
    QTest::newRow("minus one and uint64 max") << Variant(int32_t(-1)) << Variant(std::numeric_limits<uint64_t>::max()) << false;
    QTest::newRow("single and double") << Variant(0.5f) << Variant(0.5) << true;
    QTest::newRow("currency and double") << Variant::FromCurrency(1.5) << Variant(1.5) << true;
    QTest::newRow("date and double") << Variant::FromDate(Tuesday) << Variant(Tuesday) << true;
    QTest::newRow("true and -1") << Variant(true) << Variant(int32_t(-1)) << true;
    // Follows from true being -1 as a number. The integer 1 still converts to true, so comparing
    // with true is not the same as calling AsBoolean.
    QTest::newRow("true and 1") << Variant(true) << Variant(int32_t(1)) << false;
    QTest::newRow("true and true") << Variant(true) << Variant(true) << true;
    QTest::newRow("true and false") << Variant(true) << Variant(false) << false;
    QTest::newRow("number text and number") << Variant("10") << Variant(int32_t(10)) << true;
    QTest::newRow("decimal text and number") << Variant("10.0") << Variant(int32_t(10)) << true;
    QTest::newRow("text and another number") << Variant("10") << Variant(int32_t(11)) << false;
    QTest::newRow("letters and zero") << Variant("abc") << Variant(int32_t(0)) << false;
    QTest::newRow("texts exactly") << Variant("abc") << Variant("abc") << true;
    QTest::newRow("texts differ in case") << Variant("a") << Variant("A") << false;
    // Two texts are compared letter by letter. "10" and "10.0" each equal the integer 10 but not
    // one another, so equality between mixed kinds is not transitive and must not serve to group
    // values.
    QTest::newRow("texts with the same number") << Variant("10") << Variant("10.0") << false;
    QTest::newRow("texts differ in trailing blanks") << Variant("a") << Variant("a ") << false;
    // Elements are compared with the same rules as single values, so the integer 1 matches 1.0
    // inside an array.
    QTest::newRow("arrays alike") << Array({Variant(int32_t(1)), Variant("x")}) << Array({Variant(1.0), Variant("x")}) << true;
    QTest::newRow("arrays differ in an element") << Array({Variant(int32_t(1)), Variant("x")}) << Array({Variant(int32_t(1)), Variant("y")}) << false;
    QTest::newRow("arrays differ in length") << Array({Variant(int32_t(1))}) << Array({Variant(int32_t(1)), Variant(int32_t(1))}) << false;
    QTest::newRow("empty arrays") << Variant::CreateArray(0) << Variant::CreateArray(0) << true;
    QTest::newRow("array and scalar") << Array({Variant(int32_t(1))}) << Variant(int32_t(1)) << false;
    // The zero rule for empty values stops at arrays and bytes: even one of length 0 is unequal to
    // an empty value.
    QTest::newRow("array and empty") << Variant::CreateArray(0) << Variant() << false;
    QTest::newRow("bytes alike") << Variant::FromBytes("ab") << Variant::FromBytes("ab") << true;
    QTest::newRow("bytes differ") << Variant::FromBytes("ab") << Variant::FromBytes("ac") << false;
    QTest::newRow("bytes and text") << Variant::FromBytes("ab") << Variant("ab") << false;
    QTest::newRow("bytes and empty") << Variant::FromBytes("") << Variant() << false;
}

void TestVariant::equality()
{
    QFETCH(Variant, a);
    QFETCH(Variant, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // Both directions are checked because the kinds differ, and a conversion applied to one side
    // alone could give two answers.
    QCOMPARE(b == a, equal);
    QCOMPARE(a != b, !equal);
    // Holds for null, arrays and bytes as well, which appear on the left in several rows.
    QVERIFY(a == a);
}

void TestVariant::compare_data()
{
    QTest::addColumn<Variant>("a");
    QTest::addColumn<Variant>("b");
    QTest::addColumn<int>("expected");

    QTest::newRow("integers less") << Variant(int32_t(1)) << Variant(int32_t(2)) << -1;
    QTest::newRow("integers equal") << Variant(int32_t(2)) << Variant(int64_t(2)) << 0;
    QTest::newRow("double greater") << Variant(2.5) << Variant(int32_t(2)) << 1;
    QTest::newRow("currency and double") << Variant::FromCurrency(1.5) << Variant(1.25) << 1;
    QTest::newRow("dates") << Variant::FromDate(Tuesday) << Variant::FromDate(TuesdayAfternoon) << -1;
    QTest::newRow("texts") << Variant("a") << Variant("b") << -1;
    QTest::newRow("texts reversed") << Variant("b") << Variant("a") << 1;
    QTest::newRow("texts equal") << Variant("abc") << Variant("abc") << 0;
    // As texts "10" comes before "9", because '1' sorts before '9'. With a number on one side, as
    // in the next row, the text is converted and 10 is the greater.
    QTest::newRow("texts compare as texts") << Variant("10") << Variant("9") << -1;
    QTest::newRow("number text and number") << Variant("10") << Variant(int32_t(9)) << 1;
    QTest::newRow("empty and zero") << Variant() << Variant(int32_t(0)) << 0;
    QTest::newRow("empty and a number") << Variant() << Variant(int32_t(3)) << -1;
    QTest::newRow("empty and empty") << Variant() << Variant() << 0;
    QTest::newRow("empty and empty text") << Variant() << Variant("") << 0;
    // Next to a text, an empty value acts as an empty text and sorts first. Were it a zero, "abc"
    // would have to be converted and the comparison would raise.
    QTest::newRow("empty and text") << Variant() << Variant("abc") << -1;
    QTest::newRow("text and empty") << Variant("abc") << Variant() << 1;
}

void TestVariant::compare()
{
    QFETCH(Variant, a);
    QFETCH(Variant, b);
    QFETCH(int, expected);
    QCOMPARE(a.Compare(b), expected);
    // Swapping the sides must flip the sign exactly, which also requires the results to be -1, 0
    // and 1 and not arbitrary signed numbers.
    QCOMPARE(b.Compare(a), -expected);
}

void TestVariant::compareFails_data()
{
    QTest::addColumn<Variant>("a");
    QTest::addColumn<Variant>("b");

    QTest::newRow("null and a number") << Variant::Null() << Variant(int32_t(1));
    // Two nulls are equal under ==, yet they have no order. Code that sorts values which may be
    // null has to deal with null before calling Compare.
    QTest::newRow("null and null") << Variant::Null() << Variant::Null();
    QTest::newRow("null and text") << Variant::Null() << Variant("a");
    QTest::newRow("letters and a number") << Variant("abc") << Variant(int32_t(1));
    QTest::newRow("array and a number") << Variant::CreateArray(1) << Variant(int32_t(1));
    QTest::newRow("bytes and a number") << Variant::FromBytes("1") << Variant(int32_t(1));
}

void TestVariant::compareFails()
{
    QFETCH(Variant, a);
    QFETCH(Variant, b);
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, a.Compare(b));
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, b.Compare(a));
}

void TestVariant::arrays()
{
    Variant a = Variant::CreateArray(3);
    QCOMPARE(a.ArrayLength(), 3);
    for (int i = 0; i < 3; ++i)
        QVERIFY(a[i].IsEmpty());
    a[0] = Variant(int32_t(7));
    a[2] = Variant("x");
    QCOMPARE(a[0].AsInteger(), 7);
    QCOMPARE(a[2].AsString(), QStringLiteral("x"));
    QCOMPARE(int(a.Elements().size()), 3);
    QVERIFY(a.Elements()[1].IsEmpty());

    // The const reference selects the reading form of the index operator; a[3] below covers the
    // writing form, which must raise too and not lengthen the array.
    const Variant &ca = a;
    QVERIFY_THROWS_EXCEPTION(EVariantError, ca[3]);
    QVERIFY_THROWS_EXCEPTION(EVariantError, ca[-1]);
    QVERIFY_THROWS_EXCEPTION(EVariantError, a[3]);

    const Variant scalar(int32_t(1));
    // A value that is no array has length 0 and no elements, so a loop over it does nothing.
    // Indexing it raises.
    QCOMPARE(scalar.ArrayLength(), 0);
    QVERIFY(scalar.Elements().empty());
    QVERIFY_THROWS_EXCEPTION(EVariantError, scalar[0]);

    // A negative length is taken as zero.
    QCOMPARE(Variant::CreateArray(-2).ArrayLength(), 0);

    // Nested arrays.
    Variant nested = Array({Array({Variant(int32_t(1)), Variant(int32_t(2))}), Variant("z")});
    QCOMPARE(nested[0][1].AsInteger(), 2);
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, nested.AsDouble());
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, nested.AsString());
}

// b starts with the contents of a, then writing b[0] must give b its own elements: a keeps 1 while
// b has 10. The same is repeated with assignment instead of construction, where c[1] becomes 20
// and b[1] stays 2.
void TestVariant::arraysAreCopiedOnWrite()
{
    Variant a = Array({Variant(int32_t(1)), Variant(int32_t(2))});
    Variant b = a;
    b[0] = Variant(int32_t(10));
    QCOMPARE(a[0].AsInteger(), 1);
    QCOMPARE(b[0].AsInteger(), 10);
    Variant c;
    c = b;
    c[1] = Variant(int32_t(20));
    QCOMPARE(b[1].AsInteger(), 2);
    QCOMPARE(c[1].AsInteger(), 20);
    // An element changed through a copy of an element does not change the array.
    Variant e = a[1];
    e = Variant(int32_t(99));
    QCOMPARE(a[1].AsInteger(), 2);
}

void TestVariant::bytes()
{
    // The length is given because the data starts with a zero byte, which would otherwise end it
    // at once.
    const QByteArray raw("\x00\x01\xFF", 3);
    Variant v = Variant::FromBytes(raw);
    QCOMPARE(v.AsBytes(), raw);
    Variant copy = v;
    QCOMPARE(copy.AsBytes(), raw);
    // Empty and null both give no bytes. This is more lenient than the number conversions, where
    // null raises.
    QCOMPARE(Variant().AsBytes(), QByteArray());
    QCOMPARE(Variant::Null().AsBytes(), QByteArray());
    // A text becomes its UTF-8 bytes, whatever code page text files are written in: ñ gives two
    // bytes here and one in 1252.
    QCOMPARE(Variant("ñ").AsBytes(), QByteArray("\xC3\xB1"));
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, Variant(int32_t(1)).AsBytes());
    QVERIFY_THROWS_EXCEPTION(EVariantTypeCastError, v.AsDouble());
    QCOMPARE(v.ToQVariant().toByteArray(), raw);
}

void TestVariant::qtValues_data()
{
    QTest::addColumn<QVariant>("qt");
    QTest::addColumn<Variant>("expected");
    QTest::addColumn<int>("kind");

    using K = Variant::Kind;
    QTest::newRow("invalid is null") << QVariant() << Variant::Null() << int(K::Null);
    // A QVariant that has a type but no value counts as null too; the type is not kept.
    QTest::newRow("typed null is null") << QVariant(QMetaType::fromType<int>()) << Variant::Null() << int(K::Null);
    QTest::newRow("bool") << QVariant(true) << Variant(true) << int(K::Boolean);
    QTest::newRow("int") << QVariant(42) << Variant(int32_t(42)) << int(K::Int32);
    QTest::newRow("short") << QVariant::fromValue<short>(-3) << Variant(int16_t(-3)) << int(K::Int16);
    QTest::newRow("long long") << QVariant(qlonglong(1) << 40) << Variant(int64_t(1) << 40) << int(K::Int64);
    QTest::newRow("unsigned") << QVariant(7u) << Variant(uint32_t(7)) << int(K::UInt32);
    QTest::newRow("double") << QVariant(1.5) << Variant(1.5) << int(K::Double);
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << Variant("abc") << int(K::String);
    QTest::newRow("date") << QVariant(QDate(2024, 3, 5)) << Variant::FromDate(Tuesday) << int(K::Date);
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 0))) << Variant::FromDate(TuesdayAfternoon) << int(K::Date);
    // 6:00 is a quarter of a day, so a time alone becomes 0.25 on day 0.
    QTest::newRow("time") << QVariant(QTime(6, 0)) << Variant::FromDate(0.25) << int(K::Date);
    QTest::newRow("bytes") << QVariant(QByteArray("ab")) << Variant::FromBytes("ab") << int(K::Bytes);
}

void TestVariant::qtValues()
{
    QFETCH(QVariant, qt);
    QFETCH(Variant, expected);
    QFETCH(int, kind);
    const Variant v = Variant::FromQVariant(qt);
    // Equality converts between kinds, so v == expected would also pass if an int had arrived as a
    // double. The kind is therefore checked on its own.
    QCOMPARE(int(v.kind()), kind);
    QVERIFY(v == expected);
}

void TestVariant::toQVariant()
{
    // Empty, null and arrays all turn into an invalid QVariant. Going there and back therefore
    // loses the difference, as an invalid QVariant is read back as null.
    QVERIFY(!Variant().ToQVariant().isValid());
    QVERIFY(!Variant::Null().ToQVariant().isValid());
    QCOMPARE(Variant(int16_t(-3)).ToQVariant(), QVariant(-3));
    QCOMPARE(Variant(int64_t(1) << 40).ToQVariant(), QVariant(qlonglong(1) << 40));
    QCOMPARE(Variant(uint64_t(5)).ToQVariant(), QVariant(qulonglong(5)));
    QCOMPARE(Variant(1.5).ToQVariant(), QVariant(1.5));
    // Currency leaves as a plain number, so its kind does not survive the trip through a QVariant.
    QCOMPARE(Variant::FromCurrency(2.25).ToQVariant(), QVariant(2.25));
    QCOMPARE(Variant("abc").ToQVariant(), QVariant(QStringLiteral("abc")));
    QCOMPARE(Variant(true).ToQVariant(), QVariant(true));
    QCOMPARE(Variant::FromDate(TuesdayAfternoon).ToQVariant(), QVariant(QDateTime(QDate(2024, 3, 5), QTime(14, 0))));
    QVERIFY(!Variant::CreateArray(1).ToQVariant().isValid());
}

// This main creates no application object, so tests added here must not depend on one.
QTEST_APPLESS_MAIN(TestVariant)
#include "tst_variant.moc"
