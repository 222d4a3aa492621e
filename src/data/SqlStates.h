#pragma once

#include <QString>

namespace SqlStates {

// Whether a SQLSTATE (five characters, ISO/IEC 9075 and ODBC) names a
// database that cannot go on: connection exceptions (08), operator
// intervention (57: shutdown, crash, a cancelled statement, which here is a
// statement timeout), insufficient resources (53: disk full, out of
// memory), system errors (58), internal errors (XX) and ODBC's timeouts
// (HYT00 of a statement, HYT01 of a connection).
bool OfTheDatabase(const QString &state);

} // namespace SqlStates
