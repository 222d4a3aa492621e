/*
 * Computes the check digit of a tax number by a weighted sum modulo 11; the integer overload goes
 * through the text one.
 */
#include "demo/DemoData.h"

#include "platform/Exception.h"

int NitCheckDigit(const QString &digits)
{
    static constexpr int Weights[] = {3, 7, 13, 17, 19, 23, 29, 37, 41, 43, 47, 53, 59, 67, 71};
    constexpr qsizetype MaxDigits = sizeof(Weights) / sizeof(Weights[0]);
    if (digits.isEmpty() || digits.size() > MaxDigits)
        throw EConvertError(
            QStringLiteral("'%1' is not a tax identification number of 1 to %2 digits").arg(digits).arg(MaxDigits));
    int sum = 0;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // The weights start at the rightmost digit.
        const QChar c = digits[digits.size() - 1 - i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw EConvertError(QStringLiteral("'%1' is not a tax identification number: only digits are allowed").arg(digits));
        sum += (c.unicode() - '0') * Weights[i];
    }
    const int r = sum % 11;
    // 900123456 sums to 586, remainder 3, so its digit is 8; 0 and 1 stand as they are.
    return r <= 1 ? r : 11 - r;
}

int NitCheckDigit(int64_t number)
{
    if (number < 0)
        throw EConvertError(QStringLiteral("%1 is not a tax identification number").arg(number));
    return NitCheckDigit(QString::number(number));
}
