/*
 * Turns SIGINT and SIGTERM into a normal Cancel call. The signal handler only writes a byte to a
 * pipe; the event loop sees it and runs Stop, where ordinary code is allowed. The pipe and saved
 * actions are global, so only one object may exist at a time.
 */
#include "StopSignals.h"

#include "framework/ProcessRun.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array<int, 2> kSignals{SIGINT, SIGTERM};
// The handler's end of a pipe whose other end the event loop watches.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[kSignals.size()];

void Restore()
{
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
}

extern "C" void Noted(int signal)
{
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

StopSignals::StopSignals(TProcessRun &run) : m_run(run)
{
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the read loop in Stop
    // ends once it is empty.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &StopSignals::Stop);
    struct sigaction noted
    {
    };
    noted.sa_handler = Noted;
    sigemptyset(&noted.sa_mask);
    noted.sa_flags = SA_RESTART;
    for (size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], nullptr, &g_previous[i]);
        // A signal the parent chose to ignore (a job started in the
        // background, nohup) stays ignored.
        if (g_previous[i].sa_handler != SIG_IGN)
            ::sigaction(kSignals[i], &noted, nullptr);
    }
}

StopSignals::~StopSignals()
{
    if (g_pipe[0] < 0)
        return;
    // Restored before the pipe closes, so no late signal writes to a closed descriptor.
    Restore();
    m_notifier.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void StopSignals::Stop()
{
    char bytes[16];
    while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
    }
    // A second Ctrl-C now meets the earlier action, normally ending the process if the cancel
    // takes too long.
    Restore();
    m_run.Cancel();
}
