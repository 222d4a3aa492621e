#pragma once

#include "platform/Variant.h"
#include "report/PreparedPage.h"
#include "report/ReportDataSource.h"
#include "report/ReportTemplate.h"

#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class QPrinter;

// A report: a template, the data sources its bands and boxes name, and its
// variables. Prepare lays it out into pages that the preview, the printer
// and the PDF export paint.
class TReport
{
public:
    // The template's get-value event: asked for every variable of a text,
    // with `value` holding the default (a value set on the report, else the
    // template's default, else Empty). Leaves `value` alone for a name it
    // does not answer; returns true when it answered.
    using GetValue = std::function<bool(const QString &name, Variant &value)>;

    TReport();
    explicit TReport(TReportTemplate layout);

    void SetTemplate(TReportTemplate layout);
    // EReportError when the file or resource is not a template.
    void LoadTemplate(const QString &path);
    const TReportTemplate &Template() const { return m_template; }

    // Binds a name of the template to a source, which the report does not
    // own and which must outlive the preparation; null unbinds it.
    void SetDataSource(const QString &name, IReportDataSource *source);
    IReportDataSource *DataSource(const QString &name) const;

    void SetOnGetValue(GetValue handler) { m_getValue = std::move(handler); }
    // A value for a variable, ahead of the template's default.
    void SetVariable(const QString &name, const Variant &value);
    Variant VariableValue(const QString &name) const;

    // The paper and margins, the template's unless set (page set-up).
    void SetPage(const TPageSettings &page) { m_page = page; }
    const TPageSettings &Page() const { return m_page; }

    // The name of the document for the PDF and the print job.
    void SetTitle(const QString &title) { m_title = title; }
    QString Title() const;

    // Lays the report out anew; the pages of an earlier preparation are
    // discarded first. EReportError when a source the template names is not
    // bound; the report then has no pages.
    void Prepare();
    bool IsPrepared() const { return m_prepared; }
    const std::vector<TPreparedPage> &PreparedPages() const { return m_pages; }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    void ClearPages();

    // Writes the prepared pages as a PDF file; EReportError when the report
    // is not prepared or the file cannot be written.
    void ExportPdf(const QString &path) const;
    // Prints the prepared pages within the printer's page range (all when it
    // has none); false when the report is not prepared or the printer could
    // not start.
    bool Print(QPrinter &printer) const;

private:
    TReportTemplate m_template;
    TPageSettings m_page;
    QHash<QString, IReportDataSource *> m_sources; // by upper-case name
    QHash<QString, Variant> m_variables;
    GetValue m_getValue;
    QString m_title;
    std::vector<TPreparedPage> m_pages;
    bool m_prepared = false;
};
