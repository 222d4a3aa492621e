/*
 * Turns a template and the records of its sources into pages of positioned items. Build opens a
 * page, then sends each record through Layout, which measures the band in its own millimetre
 * coordinates, and Place, which puts it at m_y through Emit, splitting it where Cut allows. Header
 * and footer go through Layout and Emit but not Place, so they cannot cause page breaks. StartPage
 * resets the position state for the last page in m_pages, so it must run before Place or Emit.
 */
#include "report/ReportBuilder.h"

#include "report/ReportError.h"

#include <algorithm>
#include <numeric>

namespace {

constexpr double Eps = 1e-6;
// Below this much room under the page header no band could print.
constexpr double MinBodyMm = 5;

bool HorizontallyOverlap(const QRectF &a, const QRectF &b)
{
    return a.left() < b.right() - Eps && b.left() < a.right() - Eps;
}

} // namespace

TReportBuilder::TReportBuilder(Inputs inputs) : m_in(std::move(inputs)) {}

std::vector<TPreparedPage> TReportBuilder::Build()
{
    m_pages.clear();
    m_pageNumber = 0;
    StartPage();
    for (const TReportBand *band : m_in.layout->DataBands()) {
        IReportDataSource *source = m_in.source(band->dataSource);
        int line = 0;
        for (source->First(); !source->Eof(); source->Next()) {
            // Layout reads the current record, so it must run before Next.
            LaidBand laid = Layout(*band, ++line);
            Place(laid);
        }
    }
    FinishPage();
    return std::move(m_pages);
}

TReportBuilder::LaidBand TReportBuilder::Layout(const TReportBand &band, int line) const
{
    TReportText::Resolver resolver;
    resolver.variable = m_in.variable;
    resolver.field = [this](const QString &source, const QString &field) { return m_in.source(source)->FieldValue(field); };
    resolver.page = m_pageNumber;
    resolver.line = line;
    resolver.date = m_in.date;
    resolver.time = m_in.time;
    const TReportCondition::Lookup lookup = [&](const QString &name, double &value) {
        if (name.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0)
            value = line;
        else if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0 ||
                 name.compare(QLatin1String("Page#"), Qt::CaseInsensitive) == 0)
            value = m_pageNumber;
        else
            return false;
        return true;
    };

    LaidBand laid;
    laid.band = &band;
    laid.line = line;
    for (const TReportBox &box : band.boxes) {
        LaidBox lb;
        lb.box = &box;
        lb.rectMm = box.rectMm;
        if (box.kind == TReportBox::Kind::Picture) {
            const QByteArray bytes = m_in.source(box.pictureSource)->FieldBytes(box.pictureField);
            QImage image;
            // Without a readable image lb.image stays null and Emit prints nothing, yet the box
            // still counts in Shift and in the band height.
            if (!bytes.isEmpty() && image.loadFromData(bytes) && !image.isNull() && image.width() > 0 && image.height() > 0) {
                QSizeF size = box.rectMm.size();
                if (box.keepAspect) {
                    // The smaller ratio fits both ways: 400 by 200 pixels in a 40 by 40 mm box
                    // scale by min(0.1, 0.2), giving 40 by 20 mm.
                    const double scale = std::min(size.width() / image.width(), size.height() / image.height());
                    size = QSizeF(image.width() * scale, image.height() * scale);
                }
                QPointF at = box.rectMm.topLeft();
                if (box.center)
                    at += QPointF((box.rectMm.width() - size.width()) / 2, (box.rectMm.height() - size.height()) / 2);
                lb.image = image;
                lb.imageRectMm = QRectF(at, size);
            }
        } else {
            const double width = std::max(0.0, box.rectMm.width() - 2 * box.paddingXMm);
            lb.document =
                std::make_shared<TBoxDocument>(box.text.Expand(resolver), box.html, box.font.ToQFont(), box.alignment, width);
            // A box only grows: 8 mm of text with 1 mm of padding needs 10 mm, so a 6 mm box
            // becomes 10 and a 15 mm box stays.
            const double needed = lb.document->HeightMm() + 2 * box.paddingYMm;
            if (box.stretch && needed > lb.rectMm.height())
                lb.rectMm.setHeight(needed);
            lb.fill = box.fill;
            // An empty condition always holds, so without the IsEmpty test every box lacking one
            // would take highlightFill.
            if (!box.highlightCondition.IsEmpty() && box.highlightCondition.Holds(lookup))
                lb.fill = box.highlightFill;
        }
        laid.boxes.push_back(std::move(lb));
    }
    Shift(laid.boxes);

    double height = band.heightMm;
    for (LaidBox &lb : laid.boxes) {
        if (lb.document) {
            // Negative when the text is taller than its box; the max with 0 then keeps the text at
            // the top padding.
            const double room = lb.rectMm.height() - 2 * lb.box->paddingYMm - lb.document->HeightMm();
            double offset = 0;
            if (lb.box->vAlign == TReportBox::VAlign::Center)
                offset = std::max(0.0, room / 2);
            else if (lb.box->vAlign == TReportBox::VAlign::Bottom)
                offset = std::max(0.0, room);
            lb.textTopMm = lb.box->paddingYMm + offset;
        }
        if (band.stretch)
            height = std::max(height, lb.rectMm.bottom());
    }
    laid.heightMm = height;
    return laid;
}

