/*
 * Keeps a statement's parameters and finds their names in its text. ParseSQL takes the names from
 * ParseParamNames, which rests on the scanner FindParamRefs, and rebuilds the list while carrying
 * over the parameters already known. Names are matched without regard to case throughout, and
 * where a name is stored twice the first one is found. The scanner itself reports each occurrence,
 * repeats included, with its place in the text.
 */
#include "data/Params.h"

#include "platform/Exception.h"

void TParam::SetAsString(const QString &v)
{
    m_value = Variant(v);
    // A type declared earlier is kept, so text can be given to a parameter of another type; the
    // other typed setters overwrite the type.
    if (m_dataType == TFieldType::Unknown)
        m_dataType = TFieldType::String;
}
void TParam::SetAsSmallInt(int16_t v)
{
    m_value = Variant(v);
    m_dataType = TFieldType::SmallInt;
}
void TParam::SetAsInteger(int32_t v)
{
    m_value = Variant(v);
    m_dataType = TFieldType::Integer;
}
void TParam::SetAsFloat(double v)
{
    m_value = Variant(v);
    m_dataType = TFieldType::Float;
}
void TParam::SetAsDate(TDateTime v)
{
    // The value is stored just as SetAsDateTime stores it, a time of day included; only the
    // declared type differs.
    m_value = Variant::FromDate(v);
    m_dataType = TFieldType::Date;
}
void TParam::SetAsDateTime(TDateTime v)
{
    m_value = Variant::FromDate(v);
    m_dataType = TFieldType::DateTime;
}
void TParam::SetAsBoolean(bool v)
{
    m_value = Variant(v);
    m_dataType = TFieldType::Boolean;
}

TParam &TParams::operator[](int index)
{
    if (index < 0 || index >= m_items.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[index];
}

const TParam &TParams::operator[](int index) const
{
    if (index < 0 || index >= m_items.size())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[index];
}

// The pointer leads into the list, so Add, Clear or ParseSQL can leave it dangling.
TParam *TParams::FindParam(const QString &name)
{
    for (auto &p : m_items)
        if (p.Name().compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const TParam *TParams::FindParam(const QString &name) const
{
    return const_cast<TParams *>(this)->FindParam(name);
}

TParam &TParams::ParamByName(const QString &name)
{
    if (TParam *p = FindParam(name))
        return *p;
    throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
}

const TParam &TParams::ParamByName(const QString &name) const
{
    return const_cast<TParams *>(this)->ParamByName(name);
}

TParam &TParams::Add(const TParam &p)
{
    m_items.append(p);
    return m_items.last();
}

void TParams::ParseSQL(const QString &sql)
{
    // Built apart from m_items, because FindParam still has to find the old parameters there until
    // the last name is done.
    QList<TParam> next;
    for (const QString &name : ParseParamNames(sql)) {
        bool seen = false;
        for (const auto &p : next)
            seen = seen || p.Name().compare(name, Qt::CaseInsensitive) == 0;
        if (seen)
            continue;
        // The old parameter is copied whole, its spelling too: a stored "ID" stays "ID" when the
        // new text says ":id".
        if (const TParam *old = FindParam(name))
            next.append(*old);
        else
            next.append(TParam(name));
    }
    m_items = next;
}

QList<TParamRef> FindParamRefs(const QString &sql, QList<std::pair<qsizetype, qsizetype>> *comments)
{
    QList<TParamRef> refs;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A quoted literal or identifier; a doubled quote stays inside.
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Left on the closing quote, which the loop then steps over. An unclosed quote puts it
            // at n, so the rest of the text holds no parameter.
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype start = i;
            // Stops at the line break, which is not counted in the comment's length.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            if (comments)
                comments->append({start, i - start});
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype start = i;
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            if (comments)
                comments->append({start, qMin(i + 1, n) - start});
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
                // A cast; a run of colons is never a parameter.
                while (i + 1 < n && sql[i + 1] == QLatin1Char(':'))
                    ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            // In "a = :ID," the colon is at 4 and j stops at 7, giving position 4, length 3 and
            // name "ID". A colon with no name after it gives nothing.
            if (j > i + 1)
                refs.append(TParamRef{i, j - i, sql.mid(i + 1, j - i - 1)});
            // One back, since the loop's own step then lands on the character that ended the name.
            i = j - 1;
        }
    }
    return refs;
}

QStringList ParseParamNames(const QString &sql)
{
    QStringList names;
    for (const TParamRef &r : FindParamRefs(sql))
        names << r.name;
    return names;
}
