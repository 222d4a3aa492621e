// valtiq-host: opens a session, loads a process module, embeds its window
// (or, with --batch, runs its process without one) and unloads it at exit.

#include "BatchRun.h"
#include "HostOptions.h"
#include "HostWindow.h"
#include "LocalZone.h"
#include "PluginLibrary.h"
#include "ProgramInfo.h"
#include "QtMessages.h"
#include "SessionPassword.h"

#include "framework/Ugnproce.h"
#include "framework/WindowHandles.h"
#include "platform/Application.h"
#include "platform/FormatSettings.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kScreenshotDelayMs = 1200;

void Complain(const QString &text)
{
    std::fprintf(stderr, "valtiq-host: %s\n", text.toLocal8Bit().constData());
}

QStringList RawArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

int main(int argc, char **argv)
{
    LocalZone::KeepLoaded();
    QString error;
    const auto parsed = HostOptions::Parse(RawArguments(argc, argv), error);
    if (!parsed)
        return ProgramInfo::UsageError(QStringLiteral("valtiq-host"), error);
    const HostOptions &options = *parsed;
    if (options.help) {
        std::fputs(HostUsage().toUtf8().constData(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(ProgramInfo::VersionLine(QStringLiteral("valtiq-host")).toUtf8().constData(), stdout);
        return 0;
    }
    const QString password = SessionPassword::Read(options.passwordFromStdin);

    // A batch run shows no window, whether or not a display is there.
    if (options.batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (options.batch)
        QtMessages::QuietForBatch();
    if (!options.batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        Complain(QStringLiteral("no display to show the window on: set DISPLAY, or use --batch"));
        return 2;
    }
    // Qt reads options of its own from the command line (--plugin among
    // them); the host's options are not for it.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("valtiq-host"));
    Application()->SetTitle(QStringLiteral("Valtiq"));
    if (options.batch) {
        BatchRun::InstallConsoleDialogs();
        // Only the error report is drawn in a batch run, never the form.
        Application()->SetWindowsDrawn(false);
    }
    if (options.sessionNumber > 0)
        SessionNumbers::Request(options.sessionNumber);
    // The suite's regional settings are read once, here: a malformed file
    // is shown and ends the host rather than leaving the machine's locale
    // in force.
    if (!Application()->Guard([] { FormatSettings(); }))
        return 2;

    PluginLibrary plugin;
    if (!plugin.Open(options.plugin.isEmpty() ? PluginLibrary::DefaultPath() : options.plugin, error)) {
        Complain(error);
        return 2;
    }
    const uint32_t handle = plugin.Load(QStringLiteral("DCOM"), options.alias, options.server, options.user, password,
                                        options.company, QString(), ProgramInfo::VersionDate());
    QWidget *form = handle ? WindowHandles::Find(handle) : nullptr;
    if (!form) {
        Complain(handle ? QStringLiteral("no window behind the handle %1 the module returned").arg(handle)
                        : QStringLiteral("the module did not load"));
        plugin.Unload();
        return 2;
    }

    int status = 0;
    if (options.batch) {
        status = BatchRun::Run(*form, options);
    } else {
        HostWindow window(form, [&plugin](int w, int h) { plugin.Resize(w, h); });
        window.show();
        const QString screenshot = qEnvironmentVariable("VALTIQ_SCREENSHOT");
        if (!screenshot.isEmpty()) {
            // Grabs the window once it is painted and filled, then quits;
            // quitting also ends a message box left open.
            QTimer::singleShot(kScreenshotDelayMs, &window, [&] {
                if (!window.SaveScreenshot(screenshot)) {
                    Complain(QStringLiteral("cannot write the screenshot %1").arg(screenshot));
                    status = 2;
                }
                QApplication::exit(status);
            });
        }
        const int code = app.exec();
        if (status == 0)
            status = code;
        // The form leaves the window before the window goes.
        plugin.Unload();
        return status;
    }
    plugin.Unload();
    return status;
}