// A box that may shift moves below every box that lay wholly above it in the
// template, overlaps it sideways and now reaches into it. Boxes are taken
// from the top down, so a moved box can push the boxes under it in turn.
void TReportBuilder::Shift(std::vector<LaidBox> &boxes)
{
    std::vector<size_t> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return boxes[a].box->rectMm.top() < boxes[b].box->rectMm.top(); });
    for (size_t k = 0; k < order.size(); ++k) {
        LaidBox &me = boxes[order[k]];
        if (me.box->shift != TReportBox::Shift::WhenOverlapped)
            continue;
        // One move can bring the box into another already passed, hence the repeat. Moves only go
        // down, to the bottom of a box that no longer moves, so the loop ends.
        for (bool moved = true; moved;) {
            moved = false;
            for (size_t j = 0; j < k; ++j) {
                const LaidBox &above = boxes[order[j]];
                if (above.box->rectMm.bottom() > me.box->rectMm.top() + Eps)
                    continue; // not above it in the template
                if (!HorizontallyOverlap(above.rectMm, me.rectMm))
                    continue;
                if (above.rectMm.bottom() > me.rectMm.top() + Eps && above.rectMm.top() < me.rectMm.bottom() - Eps) {
                    const double dy = above.rectMm.bottom() - me.rectMm.top();
                    me.rectMm.translate(0, dy);
                    if (!me.image.isNull())
                        me.imageRectMm.translate(0, dy);
                    moved = true;
                }
            }
        }
    }
}

// `from` marks how much of the band is already printed. A 100 mm band that may split, with 60 mm
// free and a cut at 58, prints 58 mm here and 42 mm on the next page.
void TReportBuilder::Place(LaidBand &band)
{
    double from = 0;
    for (;;) {
        const double rest = band.heightMm - from;
        const double available = m_bottomLimit - m_y;
        if (rest <= available + Eps) {
            Emit(band, from, band.heightMm, m_y);
            m_y += rest;
            m_bodyUsed = true;
            return;
        }
        // m_bodyUsed prevents an endless loop: a fresh page offers no more room than another, so
        // there the band is split even without allowSplit.
        if (!band.band->allowSplit && m_bodyUsed) {
            NewPage(); // the whole band on the next page
            continue;
        }
        // The band may split, or it is taller than an empty page.
        double cut = Cut(band, from, available);
        if (cut <= from + Eps) {
            if (m_bodyUsed) {
                NewPage();
                continue;
            }
            cut = from + available; // not one line fits an empty page: cut through
        }
        Emit(band, from, cut, m_y);
        from = cut;
        NewPage();
    }
}

