#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstdint>

class TConnection;

// The check digit of a tax identification number, as the tax authority
// computes it: the digits from the rightmost one are weighted 3, 7, 13, 17,
// 19, 23, 29, 37, 41, 43, 47, 53, 59, 67, 71; with r the weighted sum
// modulo 11, the digit is r when r is 0 or 1, else 11 - r. EConvertError
// for a text that is not 1 to 15 decimal digits, or a negative number.
int NitCheckDigit(const QString &digits);
int NitCheckDigit(int64_t number);

struct TDemoOptions
{
    int64_t movements = 2000;
    uint64_t seed = 1;
    int year = 0; // the month of the movements
    int month = 0;
    bool withErrors = false;
};

struct TDemoSummary
{
    QList<QPair<QString, int64_t>> rows; // table, rows written
    int64_t movements = 0;               // nm_ncmov rows, the failing ones included
    int64_t failingMovements = 0;
    int64_t employees = 0;
};

// Demo data of any size for the module's tables: two companies with logos,
// their accounting set-up, accounting codes, third parties, payroll types,
// cost centres, expense groups, countries and divisions, the program master
// and the payroll's accounting movements of one month. The contents of the
// schema's tables are replaced, in one transaction; the same options give
// the same rows.
class TDemoData
{
public:
    static TDemoSummary Fill(TConnection &connection, const TDemoOptions &options);

    // What in the database the demo did not write, one text each: a company
    // other than the demo's own (by code, name and tax number), or rows in
    // the schema's tables when none of the demo's companies is there. Empty
    // when Fill may replace the contents. The schema must exist.
    static QStringList ForeignContents(TConnection &connection);
    // "table: N rows" for each of the schema's tables that holds rows.
    static QStringList Contents(TConnection &connection);

    // The logo of a demo company as PNG bytes, drawn at run time.
    static QByteArray Logo(int company);

    // The companies the demo writes.
    static constexpr int CompanyCount = 2;
};
