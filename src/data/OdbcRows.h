#pragma once

#include "data/Dialect.h"

#include <memory>

class QSqlError;
class QSqlQuery;
class TRowStore;

// Reads the values of an executed QODBC query with SQLGetData itself, every
// column in order, texts and binary data in pieces until the driver has no
// more. Qt 6.4 reads a long text whose length a driver does not announce
// (FreeTDS answers SQL_NO_TOTAL for any (N)VARCHAR(MAX)) as an empty one.
// Null for a query that is not QODBC's.
std::unique_ptr<TRowReader> OdbcRowReader(QSqlQuery &query);

// The rows still to come of an executed QODBC query, straight into `store`
// by column, fetched in blocks with the columns bound; a failure in `error`.
// False, with no row fetched, for a query that is not QODBC's or a result
// with a column left to SQLGetData (binary data, a long text).
bool ReadOdbcRows(const QSqlQuery &query, TRowStore &store, QSqlError &error);
