#include "SessionPassword.h"

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <sys/prctl.h>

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
