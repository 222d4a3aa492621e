#include "report/BoxDocument.h"

#include "platform/Fonts.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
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

const QStringList &AllowedTags()
{
    static const QStringList tags{QStringLiteral("b"),      QStringLiteral("strong"), QStringLiteral("i"),
                                  QStringLiteral("em"),     QStringLiteral("u"),      QStringLiteral("s"),
                                  QStringLiteral("strike"), QStringLiteral("sub"),    QStringLiteral("sup"),
                                  QStringLiteral("font"),   QStringLiteral("br")};
    return tags;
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

// The attributes a <font> tag may keep; anything else is dropped.
QString FontAttributes(const QString &attributes)
{
    static const QRegularExpression attr(QStringLiteral(R"((\w+)\s*=\s*("[^"]*"|'[^']*'|[^\s"'>]+))"));
    QString out;
    auto it = attr.globalMatch(attributes);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString name = m.captured(1).toLower();
        if (name != QLatin1String("color") && name != QLatin1String("size") && name != QLatin1String("face"))
            continue;
        QString value = m.captured(2);
        if (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            value = value.mid(1, value.size() - 2);
        if (name == QLatin1String("face"))
            value = Fonts::Family(value);
        QString safe;
        for (QChar c : value)
            safe += Escaped(c);
        out += QStringLiteral(" %1=\"%2\"").arg(name, safe);
    }
    return out;
}

} // namespace

QString SafeReportHtml(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral(R"(\G<(/?)([A-Za-z][A-Za-z0-9]*)(\s[^<>]*)?/?>)"));
    QString out;
    out.reserve(text.size() + 16);
    bool afterBlank = true; // a blank at the start of a line is kept too
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('<')) {
            const auto m = tag.match(text, i);
            const QString name = m.hasMatch() ? m.captured(2).toLower() : QString();
            if (m.hasMatch() && AllowedTags().contains(name)) {
                const bool closing = !m.captured(1).isEmpty();
                if (name == QLatin1String("br"))
                    out += QStringLiteral("<br>");
                else if (closing)
                    out += QStringLiteral("</%1>").arg(name);
                else if (name == QLatin1String("font"))
                    out += QStringLiteral("<font%1>").arg(FontAttributes(m.captured(3)));
                else
                    out += QStringLiteral("<%1>").arg(name);
                i += m.capturedLength() - 1;
                afterBlank = name == QLatin1String("br");
                continue;
            }
        }
        if (c == QLatin1Char('\r'))
            continue;
        if (c == QLatin1Char('\n')) {
            out += QStringLiteral("<br>");
            afterBlank = true;
            continue;
        }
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
