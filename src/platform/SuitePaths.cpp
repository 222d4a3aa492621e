#include "platform/SuitePaths.h"

#include <QDir>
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

QString Path(const QString &relative)
{
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (rel.startsWith(QLatin1Char('/')))
        rel.remove(0, 1);
    return Root() + QLatin1Char('/') + rel;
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
