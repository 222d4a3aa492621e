#pragma once

#include "report/ReportCondition.h"
#include "report/ReportText.h"
#include "report/ReportUnits.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <vector>

// A report template: the page, the page header, the data bands in the order
// they print, and the page footer. All lengths are millimetres here,
// whatever unit the template file is written in. A template is data; it is
// read from a JSON file or resource (docs/report-templates.md).

struct TPageSettings
{
    double widthMm = 215.9; // letter paper
    double heightMm = 279.4;
    QMarginsF marginsMm{10, 10, 10, 10};

    double ContentWidthMm() const { return widthMm - marginsMm.left() - marginsMm.right(); }
};

struct TBoxFont
{
    QString family = QStringLiteral("Arial");
    int pixelSize = 13; // pixels of 1/96 inch
    bool bold = false;
    bool italic = false;

    QFont ToQFont() const;
};

struct TReportBox
{
    enum class Kind { Text, Picture };
    enum class VAlign { Top, Center, Bottom };
    // Never: stays where the template puts it. WhenOverlapped: moves down
    // below a box above it that grew over it.
    enum class Shift { Never, WhenOverlapped };

    Kind kind = Kind::Text;
    QString name;
    QRectF rectMm; // from the top left corner of the band

    // Text boxes.
    TReportText text;
    bool html = false;
    TBoxFont font;
    Qt::Alignment alignment = Qt::AlignLeft;
    VAlign vAlign = VAlign::Top;
    bool stretch = false; // grows downwards to fit its text
    Shift shift = Shift::Never;
    double paddingXMm = ReportUnits::PxToMm(2); // at each side
    double paddingYMm = ReportUnits::PxToMm(1); // above and below
    QColor fill;                                // none when invalid
    TReportCondition highlightCondition;        // when it holds, highlightFill
    QColor highlightFill;

    // Picture boxes: the image field, centred and scaled to fit.
    QString pictureSource;
    QString pictureField;
    bool center = true;
    bool keepAspect = true;
};

struct TReportBand
{
    enum class Kind { PageHeader, Data, PageFooter };

    Kind kind = Kind::Data;
    QString name;
    QString dataSource; // data bands: printed once per record of this source
    double heightMm = 0;
    bool stretch = false;    // grows to hold its boxes
    bool allowSplit = false; // a band too tall for the rest of the page continues on the next
    std::vector<TReportBox> boxes;
};

class TReportTemplate
{
public:
    // EReportError naming what is wrong; `origin` names the file in messages.
    static TReportTemplate FromJson(const QByteArray &json, const QString &origin = QString());
    // A file or a resource (":/...").
    static TReportTemplate Load(const QString &path);

    QString name;
    TPageSettings page;
    std::vector<TReportBand> bands; // header first, then data bands, then footer
    // Variables the template declares, with their default text.
    QHash<QString, QString> variables;

    const TReportBand *PageHeader() const { return Find(TReportBand::Kind::PageHeader); }
    const TReportBand *PageFooter() const { return Find(TReportBand::Kind::PageFooter); }
    std::vector<const TReportBand *> DataBands() const;
    // True when the page header and footer leave room on `paper` for the
    // data bands.
    bool FitsOn(const TPageSettings &paper) const;
    // The data sources the bands and boxes name.
    QStringList DataSourceNames() const;

private:
    const TReportBand *Find(TReportBand::Kind kind) const;
};
