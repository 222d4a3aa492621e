#include "platform/SuitePaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace SuitePaths {

QString Root()
{
    const QString env = qEnvironmentVariable("VALTIQ_ROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
#ifdef Q_OS_WIN
    return QStringLiteral("C:/Valtiq");
#else
    return QDir::homePath() + QStringLiteral("/Valtiq");
#endif
}

namespace {

// The entry of `folder` named `name`: the exact name when it exists, else
// the first entry whose name differs from it only in letter case. Empty when
// there is none.
QString FindEntry(const QString &folder, const QString &name)
{
    if (name == QLatin1String(".") || name == QLatin1String("..") || QFileInfo::exists(folder + QLatin1Char('/') + name))
        return name;
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return QString();
}

} // namespace

QString Path(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    QString path = Root();
    if (rel.isEmpty())
        return path;
    // The suite was written for a file system that ignores letter case, so a
    // name written in another case than the one on disk still finds its file
    // or folder. Names not on disk yet keep the case they are written in.
    const QStringList parts = rel.split(QLatin1Char('/'));
    bool onDisk = true;
    for (const QString &part : parts) {
        QString name = part;
        if (onDisk && !part.isEmpty()) {
            const QString found = FindEntry(path, part);
            if (found.isEmpty())
                onDisk = false;
            else
                name = found;
        }
        path += QLatin1Char('/') + name;
    }
    return path;
}

QString MapWindowsPath(const QString &path)
{
    static const QRegularExpression prefix(QStringLiteral("^[cC]:[\\\\/]valtiq(?=[\\\\/]|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    const auto m = prefix.match(path);
    if (m.hasMatch())
        return Path(path.mid(m.capturedLength()));
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

QString TextosIni()
{
    return Path(QStringLiteral("Version/Textos.ini"));
}

QString ConexionesIni()
{
    return Path(QStringLiteral("Version/Conexiones.ini"));
}

} // namespace SuitePaths
