#pragma once

#include <QSqlError>

class QSqlQuery;
class TRowStore;
struct pg_conn;

// The rows still to come of an executed forward-only PostgreSQL query, taken
// from the connection one by one as the driver receives them, into `store`,
// each value as the driver gives it. Going past the driver saves the
// variants it makes of every value. Past the first few hundred rows they
// are taken from the connection on a thread of their own while this one
// stores them; the call returns once the last is stored.
//
// False when the query is not one of PostgreSQL's in single-row mode, or a
// column is of a type only the driver reads (times of day, binary data ...): the
// driver then reads the rows. A result that fails sets `error` as the driver
// reports it.
bool ReadPgRows(const QSqlQuery &query, pg_conn *connection, TRowStore &store, QSqlError &error);
