#include "report/BoxDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

using namespace ReportUnits;

namespace {

// The device every report text is measured on: 96 dots per inch whatever
// the screen, so a point size in an entry's tags means the same everywhere.
QPaintDevice *LayoutDevice()
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        img.setDotsPerMeterX(3780);
        img.setDotsPerMeterY(3780);
        return img;
    }();
    return &device;
}

QString Escaped(QChar c)
{
    switch (c.unicode()) {
    case '<': return QStringLiteral("&lt;");
    case '>': return QStringLiteral("&gt;");
    case '&': return QStringLiteral("&amp;");
    case '"': return QStringLiteral("&quot;");
    default: return QString(c);
    }
}

// Appends `text` as HTML that shows it as written: every character prints
// as itself, a run of blanks keeps its width. `afterBlank` carries whether
// the last character written was a blank or a line start.
void AppendAsText(QString &out, QStringView text, bool &afterBlank)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            // HTML folds blanks; every blank after the first of a run is a
            // hard one, so the entry keeps its spacing.
            out += afterBlank ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            afterBlank = true;
            continue;
        }
        afterBlank = false;
        out += Escaped(c);
    }
}

// The code prefix an entry of the log begins with: "<b>", the code, ":</b>".
// Its length in `line`, 0 when the line has none.
qsizetype CodePrefixLength(QStringView line, QStringView &code)
{
    static const QString open = QStringLiteral("<b>");
    static const QString close = QStringLiteral(":</b>");
    if (!line.startsWith(open))
        return 0;
    const qsizetype end = line.indexOf(close, open.size());
    if (end < 0)
        return 0;
    code = line.mid(open.size(), end - open.size() + 1); // with its colon
    return end + close.size();
}

} // namespace

QString SafeReportHtml(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    const QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("<br>");
        QStringView line(lines[i]);
        bool afterBlank = true; // a blank at the start of a line is kept too
        QStringView code;
        if (const qsizetype prefix = CodePrefixLength(line, code)) {
            out += QStringLiteral("<b>");
            AppendAsText(out, code, afterBlank);
            out += QStringLiteral("</b>");
            line = line.mid(prefix);
        }
        AppendAsText(out, line, afterBlank);
    }
    return out;
}

TBoxDocument::TBoxDocument(const QString &text, bool html, const QFont &font, Qt::Alignment alignment, double widthMm)
    : TBoxDocument(TBoxText{html ? SafeReportHtml(text) : text, html, font, alignment, widthMm})
{}

TBoxDocument::TBoxDocument(TBoxText text) : m_text(std::move(text)), m_doc(std::make_unique<QTextDocument>())
{
    m_doc->setUndoRedoEnabled(false);
    m_doc->documentLayout()->setPaintDevice(LayoutDevice());
    m_doc->setUseDesignMetrics(true);
    m_doc->setDocumentMargin(0);
    m_doc->setDefaultFont(m_text.font);
    QTextOption option;
    option.setAlignment(m_text.alignment);
    // A long word without blanks (a path, a code) breaks anywhere rather
    // than running out of the box.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_doc->setDefaultTextOption(option);
    m_doc->setTextWidth(std::max(1.0, MmToPx(m_text.widthMm)));
    if (m_text.html)
        m_doc->setHtml(m_text.source);
    else
        m_doc->setPlainText(m_text.source);
}

TBoxDocument::~TBoxDocument() = default;

double TBoxDocument::HeightMm() const
{
    return PxToMm(m_doc->documentLayout()->documentSize().height());
}

std::vector<double> TBoxDocument::LineBottomsMm() const
{
    std::vector<double> bottoms;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        if (!layout)
            continue;
        const double top = layout->position().y();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            bottoms.push_back(PxToMm(top + line.y() + line.height()));
        }
    }
    return bottoms;
}

QString TBoxDocument::PlainText() const
{
    return m_doc->toPlainText();
}

void TBoxDocument::Paint(QPainter &painter, QPointF topLeftMm) const
{
    painter.save();
    painter.translate(topLeftMm);
    painter.scale(1.0 / PxPerMm, 1.0 / PxPerMm);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(&painter, context);
    painter.restore();
}

std::vector<QRectF> TBoxDocument::FindMm(const QString &needle) const
{
    std::vector<QRectF> rects;
    if (needle.isEmpty())
        return rects;
    QTextCursor cursor(m_doc.get());
    for (;;) {
        cursor = m_doc->find(needle, cursor);
        if (cursor.isNull())
            break;
        const QTextBlock block = cursor.block();
        const QTextLayout *layout = block.layout();
        const QPointF origin = layout ? layout->position() : QPointF();
        const int start = cursor.selectionStart() - block.position();
        const int end = cursor.selectionEnd() - block.position();
        for (int i = 0; layout && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            const int a = std::max(start, line.textStart());
            const int z = std::min(end, line.textStart() + line.textLength());
            if (a >= z)
                continue;
            const double x1 = line.cursorToX(a);
            const double x2 = line.cursorToX(z);
            rects.emplace_back(PxToMm(origin.x() + x1), PxToMm(origin.y() + line.y()), PxToMm(x2 - x1), PxToMm(line.height()));
        }
    }
    return rects;
}
