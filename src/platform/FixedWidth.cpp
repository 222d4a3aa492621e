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
    qsizetype length = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (PairAt(text, i)) {
            --length;
            ++i;
        }
    }
    return length;
}

void FixedWidth::AppendFitted(QString &out, QStringView text, qsizetype width, Align align, Keep keep, QChar fill)
{
    if (width <= 0)
        return;
    const qsizetype length = WrittenLength(text);
    if (length > width) {
        out += keep == Keep::Start ? text.left(UnitsOfFirst(text, width)) : text.right(UnitsOfLast(text, width));
        return;
    }
    if (align == Align::Right)
        out.resize(out.size() + width - length, fill);
    out += text;
    if (align == Align::Left)
        out.resize(out.size() + width - length, fill);
}
