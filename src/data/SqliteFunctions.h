#pragma once

class QSqlDatabase;

// SQL functions that the suite's statements use and SQLite lacks, added to
// an open SQLite connection: CHR(n), the character of a code.
void RegisterSqliteFunctions(QSqlDatabase &db);
