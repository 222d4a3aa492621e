#include "gnlibre/Rounding.h"

#include "platform/Exception.h"

#include <cmath>

namespace {

// 10^n for n >= 0; exact up to 10^22, the largest power of ten a double holds
// exactly, so the common exponents round without noise of their own.
double PowerOfTen(int n)
{
    if (n <= 22) {
        double p = 1.0;
        for (int i = 0; i < n; ++i)
            p *= 10.0;
        return p;
    }
    return std::pow(10.0, n);
}

// Whole part plus one when the fraction is at least one half; q >= 0.
double RoundHalfUp(double q)
{
    const double whole = std::trunc(q);
    return q - whole < 0.5 ? whole : whole + 1.0;
}

// The rule for a magnitude applied to a signed value.
double WithSign(double value, double roundedMagnitude)
{
    if (roundedMagnitude == 0.0)
        return 0.0; // no negative zero
    return value < 0 ? -roundedMagnitude : roundedMagnitude;
}

double AsNumber(const Variant &v)
{
    return v.AsDouble(); // Null and texts that are not numbers fail here
}

} // namespace

double GnRounding::RedondearFloat(double pExNumero, int16_t pSmPotenciaDiez)
{
    if (!std::isfinite(pExNumero))
        return pExNumero;
    const double magnitude = std::fabs(pExNumero);
    double rounded;
    if (pSmPotenciaDiez >= 0) {
        // x / 10^p, rounded, times 10^p.
        const double scale = PowerOfTen(pSmPotenciaDiez);
        rounded = RoundHalfUp(magnitude / scale) * scale;
    } else {
        // x / 10^p, rounded, with 10^p the double nearest to the fraction:
        // the steps the suite's other modules take, so a half goes the way
        // it goes there. The whole quotient is then divided by 10^-p, which
        // is exact, instead of multiplied by the inexact 10^p: the result is
        // the double nearest to the decimal result, with no noise of the
        // product (0.345 gives 0.35, not 0.35000000000000003).
        const double power = PowerOfTen(-pSmPotenciaDiez);
        const double scale = 1.0 / power;
        const double q = magnitude / scale;
        if (scale == 0.0 || !std::isfinite(q))
            return pExNumero; // finer than the value can be: already a multiple
        rounded = RoundHalfUp(q) / power;
    }
    if (std::isnan(rounded))
        return 0.0; // 0 x infinity: a step beyond any double rounds it to 0
    return WithSign(pExNumero, rounded);
}

double GnRounding::RedondearValor(double pNumeroARedondear, int32_t pNumeroDeRedondeo, TTipoRedondeo pTipoRedondeo)
{
    if (pNumeroDeRedondeo == 0)
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    // Multiples of -n are those of n.
    const double step = std::fabs(static_cast<double>(pNumeroDeRedondeo));
    double q = std::fabs(pNumeroARedondear) / step;
    const double whole = std::trunc(q);
    if (q != whole) {
        switch (pTipoRedondeo) {
        case trNormal: q = q - whole < 0.5 ? whole : whole + 1.0; break;
        case trPorArriba: q = whole + 1.0; break;
        case trPorAbajo: q = whole; break;
        }
    }
    return WithSign(pNumeroARedondear, step * q);
}

double GnRounding::RedondearVenez(double pExNumero)
{
    double x = pExNumero;
    // Step 1: the whole units and the cents with their fraction.
    const double units = std::trunc(x);
    double cents = (x - units) * 100.0;
    // Step 2: the part beyond the cents, to a tenth of a cent, halves to even.
    const double beyond = cents - std::trunc(cents);
    const double tenths = std::nearbyint(beyond * 10.0); // default mode: to nearest, ties to even
    // Step 3: half a cent or more raises the cents.
    if (tenths >= 5.0) {
        cents = std::trunc(cents) + 1.0;
        x = units + cents / 100.0;
    }
    // Step 4: cents half away from zero; the fraction left is noise by now
    // for a positive value.
    const double y = x * 100.0;
    const double whole = std::trunc(y);
    return (whole + std::trunc(2.0 * (y - whole))) / 100.0;
}

GnRounding::TArrayVar GnRounding::IntersecRangNum(const Variant &pVrRango1Izq, const Variant &pVrRango1Der,
                                                  const Variant &pVrRango2Izq, const Variant &pVrRango2Der)
{
    const double a1 = AsNumber(pVrRango1Izq), b1 = AsNumber(pVrRango1Der);
    const double a2 = AsNumber(pVrRango2Izq), b2 = AsNumber(pVrRango2Der);
    // The greater left end and the smaller right end; a tie takes the second range's.
    const bool leftFromFirst = a1 > a2;
    const bool rightFromFirst = b1 < b2;
    const double left = leftFromFirst ? a1 : a2;
    const double right = rightFromFirst ? b1 : b2;
    if (left <= right)
        return {leftFromFirst ? pVrRango1Izq : pVrRango2Izq, rightFromFirst ? pVrRango1Der : pVrRango2Der};
    return {Variant::Null(), Variant::Null()};
}
