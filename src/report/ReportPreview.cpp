/*
 * Shows a prepared report page by page in a dialog and drives printing, PDF export, page set-up,
 * zoom and text search from one toolbar. The dialog holds the page, zoom and match state; Refresh
 * turns it into what the page widget draws and what the page and zoom controls show, so code that
 * changes the state calls it afterwards. The page widget holds a borrowed pointer to a prepared
 * page, which Refresh renews. Matches are kept in paper millimetres, so they survive a zoom change
 * but not a new layout.
 */
#include "report/ReportPreview.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "report/PagePainter.h"
#include "report/Report.h"
#include "report/ReportViewer.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Must stay in ascending order, because the - and + buttons take the first step they meet below or
// above the current zoom.
const int ZoomSteps[] = {25, 50, 75, 100, 125, 150, 200, 300, 400};
constexpr int PageGapPx = 16;

} // namespace

// The current page at the window's zoom, with the matches of a find marked.
class TPageView : public QWidget
{
public:
    // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle even when there is no page.
    explicit TPageView(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

    // Takes no ownership: the page must stay alive until another call replaces it. `current` is an
    // index into `marks`, or -1 for none.
    void Show(const TPreparedPage *page, double zoom, std::vector<QRectF> marks, int current)
    {
        m_page = page;
        m_zoom = zoom;
        m_marks = std::move(marks);
        m_current = current;
        const QSizeF paper = page ? page->paperMm : QSizeF(215.9, 279.4);
        const QSize size(qRound(paper.width() * PxPerMm()), qRound(paper.height() * PxPerMm()));
        // The scroll area takes its range from this fixed size. At 96 dpi and 100 %, paper 210 mm
        // wide gives 794 px, or 826 with the gap on both sides.
        setFixedSize(size + QSize(2 * PageGapPx, 2 * PageGapPx));
        update();
    }

    // Screen pixels per millimetre of paper.
    double PxPerMm() const { return logicalDpiX() / 25.4 * m_zoom; }
    // Maps millimetres from the paper's top left corner to widget pixels. ShowCurrentMatch scrolls
    // by the same mapping that paints the marks, so the two agree.
    QRectF ToView(const QRectF &mm) const
    {
        const double s = PxPerMm();
        return QRectF(PageGapPx + mm.x() * s, PageGapPx + mm.y() * s, mm.width() * s, mm.height() * s);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Dark));
        if (!m_page)
            return;
        const QRectF paper = ToView(QRectF(QPointF(0, 0), m_page->paperMm));
        p.fillRect(paper.translated(3, 3), QColor(0, 0, 0, 70));
        p.fillRect(paper, Qt::white);
        PagePainter::PaintInto(p, *m_page, paper);
        for (size_t i = 0; i < m_marks.size(); ++i) {
            const QRectF r = ToView(m_marks[i]);
            p.fillRect(r, QColor(255, 200, 0, 100));
            if (static_cast<int>(i) == m_current) {
                p.setPen(QPen(QColor(230, 120, 0), 2));
                p.drawRect(r);
            }
        }
    }

private:
    const TPreparedPage *m_page = nullptr;
    double m_zoom = 1;
    std::vector<QRectF> m_marks;
    int m_current = -1;
};

TReportPreview::TReportPreview(TReport &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    if (!m_report.IsPrepared())
        m_report.Prepare();
    setWindowTitle(m_report.Title().isEmpty() ? tr("Vista previa") : m_report.Title());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Needs the layout installed above, since it adds the bar through layout(), and creates the
    // page and zoom controls that Refresh fills.
    BuildToolBar();
    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new TPageView(m_scroll);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_scroll, 1);
    m_status = new QLabel(this);
    m_status->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_status);

    resize(PreferredSize);
    FitOnScreen();
    Refresh();
}

void TReportPreview::showEvent(QShowEvent *event)
{
    // A show event brings back the preferred size, bounded by the screen, so a size chosen before
    // the window was hidden is not kept.
    QDialog::showEvent(event);
    FitOnScreen();
}

bool TReportPreview::event(QEvent *event)
{
    const bool handled = QDialog::event(event);
    // A window manager tells the size of its frame only after the window is
    // mapped, by moving the window into the frame: the fit made at show
    // time allowed for no frame, so it is made again, once, with it. A
    // size, place or maximised state the clerk chooses later is left alone.
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && isVisible() && !m_fittedWithFrame &&
        !FrameExtra().isNull() && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        FitOnScreen();
    return handled;
}

// Zero both ways while the frame is still unknown; event and FitOnScreen test for exactly that.
QSize TReportPreview::FrameExtra() const
{
    return frameGeometry().size() - geometry().size();
}

