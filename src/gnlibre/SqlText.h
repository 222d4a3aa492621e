#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

class SClientDataSet;
class SQuery;
class TDataSet;
class TDBGrid;

// The words of a phrase; the caller owns the list it receives.
using TArrayPalabras = QStringList;

// Helpers on the text of SQL statements, on phrases and on the components
// that show data. Keyword searches are plain substring searches on an
// upper-cased copy: the first occurrence anywhere, inside a longer word or a
// literal too, and "GROUP BY" / "ORDER BY" only with one space in between.
// Stateless; reachable on the utility module's instance.
struct GnSqlText
{
    // The command text from its first "WHERE" up to the character before
    // "ORDER BY" (or else "GROUP BY", or else the end), in the text's own
    // letter case; empty without "WHERE".
    static QString SentenciaWhere(SClientDataSet &pQry);
    // The condition of a statement text: from its first "WHERE" up to the
    // character before the first "ORDER BY", or else, when endAtGroupBy, the
    // first "GROUP BY", or else the end. Empty without "WHERE" and when the
    // end comes before the "WHERE".
    static QString WhereClause(const QString &text, bool endAtGroupBy);
    // Reopens the query ordered by the columns of pStFiltro: an existing
    // ORDER BY and all that follows it is dropped, and a non-blank list adds
    // " ORDER BY <list>" as a line. A failing open leaves the new text in
    // place and the query closed.
    static void VerOrden(SQuery &pQuery, const QString &pStFiltro);
    // Words separated by spaces; a word of only blanks and control
    // characters is dropped, the others are kept as they are.
    static TArrayPalabras SepararPalabras(const QString &pStFrase);
    // The dataset of the same name inside the application's component named
    // after the owner of pDataset, when that name has an "_"; pDataset
    // itself otherwise. Nothing when there is no such component or no such
    // dataset in it; EInvalidCast when the component found is no dataset.
    static TDataSet *BuscarDataset(TDataSet *pDataset);
    // The index (from 0) of the first column of the grid bound to the field
    // named NomCampo, letter case counting; EListError when none is.
    static int32_t NumeroColumna(TDBGrid &Grilla, const QString &NomCampo);
};
