#include "platform/FileNameLock.h"

#include "platform/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TFileNameLock::~TFileNameLock()
{
    Unlock();
}

QString TFileNameLock::LockFileOf(const QString &path)
{
    return path + QStringLiteral(".lock");
}

bool TFileNameLock::TryLock(const QString &path)
{
    Unlock();
    const QString lockPath = LockFileOf(path);
    const QByteArray native = QFile::encodeName(lockPath);
    // A holder removes the lock file when it lets go; a lock taken on a file
    // that was removed meanwhile guards nothing, so the name is tried again.
    for (;;) {
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
        if (fd < 0)
            throw EInOutError(QStringLiteral("No se pudo crear el archivo de bloqueo %1 (%2). Verifique que la carpeta "
                                             "%3 exista y que el usuario pueda escribir en ella.")
                                  .arg(QDir::toNativeSeparators(lockPath), QString::fromLocal8Bit(std::strerror(errno)),
                                       QDir::toNativeSeparators(QFileInfo(lockPath).absolutePath())));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK)
                return false;
            throw EInOutError(
                QStringLiteral("Cannot lock the file '%1': %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(error))));
        }
        struct stat held
        {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::stat(native.constData(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            m_fd = fd;
            m_lockPath = lockPath;
            return true;
        }
        ::close(fd);
    }
}

void TFileNameLock::Unlock() noexcept
{
    if (m_fd < 0)
        return;
    // Removed while still held, so nobody locks a file that is going away.
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_fd);
    m_fd = -1;
    m_lockPath.clear();
}
