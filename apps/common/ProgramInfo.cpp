#include "ProgramInfo.h"

#include <QDate>
#include <QLocale>

#include <cstdio>

namespace ProgramInfo {

QString Version()
{
    return QStringLiteral(VALTIQ_VERSION);
}

QString VersionDate()
{
    const QDate built = QLocale::c().toDate(QString::fromLatin1(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
    return QStringLiteral("%1;%2").arg(Version(), built.toString(Qt::ISODate));
}

QString VersionLine(const QString &program)
{
    return QStringLiteral("%1 %2\n").arg(program, Version());
}

int UsageError(const QString &program, const QString &message)
{
    const QString text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, message);
    std::fputs(text.toUtf8().constData(), stderr);
    return 2;
}

} // namespace ProgramInfo
