#pragma once

#include "report/PreparedPage.h"

#include <QRectF>

class QPainter;

// Paints a prepared page. The one drawing routine behind the preview, the
// printer and the PDF file, so all three show the same page.
namespace PagePainter {

// The painter's unit must be the millimetre, its origin the paper's top left.
void Paint(QPainter &painter, const TPreparedPage &page);
// Paints the page into `target` (device units of the painter), the paper
// scaled to the target's size.
void PaintInto(QPainter &painter, const TPreparedPage &page, const QRectF &target);

} // namespace PagePainter