void TReportPreview::FitOnScreen()
{
    // Whole on the screen it opens on (its parent's), frame and status line
    // included: a small screen gets a smaller window, never one that runs
    // off its bottom edge.
    QScreen *on = parentWidget() ? parentWidget()->window()->screen() : screen();
    if (!on)
        return;
    const QRect room = on->availableGeometry();
    const QSize frame = FrameExtra();
    // Set before the resize and move below, which can send Move and Resize events back into
    // event() and would otherwise start another fit from there.
    m_fittedWithFrame = !frame.isNull();
    // With 1366 by 768 available and a frame adding 2 by 30, the window becomes 960 by 738.
    const QSize fitted = PreferredSize.boundedTo(room.size() - frame);
    if (size() != fitted)
        resize(fitted);
    QRect placed(frameGeometry().topLeft(), fitted + frame);
    // QRect::right() is left + width - 1, hence the + 1: in a room from 0 to 1365, a window 962
    // wide may start at 404 at most. The inner max keeps the upper bound from falling below the
    // lower one, which std::clamp forbids; a window too large for the room then sits at its left
    // or top edge.
    placed.moveLeft(std::clamp(placed.left(), room.left(), std::max(room.left(), room.right() - placed.width() + 1)));
    placed.moveTop(std::clamp(placed.top(), room.top(), std::max(room.top(), room.bottom() - placed.height() + 1)));
    if (placed.topLeft() != frameGeometry().topLeft())
        move(placed.topLeft());
}

TReportPreview::~TReportPreview() = default;

