#pragma once

#include <QString>
#include <QStringList>

// Splits the host's query-parameter string into its entries and sets apart
// the filter condition.
//
// Entries are separated by blanks; runs of blanks give no empty entries. A
// double quote that starts an entry makes the text up to the next double
// quote the whole entry, blanks kept. A double-quoted part inside an entry
// (name="a b") belongs to that entry, without its quotes. Entries whose
// upper-case form begins with "AND" leave the list; `s` ends as the first of
// them, or empty. The list replaces gSlParams (the runtime owns it) and is
// returned.
QStringList *SepararParametros(QString &s);

// The same split on its own: the entries, and the filter condition left in
// `s`. Takes no globals.
QStringList SplitParameterString(QString &s);
