/*
 * Pins down the numeric rules of the utility module: rounding to a power of ten, rounding to a
 * step, a special rounding to cents, and the intersection of two ranges. Most tests are tables
 * whose rows feed one call on the shared lib object, and the rows record halves, signs, limits and
 * bad input. Where the last bit of a double matters, the result is compared with == against a
 * double parsed from text, because QCOMPARE allows a small relative difference.
 */
#include "gnlibre/DtmGnLibre.h"
#include "platform/Exception.h"

#include <QtTest>

// QtTest stores table cells by meta-type, so addColumn and QFETCH need Variant declared to it
// before the first use.
Q_DECLARE_METATYPE(Variant)

// The rounding rules, run on the utility module's instance.
class TstRounding : public QObject
{
    Q_OBJECT

private:
    TDtmGnLibre lib;

private slots:
    void tipoRedondeoIsOneByte();

    void redondearFloat_data();
    void redondearFloat();

    void negativePowerGivesTheNearestDouble_data();
    void negativePowerGivesTheNearestDouble();
    void negativePowerHasNoNoiseOverARange();
    void redondearValor_data();
    void redondearValor();
    void redondearValorStepZeroRaises();

    void redondearVenez_data();
    void redondearVenez();

    void intersecRangNum_data();
    void intersecRangNum();
    void intersecRangNumKeepsTheEndsAsGiven();
    void intersecRangNumBadEnds_data();
    void intersecRangNumBadEnds();
};

void TstRounding::tipoRedondeoIsOneByte()
{
    // Checked at compile time; the comparisons below fix the numbers behind the modes, so
    // reordering the enumerators fails here.
    static_assert(sizeof(GnRounding::TTipoRedondeo) == 1);
    QCOMPARE(int(TDtmGnLibre::trNormal), 0);
    QCOMPARE(int(TDtmGnLibre::trPorArriba), 1);
    QCOMPARE(int(TDtmGnLibre::trPorAbajo), 2);
}

void TstRounding::redondearFloat_data()
{
    QTest::addColumn<double>("value");
    // An exponent of ten: 2 rounds to hundreds, 0 to units, -2 to hundredths. For example 1250 /
    // 100 = 12.5, the half goes up to 13, and the result is 1300.
    QTest::addColumn<int>("power");
    QTest::addColumn<double>("expected");

    QTest::newRow("1234.5 to hundreds") << 1234.5 << 2 << 1200.0;
    QTest::newRow("1250 to hundreds, half up") << 1250.0 << 2 << 1300.0;
    QTest::newRow("1249.9 to hundreds") << 1249.9 << 2 << 1200.0;
    QTest::newRow("15 to tens") << 15.0 << 1 << 20.0;
    QTest::newRow("2.5 to units") << 2.5 << 0 << 3.0;
    QTest::newRow("2.4 to units") << 2.4 << 0 << 2.0;
    QTest::newRow("1.2345 to hundredths") << 1.2345 << -2 << 1.23;
    QTest::newRow("1.2351 to hundredths") << 1.2351 << -2 << 1.24;
    // The double nearest to 0.235 lies below it, and so does its quotient
    // by the double nearest to 0.01: the half is not reached.
    QTest::newRow("0.235 to hundredths") << 0.235 << -2 << 0.23;
    // Here the quotient by 0.01 comes out as 24.5 in double arithmetic, so the half is reached and
    // the result goes up, unlike 0.235.
    QTest::newRow("0.245 to hundredths") << 0.245 << -2 << 0.25;
    QTest::newRow("0.35 to tenths") << 0.35 << -1 << 0.3;
    QTest::newRow("-0.235 to hundredths") << -0.235 << -2 << -0.23;
    QTest::newRow("zero") << 0.0 << 2 << 0.0;
    // 10 to the 400th is too large for a double. The result must be 0 and not the NaN that 0 times
    // infinity would give.
    QTest::newRow("beyond any double rounds to 0") << 1e300 << 400 << 0.0;
    // 10 to the -400th underflows to 0, so dividing by it would be useless; the value is expected
    // back as it was.
    QTest::newRow("finer than any double keeps the value") << 1.5 << -400 << 1.5;
    // Negative values mirror the positive rule.
    QTest::newRow("-2.5 to units") << -2.5 << 0 << -3.0;
    QTest::newRow("-2.4 to units") << -2.4 << 0 << -2.0;
    QTest::newRow("-2.7 to units") << -2.7 << 0 << -3.0;
    QTest::newRow("-1250 to hundreds") << -1250.0 << 2 << -1300.0;
    QTest::newRow("-1234.5 to hundreds") << -1234.5 << 2 << -1200.0;
    QTest::newRow("-1.2345 to hundredths") << -1.2345 << -2 << -1.23;
    // Rounding -0.4 naturally yields -0.0; the sign check in redondearFloat() makes sure that
    // plain 0 comes back.
    QTest::newRow("-0.4 to units is zero") << -0.4 << 0 << 0.0;
}

