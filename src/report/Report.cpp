/*
 * Ties a template, named data sources and variables together, has TReportBuilder turn them into
 * pages, and sends those pages to a PDF file or a printer. Prepare must succeed before ExportPdf
 * or Print can output anything, and setting a template discards pages already built. Sources are
 * held as plain pointers, so they must stay alive while Prepare runs.
 */
#include "report/Report.h"

#include "platform/DateFormat.h"
#include "platform/DateTime.h"
#include "report/PagePainter.h"
#include "report/ReportBranding.h"
#include "report/ReportBuilder.h"
#include "report/ReportError.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace {

// A 279 x 216 mm page becomes 216 x 279 paper turned to landscape. Margins are zero because item
// positions count from the paper's corner, the page's own margins being already in them.
QPageLayout LayoutOf(const TPageSettings &page)
{
    const QSizeF size(page.widthMm, page.heightMm);
    // A portrait size; a landscape page is the same paper turned.
    const bool landscape = size.width() > size.height();
    const QPageSize paper(landscape ? size.transposed() : size, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
    return QPageLayout(paper, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(), QPageLayout::Millimeter);
}

} // namespace

TReport::TReport()
{
    SetVariable(QStringLiteral("ProductLabel"), ReportBranding::ProductLabel());
    SetVariable(QStringLiteral("SupplierName"), ReportBranding::SupplierName());
}

TReport::TReport(TReportTemplate layout) : TReport()
{
    SetTemplate(std::move(layout));
}

void TReport::SetTemplate(TReportTemplate layout)
{
    m_template = std::move(layout);
    // Prepare and both outputs use this copy of the page settings, so loading a template replaces
    // whatever page was set before.
    m_page = m_template.page;
    ClearPages();
}

void TReport::LoadTemplate(const QString &path)
{
    SetTemplate(TReportTemplate::Load(path));
}

void TReport::SetDataSource(const QString &name, IReportDataSource *source)
{
    // Keys are upper-cased here and in DataSource, so names match whatever their case. A null
    // source removes the binding.
    if (source)
        m_sources.insert(name.toUpper(), source);
    else
        m_sources.remove(name.toUpper());
}

IReportDataSource *TReport::DataSource(const QString &name) const
{
    return m_sources.value(name.toUpper(), nullptr);
}

void TReport::SetVariable(const QString &name, const Variant &value)
{
    m_variables.insert(name, value);
}

Variant TReport::VariableValue(const QString &name) const
{
    Variant value;
    if (m_variables.contains(name))
        value = m_variables.value(name);
    else if (m_template.variables.contains(name))
        value = m_template.variables.value(name);
    // A value set on the report wins over the template's default, and the callback runs last, with
    // the value found so far.
    if (m_getValue)
        m_getValue(name, value);
    return value;
}

QString TReport::Title() const
{
    return m_title.isEmpty() ? m_template.name : m_title;
}

void TReport::ClearPages()
{
    m_pages.clear();
    m_prepared = false;
}

void TReport::Prepare()
{
    // Clearing first means that a failure further down leaves the report unprepared, not showing
    // the pages of an earlier run.
    ClearPages();
    if (!m_template.FitsOn(m_page))
        throw EReportError(QStringLiteral("Report %1: the paper and margins leave no room for the list").arg(Title()));
    // Checking the template's sources up front reports a missing one before any page is built.
    for (const QString &name : m_template.DataSourceNames()) {
        if (!DataSource(name))
            throw EReportError(QStringLiteral("Report %1: the data source \"%2\" is not bound").arg(Title(), name));
    }
    // The clock is read once, so date and time belong to the same moment even when a run starts at
    // midnight.
    const TDateTime now = Now();
    TReportBuilder::Inputs in;
    in.layout = &m_template;
    in.page = m_page;
    in.source = [this](const QString &name) {
        IReportDataSource *s = DataSource(name);
        if (!s)
            throw EReportError(QStringLiteral("Report %1: the data source \"%2\" is not bound").arg(Title(), name));
        return s;
    };
    in.variable = [this](const QString &name) { return VariableValue(name); };
    in.date = DateToStr(now);
    in.time = TimeToStr(now);
    m_pages = TReportBuilder(std::move(in)).Build();
    // Set only after Build returns; if it throws, ExportPdf and Print still refuse.
    m_prepared = true;
}

void TReport::ExportPdf(const QString &path) const
{
    if (!m_prepared)
        throw EReportError(QStringLiteral("Report %1 is not prepared").arg(Title()));
    const QFileInfo info(path);
    if (path.isEmpty() || !info.absoluteDir().exists())
        throw EReportError(QStringLiteral("Cannot write the report to '%1': the folder does not exist").arg(path));
    {
        QPdfWriter writer(path);
        writer.setTitle(Title());
        writer.setCreator(QStringLiteral("ValtiQ"));
        writer.setResolution(600);
        writer.setPageLayout(LayoutOf(m_page));
        QPainter painter;
        if (!painter.begin(&writer))
            throw EReportError(QStringLiteral("Cannot write the report to '%1'").arg(path));
        // At 600 dots per inch this is about 23.6 dots per millimetre, which gives Paint the
        // millimetre unit it needs.
        const double dotsPerMm = writer.resolution() / 25.4;
        painter.scale(dotsPerMm, dotsPerMm);
        for (size_t i = 0; i < m_pages.size(); ++i) {
            // The writer opens on its first page, so a new one is asked for only between pages.
            if (i > 0)
                writer.newPage();
            PagePainter::Paint(painter, m_pages[i]);
        }
        if (!painter.end())
            throw EReportError(QStringLiteral("Cannot write the report to '%1'").arg(path));
    }
    // The block above has ended, so the painter and writer are destroyed and the file is closed
    // before its size is read.
    if (!QFileInfo(path).isFile() || QFileInfo(path).size() == 0)
        throw EReportError(QStringLiteral("Cannot write the report to '%1'").arg(path));
}

// Failures come back as false here, whereas ExportPdf throws.
bool TReport::Print(QPrinter &printer) const
{
    if (!m_prepared)
        return false;
    printer.setFullPage(true);
    printer.setPageLayout(LayoutOf(m_page));
    if (printer.docName().isEmpty())
        printer.setDocName(Title());
    int first = 1;
    int last = PageCount();
    // Page numbers count from 1 and are clamped to the report: for 10 pages, a range of 8 to 12
    // prints 8 to 10. A missing end page means the last one, and a start past the end draws
    // nothing.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(last, printer.toPage() > 0 ? printer.toPage() : last);
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The full paper in device pixels is the target, so PaintInto derives the scale from it and no
    // resolution is needed.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    for (int n = first; n <= last; ++n) {
        if (n > first)
            printer.newPage();
        PagePainter::PaintInto(painter, m_pages[static_cast<size_t>(n - 1)], QRectF(QPointF(0, 0), paper.size()));
    }
    return painter.end();
}
