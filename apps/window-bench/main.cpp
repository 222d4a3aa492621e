// valtiq-window-bench: times the module's window the way valtiq-host shows
// it. One run prints one line of figures:
//   load_ms    from loading the library to the end of the form's first paint
//              in the host's window (library, load export, shown and painted)
//   startup_ms the same end, from the start of main (the application object
//              and the display's connection before the load)
// and with --from and --to, the dates go into the form, its query button is
// pressed and the line adds
//   consult_ms from the click to the end of the grid's first paint after it
//   grid_ms    the grid's share of that: its model's resets with the column
//              widths fitted after each, and the paint
//   rows       the rows the grid shows
//   peak_kb    the peak resident memory of the process
// "Painted" is a paint event handled and the backing store flushed to the
// window system: on X11 (xcb) after the server's expose of the mapped window.
//
//   valtiq-window-bench --alias NAME --user USER --company N
//                       [--from DATE --to DATE]
// The password comes from VALTIQ_PASSWORD, as for the host.

#include "FirstPaint.h"
#include "HostWindow.h"
#include "LocalZone.h"
#include "PluginLibrary.h"
#include "ProgramInfo.h"
#include "SessionPassword.h"

#include "data/DataSetModel.h"
#include "framework/DBGrid.h"
#include "framework/WindowHandles.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/FormatSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QLineEdit>

#include <sys/resource.h>

#include <cstdio>
#include <optional>

namespace {

constexpr int kPaintTimeoutMs = 600000;

int Fail(const QString &text)
{
    std::fprintf(stderr, "valtiq-window-bench: %s\n", text.toLocal8Bit().constData());
    return 2;
}

double Ms(qint64 ns)
{
    return static_cast<double>(ns) / 1e6;
}

long PeakKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Consultar over the dates, timed to the grid's next paint; the figures to
// add to the line, or nothing when the form cannot be driven.
std::optional<QString> Consult(QWidget &form, const QString &from, const QString &to)
{
    auto *fecInic = form.findChild<QLineEdit *>(QStringLiteral("EdtFecInic"));
    auto *fecFina = form.findChild<QLineEdit *>(QStringLiteral("EdtFecFina"));
    auto *consultar = form.findChild<QAbstractButton *>(QStringLiteral("VQDBQbe1"));
    auto *grid = form.findChild<TDBGrid *>(QStringLiteral("DBGrid1"));
    if (!fecInic || !fecFina || !consultar || !grid) {
        Fail(QStringLiteral("the form lacks EdtFecInic, EdtFecFina, VQDBQbe1 or DBGrid1"));
        return std::nullopt;
    }
    fecInic->setText(from);
    fecFina->setText(to);
    FirstPaint gridPainted(grid->viewport());
    // The grid's own share: its model's resets (with the widths fitted after
    // each) and the paint after the click.
    qint64 resetStart = 0, inGrid = 0;
    QElapsedTimer clock;
    QObject::connect(grid->DataModel(), &QAbstractItemModel::modelAboutToBeReset, grid,
                     [&] { resetStart = clock.nsecsElapsed(); });
    QObject::connect(grid->DataModel(), &QAbstractItemModel::modelReset, grid,
                     [&] { inGrid += clock.nsecsElapsed() - resetStart; });
    clock.start();
    consultar->click();
    const qint64 clicked = clock.nsecsElapsed();
    // The reset has asked for a paint; asking again makes sure one comes
    // after the click even if the query let events through.
    gridPainted.Expect();
    grid->viewport()->update();
    if (!gridPainted.Wait(kPaintTimeoutMs)) {
        Fail(QStringLiteral("the grid was not painted"));
        return std::nullopt;
    }
    const qint64 done = clock.nsecsElapsed();
    const int rows = grid->model()->rowCount();
    if (rows == 0) {
        Fail(QStringLiteral("the query showed no rows"));
        return std::nullopt;
    }
    return QStringLiteral(" consult_ms %1 grid_ms %2 rows %3 peak_kb %4")
        .arg(Ms(done), 0, 'f', 1)
        .arg(Ms(inGrid + done - clicked), 0, 'f', 1)
        .arg(rows)
        .arg(PeakKb());
}

} // namespace

int main(int argc, char **argv)
{
    LocalZone::KeepLoaded();
    QElapsedTimer sinceMain;
    sinceMain.start();
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    const QCommandLineOption alias(QStringLiteral("alias"), QString(), QStringLiteral("NAME"));
    const QCommandLineOption user(QStringLiteral("user"), QString(), QStringLiteral("USER"));
    const QCommandLineOption company(QStringLiteral("company"), QString(), QStringLiteral("N"));
    const QCommandLineOption from(QStringLiteral("from"), QString(), QStringLiteral("DATE"));
    const QCommandLineOption to(QStringLiteral("to"), QString(), QStringLiteral("DATE"));
    parser.addOptions({alias, user, company, from, to});
    if (!parser.parse(arguments) || !parser.isSet(alias) || !parser.isSet(user) || !parser.isSet(company) ||
        parser.isSet(from) != parser.isSet(to))
        return Fail(QStringLiteral("usage: valtiq-window-bench --alias NAME --user USER --company N [--from DATE --to DATE]"));
    const QString password = SessionPassword::Read(false);

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    Application()->SetTitle(QStringLiteral("Valtiq"));
    // A message box would wait for a click: messages are printed instead.
    SetDialogs(std::make_shared<TConsoleDialogs>());
    if (!Application()->Guard([] { FormatSettings(); }))
        return 2;

    QElapsedTimer clock;
    clock.start();
    PluginLibrary plugin;
    QString error;
    if (!plugin.Open(PluginLibrary::DefaultPath(), error))
        return Fail(error);
    const qint64 opened = clock.nsecsElapsed();
    const uint32_t handle = plugin.Load(QStringLiteral("DCOM"), parser.value(alias), QString(), parser.value(user), password,
                                        parser.value(company), QString(), ProgramInfo::VersionDate());
    QWidget *form = handle ? WindowHandles::Find(handle) : nullptr;
    if (!form)
        return Fail(QStringLiteral("the module did not load"));
    const qint64 loaded = clock.nsecsElapsed();

    HostWindow window(form, [&plugin](int w, int h) { plugin.Resize(w, h); });
    FirstPaint formPainted(form);
    window.show();
    int status = 2;
    if (formPainted.Wait(kPaintTimeoutMs)) {
        const qint64 painted = clock.nsecsElapsed();
        QString line = QStringLiteral("load_ms %1 open_ms %2 export_ms %3 show_ms %4 startup_ms %5")
                           .arg(Ms(painted), 0, 'f', 1)
                           .arg(Ms(opened), 0, 'f', 1)
                           .arg(Ms(loaded - opened), 0, 'f', 1)
                           .arg(Ms(painted - loaded), 0, 'f', 1)
                           .arg(Ms(sinceMain.nsecsElapsed()), 0, 'f', 1);
        const std::optional<QString> consulted =
            parser.isSet(from) ? Consult(*form, parser.value(from), parser.value(to)) : QString();
        if (consulted) {
            std::printf("%s%s\n", line.toUtf8().constData(), consulted->toUtf8().constData());
            status = 0;
        }
    } else {
        Fail(QStringLiteral("the form was not painted"));
    }
    // The form leaves the window before the window goes.
    plugin.Unload();
    return status;
}