void TReportPreview::BuildToolBar()
{
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout()->addWidget(bar);

    auto add = [&](const QString &text, const QKeySequence &key, auto slot) {
        QAction *a = bar->addAction(text);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(tr("Imprimir"), QKeySequence::Print, &TReportPreview::PrintToDefaultPrinter);
    add(tr("Imprimir en..."), QKeySequence(), &TReportPreview::PrintWithDialog);
    add(tr("Guardar PDF..."), QKeySequence::Save, &TReportPreview::SaveAsPdfWithDialog);
    add(tr("Configurar página..."), QKeySequence(), &TReportPreview::PageSetup);
    bar->addSeparator();

    add(tr("|<"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { GoToPage(1); });
    // Page 0 or one past the end may be asked for here, as GoToPage clamps it.
    add(tr("<"), QKeySequence(Qt::Key_PageUp), [this] { GoToPage(m_page - 1); });
    m_pageSpin = new QSpinBox(bar);
    m_pageSpin->setObjectName(QStringLiteral("pagina"));
    m_pageSpin->setMinimum(1);
    m_pageSpin->setAccessibleName(tr("Página"));
    bar->addWidget(m_pageSpin);
    m_pageTotal = new QLabel(bar);
    bar->addWidget(m_pageTotal);
    // Refresh blocks this signal while it sets the spin box, so its own update does not come back
    // through GoToPage.
    connect(m_pageSpin, &QSpinBox::valueChanged, this, [this](int v) { GoToPage(v); });
    add(tr(">"), QKeySequence(Qt::Key_PageDown), [this] { GoToPage(m_page + 1); });
    add(tr(">|"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { GoToPage(PageCount()); });
    bar->addSeparator();

    // Walks the steps from the largest down: 110 gives 100. At 25 or below no step is smaller and
    // the zoom stays as it is.
    add(tr("-"), QKeySequence::ZoomOut, [this] {
        for (auto it = std::rbegin(ZoomSteps); it != std::rend(ZoomSteps); ++it) {
            if (*it < m_zoomPercent)
                return SetZoomPercent(*it);
        }
    });
    m_zoom = new QComboBox(bar);
    m_zoom->setObjectName(QStringLiteral("zoom"));
    for (int step : ZoomSteps)
        m_zoom->addItem(QStringLiteral("%1 %").arg(step), step);
    m_zoom->setAccessibleName(tr("Zoom"));
    bar->addWidget(m_zoom);
    // QComboBox emits `activated` for a choice by the user and not for setCurrentIndex, so Refresh
    // can select an entry without setting the zoom again.
    connect(m_zoom, &QComboBox::activated, this, [this](int i) { SetZoomPercent(m_zoom->itemData(i).toInt()); });
    add(tr("+"), QKeySequence::ZoomIn, [this] {
        for (int step : ZoomSteps) {
            if (step > m_zoomPercent)
                return SetZoomPercent(step);
        }
    });
    bar->addSeparator();

    m_findEdit = new QLineEdit(bar);
    m_findEdit->setObjectName(QStringLiteral("buscar"));
    m_findEdit->setPlaceholderText(tr("Buscar"));
    m_findEdit->setClearButtonEnabled(true);
    m_findEdit->setMaximumWidth(220);
    bar->addWidget(m_findEdit);
    connect(m_findEdit, &QLineEdit::returnPressed, this, &TReportPreview::FindFromEdit);
    add(tr("Buscar"), QKeySequence(Qt::Key_F3), &TReportPreview::FindFromEdit);
    auto *focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, this, [this] {
        m_findEdit->setFocus();
        m_findEdit->selectAll();
    });
    // A shortcut works once its action belongs to a widget; adding this one to the dialog instead
    // of the bar gives it no button.
    addAction(focusFind);
}

int TReportPreview::PageCount() const
{
    return m_report.PageCount();
}

void TReportPreview::GoToPage(int page)
{
    page = std::clamp(page, 1, std::max(1, PageCount()));
    // The spin box is compared as well, so that one showing a different number is put right by
    // Refresh even when the page stays the same.
    if (page == m_page && m_pageSpin->value() == page)
        return;
    m_page = page;
    Refresh();
}

void TReportPreview::SetZoomPercent(int percent)
{
    m_zoomPercent = std::clamp(percent, 10, 800);
    Refresh();
}

void TReportPreview::Refresh()
{
    m_page = std::clamp(m_page, 1, std::max(1, PageCount()));
    // Pages count from 1 and the list from 0. The pointer has to be taken anew after the report is
    // prepared again.
    const TPreparedPage *page = PageCount() > 0 ? &m_report.PreparedPages()[static_cast<size_t>(m_page - 1)] : nullptr;
    int current = -1;
    std::vector<QRectF> marks;
    for (size_t i = 0; i < m_matches.size(); ++i) {
        if (m_matches[i].page == m_page) {
            // m_match counts over the whole report, `current` over this page's marks. With matches
            // on pages 1, 2 and 2 and m_match at 2, page 2 gets two marks and current is 1.
            if (static_cast<int>(i) == m_match)
                current = static_cast<int>(marks.size());
            marks.push_back(m_matches[i].rectMm);
        }
    }
    m_view->Show(page, m_zoomPercent / 100.0, std::move(marks), current);

    const QSignalBlocker block(m_pageSpin);
    // The maximum goes first, or a value above the old one would be cut down to it.
    m_pageSpin->setMaximum(std::max(1, PageCount()));
    m_pageSpin->setValue(m_page);
    m_pageTotal->setText(tr(" de %1 ").arg(PageCount()));
    const QSignalBlocker blockZoom(m_zoom);
    // A zoom that is not one of the steps, such as 110, is not found, and the list keeps its
    // earlier selection.
    const int index = m_zoom->findData(m_zoomPercent);
    if (index >= 0)
        m_zoom->setCurrentIndex(index);
}

bool TReportPreview::Find(const QString &text)
{
    // The same text with matches at hand moves on to the next one, which is how repeated Enter or
    // F3 walks through the report. A text that was not found is searched again.
    if (text != m_findText || m_matches.empty()) {
        m_findText = text;
        m_matches.clear();
        m_match = -1;
        if (!text.isEmpty()) {
            for (const TPreparedPage &page : m_report.PreparedPages()) {
                // The stored number is compared with m_page and later assigned to it, so pages
                // must be numbered from 1 in list order.
                for (const QRectF &r : page.FindText(text))
                    m_matches.push_back({page.number, r});
            }
        }
        if (m_matches.empty()) {
            m_status->setText(text.isEmpty() ? QString() : tr("No se encontró \"%1\".").arg(text));
            Refresh();
            return false;
        }
        // The first match on the current page or after it.
        m_match = 0;
        // If no match lies on or after the current page, index 0 stands: from page 5, with matches
        // on pages 1 and 3, the search goes round to page 1.
        for (size_t i = 0; i < m_matches.size(); ++i) {
            if (m_matches[i].page >= m_page) {
                m_match = static_cast<int>(i);
                break;
            }
        }
        ShowCurrentMatch();
        return true;
    }
    return FindNext();
}

bool TReportPreview::FindNext()
{
    if (m_matches.empty())
        return false;
    // Wraps round: after the last of three matches, (2 + 1) % 3 gives the first again.
    m_match = (m_match + 1) % static_cast<int>(m_matches.size());
    ShowCurrentMatch();
    return true;
}

void TReportPreview::ShowCurrentMatch()
{
    // m_match must be a valid index here; Find and FindNext both return early when there are no
    // matches.
    const Match &m = m_matches[static_cast<size_t>(m_match)];
    m_page = m.page;
    // Comes before the scrolling because it gives the view the page of the match and that page's
    // size.
    Refresh();
    const QRectF r = m_view->ToView(m.rectMm);
    // ensureVisible takes a point and margins, so half the match's size plus some pixels brings
    // the whole match into sight with space around it.
    m_scroll->ensureVisible(qRound(r.center().x()), qRound(r.center().y()), qRound(r.width() / 2) + 20,
                            qRound(r.height() / 2) + 40);
    m_status->setText(tr("\"%1\": %2 de %3, página %4.").arg(m_findText).arg(m_match + 1).arg(m_matches.size()).arg(m.page));
}

std::vector<QRectF> TReportPreview::HighlightsOnPage() const
{
    std::vector<QRectF> out;
    for (const Match &m : m_matches) {
        if (m.page == m_page)
            out.push_back(m.rectMm);
    }
    return out;
}

void TReportPreview::FindFromEdit()
{
    Find(m_findEdit->text());
}

void TReportPreview::ApplyPageLayout(const QPageLayout &layout)
{
    // A copy, because SetPage replaces the settings and the old ones are needed again if
    // preparation fails.
    const TPageSettings before = m_report.Page();
    TPageSettings page;
    // fullRect already follows the orientation, so a landscape layout arrives with its width above
    // its height.
    const QRectF full = layout.fullRect(QPageLayout::Millimeter);
    page.widthMm = full.width();
    page.heightMm = full.height();
    page.marginsMm = layout.margins(QPageLayout::Millimeter);
    m_report.SetPage(page);
    try {
        m_report.Prepare();
    } catch (const Exception &e) {
        Warn(e.Message());
        // Goes back to the former paper. A second failure stays silent, the first having been
        // shown already.
        m_report.SetPage(before);
        try {
            m_report.Prepare();
        } catch (const Exception &) {}
    }
    // Page numbers and rectangles of the matches belong to the old layout. The find box keeps its
    // text, so Enter searches the new pages for it.
    m_matches.clear();
    m_match = -1;
    m_findText.clear();
    Refresh();
}

bool TReportPreview::SaveAsPdf(const QString &path)
{
    try {
        m_report.ExportPdf(path);
        m_status->setText(tr("Guardado en %1.").arg(QDir::toNativeSeparators(path)));
        return true;
    } catch (const Exception &e) {
        Warn(e.Message());
        return false;
    }
}

bool TReportPreview::PrintOn(QPrinter &printer)
{
    if (!m_report.Print(printer)) {
        Warn(tr("No se pudo imprimir el informe."));
        return false;
    }
    // The status line tells what was done last, not an older search.
    const QString file = printer.outputFileName();
    m_status->setText(file.isEmpty() ? tr("Enviado a la impresora %1.").arg(printer.printerName())
                                     : tr("Impreso en el archivo %1.").arg(QDir::toNativeSeparators(file)));
    return true;
}

void TReportPreview::PrintToDefaultPrinter()
{
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    if (printerInfo.isNull()) {
        Warn(tr("No hay una impresora predeterminada. Use \"Imprimir en...\" o \"Guardar PDF...\"."));
        return;
    }
    QPrinter printer(printerInfo, QPrinter::HighResolution);
    PrintOn(printer);
}

void TReportPreview::PrintWithDialog()
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog writes the choices into this printer through a pointer, so the printer is
    // declared first and outlives it.
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, std::max(1, PageCount()));
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() == QDialog::Accepted)
        PrintOn(printer);
}

