#include "gnlibre/FileNames.h"

#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <random>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

enum class Access { ReadWrite, WriteOnly };

// Opens the existing file with the access asked and looks for a lock held by
// anyone else. Note that closing the probe drops any fcntl record lock this
// same process holds on the file through another descriptor: a process does
// not probe the files it locks itself.
bool RefusedOrLocked(const QString &path, Access access)
{
    const QByteArray native = QFile::encodeName(path);
    const int mode = access == Access::ReadWrite ? O_RDWR : O_WRONLY;
    const int fd = ::open(native.constData(), mode | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return true;

    bool locked = false;
    // Would a write lock on the whole file conflict with a record lock? The
    // open-file-description query sees both kinds of record lock, the
    // per-process query only those of other processes.
    struct flock probe
    {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
#ifdef F_OFD_GETLK
    int rc = ::fcntl(fd, F_OFD_GETLK, &probe);
    if (rc != 0) {
        probe = {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        rc = ::fcntl(fd, F_GETLK, &probe);
    }
#else
    const int rc = ::fcntl(fd, F_GETLK, &probe);
#endif
    if (rc == 0 && probe.l_type != F_UNLCK)
        locked = true;

    // Whole-file locks are a separate kind; our descriptor is a new open, so
    // any other holder, this process included, makes the attempt fail.
    if (!locked) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::flock(fd, LOCK_UN);
        else if (errno == EWOULDBLOCK)
            locked = true;
    }
    ::close(fd);
    return locked;
}

// Anything by that name, a dangling link included: creating a file through a
// link that points nowhere would write somewhere else.
bool EntryExists(const QFileInfo &info)
{
    return info.exists() || info.isSymLink();
}

struct SplitName
{
    QString directory; // with its final delimiter
    QString base;
    QString extension; // from the last dot of the file-name part, dot included
};

SplitName Split(const QString &fileName)
{
    SplitName parts;
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    parts.directory = fileName.left(slash + 1);
    const QString name = fileName.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    parts.base = dot < 0 ? name : name.left(dot);
    parts.extension = dot < 0 ? QString() : name.mid(dot);
    return parts;
}

} // namespace

bool GnFileNames::ArchivoenUso(const QString &pStFileName)
{
    const QFileInfo info(pStFileName);
    if (!info.isFile())
        return false;
    return RefusedOrLocked(pStFileName, Access::ReadWrite);
}

QString GnFileNames::GenerarSecuenciaArchivo(const QString &pStFileName, bool pBoUseExist)
{
    const SplitName parts = Split(pStFileName);
    for (int number = 1; number <= INT16_MAX; ++number) {
        const QString candidate = parts.directory + parts.base + QLatin1Char('_') +
                                  QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0')) + parts.extension;
        const QFileInfo info(candidate);
        if (!EntryExists(info))
            return candidate;
        if (pBoUseExist && info.isFile() && !RefusedOrLocked(candidate, Access::ReadWrite))
            return candidate;
    }
    throw Exception(QStringLiteral("No hay un nombre libre para el archivo %1: los números 001 a %2 están ocupados")
                        .arg(pStFileName)
                        .arg(INT16_MAX));
}

void GnFileNames::GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt, QString &pStArchivoError)
{
    // Reseeded from the clock at every call.
    const auto seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::mt19937 generator(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32)));
    std::uniform_int_distribution<int> draw(0, 99);
    GenerarSecuenciaArchivo(pStFileName, pStFileExt, pStArchivoError, [&] { return draw(generator); });
}

void GnFileNames::GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt, QString &pStArchivoError,
                                          const TSorteo &pSorteo)
{
    for (int attempt = 0; attempt < MaxSorteos; ++attempt) {
        const QString candidate = pStFileName + FormatFloat(QStringLiteral("00#"), pSorteo()) + QLatin1Char('.') + pStFileExt;
        const QFileInfo info(candidate);
        // An existing file is taken when it can be written and nobody holds it.
        if (!EntryExists(info) || (info.isFile() && !RefusedOrLocked(candidate, Access::WriteOnly))) {
            pStArchivoError = candidate;
            return;
        }
    }
    throw Exception(QStringLiteral("No se encontró un nombre libre para el archivo %1###.%2 en %3 intentos")
                        .arg(pStFileName, pStFileExt)
                        .arg(MaxSorteos));
}
