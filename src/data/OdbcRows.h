#pragma once

#include "data/Dialect.h"

#include <memory>

class QSqlQuery;

// Reads the values of an executed QODBC query with SQLGetData itself, every
// column in order, texts and binary data in pieces until the driver has no
// more. Qt 6.4 reads a long text whose length a driver does not announce
// (FreeTDS answers SQL_NO_TOTAL for any (N)VARCHAR(MAX)) as an empty one.
// Null for a query that is not QODBC's.
std::unique_ptr<TRowReader> OdbcRowReader(QSqlQuery &query);
