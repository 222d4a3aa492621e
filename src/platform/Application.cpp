#include "platform/Application.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QCoreApplication>

namespace {

TApplication *g_instance = nullptr;
QApplication *g_ownQApplication = nullptr;

// Arguments that outlive the QApplication created for a C host.
int g_argc = 1;
char g_arg0[] = "valtiq";
char *g_argv[] = {g_arg0, nullptr};

} // namespace

TApplication::TApplication() = default;

TApplication *TApplication::Instance()
{
    if (!g_instance) {
        if (!QCoreApplication::instance())
            g_ownQApplication = new QApplication(g_argc, g_argv);
        g_instance = new TApplication();
    }
    return g_instance;
}

void TApplication::Destroy()
{
    delete g_instance;
    g_instance = nullptr;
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
        } catch (...) {
        }
    } catch (...) {
        try {
            Dialogs().Message(QStringLiteral("Unknown error"), Title(), TMsgDlgType::Error, TMsgDlgButtons::Ok);
        } catch (...) {
        }
    }
    return false;
}
