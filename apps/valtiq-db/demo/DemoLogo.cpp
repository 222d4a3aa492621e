#include "demo/DemoData.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

// Two small logos, one per demo company. Shapes only: no fonts, so a logo
// is the same bytes on every machine and needs no GUI application.
QByteArray TDemoData::Logo(int company)
{
    struct Style
    {
        QColor primary, secondary;
    };
    static const Style Styles[] = {
        {QColor(0x1f, 0x4e, 0x79), QColor(0xf2, 0xa9, 0x00)},
        {QColor(0x2e, 0x7d, 0x32), QColor(0xc6, 0x28, 0x28)},
    };
    const Style &s = Styles[(company - 1 + 2) % 2];

    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(s.primary);
        p.drawRoundedRect(QRectF(10, 10, 300, 180), 24, 24);
        p.setBrush(s.secondary);
        QPainterPath wave;
        wave.moveTo(10, 150);
        wave.cubicTo(90, 110, 200, 190, 310, 130);
        wave.lineTo(310, 166);
        wave.cubicTo(310, 180, 300, 190, 286, 190);
        wave.lineTo(34, 190);
        wave.cubicTo(20, 190, 10, 180, 10, 166);
        wave.closeSubpath();
        p.drawPath(wave);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(70, 75), 38, 38);
        p.setBrush(s.primary);
        p.drawEllipse(QPointF(70, 75), 22, 22);
        // Three bars of rising height, in the company's colours.
        for (int i = 0; i < 3; ++i) {
            p.setBrush(i == 1 ? s.secondary : QColor(Qt::white));
            const qreal h = 40 + 25 * i;
            p.drawRoundedRect(QRectF(150 + 50 * i, 125 - h, 34, h), 6, 6);
        }
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