void TstRounding::redondearFloat()
{
    QFETCH(double, value);
    QFETCH(int, power);
    QFETCH(double, expected);
    // The table holds int; the power is narrowed to 16 bits for the call, and the values used,
    // -400 to 400, fit.
    const double got = lib.RedondearFloat(value, int16_t(power));
    QCOMPARE(got, expected);
    // QCOMPARE takes -0.0 and 0.0 as equal, so the sign bit is looked at separately. The check
    // fails for -0.0 alone: -3.0 has the bit set but is not zero.
    QVERIFY2(!std::signbit(got) || got != 0.0, "no negative zero");
}

void TstRounding::negativePowerGivesTheNearestDouble_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("power");
    QTest::addColumn<QString>("decimal");
    QTest::newRow("0.345 to hundredths") << 0.345 << -2 << "0.35";
    // Rounding gives 3 tenths, but 3 * 0.1 is 0.30000000000000004 in double arithmetic. The row
    // demands the double of 0.3 itself.
    QTest::newRow("0.35 to tenths") << 0.35 << -1 << "0.3";
    // The double nearest to 1.005 lies below it, and 100.5 cents are not reached.
    QTest::newRow("1.005 to hundredths") << 1.005 << -2 << "1";
    QTest::newRow("2.675 to hundredths") << 2.675 << -2 << "2.68";
    QTest::newRow("8.325 to hundredths") << 8.325 << -2 << "8.32";
    QTest::newRow("123456.789 to thousandths") << 123456.789 << -3 << "123456.789";
    QTest::newRow("-0.345 to hundredths") << -0.345 << -2 << "-0.35";
}

// Exactly the double of the decimal result: QCOMPARE of doubles would
// forgive the last bit, which is what is looked at here.
void TstRounding::negativePowerGivesTheNearestDouble()
{
    QFETCH(double, value);
    QFETCH(int, power);
    QFETCH(QString, decimal);
    const double got = lib.RedondearFloat(value, int16_t(power));
    // On failure 17 significant digits are printed, enough to tell any two doubles apart.
    QVERIFY2(got == decimal.toDouble(), qPrintable(QString::number(got, 'g', 17)));
}

void TstRounding::negativePowerHasNoNoiseOverARange()
{
    // Cents of 0.000 to 199.999 in thousandths, each against the double of
    // its decimal result written out as text.
    int noisy = 0;
    for (int i = 0; i < 200000; ++i) {
        const double value = i / 1000.0;
        const double got = lib.RedondearFloat(value, -2);
        // Recovers the whole number of cents, which hides a last-bit error, then "35e-2" is parsed
        // to get the clean double. A result of 0.35000000000000003 would thus count as noisy. The
        // loop looks for noise alone, not for whether the right cent was chosen.
        const double cents = std::round(got * 100.0);
        if (got != QStringLiteral("%1e-2").arg(qint64(cents)).toDouble())
            ++noisy;
    }
    QCOMPARE(noisy, 0);
}

