/*
 * Converts between numbers and text under a TFormatSettings. On the way out, a double becomes its
 * shortest decimal digits plus a point position, is rounded on those digits rather than in binary,
 * and is laid out by a picture, by the general format or as the parts of a DecimalText. A picture
 * is split into sections and scanned into counts, kept per thread, before FormatFloat chooses a
 * section and renders it. On the way in, the Try functions parse strictly, return false on bad or
 * out-of-range text and leave the output untouched then; the remaining parsers wrap them to throw
 * or give a default.
 */
#include "platform/NumberFormat.h"

#include "platform/Exception.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Decimal digits of a double in a fixed buffer: a shortest form has at most
// 17 digits, one more when rounding carries. No allocation per number.
class DigitText
{
public:
    bool empty() const { return m_size == 0; }
    int size() const { return m_size; }
    const char *data() const { return m_digits; }
    // Needs at least one digit, so the trimming loops test empty() first.
    char back() const { return m_digits[m_size - 1]; }
    void pop_back() { --m_size; }
    void resize(int n) { m_size = n; } // shrinks only
    char &operator[](int i) { return m_digits[i]; }
    char operator[](int i) const { return m_digits[i]; }
    void push_back(char c) { m_digits[m_size++] = c; }
    void push_front(char c)
    {
        // The source and target overlap by all but one character, which memmove allows and memcpy
        // does not.
        std::memmove(m_digits + 1, m_digits, static_cast<size_t>(m_size));
        m_digits[0] = c;
        ++m_size;
    }

private:
    // Only the first m_size characters mean anything and no NUL ends them, so data() must be used
    // together with size().
    char m_digits[32];
    int m_size = 0;
};

// The shortest decimal digits that read back as `value`: value = 0.D * 10^exp.
struct Digits
{
    DigitText digits; // no leading zeros; "0" never appears alone: empty means zero
    // 123.45 is "12345" with exponent 3; 0.00123 is "123" with exponent -2.
    int exponent = 0; // position of the decimal point after the digits' start
};

// A negative precision asks for the shortest digits that read back exactly; otherwise it counts
// the digits after the first, so 14 gives 15 significant digits. The magnitude must be finite and
// without sign: the callers turn NaN and infinity away first and pass fabs.
Digits Shortest(double magnitude, int precision = -1)
{
    Digits d;
    if (magnitude == 0)
        return d;
    char buf[64];
    auto res = precision < 0 ? std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific)
                             : std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, precision);
    const char *e = std::find(buf, res.ptr, 'e');
    // Keeps the mantissa digits and skips the point: "1.2345e+02" leaves "12345".
    for (const char *p = buf; p < e; ++p)
        if (*p >= '0' && *p <= '9')
            d.digits.push_back(*p);
    // A fixed precision pads with zeros, and the shortest form needs none; without trimming,
    // size() would not tell how many decimals the value really has.
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // std::from_chars takes a minus sign but not a plus, so the plus is stepped over.
    const char *exponent = e + 1 < res.ptr && e[1] == '+' ? e + 2 : e + 1;
    int exp10 = 0;
    std::from_chars(exponent, res.ptr, exp10);
    // Scientific form has one digit before the point and 0.D has none, hence one more: e+02
    // becomes exponent 3.
    d.exponent = exp10 + 1;
    return d;
}

// True when the digits name a finite double.
bool Representable(const Digits &d)
{
    // Zero has no digits, and the text built below would not parse.
    if (d.digits.empty())
        return true;
    // The digits are written as a whole number, so the exponent drops by their count: "12345" with
    // exponent 3 becomes "12345e-2".
    const std::string text =
        std::string(d.digits.data(), static_cast<size_t>(d.digits.size())) + 'e' + std::to_string(d.exponent - d.digits.size());
    double v = 0;
    const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    return res.ec == std::errc() && std::isfinite(v);
}

