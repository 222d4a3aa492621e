#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

// The one application object that the host and the module share: owner of
// the long-lived instances (their QObject parent), keeper of the company in
// use (Tag) and of the title, and the place where an exception that reaches
// an event handler is shown.
class TApplication : public QObject
{
    Q_OBJECT
public:
    // The shared instance. When the process has no Qt application yet (a host
    // written in C), one is created here first.
    static TApplication *Instance();

    qint64 Tag() const { return m_tag; }
    void SetTag(qint64 tag) { m_tag = tag; }
    QString Title() const;
    void SetTitle(const QString &title) { m_title = title; }

    // False in a process whose windows are never drawn (a batch run): what
    // only drawing needs, the fonts of a form's measured layout, is then
    // not asked for. True unless the host says otherwise.
    bool WindowsDrawn() const { return m_windowsDrawn; }
    void SetWindowsDrawn(bool drawn) { m_windowsDrawn = drawn; }

    // Lets waiting window messages run (paints, clicks).
    void ProcessMessages();

    // Shows the message of an exception through the dialogs service.
    void ShowException(const std::exception &e);
    // Runs `work`; an exception that escapes it is shown and swallowed.
    // Returns false when it failed.
    bool Guard(const std::function<void()> &work) noexcept;

private:
    TApplication();
    qint64 m_tag = 0;
    QString m_title;
    bool m_windowsDrawn = true;
};

// The shared application object, as the module's code names it.
inline TApplication *Application()
{
    return TApplication::Instance();
}
