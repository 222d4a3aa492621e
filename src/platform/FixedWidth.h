#pragma once

#include <QStringView>

// Fixed-width fields of a file written in a single-byte code page. A width
// counts the characters the page writes, one byte each: a character outside
// the Basic Multilingual Plane, a surrogate pair in UTF-16, is written as
// one '?' and counts one; a cut never splits such a pair.
namespace FixedWidth {

// The characters `text` takes once written.
qsizetype WrittenLength(QStringView text);

enum class Align { Left, Right };
enum class Keep { Start, End };

// A text as it goes in its field: the units written and the fill on either
// side. A line is built from its fields' pieces, sized once and then
// copied, instead of appended field by field.
struct Piece
{
    QStringView text;
    qsizetype fillBefore = 0;
    qsizetype fillAfter = 0;

    qsizetype Size() const { return fillBefore + text.size() + fillAfter; }
    // Writes the piece at `out` and returns the unit after it.
    char16_t *WriteTo(char16_t *out, char16_t fill) const;
};

// `text` fitted to `width` written characters: a shorter text is filled
// on the side `align` leaves free; a longer one keeps its first or its
// last `width` characters. A width of zero or less gives an empty piece.
Piece Fitted(QStringView text, qsizetype width, Align align, Keep keep);
// `text`, of `length` written characters and no longer than `width`,
// filled to `width` on the side `align` leaves free.
Piece Filled(QStringView text, qsizetype length, qsizetype width, Align align);

} // namespace FixedWidth