// Rounds the digits half away from zero so that `decimals` places remain.
Digits RoundDigits(Digits d, int decimals)
{
    // The number of leading digits that survive. For 123.45 to one decimal it is 3 + 1 = 4; the
    // next digit, 5, rounds "1234" up to "1235", which is 123.5.
    const int keep = d.exponent + decimals;
    // Below zero, the first digit lies at least two places under the last one kept, so it cannot
    // round up. Exactly zero must go on: 0.05 to one decimal keeps no digit, yet its 5 carries
    // into 0.1.
    if (keep < 0 || d.digits.empty()) {
        return Digits{};
    }
    // Nothing to cut. Missing places are not filled here; DigitAt supplies their zeros when the
    // text is written.
    if (d.digits.size() <= keep)
        return d;
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        // Nines turn to zero while the carry moves left. If it runs off the front, a new 1 goes
        // there and the point moves: 9.99 to one decimal goes from "999" to "100" with exponent 2,
        // then is trimmed to "1", meaning 10.
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i < 0) {
            d.digits.push_front('1');
            d.exponent += 1;
        } else {
            d.digits[i] += 1;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // Gives a value rounded away the same form as a true zero; callers test digits.empty() to drop
    // the minus sign.
    if (d.digits.empty())
        d.exponent = 0;
    return d;
}

char DigitAt(const Digits &d, int position) // position 0 = first digit after the point of 10^exponent
{
    // Places outside the stored digits read as zero on both sides: 1500 is "15" with exponent 4
    // and gets its last two zeros here, and 0.05 gets the zero after its point.
    return position >= 0 && position < d.digits.size() ? d.digits[position] : '0';
}

// Empty for magnitudes below 1; callers add the leading zero where they want one.
QString IntegerPart(const Digits &d)
{
    QString out;
    for (int i = 0; i < d.exponent; ++i)
        out += QLatin1Char(DigitAt(d, i));
    return out;
}

QString FractionPart(const Digits &d, int decimals)
{
    QString out;
    for (int i = 0; i < decimals; ++i)
        out += QLatin1Char(DigitAt(d, d.exponent + i));
    return out;
}

// What Scan learns of one section, so that digits can be matched to placeholders before writing
// starts. "#,##0.00" gives digitCount 6, decimalIndex 4, firstZero 3 and lastZero 5.
struct Section
{
    QString text;
    int digitCount = 0;    // placeholders
    int decimalIndex = -1; // placeholders before the decimal point
    // The starting value stands for no zero at all, which makes Render require no integer digits.
    int firstZero = std::numeric_limits<int>::max();
    int lastZero = -1;
    bool thousands = false;
    bool scientific = false;
    int expDigits = 0;
    bool expPlusSign = false;
    // Only zeros, with at most one point after the first: every digit place
    // is written, so the text is the rounded digits padded with zeros.
    bool zerosOnly = false;
};

// A semicolon inside quotes does not split. The quote marks stay in the section because Scan and
// Render interpret them again. There is at least one section in the result, even for empty text,
// and FormatFloat relies on that when it takes the first.
QList<QString> SplitSections(const QString &picture)
{
    QList<QString> sections;
    QString current;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// Must read quotes and the exponent marker just as Render does; if the two disagreed, placeholders
// would be counted that are not written, or the reverse.
Section Scan(const QString &text)
{
    Section s;
    s.text = text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(c, i + 1);
            // A quote left open runs to the end of the section.
            i = end < 0 ? text.size() : end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            // Placeholders after the exponent marker are not part of the mantissa.
            if (s.scientific)
                continue;
            if (c == QLatin1Char('0')) {
                s.firstZero = qMin(s.firstZero, s.digitCount);
                s.lastZero = s.digitCount;
            }
            ++s.digitCount;
        } else if (c == QLatin1Char('.')) {
            if (s.decimalIndex < 0 && !s.scientific)
                s.decimalIndex = s.digitCount;
        } else if (c == QLatin1Char(',')) {
            // Grouping is a switch for the whole section, so the comma's position does not matter.
            s.thousands = true;
        } else if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < text.size() &&
                   (text[i + 1] == QLatin1Char('+') || text[i + 1] == QLatin1Char('-')) && !s.scientific) {
            // An E without a sign after it is plain text.
            s.scientific = true;
            s.expPlusSign = text[i + 1] == QLatin1Char('+');
            qsizetype j = i + 2;
            while (j < text.size() && text[j] == QLatin1Char('0')) {
                ++s.expDigits;
                ++j;
            }
            i = j - 1;
        }
    }
    // Without a point, the whole run of placeholders belongs to the integer part.
    if (s.decimalIndex < 0)
        s.decimalIndex = s.digitCount;
    s.zerosOnly = !text.isEmpty() && text[0] == QLatin1Char('0') && text.count(QLatin1Char('.')) <= 1 &&
                  text.count(QLatin1Char('0')) + text.count(QLatin1Char('.')) == text.size();
    return s;
}

