#pragma once

#include <QString>

// What the suite's programs say about themselves on the command line.
namespace ProgramInfo {

// The project's version, as the build gives it.
QString Version();

// The version and the date it was built, as "version;yyyy-mm-dd": what a
// host tells the module it loads.
QString VersionDate();

// "PROGRAM VERSION", the answer to --version.
QString VersionLine(const QString &program);

// A usage error: one line naming what is wrong and one pointing to --help,
// on standard error. The answer is the exit status of a usage error, 2.
int UsageError(const QString &program, const QString &message);

} // namespace ProgramInfo
