#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>

// The host's main window: the module's form sits in its client area, and
// every resize of that area is forwarded to the module.
class HostWindow : public QMainWindow
{
    Q_OBJECT
public:
    using Resize = std::function<void(int width, int height)>;
    HostWindow(QWidget *form, Resize forwardResize);

    // Writes the window as it is on screen to a PNG file.
    bool SaveScreenshot(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The module's form is asked first: it refuses while its run is in
    // progress, and the window then stays open.
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *m_area;
    QPointer<QWidget> m_form;
    Resize m_resize;
};