// Render for a section of zeros only, written straight into the text.
QString RenderZeros(const Section &s, Digits d, bool minus, const TFormatSettings &fs)
{
    const int decimals = s.digitCount - s.decimalIndex;
    d = RoundDigits(d, decimals);
    const bool sign = minus && !d.digits.empty();
    const int valueDigits = qMax(d.exponent, 0);
    // The wider of value and picture wins: 5 with "000.0" has one digit against three places and
    // gets two zeros in front, "005.0", while 12345 keeps its five digits.
    const int intDigits = qMax(valueDigits, s.decimalIndex);
    // The length must match exactly what is written below, since the characters start
    // uninitialised and are filled through a bare pointer.
    QString out(qsizetype(sign) + intDigits + (decimals > 0 ? 1 + decimals : 0), Qt::Uninitialized);
    QChar *p = out.data();
    if (sign)
        *p++ = QLatin1Char('-');
    for (int i = intDigits - valueDigits; i > 0; --i)
        *p++ = QLatin1Char('0');
    for (int i = 0; i < valueDigits; ++i)
        *p++ = QLatin1Char(DigitAt(d, i));
    if (decimals > 0) {
        *p++ = fs.DecimalSeparator;
        for (int i = 0; i < decimals; ++i)
            *p++ = QLatin1Char(DigitAt(d, d.exponent + i));
    }
    return out;
}

