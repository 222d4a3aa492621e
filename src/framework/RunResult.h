#pragma once

#include <QString>
#include <cstdint>

// What the last run of a process form did: the form fills it where a run
// ends and shows it; a host that runs the process without a window reads it
// instead of the message boxes.
struct TRunResult
{
    enum class Outcome {
        None,        // no run has ended (none started, or it was refused before it began)
        Success,     // ended without inconsistencies
        WithErrors,  // ended, and logged at least one inconsistency
        Cancelled,   // stopped by the user; the flat file of before is kept
        NoMovements, // the range holds no movements; a flat file of before is kept
        Failed,      // stopped by an error
    };
    Outcome outcome = Outcome::None;
    // The sentence that tells the outcome, as the message box shows it.
    QString message;
    QString file;              // the flat file of the run
    bool fileReplaced = false; // whether the run put its file in that place
    int64_t linesWritten = 0;
    int64_t groupsRefused = 0;
    // Totals of the amounts written, in cents, so that adding them up loses
    // nothing.
    int64_t debitCents = 0;
    int64_t creditCents = 0;

    // An amount in cents with two decimals, the minus sign first; with a
    // thousands separator when one is given.
    static QString Amount(int64_t cents, QChar decimal = QLatin1Char('.'), QChar thousands = QChar());
    // The lines that follow the message in the window: the lines written,
    // the refused groups, the two totals (in the regional separators) and
    // the file's path.
    QString Details() const;
};
