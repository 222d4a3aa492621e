/*
 * Cuts and rebuilds SQL statement text, splits phrases into words, and looks up datasets and grid
 * columns by name. The SQL methods search for keywords in an upper-cased copy and cut the original
 * at the position found, which works because the copy has the same length. Rewriting the order
 * also closes the query and opens it again, while extracting a clause leaves its source untouched.
 */
#include "gnlibre/SqlText.h"

#include "framework/DBGrid.h"
#include "framework/SClientDataSet.h"
#include "framework/SQuery.h"
#include "platform/Application.h"
#include "platform/Exception.h"

namespace {

// Upper case unit by unit, so that positions in the copy are positions in
// the original (a whole-text upper-casing can change the length).
QString UpperSameLength(const QString &s)
{
    QString u = s;
    for (QChar &c : u)
        c = c.toUpper();
    return u;
}

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

bool IsBlankText(const QString &s)
{
    for (QChar c : s)
        if (!IsBlankOrControl(c))
            return false;
    return true;
}

// Looks at direct children in their order; the first match wins, letter case aside.
QObject *FindChildNamed(const QObject *owner, const QString &name)
{
    for (QObject *child : owner->children())
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

} // namespace

QString GnSqlText::SentenciaWhere(SClientDataSet &pQry)
{
    return WhereClause(pQry.CommandText(), true);
}

QString GnSqlText::WhereClause(const QString &text, bool endAtGroupBy)
{
    const QString upper = UpperSameLength(text);
    const qsizetype where = upper.indexOf(QLatin1String("WHERE"));
    if (where < 0)
        return QString();
    qsizetype end = text.size(); // one past the last character kept
    const qsizetype groupBy = endAtGroupBy ? upper.indexOf(QLatin1String("GROUP BY")) : -1;
    if (groupBy >= 0)
        end = groupBy;
    // ORDER BY replaces the GROUP BY limit: WHERE A=1 GROUP BY B ORDER BY C keeps the grouping and
    // stops before ORDER.
    const qsizetype orderBy = upper.indexOf(QLatin1String("ORDER BY"));
    if (orderBy >= 0)
        end = orderBy;
    return end > where ? text.mid(where, end - where) : QString();
}

void GnSqlText::VerOrden(SQuery &pQuery, const QString &pStFiltro)
{
    pQuery.Close();
    QString text;
    for (const QString &line : pQuery.SQL())
        text += line + QStringLiteral("\r\n");
    QStringList lines = pQuery.SQL();
    const qsizetype orderBy = UpperSameLength(text).indexOf(QLatin1String("ORDER BY"));
    // Everything before the keyword becomes one list item with its line breaks inside, because the
    // position found counts in the joined text and not in a single line.
    if (orderBy >= 0)
        lines = QStringList{text.left(orderBy)};
    if (!IsBlankText(pStFiltro))
        lines << QStringLiteral(" ORDER BY ") + pStFiltro;
    pQuery.SetSQL(lines);
    pQuery.Open();
}

TArrayPalabras GnSqlText::SepararPalabras(const QString &pStFrase)
{
    TArrayPalabras words;
    QString word;
    auto flush = [&] {
        // Two spaces in a row leave an empty word, which counts as blank and is dropped.
        if (!IsBlankText(word))
            words << word;
        word.clear();
    };
    for (QChar c : pStFrase) {
        if (c == QLatin1Char(' '))
            flush();
        else
            word += c;
    }
    flush();
    return words;
}

TDataSet *GnSqlText::BuscarDataset(TDataSet *pDataset)
{
    if (!pDataset)
        return nullptr;
    const QObject *owner = pDataset->parent();
    const QString ownerName = owner ? owner->objectName() : QString();
    // A dataset without an owner gets an empty owner name here and is returned as it is.
    if (!ownerName.contains(QLatin1Char('_')))
        return pDataset;
    const QObject *module = FindChildNamed(Application(), ownerName);
    if (!module)
        return nullptr;
    QObject *found = FindChildNamed(module, pDataset->objectName());
    if (!found)
        return nullptr;
    auto *dataSet = qobject_cast<TDataSet *>(found);
    if (!dataSet)
        throw EInvalidCast(QStringLiteral("Invalid class typecast: %1 is not a dataset").arg(found->objectName()));
    return dataSet;
}

int32_t GnSqlText::NumeroColumna(TDBGrid &Grilla, const QString &NomCampo)
{
    TDBGridColumns &columns = Grilla.Columns();
    for (int i = 0;; ++i)
        if (columns[i].FieldName() == NomCampo) // EListError past the last column
            return i;
}
