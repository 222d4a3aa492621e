#pragma once

#include <chrono>

class QSqlDatabase;

// Set-up of an open SQLite connection.

// SQL functions that the suite's statements use and SQLite lacks: CHR(n),
// the character of a code.
void RegisterSqliteFunctions(QSqlDatabase &db);

// A statement that finds the file locked by another session tries again
// every millisecond, up to `limit`. SQLite's own busy timeout sleeps in steps
// growing to 100 ms and looks at the lock only when it wakes; sessions that
// write one after another take the lock back in between, so a waiter could
// miss every free moment until its time ran out.
void WaitForLocksOften(QSqlDatabase &db, std::chrono::milliseconds limit);