void TReportPreview::SaveAsPdfWithDialog()
{
    QString name = m_report.Title().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("informe");
    QString path = QFileDialog::getSaveFileName(
        this, tr("Guardar como PDF"), QDir::home().filePath(name + QStringLiteral(".pdf")), tr("Documentos PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    SaveAsPdf(path);
}

void TReportPreview::PageSetup()
{
    QPrinter printer(QPrinter::HighResolution);
    const TPageSettings &page = m_report.Page();
    const bool landscape = page.widthMm > page.heightMm;
    // QPageSize describes the upright sheet and the orientation is given apart, so 297 by 210 is
    // passed as 210 by 297 with Landscape. FuzzyMatch lets sides that are slightly off still match
    // a standard size.
    const QSizeF portrait = landscape ? QSizeF(page.heightMm, page.widthMm) : QSizeF(page.widthMm, page.heightMm);
    printer.setPageLayout(QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, page.marginsMm,
                                      QPageLayout::Millimeter));
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        ApplyPageLayout(printer.pageLayout());
}

QString TReportPreview::StatusText() const
{
    return m_status->text();
}

void TReportPreview::Warn(const QString &text)
{
    // Stays readable, also through StatusText, after the message box is closed.
    m_status->setText(text);
    MessageDlg(text, TMsgDlgType::Warning, TMsgDlgButtons::Ok);
}

void TReportPreview::Show(TReport &report, QWidget *parent)
{
    ReportViewer().Show(report, parent);
}
