#include "plugin/SepararParametros.h"

#include "framework/Ugnproce.h"
#include "platform/Trim.h"

#include <memory>

namespace {

// A blank or a control character, which trimming removes.
bool IsTrimmed(QChar c)
{
    return c.unicode() <= u' ';
}

} // namespace

// One walk over the text. What is left to split is always a tail of the
// text (from `pos`); it is trimmed after every entry but not before the
// first, so a blank at the very start gives one empty entry.
QStringList SplitParameterString(QString &s)
{
    const QString text = s;
    const qsizetype n = text.size();
    qsizetype last = n - 1; // the last character that trimming keeps
    while (last >= 0 && IsTrimmed(text.at(last)))
        --last;

    QStringList entries;
    qsizetype pos = 0;
    auto skipTrimmed = [&] {
        while (pos < n && IsTrimmed(text.at(pos)))
            ++pos;
    };

    while (pos <= last) {
        if (text.at(pos) == u'"') {
            // A quoted entry: up to the next quote. Without a closing quote
            // the entry is empty and the quote alone is dropped.
            const qsizetype close = text.indexOf(u'"', pos + 1);
            if (close >= 0) {
                entries << Trim(text.mid(pos + 1, close - pos - 1));
                pos = close + 1;
            } else {
                entries << QString();
                pos += 1;
            }
            skipTrimmed();
            continue;
        }

        // A plain entry: up to a blank outside quotes, or the end.
        QString token;
        qsizetype i = pos;
        for (;;) {
            const QChar c = text.at(i);
            if (c == u' ') {
                pos = i;
                break;
            }
            if (c == u'"') {
                const qsizetype close = text.indexOf(u'"', i + 1);
                if (close >= 0) {
                    token += QStringView(text).mid(i + 1, close - i - 1);
                    i = close;
                }
                // An unclosed quote inside an entry is dropped.
            } else {
                token += c;
            }
            if (i >= last) {
                pos = i + 1;
                break;
            }
            ++i;
        }
        entries << Trim(token);
        skipTrimmed();
    }

    // The filter condition: entries beginning with "AND" leave the list, and
    // the first of them (in list order) stays in the text.
    QString filter = entries.isEmpty() ? s : QString();
    for (qsizetype k = entries.size() - 1; k >= 0; --k) {
        if (entries.at(k).toUpper().startsWith(QLatin1String("AND"))) {
            filter = entries.at(k);
            entries.removeAt(k);
        }
    }
    s = filter;
    return entries;
}

QStringList *SepararParametros(QString &s)
{
    return ReplaceParams(std::make_unique<QStringList>(SplitParameterString(s)));
}
