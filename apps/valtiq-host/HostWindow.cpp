/*
 * Puts the module's form inside a main window and keeps the two in step: resizes of the client
 * area go out through the callback, and closing asks the form first. The form is held by a
 * QPointer, which turns null when the form is freed, so both paths test it.
 */
#include "HostWindow.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPixmap>
#include <QResizeEvent>

HostWindow::HostWindow(QWidget *form, Resize forwardResize) : m_form(form), m_resize(std::move(forwardResize))
{
    setObjectName(QStringLiteral("HostWindow"));
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("HostArea"));
    setCentralWidget(m_area);
    const QString title = form->windowTitle();
    setWindowTitle(title.isEmpty() ? QStringLiteral("Valtiq") : title);

    // The form becomes a child of the client area; the module keeps it and
    // frees it at the unload.
    const QSize size = form->size();
    // Giving a widget a new parent hides it, hence the show below.
    form->setParent(m_area);
    form->move(0, 0);
    form->show();
    m_area->installEventFilter(this);
    resize(size);
}

bool HostWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area && event->type() == QEvent::Resize && m_form && m_resize) {
        const QSize size = static_cast<QResizeEvent *>(event)->size();
        m_resize(size.width(), size.height());
    }
    // The resize is only observed; the area still receives it.
    return QMainWindow::eventFilter(watched, event);
}

void HostWindow::closeEvent(QCloseEvent *event)
{
    if (m_form && !m_form->close()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

bool HostWindow::SaveScreenshot(const QString &path)
{
    // The format is PNG whatever the path's extension; false means the file could not be saved.
    return grab().save(path, "PNG");
}
