/*
 * Paints the logo into a transparent pixmap: a rounded gradient plate, then the name centred over
 * it.
 */
#include "framework/ValtiqLogo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

QPixmap ValtiqLogo(const QSize &size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, size.width(), size.height());
    bg.setColorAt(0, QColor(24, 64, 120));
    bg.setColorAt(1, QColor(44, 110, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6, 6);
    QFont f;
    f.setBold(true);
    // Half the height, but at least 10 pixels: a height of 40 gives 20, a height of 16 gives 10
    // instead of 8.
    f.setPixelSize(qMax(10, size.height() / 2));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size.width(), size.height()), Qt::AlignCenter, QStringLiteral("Valtiq"));
    return pm;
}
