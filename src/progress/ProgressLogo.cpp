/*
 * Draws a small picture in memory with QPainter, from back to front: a gradient card with rounded
 * corners, three bars, then two lines of text.
 */
#include "progress/ProgressLogo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kLogoWidth = 138;
constexpr int kLogoHeight = 48;

} // namespace

QPixmap SuiteLogoPixmap()
{
    QPixmap pixmap(kLogoWidth, kLogoHeight);
    // A new pixmap starts with undefined pixels; clearing it keeps the corners outside the rounded
    // card see-through.
    pixmap.fill(Qt::transparent);

    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);

    // The half-pixel inset keeps the 1-pixel outline inside the pixmap.
    const QRectF card(0.5, 0.5, kLogoWidth - 1.0, kLogoHeight - 1.0);
    QLinearGradient fill(card.topLeft(), card.bottomLeft());
    fill.setColorAt(0.0, QColor(0x2f, 0x6d, 0xb5));
    fill.setColorAt(1.0, QColor(0x12, 0x3a, 0x6b));
    p.setPen(QPen(QColor(0x0b, 0x26, 0x47), 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(card, 6, 6);

    // A mark on the left: three rising bars.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf2, 0xb1, 0x34));
    for (int i = 0; i < 3; ++i) {
        // Heights are 10, 17 and 24, with each bar standing on y = 38; the last spans x 25 to 30.
        const qreal h = 10.0 + 7.0 * i;
        p.drawRoundedRect(QRectF(9.0 + 8.0 * i, 38.0 - h, 5.0, h), 1.5, 1.5);
    }

    QFont name;
    name.setPixelSize(22);
    name.setBold(true);
    p.setFont(name);
    p.setPen(Qt::white);
    p.drawText(QRectF(38, 4, kLogoWidth - 42, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Valtiq"));

    QFont tag;
    tag.setPixelSize(9);
    p.setFont(tag);
    p.setPen(QColor(0xdc, 0xe8, 0xf5));
    p.drawText(QRectF(39, 31, kLogoWidth - 42, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("nómina"));
    return pixmap;
}
