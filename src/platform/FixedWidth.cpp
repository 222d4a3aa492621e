#include "platform/FixedWidth.h"

namespace {

bool PairAt(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate();
}

// The UTF-16 units of the first `count` written characters.
qsizetype UnitsOfFirst(QStringView text, qsizetype count)
{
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
    // Most texts hold no surrogate at all: one pass tells.
    qsizetype i = 0;
    while (i < text.size() && !text[i].isSurrogate())
        ++i;
    qsizetype length = text.size();
    for (; i + 1 < text.size(); ++i) {
        if (PairAt(text, i)) {
            --length;
            ++i;
        }
    }
    return length;
}

void FixedWidth::AppendFilled(QString &out, QStringView text, qsizetype length, qsizetype width, Align align, QChar fill)
{
    if (align == Align::Right)
        out.resize(out.size() + width - length, fill);
    out += text;
    if (align == Align::Left)
        out.resize(out.size() + width - length, fill);
}

void FixedWidth::AppendFitted(QString &out, QStringView text, qsizetype width, Align align, Keep keep, QChar fill)
{
    if (width <= 0)
        return;
    const qsizetype length = WrittenLength(text);
    if (length > width)
        out += keep == Keep::Start ? text.left(UnitsOfFirst(text, width)) : text.right(UnitsOfLast(text, width));
    else
        AppendFilled(out, text, length, width, align, fill);
}
