#pragma once

#include <QString>

// An exclusive lock on a file's name, held by this process until Unlock or
// destruction, and released by the system if the process dies. It lives in
// a lock file beside the named file ("<name>.lock"), removed on release, so
// it works whether or not the named file exists yet and survives the file
// being replaced by a rename.
class TFileNameLock
{
public:
    TFileNameLock() = default;
    ~TFileNameLock();
    TFileNameLock(const TFileNameLock &) = delete;
    TFileNameLock &operator=(const TFileNameLock &) = delete;

    // False when another holder has the name; EInOutError when the lock
    // file cannot be created. Locking a second name releases the first.
    bool TryLock(const QString &path);
    void Unlock() noexcept;
    bool Locked() const { return m_fd >= 0; }

    static QString LockFileOf(const QString &path);

private:
    int m_fd = -1;
    QString m_lockPath;
};
