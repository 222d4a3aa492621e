#pragma once

#include <QSqlError>

class QSqlQuery;
class TRowStore;

// The rows still to come of an executed SQLite query, read straight from its
// statement into `store`, each value as the driver gives it: integers as
// 64-bit numbers, reals as doubles, texts, binary data, nulls. Going past the
// driver saves the copies it makes of every value, which a large read spends
// most of its own time on.
//
// False when the query is not one of SQLite's. A step that fails sets
// `error` as the driver reports a failed fetch.
bool ReadSqliteRows(const QSqlQuery &query, TRowStore &store, QSqlError &error);