// The lowest point at or above from + available where the band can end a
// page: between two lines of every text box that crosses it, and above a
// picture that crosses it.
double TReportBuilder::Cut(const LaidBand &band, double from, double available) const
{
    double cut = from + available;
    // Moving the cut up for one box can make it cross another, so all are checked again until it
    // rests. It only moves up, so this ends.
    for (bool changed = true; changed;) {
        changed = false;
        for (const LaidBox &lb : band.boxes) {
            if (!(lb.rectMm.top() < cut - Eps && lb.rectMm.bottom() > cut + Eps))
                continue;
            // Used for pictures and for text whose first line does not fit: the box goes over
            // whole. It may lie above `from`, which Place takes as no usable cut.
            double best = lb.rectMm.top();
            if (lb.document) {
                const std::vector<double> lines = lb.document->LineBottomsMm();
                const double textBottom = lb.rectMm.top() + lb.textTopMm + (lines.empty() ? 0 : lines.back());
                if (textBottom <= cut + Eps) {
                    best = cut; // only blank space of the box crosses
                } else {
                    // With the box at 10, the text 1 mm below and line bottoms at 4, 8 and 12, a
                    // cut at 20 moves up to 10 + 1 + 8 = 19.
                    for (double bottom : lines) {
                        const double at = lb.rectMm.top() + lb.textTopMm + bottom;
                        if (at <= cut + Eps)
                            best = std::max(best, at);
                    }
                }
            }
            if (best < cut - Eps) {
                cut = best;
                changed = true;
            }
        }
    }
    return cut;
}

// Puts the slice between `from` and `to` on the last page, `from` landing at pageY. A box at 10-40
// in a slice 30-60 emitted at 20 gives a 10 mm high piece at 20.
void TReportBuilder::Emit(LaidBand &band, double from, double to, double pageY)
{
    TPreparedPage &page = m_pages.back();
    const double left = m_in.page.marginsMm.left();
    for (LaidBox &lb : band.boxes) {
        const double top = std::max(lb.rectMm.top(), from);
        const double bottom = std::min(lb.rectMm.bottom(), to);
        if (bottom - top <= Eps)
            continue;
        const QRectF rect(left + lb.rectMm.left(), pageY + (top - from), lb.rectMm.width(), bottom - top);
        TPreparedItem item;
        item.band = band.band->name;
        item.box = lb.box->name;
        item.line = band.line;
        // The count lives in the laid band, so it goes on when the rest is emitted on the next
        // page.
        item.piece = lb.pieces++;
        item.rectMm = rect;
        if (lb.box->kind == TReportBox::Kind::Picture) {
            if (lb.image.isNull())
                continue;
            item.kind = TPreparedItem::Kind::Image;
            item.image = lb.image;
            item.rectMm = lb.imageRectMm.translated(left, pageY - from).intersected(rect);
            page.items.push_back(std::move(item));
            continue;
        }
        if (lb.fill.isValid()) {
            TPreparedItem fill = item;
            fill.kind = TPreparedItem::Kind::Fill;
            fill.color = lb.fill;
            page.items.push_back(std::move(fill));
        }
        item.kind = TPreparedItem::Kind::Text;
        item.text = lb.document->PlainText();
        item.layout = lb.document->Text();
        // Each piece carries the whole text, so a later piece starts it above its own rectangle: a
        // box at 10 with textTopMm 1, continued from 30, gets 1 - 20 = -19.
        item.textTopMm = lb.textTopMm - (top - lb.rectMm.top());
        item.textLeftMm = lb.box->paddingXMm;
        page.items.push_back(std::move(item));
    }
}

void TReportBuilder::StartPage()
{
    TPreparedPage page;
    page.number = ++m_pageNumber;
    page.paperMm = QSizeF(m_in.page.widthMm, m_in.page.heightMm);
    m_pages.push_back(std::move(page));
    m_y = m_in.page.marginsMm.top();
    const TReportBand *footer = m_in.layout->PageFooter();
    // Reserves the footer's template height; FinishPage prints no more than that, even if its text
    // stretched.
    m_bottomLimit = m_in.page.heightMm - m_in.page.marginsMm.bottom() - (footer ? footer->heightMm : 0);
    m_bodyUsed = false;
    if (const TReportBand *header = m_in.layout->PageHeader()) {
        LaidBand laid = Layout(*header, 0);
        // A header grown past the whole page is cut, so the list still prints.
        const double height = std::min(laid.heightMm, std::max(0.0, m_bottomLimit - m_y - MinBodyMm));
        Emit(laid, 0, height, m_y);
        m_y += height;
    }
}

void TReportBuilder::FinishPage()
{
    if (const TReportBand *footer = m_in.layout->PageFooter()) {
        LaidBand laid = Layout(*footer, 0);
        Emit(laid, 0, footer->heightMm, m_bottomLimit);
    }
}

// The footer must be laid out before StartPage raises m_pageNumber.
void TReportBuilder::NewPage()
{
    FinishPage();
    StartPage();
}
