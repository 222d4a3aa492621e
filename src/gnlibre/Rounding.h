#pragma once

#include "platform/Variant.h"

#include <array>
#include <cstdint>

// The suite's rounding rules for amounts and the intersection of two numeric
// ranges. Stateless; reachable on the utility module's instance.
//
// Negative values round as the mirror image of positive ones: the rule is
// applied to the magnitude and the sign put back, so -2.5 rounds to -3 as 2.5
// rounds to 3, and "up" means away from zero.
struct GnRounding
{
    enum TTipoRedondeo : uint8_t {
        trNormal,    // to the nearest multiple, halves away from zero
        trPorArriba, // away from zero, to the next multiple
        trPorAbajo,  // toward zero, to the multiple below
    };

    // Left (lower) end, right (upper) end.
    using TArrayVar = std::array<Variant, 2>;

    // Rounds to a multiple of 10^pSmPotenciaDiez: 2 to hundreds, 0 to units,
    // -2 to hundredths; halves away from zero.
    static double RedondearFloat(double pExNumero, int16_t pSmPotenciaDiez);
    // Rounds to a multiple of the step; a value already a multiple is kept.
    // A step of 0 raises EZeroDivide. The sign of the step plays no part.
    static double RedondearValor(double pNumeroARedondear, int32_t pNumeroDeRedondeo, TTipoRedondeo pTipoRedondeo);
    // Cents in two steps. First the part beyond the cents, taken to a tenth
    // of a cent (halves to even), raises the cents by one from half a cent up,
    // so 0.46 of a cent goes up and 0.45 stays down; then the cents are taken
    // half away from zero, which absorbs floating-point noise. For a negative
    // value only the second step acts: -12.3449 gives -12.34.
    static double RedondearVenez(double pExNumero);
    // The common part of [a1, b1] and [a2, b2], the ends compared as numbers;
    // (Null, Null) when they do not meet. An end that is not a number (Null, a
    // text that does not read as one) raises EVariantTypeCastError; Empty
    // reads as 0.
    static TArrayVar IntersecRangNum(const Variant &pVrRango1Izq, const Variant &pVrRango1Der, const Variant &pVrRango2Izq,
                                     const Variant &pVrRango2Der);
};
