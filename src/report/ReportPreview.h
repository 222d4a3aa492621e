#pragma once

#include <QDialog>
#include <QPageLayout>
#include <QRectF>
#include <QSize>
#include <QString>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPrinter;
class QScrollArea;
class QSpinBox;
class TPageView;
class TReport;

// The preview window of a prepared report: one page at a time, zoom from
// 100 %, page navigation, find, print to the default printer or a chosen
// one, save as PDF and page set-up. The prepared pages cannot be edited.
class TReportPreview : public QDialog
{
    Q_OBJECT
public:
    // `report` must outlive the window; it is prepared here when it is not.
    explicit TReportPreview(TReport &report, QWidget *parent = nullptr);
    ~TReportPreview() override;

    // Shows the report through the viewer the host installed (ReportViewer):
    // this window unless the host asked for a PDF file. Exceptions of
    // preparation and export reach the caller.
    static void Show(TReport &report, QWidget *parent = nullptr);

    int CurrentPage() const { return m_page; } // from 1
    int PageCount() const;
    void GoToPage(int page);
    int ZoomPercent() const { return m_zoomPercent; }
    void SetZoomPercent(int percent);

    // Finds the text from the current match on, without regard to case,
    // going to the page that holds it; false when the report lacks it.
    bool Find(const QString &text);
    bool FindNext();
    // The matches of the last find on the current page, millimetres on the paper.
    std::vector<QRectF> HighlightsOnPage() const;

    // Sets the paper and margins, prepares the report again and shows it.
    void ApplyPageLayout(const QPageLayout &layout);
    // Writes the prepared pages as PDF; shows the error and returns false
    // when the file cannot be written.
    bool SaveAsPdf(const QString &path);
    // Prints on `printer`; shows the error and returns false on failure.
    bool PrintOn(QPrinter &printer);
    // The text of the status line: the last search, save or print.
    QString StatusText() const;

    // The size it opens at where the screen has room for it.
    static constexpr QSize PreferredSize{960, 900};

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private slots:
    void PrintToDefaultPrinter();
    void PrintWithDialog();
    void SaveAsPdfWithDialog();
    void PageSetup();
    void FindFromEdit();

private:
    struct Match
    {
        int page;
        QRectF rectMm;
    };
    void BuildToolBar();
    void Refresh();
    void ShowCurrentMatch();
    void Warn(const QString &text);
    void FitOnScreen();
    // What the window manager's frame adds to the window's size.
    QSize FrameExtra() const;

    TReport &m_report;
    int m_page = 1;
    int m_zoomPercent = 100;
    QString m_findText;
    std::vector<Match> m_matches;
    int m_match = -1;

    TPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QSpinBox *m_pageSpin = nullptr;
    QLabel *m_pageTotal = nullptr;
    QComboBox *m_zoom = nullptr;
    QLineEdit *m_findEdit = nullptr;
    QLabel *m_status = nullptr;
    // Whether a fit allowed for the window manager's frame, which is known
    // only some time after the window is shown.
    bool m_fittedWithFrame = false;
};