// Writes one section for a non-negative magnitude given by its shortest digits.
QString Render(const Section &s, Digits d, bool minus, const TFormatSettings &fs)
{
    const int intPlaces = s.decimalIndex;
    const int maxDecimals = s.digitCount - s.decimalIndex;
    // Decimals up to the last 0 are forced and later # places are optional: "0.0#" has a minimum
    // of 1 and a maximum of 2, so 2 gives "2.0" and 2.25 gives "2.25".
    const int minDecimals = s.lastZero >= s.decimalIndex ? s.lastZero - s.decimalIndex + 1 : 0;
    const int minInt = s.firstZero < s.decimalIndex ? s.decimalIndex - s.firstZero : 0;

    int exponentValue = 0;
    // Moves the point so that as many digits stand before it as there are integer placeholders, at
    // least one, and puts the difference in the exponent: 12345 with "0.00E+00" becomes 1.2345
    // with exponent 4, then "1.23E+04".
    if (s.scientific && !d.digits.empty()) {
        const int lead = qMax(intPlaces, 1);
        exponentValue = d.exponent - lead;
        d.exponent = lead;
        d = RoundDigits(d, maxDecimals);
        // 9.996 with "0.00E+00" rounds to 10.00; moving the point back and adding one to the
        // exponent gives "1.00E+01".
        if (d.exponent > lead) { // rounding carried into a new digit
            d.exponent = lead;
            ++exponentValue;
        }
    } else {
        d = RoundDigits(d, maxDecimals);
    }

    QString intDigits = IntegerPart(d);
    while (intDigits.size() < minInt)
        intDigits.prepend(QLatin1Char('0'));
    QString frac = FractionPart(d, maxDecimals);
    while (frac.size() > minDecimals && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);

    QString out;
    out.reserve(s.text.size() + intDigits.size() + 4);
    // The sign goes before the whole section, literal text included.
    if (minus && !(d.digits.empty()))
        out += QLatin1Char('-');
    int placeholder = 0;                                  // index of the placeholder being written
    qsizetype intWritten = 0;                             // integer digits written so far
    // For 1234 with "0" this is 3, so the single placeholder writes four digits and no high digit
    // is lost.
    const qsizetype extra = intDigits.size() - intPlaces; // digits beyond the placeholders go to the first one
    auto writeIntDigit = [&](qsizetype count) {
        for (qsizetype k = 0; k < count; ++k) {
            out += intDigits[intWritten];
            ++intWritten;
            // Groups are counted from the digits still to come, so 1234567 breaks after 1 and
            // after 4, and no separator follows the last digit.
            const qsizetype remaining = intDigits.size() - intWritten;
            if (s.thousands && remaining > 0 && remaining % 3 == 0)
                out += fs.ThousandSeparator;
        }
    };
    // With no integer placeholder the integer digits of a non-zero value are
    // written just before the decimal point.
    const bool leadingDigits = intPlaces == 0 && intDigits != QLatin1String("0");
    bool pointWritten = false;
    // The separator waits for a fraction digit, so 5 with "0.##" gives "5" and not "5" with a
    // dangling point.
    auto writePoint = [&]() {
        if (leadingDigits)
            writeIntDigit(intDigits.size());
        out += fs.DecimalSeparator;
        pointWritten = true;
    };
    for (qsizetype i = 0; i < s.text.size(); ++i) {
        const QChar c = s.text[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = s.text.indexOf(c, i + 1);
            if (end < 0)
                end = s.text.size();
            out += s.text.mid(i + 1, end - i - 1);
            i = end;
        } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (placeholder < intPlaces) {
                // A short number leaves its left placeholders unwritten: 45 with "#,##0" writes
                // nothing for the first two, then 4 and 5. Literals between placeholders keep
                // their place, so 1234 with "00-00" gives "12-34".
                const int slotFromRight = intPlaces - placeholder; // 1 = last integer placeholder
                if (placeholder == 0 && extra > 0)
                    writeIntDigit(extra + 1);
                else if (slotFromRight <= intDigits.size() - intWritten)
                    writeIntDigit(1);
            } else {
                // Optional zeros were already cut from frac, so a # place beyond its end writes
                // nothing.
                const int k = placeholder - intPlaces;
                if (k < frac.size()) {
                    if (!pointWritten)
                        writePoint();
                    out += frac[k];
                }
            }
            ++placeholder;
        } else if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            // The decimal point goes out with the first fraction digit and
            // the grouping with the digits.
        } else if (s.scientific && (c == QLatin1Char('E') || c == QLatin1Char('e')) && i + 1 < s.text.size() &&
                   (s.text[i + 1] == QLatin1Char('+') || s.text[i + 1] == QLatin1Char('-'))) {
            out += c;
            // A minus is written under both markers, a plus only under "E+".
            if (exponentValue < 0)
                out += QLatin1Char('-');
            else if (s.expPlusSign)
                out += QLatin1Char('+');
            QString e = QString::number(std::abs(exponentValue));
            while (e.size() < s.expDigits)
                e.prepend(QLatin1Char('0'));
            out += e;
            // Skips the zeros Scan counted as exponent width, which would otherwise be taken for
            // placeholders.
            qsizetype j = i + 2;
            while (j < s.text.size() && s.text[j] == QLatin1Char('0'))
                ++j;
            i = j - 1;
        } else {
            out += c;
        }
    }
    // With ".##" and 12 no fraction digit is written, so writePoint did not run and the integer
    // digits are still owed.
    if (leadingDigits && intWritten == 0)
        out += intDigits;
    return out;
}

} // namespace

bool DecimalText::IsZero() const
{
    for (QChar c : integerDigits + fractionDigits)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// Works on the digits, not on the binary value: -2.675 to two decimals gives "2" and "68" with
// negative set, although the stored double lies slightly nearer zero than 2.675. Throws
// EConvertError for NaN and infinity.
DecimalText RoundToDecimals(double value, int decimals)
{
    DecimalText t;
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("Número no válido (infinito o indefinido)"));
    // A negative count is treated as zero; it does not round to tens or hundreds.
    decimals = qMax(decimals, 0);
    const Digits d = RoundDigits(Shortest(std::fabs(value)), decimals);
    // The sign is decided after rounding, so -0.004 to two decimals is a plain zero.
    t.negative = value < 0 && !d.digits.empty();
    t.integerDigits = IntegerPart(d);
    if (t.integerDigits.isEmpty())
        t.integerDigits = QStringLiteral("0");
    t.fractionDigits = FractionPart(d, decimals);
    return t;
}

