#pragma once

#include "platform/FormatSettings.h"

#include <QString>
#include <cstdint>

// Number pictures: "0" a digit always written, "#" a digit written when
// significant, "." the decimal separator, "," grouping of thousands,
// "E+00"/"E-00" scientific notation, quoted text copied as it stands, and up
// to three sections separated by ';' for positive, negative and zero values.
// Values round half away from zero on their shortest exact decimal form, so
// 1.005 with "0.00" gives 1.01 as a clerk expects.
QString FormatFloat(const QString &picture, double value, const TFormatSettings &fs = FormatSettings());

// The general format: shortest text with at most 15 significant digits, plain
// for magnitudes from 0.00001 up to 10^15, else scientific ("1.5E20", "1E-7").
QString FloatToStr(double value, const TFormatSettings &fs = FormatSettings());

// Text to number under the settings: optional blanks around, sign, digits,
// the decimal separator, an exponent. No thousands separators.
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &fs = FormatSettings());
double StrToFloat(const QString &text, const TFormatSettings &fs = FormatSettings()); // EConvertError

// Text to integer: optional leading blanks and sign, decimal digits, or
// hexadecimal after '$' or "0x". Out of range fails.
bool TryStrToInt64(const QString &text, int64_t &value);
bool TryStrToInt(const QString &text, int32_t &value);
int32_t StrToInt(const QString &text);   // EConvertError naming the text
int64_t StrToInt64(const QString &text); // EConvertError naming the text
int32_t StrToIntDef(const QString &text, int32_t defaultValue);

// Rounds half away from zero to `decimals` places on the value's shortest
// exact decimal form; the digits are written without sign or separators:
// integer part (at least one digit) and exactly `decimals` fraction digits.
struct DecimalText
{
    bool negative = false;
    QString integerDigits;
    QString fractionDigits;
    bool IsZero() const;
};
DecimalText RoundToDecimals(double value, int decimals);
