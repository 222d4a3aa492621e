#pragma once

#include "report/ReportUnits.h"

#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QPainter;
class QTextDocument;

// What a box's text is laid out from; the same inputs give the same lines.
struct TBoxText
{
    QString source; // the safe HTML of a rich box, or the plain text
    bool html = false;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    double widthMm = 0;
};

// The text of one box laid out at the box's width: its height, where its
// lines end (so a band can split between two lines), and its painting.
// Layout uses the fonts' design metrics on a fixed 96 dpi device, so the
// height measured while preparing is the height painted on any device.
class TBoxDocument
{
public:
    // `html`: the text carries tags, rendered after SafeReportHtml.
    TBoxDocument(const QString &text, bool html, const QFont &font, Qt::Alignment alignment, double widthMm);
    explicit TBoxDocument(TBoxText text);
    ~TBoxDocument();
    TBoxDocument(const TBoxDocument &) = delete;
    TBoxDocument &operator=(const TBoxDocument &) = delete;

    double HeightMm() const;
    // The bottom of every line, from the top of the text, in order.
    std::vector<double> LineBottomsMm() const;
    // The text as printed, tags removed.
    QString PlainText() const;
    // What the document was laid out from.
    const TBoxText &Text() const { return m_text; }
    // The laid-out document, to read its formats.
    const QTextDocument *Document() const { return m_doc.get(); }

    // Paints the text with its top left corner at `topLeftMm`; the painter's
    // unit is the millimetre.
    void Paint(QPainter &painter, QPointF topLeftMm) const;
    // Where `needle` occurs (without regard to case), from the top left of
    // the text.
    std::vector<QRectF> FindMm(const QString &needle) const;

private:
    TBoxText m_text;
    std::unique_ptr<QTextDocument> m_doc;
};

// The text of a log entry as HTML that shows it as written. The one markup
// rendered is the log's own: the code prefix "<b>" code ":</b>" at the start
// of an entry (of each line of a stored row, which joins entries), in bold.
// Every other character, tags that a value brought included, prints as
// itself; line breaks and runs of blanks are kept.
QString SafeReportHtml(const QString &text);
