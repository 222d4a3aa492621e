/*
 * Builds the programs' version texts from build macros and reports usage errors.
 */
#include "ProgramInfo.h"

#include <cstdio>

namespace ProgramInfo {

QString Version()
{
    return QStringLiteral(VALTIQ_VERSION);
}

QString VersionDate()
{
    return QStringLiteral("%1;%2").arg(Version(), QStringLiteral(VALTIQ_BUILD_DATE));
}

QString VersionLine(const QString &program)
{
    return QStringLiteral("%1 %2\n").arg(program, Version());
}

int UsageError(const QString &program, const QString &message)
{
    // The two-argument arg() substitutes in one pass, so a message containing %1 stays as it is.
    const QString text = QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n").arg(program, message);
    std::fputs(text.toUtf8().constData(), stderr);
    return 2;
}

} // namespace ProgramInfo