void TstRounding::redondearValor_data()
{
    QTest::addColumn<double>("value");
    // The size of the multiple itself, not an exponent: 100 means hundreds here, where
    // redondearFloat() uses 2.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("expected");

    using G = GnRounding;
    QTest::newRow("1234 normal") << 1234.0 << 100 << int(G::trNormal) << 1200.0;
    QTest::newRow("1250 normal, half up") << 1250.0 << 100 << int(G::trNormal) << 1300.0;
    // 1201 / 100 = 12.01; up gives 13 steps, so 1300, where normal rounding would give 1200.
    QTest::newRow("1201 up") << 1201.0 << 100 << int(G::trPorArriba) << 1300.0;
    QTest::newRow("1299 down") << 1299.0 << 100 << int(G::trPorAbajo) << 1200.0;
    // Up must not add a step when nothing is left over.
    QTest::newRow("1200 up, already a multiple") << 1200.0 << 100 << int(G::trPorArriba) << 1200.0;
    QTest::newRow("1200 down, already a multiple") << 1200.0 << 100 << int(G::trPorAbajo) << 1200.0;
    QTest::newRow("1234.5 up to thousands") << 1234.5 << 1000 << int(G::trPorArriba) << 2000.0;
    QTest::newRow("7 normal step 5") << 7.0 << 5 << int(G::trNormal) << 5.0;
    QTest::newRow("zero up") << 0.0 << 100 << int(G::trPorArriba) << 0.0;
    QTest::newRow("negative step acts as its size") << 1234.0 << -100 << int(G::trNormal) << 1200.0;
    // Negative values mirror the positive rule: up is away from zero.
    QTest::newRow("-1234 normal") << -1234.0 << 100 << int(G::trNormal) << -1200.0;
    QTest::newRow("-1250 normal") << -1250.0 << 100 << int(G::trNormal) << -1300.0;
    QTest::newRow("-1201 up") << -1201.0 << 100 << int(G::trPorArriba) << -1300.0;
    QTest::newRow("-1299 down") << -1299.0 << 100 << int(G::trPorAbajo) << -1200.0;
    QTest::newRow("-1200 up, already a multiple") << -1200.0 << 100 << int(G::trPorArriba) << -1200.0;
    QTest::newRow("-40 down step 100 is zero") << -40.0 << 100 << int(G::trPorAbajo) << 0.0;
}

void TstRounding::redondearValor()
{
    QFETCH(double, value);
    QFETCH(int, step);
    QFETCH(int, mode);
    QFETCH(double, expected);
    // The mode travels through the table as an int and is turned back into the enum here.
    QCOMPARE(lib.RedondearValor(value, step, GnRounding::TTipoRedondeo(mode)), expected);
}

void TstRounding::redondearValorStepZeroRaises()
{
    // A step of 0 raises in all three modes, even for a value of 0. The last line also accepts an
    // EMathError or any class derived from it, so handlers for the general type work.
    QVERIFY_THROWS_EXCEPTION(EZeroDivide, lib.RedondearValor(1234.0, 0, TDtmGnLibre::trNormal));
    QVERIFY_THROWS_EXCEPTION(EZeroDivide, lib.RedondearValor(0.0, 0, TDtmGnLibre::trPorArriba));
    QVERIFY_THROWS_EXCEPTION(EMathError, lib.RedondearValor(-5.0, 0, TDtmGnLibre::trPorAbajo));
}

void TstRounding::redondearVenez_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    // The rest below the cent is first rounded to whole tenths of a cent: 12.3449 leaves 4.9
    // tenths, which become 5, and 5 moves the cents up. Ordinary rounding would give 12.34. In
    // 12.3441 the 4.1 tenths become 4 and the cents stay.
    QTest::newRow("12.3449 goes up") << 12.3449 << 12.35;
    QTest::newRow("12.3446 goes up") << 12.3446 << 12.35;
    QTest::newRow("12.344 stays") << 12.344 << 12.34;
    QTest::newRow("12.3441 stays") << 12.3441 << 12.34;
    QTest::newRow("12.9949 carries into units") << 12.9949 << 13.00;
    QTest::newRow("12.994 stays") << 12.994 << 12.99;
    QTest::newRow("0.0049 goes up") << 0.0049 << 0.01;
    QTest::newRow("0.0044 stays") << 0.0044 << 0.00;
    // 0.0045 leaves exactly 4.5 tenths of a cent in double arithmetic: the
    // tie goes to the even 4 and the cents stay.
    QTest::newRow("0.0045, a tie, stays") << 0.0045 << 0.00;
    QTest::newRow("0.1245 stays") << 0.1245 << 0.12;
    // The extra step applies to positive values, so the sign matters: 12.3449 gives 12.35 but
    // -12.3449 gives -12.34. Here 1234.49 cents are simply rounded to 1234.
    QTest::newRow("-12.3449 half away from zero only") << -12.3449 << -12.34;
    QTest::newRow("-12.3451 half away from zero only") << -12.3451 << -12.35;
    QTest::newRow("whole cents unchanged") << 12.34 << 12.34;
    QTest::newRow("zero") << 0.0 << 0.0;
}

void TstRounding::redondearVenez()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    QCOMPARE(lib.RedondearVenez(value), expected);
}

