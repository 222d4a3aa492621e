#pragma once

#include <QString>
#include <QStringList>

// The files the runtime takes from the machine instead of shipping them: the
// font files of the measured texts and Qt's own translations. Every lookup
// of such a file goes through here, so an installed tree or a package can
// change where they are found in one place.
namespace SystemFiles {

// The folders searched for a font file, most specific first: the folders
// of Debian's fonts-liberation2 (and of the older fonts-liberation), then
// the machine's and the user's font folders, searched with their subfolders.
QStringList FontFolders();
// The first file called `fileName` in `folders` (each with its subfolders),
// or the empty text when there is none.
QString FindFile(const QString &fileName, const QStringList &folders);

// The folder of Qt's own translations (qtbase_es.qm and the like).
QString QtTranslationsFolder();

} // namespace SystemFiles
