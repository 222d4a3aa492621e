#include "SessionPassword.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

namespace SessionPassword {

namespace {

// Takes the variable's value and wipes it where it lies: unsetting alone
// leaves the bytes in the block that /proc/<pid>/environ reads.
std::string TakeFromEnvironment()
{
    char *value = std::getenv(EnvironmentVariable);
    if (!value)
        return std::string();
    std::string taken(value);
    volatile char *wipe = value;
    for (size_t i = 0, n = taken.size(); i < n; ++i)
        wipe[i] = '\0';
    ::unsetenv(EnvironmentVariable);
    return taken;
}

// The terminal's settings while its echo is off, for the signal handler that
// puts them back when the prompt is interrupted.
struct termios g_echoing
{
};
constexpr int kPromptSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void RestoreAndRaise(int signal)
{
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_echoing);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// One line from a terminal, typed without echo after a prompt on standard
// error; the terminal is left as it was, also when a signal ends the wait.
std::string ReadFromTerminal()
{
    std::string line;
    if (::tcgetattr(STDIN_FILENO, &g_echoing) != 0) {
        std::getline(std::cin, line);
        return line;
    }
    struct sigaction restore
    {
    }, previous[std::size(kPromptSignals)];
    restore.sa_handler = RestoreAndRaise;
    sigemptyset(&restore.sa_mask);
    for (size_t i = 0; i < std::size(kPromptSignals); ++i)
        ::sigaction(kPromptSignals[i], &restore, &previous[i]);
    struct termios quiet = g_echoing;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    std::fputs("Contraseña: ", stderr);
    std::fflush(stderr);
    std::getline(std::cin, line);
    ::tcsetattr(STDIN_FILENO, TCSANOW, &g_echoing);
    for (size_t i = 0; i < std::size(kPromptSignals); ++i)
        ::sigaction(kPromptSignals[i], &previous[i], nullptr);
    return line;
}

void Wipe(std::string &text)
{
    volatile char *p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = '\0';
    text.clear();
}

} // namespace

QString Read(bool fromStdin)
{
    std::string fromEnvironment = TakeFromEnvironment();
    std::string line;
    if (fromStdin) {
        if (::isatty(STDIN_FILENO))
            line = ReadFromTerminal();
        else
            std::getline(std::cin, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    } else {
        line.swap(fromEnvironment);
    }
    Wipe(fromEnvironment);
    const QString password = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    Wipe(line);
    if (!password.isEmpty())
        ProtectProcess();
    return password;
}

bool ProtectProcess()
{
    return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

} // namespace SessionPassword
