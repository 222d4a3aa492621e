/*
 * Measures, cuts and pads text for fixed-width fields, counting a surrogate pair as one character
 * although it takes two UTF-16 units. Fitted measures a text, then either cuts it to the width or
 * hands it to Filled for padding. Both give a Piece that only views the caller's text, so that
 * text must outlive the piece until WriteTo has copied it.
 */
#include "platform/FixedWidth.h"

#include <algorithm>

namespace {

bool PairAt(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
}

// The UTF-16 units of the first `count` written characters.
qsizetype UnitsOfFirst(QStringView text, qsizetype count)
{
    // In a text of 'A', a surrogate pair and 'B' (4 units), a count of 2 steps from 0 to 1 to 3,
    // so the pair stays whole.
    qsizetype i = 0;
    for (; count > 0 && i < text.size(); --count)
        i += PairAt(text, i) ? 2 : 1;
    return i;
}

// The UTF-16 units of the last `count` written characters.
qsizetype UnitsOfLast(QStringView text, qsizetype count)
{
    qsizetype i = text.size();
    for (; count > 0 && i > 0; --count)
        i -= (i >= 2 && PairAt(text, i - 2)) ? 2 : 1;
    return text.size() - i;
}

} // namespace

qsizetype FixedWidth::WrittenLength(QStringView text)
{
    // Most texts hold no surrogate at all: one pass without a branch tells,
    // many units at a time.
    const char16_t *units = text.utf16();
    unsigned surrogates = 0;
    for (qsizetype k = 0; k < text.size(); ++k)
        surrogates |= static_cast<unsigned>((units[k] & 0xF800) == 0xD800);
    if (surrogates == 0)
        return text.size();
    qsizetype i = 0;
    while (i < text.size() && !text[i].isSurrogate())
        ++i;
    // Starts from the unit count and takes one off per pair: 'A', a pair and 'B' are 4 units and
    // give 3. A lone surrogate still counts one.
    qsizetype length = text.size();
    for (; i + 1 < text.size(); ++i) {
        if (PairAt(text, i)) {
            --length;
            ++i;
        }
    }
    return length;
}

char16_t *FixedWidth::Piece::WriteTo(char16_t *out, char16_t fill) const
{
    out = std::fill_n(out, fillBefore, fill);
    out = std::copy_n(text.utf16(), text.size(), out);
    return std::fill_n(out, fillAfter, fill);
}

FixedWidth::Piece FixedWidth::Filled(QStringView text, qsizetype length, qsizetype width, Align align)
{
    // The fill comes from written characters, not units, so a piece holding pairs has a Size()
    // above `width`.
    const qsizetype fill = width - length;
    return align == Align::Right ? Piece{text, fill, 0} : Piece{text, 0, fill};
}

FixedWidth::Piece FixedWidth::Fitted(QStringView text, qsizetype width, Align align, Keep keep)
{
    if (width <= 0)
        return {};
    const qsizetype length = WrittenLength(text);
    // A cut text has exactly `width` characters, so its piece needs no fill.
    if (length > width)
        return {keep == Keep::Start ? text.left(UnitsOfFirst(text, width)) : text.right(UnitsOfLast(text, width))};
    return Filled(text, length, width, align);
}
