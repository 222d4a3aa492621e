#pragma once

#include "report/BoxDocument.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

// One thing printed on a prepared page. Rectangles are millimetres from the
// top left corner of the paper.
struct TPreparedItem
{
    enum class Kind { Fill, Text, Image };

    Kind kind = Kind::Text;
    QRectF rectMm;
    QString band; // names from the template
    QString box;
    int line = 0;  // the band's line counter; 0 outside data bands
    int piece = 0; // 0, or 1, 2 ... for the continuations of a split box

    // Text: as printed (tags removed), and what it is laid out from; the
    // text's top lies textTopMm under the top of rectMm (padding, vertical
    // centring, or minus the part printed on earlier pages).
    QString text;
    TBoxText layout;
    double textTopMm = 0;
    double textLeftMm = 0;
    // The text laid out again, as it was measured. Pages keep no laid-out
    // documents, so a long report stays small in memory.
    std::unique_ptr<TBoxDocument> Document() const { return std::make_unique<TBoxDocument>(layout); }

    QColor color; // Fill
    QImage image; // Image, drawn into rectMm
};

struct TPreparedPage
{
    int number = 0; // from 1
    QSizeF paperMm;
    std::vector<TPreparedItem> items; // in painting order

    // The first item of a box (and piece), or null.
    const TPreparedItem *Find(const QString &box, int piece = 0) const;
    std::vector<const TPreparedItem *> Items(TPreparedItem::Kind kind, const QString &band = QString()) const;
    // The texts of the page in painting order, one a line.
    QString AllText() const;
    // Where `needle` is printed on the page (without regard to case).
    std::vector<QRectF> FindText(const QString &needle) const;
};
