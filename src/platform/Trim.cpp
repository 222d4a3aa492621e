/*
 * Trims a text by moving two indexes inward; a text with nothing to cut is returned as it is.
 */
#include "platform/Trim.h"

QString Trim(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= u' ')
        ++first;
    while (last > first && text.at(last - 1).unicode() <= u' ')
        --last;
    return first == 0 && last == text.size() ? text : text.mid(first, last - first);
}