namespace {

// A picture split into its sections and scanned, as FormatFloat uses it.
struct ScannedPicture
{
    QString text;
    std::vector<Section> sections;
};

// The last picture scanned on this thread: a caller formats many values
// with one picture, so the picture is read once, not once per value.
const ScannedPicture &Scanned(const QString &picture)
{
    // The returned reference holds until this thread scans a different picture, so it must not be
    // kept across calls. Being per thread, it needs no lock.
    thread_local ScannedPicture last;
    // The sections are empty only before the first scan.
    if (last.sections.empty() || last.text != picture) {
        last.text = picture;
        last.sections.clear();
        for (const QString &section : SplitSections(picture))
            last.sections.push_back(Scan(section));
    }
    return last;
}

} // namespace

// The first section's decimals decide what counts as zero, before the sign is considered: with
// "0.00;(0.00)", -0.004 gives "0.00" and -1.5 gives "(1.50)". An empty second or third section
// falls back to the first.
QString FormatFloat(const QString &picture, double value, const TFormatSettings &fs)
{
    // NaN and infinity must leave here, because Shortest expects a finite number.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (picture.isEmpty())
        return FloatToStr(value, fs);
    const std::vector<Section> &sections = Scanned(picture).sections;
    const Section &positive = sections[0];
    const Digits digits = Shortest(std::fabs(value));

    // A value that rounds to zero under the first section takes the zero
    // section when there is one, and is never written with a minus sign.
    const bool isZero = RoundDigits(digits, positive.digitCount - positive.decimalIndex).digits.empty();
    if (isZero && sections.size() >= 3 && !sections[2].text.isEmpty())
        return Render(sections[2], Digits{}, false, fs);
    // The quick path knows neither literals, grouping nor further sections.
    if (sections.size() == 1 && positive.zerosOnly)
        return RenderZeros(positive, digits, value < 0 && !isZero, fs);
    if (value < 0 && !isZero) {
        // A negative section shows the sign in its own text, so no minus is added; the first
        // section gets one.
        if (sections.size() >= 2 && !sections[1].text.isEmpty())
            return Render(sections[1], digits, false, fs);
        return Render(positive, digits, true, fs);
    }
    return Render(positive, digits, false, fs);
}

QString FloatToStr(double value, const TFormatSettings &fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also catches negative zero, which is written without a sign.
    if (value == 0)
        return QStringLiteral("0");
    // A whole number below 10^15 has at most 15 digits: it is written as
    // it is, with no rounding to do.
    if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value)).ptr;
        return QString::fromLatin1(digits, end - digits);
    }
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3".
    Digits d = Shortest(std::fabs(value), 14);
    if (!Representable(d)) {
        // Next to the largest double, 15 digits rounded up name a number
        // beyond it (1.79769313486232E308) that no reader takes: cut them
        // instead.
        d = Shortest(std::fabs(value));
        if (d.digits.size() > 15)
            d.digits.resize(15);
        while (!d.digits.empty() && d.digits.back() == '0')
            d.digits.pop_back();
    }
    QString out = value < 0 ? QStringLiteral("-") : QString();
    const QString digits = QString::fromLatin1(d.digits.data(), d.digits.size());
    // Plain for 0.00001 <= |x| < 10^15: exponent (point position) from -4 to 15.
    if (d.exponent >= -4 && d.exponent <= 15) {
        // The negated exponent is the number of zeros after the point: 0.00012 is "12" with
        // exponent -3, so three zeros precede the digits.
        if (d.exponent <= 0) {
            out += QLatin1Char('0') + QString(fs.DecimalSeparator) + QString(-d.exponent, QLatin1Char('0')) + digits;
        } else {
            out += IntegerPart(d);
            if (digits.size() > d.exponent)
                out += fs.DecimalSeparator + digits.mid(d.exponent);
        }
        return out;
    }
    out += digits.left(1);
    if (digits.size() > 1)
        out += fs.DecimalSeparator + digits.mid(1);
    // One digit already stands before the point, so the exponent is one less than the stored one.
    out += QLatin1Char('E') + QString::number(d.exponent - 1);
    return out;
}

