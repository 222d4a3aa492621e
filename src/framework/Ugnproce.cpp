/*
 * Holds the session's values as process-wide globals, owns the parameter list behind gSlParams and
 * draws session numbers. ReplaceParams keeps the owner and the raw pointer in step, so the list is
 * to be changed through it.
 */
#include "framework/Ugnproce.h"

#include <QDateTime>
#include <QSysInfo>

#include <atomic>
#include <unistd.h>

QString gStProtocolo;
QString gStAliasCnx;
QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;

QStringList *gSlParams = nullptr;

QString gStNombProg;
QString gStCodiUsua;
int32_t gInSessionID = 0;

namespace {

// A function-local static is built on first use, so it is ready even for a call made during static
// initialisation.
std::unique_ptr<QStringList> &OwnedParams()
{
    static std::unique_ptr<QStringList> owned;
    return owned;
}

std::atomic<int32_t> g_requested{0};
std::atomic<uint32_t> g_drawn{0};

// splitmix64 finaliser: every input bit reaches every output bit.
uint64_t Mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace

QStringList *ReplaceParams(std::unique_ptr<QStringList> list)
{
    // Frees the previous list, so pointers to it taken earlier dangle; a null list leaves
    // gSlParams null.
    OwnedParams() = std::move(list);
    gSlParams = OwnedParams().get();
    return gSlParams;
}

namespace SessionNumbers {

void Request(int32_t number)
{
    // Zero or a negative number drops the fixed one, and Next draws again.
    g_requested = number > 0 ? number : 0;
}

int32_t Next()
{
    if (const int32_t fixed = g_requested; fixed > 0)
        return fixed;
    const uint64_t ms = static_cast<uint64_t>(QDateTime::currentMSecsSinceEpoch());
    const uint64_t pid = static_cast<uint64_t>(::getpid());
    // Tells apart two draws of one process within the same millisecond.
    const uint64_t count = ++g_drawn;
    const uint64_t host = qHash(QSysInfo::machineHostName());
    const uint64_t mixed = Mix(ms ^ Mix(pid ^ (count << 32)) ^ Mix(host));
    // 1 .. 2^31-1: a positive 32-bit number, never 0 (0 means "none").
    const uint32_t value = static_cast<uint32_t>(mixed % 0x7FFFFFFFull) + 1u;
    return static_cast<int32_t>(value);
}

} // namespace SessionNumbers

// On shared characters, fill would detach and overwrite only a fresh copy, so it is skipped and
// clear just lets go of this reference.
void ForgetSessionPassword()
{
    // Overwrites the characters in place when no other copy shares them.
    if (gStParPas.isDetached())
        gStParPas.fill(QChar(u'\0'));
    gStParPas.clear();
}
