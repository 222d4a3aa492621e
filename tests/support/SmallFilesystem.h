#pragma once

// A real small filesystem (tmpfs) for the tests of a disk that fills up.
// Mounting needs root; CI runs the tests as root.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

// Skips the test, saying why, when the tests do not run as root.
#define VALTIQ_REQUIRE_ROOT_FOR_MOUNT()                                                               \
    do {                                                                                              \
        if (::geteuid() != 0)                                                                         \
            QSKIP("mounting a small filesystem needs root (CI runs the tests as root)");              \
    } while (false)

namespace TestSuite {

// A tmpfs of `bytes` mounted on `folder` (created when missing), or on a
// temporary folder of its own, for as long as the object lives.
class SmallFilesystem
{
public:
    explicit SmallFilesystem(int bytes, const QString &folder = QString())
    {
        if (folder.isEmpty()) {
            m_own = std::make_unique<QTemporaryDir>();
            m_folder = m_own->path();
        } else {
            m_folder = QDir(folder).absolutePath();
            QDir().mkpath(m_folder);
        }
        const QByteArray target = QFile::encodeName(m_folder);
        const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
        m_mounted = ::mount("valtiq-test", target.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) == 0;
        if (!m_mounted)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFilesystem()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem &) = delete;
    SmallFilesystem &operator=(const SmallFilesystem &) = delete;

    bool Mounted() const { return m_mounted; }
    QString Error() const { return m_error; }
    QString Folder() const { return m_folder; }
    QString Path(const QString &name) const { return QDir(m_folder).filePath(name); }

    // Takes every free byte with a file of its own.
    void Fill() const
    {
        QFile filler(Path(QStringLiteral("relleno")));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        filler.close();
    }

    // Everything in the folder, hidden entries included.
    QStringList Entries() const
    {
        return QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private:
    std::unique_ptr<QTemporaryDir> m_own;
    QString m_folder;
    bool m_mounted = false;
    QString m_error;
};

} // namespace TestSuite
