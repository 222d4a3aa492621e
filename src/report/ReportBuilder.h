#pragma once

#include "report/PreparedPage.h"
#include "report/ReportDataSource.h"
#include "report/ReportTemplate.h"

#include <functional>
#include <vector>

// Lays the bands of a template out into pages: the page header at the top
// of every page, each data band once per record of its source, the page
// footer at the bottom; boxes stretch to their text and shift below boxes
// that grew over them; a band that does not fit the rest of a page goes to
// the next one, or, when it may split, continues there from the line where
// the page ended.
class TReportBuilder
{
public:
    struct Inputs
    {
        const TReportTemplate *layout = nullptr;
        TPageSettings page;
        // Bound sources by name, for every name the template uses.
        std::function<IReportDataSource *(const QString &name)> source;
        std::function<Variant(const QString &name)> variable;
        QString date;
        QString time;
    };

    explicit TReportBuilder(Inputs inputs);
    std::vector<TPreparedPage> Build();

private:
    struct LaidBox
    {
        const TReportBox *box = nullptr;
        QRectF rectMm; // final, from the top of the band
        std::shared_ptr<const TBoxDocument> document;
        double textTopMm = 0;
        QColor fill;
        QImage image;
        QRectF imageRectMm; // within the band
        int pieces = 0;     // parts emitted so far
    };
    struct LaidBand
    {
        const TReportBand *band = nullptr;
        int line = 0;
        double heightMm = 0;
        std::vector<LaidBox> boxes;
    };

    LaidBand Layout(const TReportBand &band, int line) const;
    static void Shift(std::vector<LaidBox> &boxes);
    void Place(LaidBand &band);
    double Cut(const LaidBand &band, double from, double available) const;
    void Emit(LaidBand &band, double from, double to, double pageY);
    void StartPage();
    void FinishPage();
    void NewPage();

    Inputs m_in;
    std::vector<TPreparedPage> m_pages;
    int m_pageNumber = 0;
    double m_y = 0;           // where the next band goes
    double m_bottomLimit = 0; // where the page footer begins
    bool m_bodyUsed = false;  // a data band has printed on this page
};
