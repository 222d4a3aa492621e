/*
 * Answers questions about a finished page by scanning its items in painting order. Text searches
 * lay a matching box out again to get positions.
 */
#include "report/PreparedPage.h"

// Fills are skipped, so a coloured background bearing the box's name is not returned instead of
// its content. The pointer is into items and lasts only until that vector changes.
const TPreparedItem *TPreparedPage::Find(const QString &box, int piece) const
{
    for (const TPreparedItem &item : items) {
        if (item.kind != TPreparedItem::Kind::Fill && item.box == box && item.piece == piece)
            return &item;
    }
    return nullptr;
}

std::vector<const TPreparedItem *> TPreparedPage::Items(TPreparedItem::Kind kind, const QString &band) const
{
    std::vector<const TPreparedItem *> out;
    for (const TPreparedItem &item : items) {
        if (item.kind == kind && (band.isEmpty() || item.band == band))
            out.push_back(&item);
    }
    return out;
}

QString TPreparedPage::AllText() const
{
    QStringList lines;
    for (const TPreparedItem &item : items) {
        if (item.kind == TPreparedItem::Kind::Text)
            lines << item.text;
    }
    return lines.join(QLatin1Char('\n'));
}

std::vector<QRectF> TPreparedPage::FindText(const QString &needle) const
{
    std::vector<QRectF> out;
    for (const TPreparedItem &item : items) {
        // Only the boxes that print the text are laid out again.
        if (item.kind != TPreparedItem::Kind::Text || !item.text.contains(needle, Qt::CaseInsensitive))
            continue;
        const QPointF origin = item.rectMm.topLeft() + QPointF(item.textLeftMm, item.textTopMm);
        for (const QRectF &r : item.Document()->FindMm(needle)) {
            // With textTopMm at -20, a match 25 mm down the text lands 5 mm inside the box, while
            // one at 10 mm falls above it and is dropped.
            const QRectF onPage = r.translated(origin).intersected(item.rectMm);
            if (!onPage.isEmpty())
                out.push_back(onPage);
        }
    }
    return out;
}