// Rewrites the text in the fixed form std::from_chars reads, with '.' as the separator whatever
// the settings say, and accepts it only if nothing is left over. A grouping character stops the
// scan and so fails the text.
bool TryStrToFloat(const QString &text, double &value, const TFormatSettings &fs)
{
    const QString t = text.trimmed();
    std::string ascii;
    ascii.reserve(static_cast<size_t>(t.size()));
    int i = 0;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        // A leading plus is dropped because std::from_chars refuses it there; in the exponent it
        // is allowed and copied.
        if (t[i] == QLatin1Char('-'))
            ascii += '-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ascii += char(c.unicode());
            digits = true;
        } else if (c == fs.DecimalSeparator && !point) {
            ascii += '.';
            point = true;
        } else {
            break;
        }
    }
    // At least one digit is needed on either side of the separator, so a lone sign or separator
    // fails.
    if (!digits)
        return false;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
            ascii += char(t[i++].unicode());
        bool expDigits = false;
        for (; i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); ++i) {
            ascii += char(t[i].unicode());
            expDigits = true;
        }
        // An exponent marker must be followed by a digit: "1E" and "1E+" are refused.
        if (!expDigits)
            return false;
    }
    if (i != t.size())
        return false;
    double v = 0;
    const auto res = std::from_chars(ascii.data(), ascii.data() + ascii.size(), v);
    // Refuses a well-formed number too large for a double, such as 1E400.
    if (res.ec != std::errc() || res.ptr != ascii.data() + ascii.size() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloat(const QString &text, const TFormatSettings &fs)
{
    double v = 0;
    if (!TryStrToFloat(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' no es un número válido").arg(text));
    return v;
}

// The sign comes before the hexadecimal prefix, so "-$10" is -16. Blanks are skipped only in
// front; a trailing one fails the text.
bool TryStrToInt64(const QString &text, int64_t &value)
{
    int i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (i < text.size() && text[i] == QLatin1Char('$')) {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == QLatin1Char('0') &&
               (text[i + 1] == QLatin1Char('x') || text[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    // Covers empty text as well as a sign or prefix with no digits.
    if (i >= text.size())
        return false;
    uint64_t acc = 0;
    // The negative range reaches one further than the positive one.
    const uint64_t limit =
        negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1 : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < text.size(); ++i) {
        // isDigit also accepts digits of other scripts, whose codes would give wrong values; the
        // test against 128 keeps to ASCII.
        const int digit = QChar(text[i]).isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0'
                          : (base == 16 && text[i].toLower() >= QLatin1Char('a') && text[i].toLower() <= QLatin1Char('f'))
                              ? text[i].toLower().unicode() - 'a' + 10
                              : -1;
        if (digit < 0 || digit >= base)
            return false;
        // Tests before multiplying, so acc cannot wrap. At the last digit of 9223372036854775808,
        // acc is 922337203685477580: the positive bound is one less and fails, the negative bound
        // is equal and passes.
        if (acc > (limit - uint64_t(digit)) / uint64_t(base))
            return false;
        acc = acc * uint64_t(base) + uint64_t(digit);
    }
    // Negating while unsigned is well defined even for the lowest int64_t, whose magnitude does
    // not fit the signed type.
    value = negative ? int64_t(0 - acc) : int64_t(acc);
    return true;
}

bool TryStrToInt(const QString &text, int32_t &value)
{
    // Parses in 64 bits and then checks the range, so "$FFFFFFFF" is 4294967295 and fails instead
    // of turning into -1.
    int64_t v = 0;
    if (!TryStrToInt64(text, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

int32_t StrToInt(const QString &text)
{
    int32_t v = 0;
    if (!TryStrToInt(text, v))
        throw EConvertError(QStringLiteral("'%1' no es un número entero válido").arg(text));
    return v;
}

int64_t StrToInt64(const QString &text)
{
    int64_t v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' no es un número entero válido").arg(text));
    return v;
}

// Malformed and out-of-range text both give the default. TIniFile::ReadInteger depends on this: a
// missing key arrives as empty text, which fails to parse.
int32_t StrToIntDef(const QString &text, int32_t defaultValue)
{
    int32_t v = 0;
    return TryStrToInt(text, v) ? v : defaultValue;
}
