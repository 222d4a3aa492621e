/*
 * Draws a page's items in their stored order, so later ones cover earlier ones. PaintInto only
 * maps millimetres to the target rectangle and leaves the drawing to Paint.
 */
#include "report/PagePainter.h"

#include <QPainter>

namespace PagePainter {

void Paint(QPainter &painter, const TPreparedPage &page)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    for (const TPreparedItem &item : page.items) {
        switch (item.kind) {
        case TPreparedItem::Kind::Fill: painter.fillRect(item.rectMm, item.color); break;
        case TPreparedItem::Kind::Image: painter.drawImage(item.rectMm, item.image); break;
        case TPreparedItem::Kind::Text:
            painter.save();
            // A continued piece lays out its whole text shifted up by a negative textTopMm, so the
            // clip hides the lines outside this piece.
            painter.setClipRect(item.rectMm, Qt::IntersectClip);
            item.Document()->Paint(painter, item.rectMm.topLeft() + QPointF(item.textLeftMm, item.textTopMm));
            painter.restore();
            break;
        }
    }
    painter.restore();
}

void PaintInto(QPainter &painter, const TPreparedPage &page, const QRectF &target)
{
    // An empty paper size would make the scale below divide by zero.
    if (page.paperMm.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / page.paperMm.width(), target.height() / page.paperMm.height());
    Paint(painter, page);
    painter.restore();
}

} // namespace PagePainter
