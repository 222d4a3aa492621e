#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Translations.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

TApplication *g_instance = nullptr;
QApplication *g_ownQApplication = nullptr;

// Arguments that outlive the QApplication created for a C host.
char g_arg0[] = "valtiq";
char g_platformOption[] = "-platform";
// The desktop's platforms, then the offscreen one when no display can be
// opened: the module still loads, and its message boxes, which nobody could
// answer, go to standard error.
char g_platformsWayland[] = "wayland;xcb;offscreen";
char g_platformsX11[] = "xcb;offscreen";
int g_argc = 1;
char *g_argv[] = {g_arg0, nullptr, nullptr, nullptr};

// A host that chose no platform gets the list above.
void ChooseFallbackPlatform()
{
#if defined(Q_OS_LINUX)
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    g_argv[1] = g_platformOption;
    g_argv[2] = qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ? g_platformsWayland : g_platformsX11;
    g_argc = 3;
#endif
}

} // namespace

TApplication::TApplication()
{
    Translations::InstallQtTranslations(Translations::LanguageSetting());
}

TApplication *TApplication::Instance()
{
    if (!g_instance) {
        if (!QCoreApplication::instance()) {
            ChooseFallbackPlatform();
            g_ownQApplication = new QApplication(g_argc, g_argv);
        }
        g_instance = new TApplication();
    }
    return g_instance;
}

QString TApplication::Title() const
{
    if (!m_title.isEmpty())
        return m_title;
    return QCoreApplication::applicationName();
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::ShowException(const std::exception &e)
{
    QString text;
    if (auto *ex = dynamic_cast<const Exception *>(&e))
        text = ex->Message();
    else
        text = QString::fromUtf8(e.what());
    Dialogs().Message(text, Title(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
}

bool TApplication::Guard(const std::function<void()> &work) noexcept
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        try {
            ShowException(e);
        } catch (...) {}
    } catch (...) {
        try {
            Dialogs().Message(QStringLiteral("Unknown error"), Title(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
        } catch (...) {}
    }
    return false;
}