void TstRounding::intersecRangNum_data()
{
    QTest::addColumn<Variant>("a1");
    QTest::addColumn<Variant>("b1");
    QTest::addColumn<Variant>("a2");
    QTest::addColumn<Variant>("b2");
    // When false, left and right are fillers that the test ignores.
    QTest::addColumn<bool>("meet");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("right");

    // The result runs from the larger left end to the smaller right end: max(1, 5) = 5 and min(10,
    // 20) = 10.
    QTest::newRow("overlap") << Variant(1) << Variant(10) << Variant(5) << Variant(20) << true << 5.0 << 10.0;
    // Ends belong to their ranges, so one shared point is an intersection.
    QTest::newRow("touch at one point") << Variant(1) << Variant(5) << Variant(5) << Variant(9) << true << 5.0 << 5.0;
    QTest::newRow("apart") << Variant(1) << Variant(4) << Variant(5) << Variant(9) << false << 0.0 << 0.0;
    QTest::newRow("first inside second") << Variant(3) << Variant(8) << Variant(1) << Variant(20) << true << 3.0 << 8.0;
    QTest::newRow("second inside first") << Variant(1) << Variant(20) << Variant(3) << Variant(8) << true << 3.0 << 8.0;
    QTest::newRow("second before first") << Variant(10) << Variant(20) << Variant(1) << Variant(5) << false << 0.0 << 0.0;
    QTest::newRow("mixed kinds") << Variant(1.5) << Variant(int16_t(10)) << Variant(int64_t(2)) << Variant(9.75)
                                 << true << 2.0 << 9.75;
    // As text "9" sorts after "10" and "100" before "20", which would give 9 to 100. As numbers
    // the answer is 10 to 20.
    QTest::newRow("texts compared as numbers") << Variant("9") << Variant("100") << Variant("10") << Variant("20")
                                               << true << 10.0 << 20.0;
    // An empty Variant is not a null one: it counts as 0, while a null end raises, as
    // intersecRangNumBadEnds() shows.
    QTest::newRow("empty end reads as 0") << Variant() << Variant(10) << Variant(-5) << Variant(3)
                                          << true << 0.0 << 3.0;
}

void TstRounding::intersecRangNum()
{
    QFETCH(Variant, a1);
    QFETCH(Variant, b1);
    QFETCH(Variant, a2);
    QFETCH(Variant, b2);
    QFETCH(bool, meet);
    QFETCH(double, left);
    QFETCH(double, right);
    const GnRounding::TArrayVar r = lib.IntersecRangNum(a1, b1, a2, b2);
    // Ranges that do not meet are reported by two null ends, not by an exception.
    if (!meet) {
        QVERIFY(r[0].IsNull());
        QVERIFY(r[1].IsNull());
        return;
    }
    QCOMPARE(r[0].AsDouble(), left);
    QCOMPARE(r[1].AsDouble(), right);
}

void TstRounding::intersecRangNumKeepsTheEndsAsGiven()
{
    // On a tie the second range's end is taken, with its kind.
    const GnRounding::TArrayVar r = lib.IntersecRangNum(Variant(5), Variant(9.0), Variant(int16_t(5)), Variant("9"));
    QCOMPARE(r[0].kind(), Variant::Kind::Int16);
    QCOMPARE(r[1].kind(), Variant::Kind::String);
    QCOMPARE(r[1].AsString(), QStringLiteral("9"));
}

void TstRounding::intersecRangNumBadEnds_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<Variant>("bad");
    // Puts each bad value at each of the four positions, eight rows in all; i is the index, i + 1
    // the number shown in the row name.
    for (int i = 0; i < 4; ++i) {
        QTest::addRow("null end %d", i + 1) << i << Variant::Null();
        QTest::addRow("text end %d", i + 1) << i << Variant("diez");
    }
}

void TstRounding::intersecRangNumBadEnds()
{
    QFETCH(int, position);
    QFETCH(Variant, bad);
    // These ends are valid and overlap, so the one replaced below is the sole reason for the
    // exception.
    std::array<Variant, 4> ends{Variant(1), Variant(10), Variant(5), Variant(20)};
    ends[static_cast<size_t>(position)] = bad;
    QVERIFY_THROWS_EXCEPTION(EVariantError, lib.IntersecRangNum(ends[0], ends[1], ends[2], ends[3]));
}

// Builds main() with a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TstRounding)
#include "tst_rounding.moc"
