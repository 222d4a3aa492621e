#pragma once

#include <QString>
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

// Appends `text` fitted to `width` written characters: a shorter text is
// filled with `fill` on the side `align` leaves free; a longer one keeps
// its first or its last `width` characters. A width of zero or less
// appends nothing.
void AppendFitted(QString &out, QStringView text, qsizetype width, Align align, Keep keep, QChar fill);
// Appends `text`, of `length` written characters and no longer than
// `width`, filled to `width` on the side `align` leaves free.
void AppendFilled(QString &out, QStringView text, qsizetype length, qsizetype width, Align align, QChar fill);

} // namespace FixedWidth
