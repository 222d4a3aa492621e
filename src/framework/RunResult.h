#pragma once

#include <QString>
#include <cstdint>

// What the last run of a process form did, for a host that runs it without
// a window: the form fills it where a run ends, and the host reads it
// instead of reading the message boxes.
struct TRunResult
{
    enum class Outcome {
        None,       // no run has ended (none started, or it was refused before it began)
        Success,    // ended without inconsistencies
        WithErrors, // ended, and logged at least one inconsistency
        Failed,     // stopped by an error
    };
    Outcome outcome = Outcome::None;
    QString file; // the flat file written
    int64_t linesWritten = 0;
    int64_t groupsRefused = 0;
    // Totals of the amounts written, in cents, so that adding them up loses
    // nothing.
    int64_t debitCents = 0;
    int64_t creditCents = 0;
};
