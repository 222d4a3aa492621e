#pragma once

#include <QString>
#include <memory>

class QWidget;
class TReport;

// Where a shown report goes: the preview window, or a PDF file for a host
// that runs without a window. A host installs the viewer it wants, the way it
// installs its dialogs service; the preview window is the default.
class IReportViewer
{
public:
    virtual ~IReportViewer() = default;
    // Shows `report` (prepared here when it is not) and returns when the user
    // is done with it. Exceptions of preparation and export reach the caller.
    virtual void Show(TReport &report, QWidget *parent) = 0;
};

// The preview window, modal; returns when it is closed.
class TPreviewWindowViewer : public IReportViewer
{
public:
    void Show(TReport &report, QWidget *parent) override;
};

// Every report shown is written to one PDF file instead.
class TPdfFileViewer : public IReportViewer
{
public:
    explicit TPdfFileViewer(QString path) : m_path(std::move(path)) {}
    void Show(TReport &report, QWidget *parent) override;
    const QString &Path() const { return m_path; }

private:
    QString m_path;
};

// The viewer in force (the preview window unless replaced).
IReportViewer &ReportViewer();
// Replaces the viewer (null restores the preview window); returns the
// previous one.
std::shared_ptr<IReportViewer> SetReportViewer(std::shared_ptr<IReportViewer> viewer);
