/*
 * Locates files that the machine provides, by building a list of font folders, searching a list of
 * folders for a name and asking Qt for its translations folder. FindFile tries folders in the
 * order given, so the order built in FontFolders decides which copy of a font wins.
 */
#include "platform/SystemFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

namespace SystemFiles {

QStringList FontFolders()
{
    QStringList folders{QStringLiteral("/usr/share/fonts/truetype/liberation2"),
                        QStringLiteral("/usr/share/fonts/truetype/liberation")};
    // A folder already listed keeps its earlier, higher place.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::FontsLocation))
        if (!folders.contains(folder))
            folders << folder;
    for (const QString &folder : {QStringLiteral("/usr/local/share/fonts"), QStringLiteral("/usr/share/fonts")})
        if (!folders.contains(folder))
            folders << folder;
    return folders;
}

QString FindFile(const QString &fileName, const QStringList &folders)
{
    for (const QString &folder : folders) {
        const QString direct = QDir(folder).filePath(fileName);
        if (QFileInfo(direct).isFile())
            return direct;
    }
    // Subfolders are walked only after every folder failed directly, so a file lying directly in a
    // later folder wins over one nested in an earlier folder.
    for (const QString &folder : folders) {
        QDirIterator it(folder, {fileName}, QDir::Files, QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        if (it.hasNext())
            return it.next();
    }
    return QString();
}

QString QtTranslationsFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

} // namespace SystemFiles
