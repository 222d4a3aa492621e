#pragma once

class QSqlError;
class TConnection;

namespace ConnectFailure {

// Throws the failure of opening `connection`, as its dialect tells it
// (TDialect::ConnectFailureOf): EDatabaseLoginRefused, EDatabaseUnavailable
// or EDatabaseError, with a Spanish message that names the database, the
// server and where the connection's settings come from, says what to check,
// and ends with the driver's own text. The password is in none of them.
[[noreturn]] void Raise(const TConnection &connection, const QSqlError &error);

} // namespace ConnectFailure
