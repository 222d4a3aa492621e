/*
 * Keeps a table of rows in memory with a cursor, an edit buffer, a filter and hashed key searches.
 * Open fetches a packet and LoadPacket fits it to the declared fields; from then on the rows live
 * in m_rows under stored indexes, while the cursor and the public row numbers count visible rows,
 * with StoredIndex translating between them. Edit and Append fill m_buffer, field writes go there,
 * and Post moves it into the rows. Key indexes are built on first use and must be dropped through
 * InvalidateIndexes when rows, columns or the filter change.
 */
#include "data/DataSet.h"

#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QRegularExpression>
#include <cmath>
#include <cstring>

// A hash of the key texts of every visible row: key -> first row.
struct TDataSet::LocateIndex
{
    std::vector<int> fields;
    // Holds visible row numbers, not stored indexes, so it goes stale as soon as the rows or the
    // filter change.
    QHash<QString, int> firstRow;
};

struct TDataSet::FilterTerm
{
    int field;
    QString op;
    Variant value;
};

namespace {

// A number as the four UTF-16 units of its bits: cheaper than its decimal
// text, and equal numbers give equal keys (-0 counts as 0).
void AppendNumberKey(double d, QString &out)
{
    if (d == 0)
        d = 0;
    char16_t units[4];
    static_assert(sizeof(units) == sizeof(d));
    std::memcpy(units, &d, sizeof(d));
    out.append(QStringView(units, 4));
}

// The text by which a value is indexed under a field's type; values that are
// equal by the variant rules give the same text. False when the value cannot
// take the field's type (so nothing can match it).
bool KeyText(const Variant &v, TFieldType type, QString &out)
{
    // Mark 1 stands for a null and mark 2 closes each value, which keeps the parts of a composite
    // key apart: "AB" and "C" do not give the same text as "A" and "BC", and a null differs from
    // an empty text.
    if (v.IsNull()) {
        out += QChar(1);
        return true;
    }
    try {
        if (IsIntegerType(type) || IsFloatType(type) || IsDateType(type) || type == TFieldType::Boolean) {
            AppendNumberKey(IsDateType(type) ? v.AsDate() : v.AsDouble(), out);
        } else if (type == TFieldType::Unknown && v.IsNumeric()) {
            AppendNumberKey(v.AsDouble(), out);
        } else {
            out += v.ToString();
        }
    } catch (const Exception &) {
        return false;
    }
    out += QChar(2);
    return true;
}

QStringList SplitKeyFields(const QString &keyFields)
{
    QStringList names;
    for (const QString &n : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << n.trimmed();
    return names;
}

// The terms of a filter joined by AND; an "and" inside a quoted text is
// part of that text.
QStringList SplitOnAnd(const QString &filter)
{
    QStringList parts;
    qsizetype start = 0;
    bool quoted = false;
    const qsizetype n = filter.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = filter[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted; // a doubled quote toggles twice
        } else if (!quoted && c.isSpace() && i + 4 < n &&
                   filter.mid(i + 1, 3).compare(QLatin1String("and"), Qt::CaseInsensitive) == 0 && filter[i + 4].isSpace()) {
            // In `A=1 and B=2`, i is 3 here, the blank before the word: the term ends there, i
            // jumps to 7, the blank after it, and the next term starts at 8.
            parts << filter.mid(start, i - start);
            i += 4;
            start = i + 1;
        }
    }
    parts << filter.mid(start);
    return parts;
}

} // namespace

const TFieldDef &TField::Def() const
{
    return m_dataSet->m_defs[m_index];
}

QString TField::DisplayLabel() const
{
    const TFieldDef &d = Def();
    return d.displayLabel.isEmpty() ? d.name : d.displayLabel;
}

void TField::SetDisplayLabel(const QString &label)
{
    m_dataSet->m_defs[m_index].displayLabel = label;
    // The label goes into the declared field as well, because LoadPacket replaces m_defs on each
    // load and takes the labels of declared fields from there.
    const int declared = IndexOfField(m_dataSet->m_declared, FieldName());
    if (declared >= 0)
        m_dataSet->m_declared[declared].displayLabel = label;
}

Variant TField::Value() const
{
    const TDataSet &ds = *m_dataSet;
    // While a row is edited or inserted its values are in the buffer; the stored rows do not show
    // them until Post.
    if (ds.m_state == TDataSet::State::Edit || ds.m_state == TDataSet::State::Insert)
        return ds.m_buffer[static_cast<size_t>(m_index)];
    if (ds.m_state == TDataSet::State::Inactive || ds.m_cursor < 0)
        return Variant::Null();
    return ds.m_rows.Value(ds.StoredIndex(ds.m_cursor), m_index);
}

QString TField::AsString() const
{
    // Read from the row without a variant in between: a run reads several
    // texts of every row.
    const TDataSet &ds = *m_dataSet;
    if (ds.m_state == TDataSet::State::Browse && ds.m_cursor >= 0)
        return ds.m_rows.TextOf(ds.StoredIndex(ds.m_cursor), m_index);
    return Value().ToString();
}

bool TField::IsNull() const
{
    const TDataSet &ds = *m_dataSet;
    if (ds.m_state == TDataSet::State::Edit || ds.m_state == TDataSet::State::Insert)
        return ds.m_buffer[static_cast<size_t>(m_index)].IsEmptyOrNull();
    if (ds.m_state == TDataSet::State::Inactive || ds.m_cursor < 0)
        return true;
    return ds.m_rows.IsNull(ds.StoredIndex(ds.m_cursor), m_index);
}

// Each typed read takes the value once: a null or empty one reads as zero.
int32_t TField::AsInteger() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? 0 : v.AsInteger();
}
int64_t TField::AsLargeInt() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? 0 : v.AsInt64();
}
double TField::AsFloat() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? 0 : v.AsDouble();
}
TDateTime TField::AsDateTime() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? 0 : v.AsDate();
}
bool TField::AsBoolean() const
{
    const Variant v = Value();
    return v.IsEmptyOrNull() ? false : v.AsBoolean();
}

void TField::SetValue(const Variant &v)
{
    TDataSet &ds = *m_dataSet;
    if (ds.m_state != TDataSet::State::Edit && ds.m_state != TDataSet::State::Insert)
        ds.Fail(QStringLiteral("Dataset not in edit or insert mode"));
    // Converted on the way in, so that the buffer, and after Post the stored row, holds the kind
    // the field's type asks for.
    ds.m_buffer[static_cast<size_t>(m_index)] = CoerceToFieldType(v, DataType());
}

TDataSet::TDataSet(QObject *owner) : QObject(owner) {}

TDataSet::~TDataSet() = default;

// Throws on every path, with the dataset's name in front when it has one; FieldByName relies on it
// not returning.
void TDataSet::Fail(const QString &message) const
{
    throw EDatabaseError(Name().isEmpty() ? message : QStringLiteral("%1: %2").arg(Name(), message));
}

void TDataSet::CheckActive() const
{
    if (!Active())
        Fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// Does nothing on an open dataset. The packet is fetched before any state changes here, so a fetch
// that throws does not leave the dataset half open.
void TDataSet::Open()
{
    if (Active())
        return;
    TDataPacket packet = FetchPacket();
    LoadPacket(std::move(packet));
    emit Opened();
}

void TDataSet::LoadPacket(TDataPacket packet)
{
    // Declared fields lend their type, size and label to the columns of the
    // same name; the values are converted to that type once, here.
    TFieldDefs defs = packet.fields;
    std::vector<int> convert;
    for (int i = 0; i < defs.size(); ++i) {
        const int d = IndexOfField(m_declared, defs[i].name);
        if (d >= 0) {
            const TFieldDef &decl = m_declared[d];
            // Must be taken before the type is overwritten below; afterwards the two would always
            // be equal and a column of another kind would go unconverted.
            const bool sameType = decl.type == defs[i].type;
            defs[i].type = decl.type;
            defs[i].size = decl.size;
            defs[i].displayLabel = decl.displayLabel;
            defs[i].required = decl.required;
            defs[i].generated = decl.generated;
            defs[i].inKey = decl.inKey;
            if (!sameType || IsTextType(decl.type))
                convert.push_back(i); // other kind, or trailing blanks go
        } else if (defs[i].type == TFieldType::String || defs[i].type == TFieldType::FixedChar ||
                   defs[i].type == TFieldType::WideString) {
            convert.push_back(i); // trailing blanks go
        }
    }
    // Each declared field must be among the columns. This is checked before any member changes, so
    // a failure leaves the dataset as it was.
    for (const auto &decl : m_declared)
        if (IndexOfField(defs, decl.name) < 0)
            Fail(QStringLiteral("Field '%1' not found").arg(decl.name));
    TRowStore rows(static_cast<int>(defs.size()));
    if (packet.store) {
        // The contents are moved out, not copied, so another holder of the shared pointer cannot
        // count on them afterwards.
        rows = std::move(*packet.store);
        packet.store.reset();
        for (int i : convert) {
            const TFieldType type = defs[i].type;
            rows.ConvertColumn(i, [type](const Variant &v) { return CoerceToFieldType(v, type); });
        }
    } else {
        for (auto &row : packet.rows) {
            row.resize(static_cast<size_t>(defs.size()), Variant::Null());
            for (int i : convert)
                row[static_cast<size_t>(i)] = CoerceToFieldType(row[static_cast<size_t>(i)], defs[i].type);
            rows.AppendRow(row);
            TRow().swap(row); // the packet's copy goes as soon as it is stored
        }
        packet.rows.clear();
    }
    m_defs = defs;
    m_rows = std::move(rows);
    // First needs this set: RecordCount is zero on a closed dataset, and a state left at Edit or
    // Insert would make First post the old buffer into the new rows.
    m_state = State::Browse;
    BuildFields();
    ApplyFilter();
    First();
    emit RowsChanged();
}

// A pending edit is dropped, not posted. The field objects stay in place and read as null while
// the dataset is closed.
void TDataSet::Close()
{
    if (!Active())
        return;
    m_state = State::Inactive;
    m_rows = TRowStore();
    m_visible.clear();
    m_useVisible = false;
    m_cursor = -1;
    m_eof = m_bof = true;
    m_buffer.clear();
    InvalidateIndexes();
    emit Closed();
}

// Replaces the field objects, so a pointer or reference obtained from FindField or Fields must be
// fetched again after a load.
void TDataSet::BuildFields()
{
    m_fields.clear();
    for (int i = 0; i < m_defs.size(); ++i)
        m_fields.push_back(std::make_unique<TField>(this, i));
    m_fieldsBySpelling.clear();
    InvalidateIndexes();
}

int TDataSet::RecordCount() const
{
    if (!Active())
        return 0;
    // The flag is needed because an empty m_visible has two meanings: no filter in force, or a
    // filter that no row passes.
    return m_useVisible ? static_cast<int>(m_visible.size()) : m_rows.RowCount();
}

int TDataSet::StoredIndex(int visibleRow) const
{
    // The caller checks the range. With m_visible holding 0, 2 and 5, visible row 1 is stored row
    // 2; without a filter the two numbers are the same.
    return m_useVisible ? m_visible[static_cast<size_t>(visibleRow)] : visibleRow;
}

Variant TDataSet::ValueAt(int row, int field) const
{
    if (!Active() || row < 0 || row >= RecordCount() || field < 0 || field >= FieldCount())
        return Variant::Null();
    return m_rows.Value(StoredIndex(row), field);
}

// Keeps the index within the rows, with -1 for no row at all. When there are rows, the begin and
// end flags are left to the caller, since they depend on the kind of move.
void TDataSet::SetCursor(int index)
{
    const int count = RecordCount();
    if (count == 0) {
        m_cursor = -1;
        m_eof = m_bof = true;
    } else {
        m_cursor = qBound(0, index, count - 1);
    }
    emit CursorMoved();
}

void TDataSet::First()
{
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    SetCursor(0);
    m_bof = true;
    m_eof = RecordCount() == 0;
}

void TDataSet::Last()
{
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    SetCursor(RecordCount() - 1);
    m_eof = true;
    m_bof = RecordCount() == 0;
}

void TDataSet::Next()
{
    CheckActive();
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    // Only a step beyond the last row sets the end flag, and the cursor stays on that row. With
    // three rows the third Next after First sets m_eof, so a loop until then visits each row once.
    // With no rows, -1 + 1 >= 0 holds as well.
    if (m_cursor + 1 >= RecordCount()) {
        m_eof = true;
        return;
    }
    m_bof = false;
    ++m_cursor;
    emit CursorMoved();
}

void TDataSet::Prior()
{
    CheckActive();
    if (m_cursor <= 0) {
        m_bof = true;
        return;
    }
    m_eof = false;
    --m_cursor;
    emit CursorMoved();
}

void TDataSet::MoveBy(int distance)
{
    for (; distance > 0 && !m_eof; --distance)
        Next();
    for (; distance < 0 && !m_bof; ++distance)
        Prior();
}

TField &TDataSet::Fields(int index)
{
    if (index < 0 || index >= FieldCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return *m_fields[static_cast<size_t>(index)];
}

TField *TDataSet::FindField(const QString &name)
{
    const auto known = m_fieldsBySpelling.constFind(name);
    if (known != m_fieldsBySpelling.constEnd())
        return m_fields[static_cast<size_t>(*known)].get();
    const int i = IndexOfField(m_defs, name);
    if (i < 0)
        return nullptr;
    m_fieldsBySpelling.insert(name, i);
    return m_fields[static_cast<size_t>(i)].get();
}

TField &TDataSet::FieldByName(const QString &name)
{
    if (TField *f = FindField(name))
        return *f;
    Fail(QStringLiteral("Field '%1' not found").arg(name));
}

void TDataSet::InvalidateIndexes()
{
    m_indexes.clear();
    m_indexesBySpelling.clear();
}

// Looks for the exact spelling first and then, in BuildIndex, for its upper-case form. "id" and
// "ID" thus share one index, and the conversion to upper case is done once per spelling until the
// indexes are dropped.
TDataSet::LocateIndex &TDataSet::IndexFor(const QString &keyFields)
{
    const auto known = m_indexesBySpelling.constFind(keyFields);
    if (known != m_indexesBySpelling.constEnd())
        return **known;
    LocateIndex &index = BuildIndex(keyFields);
    m_indexesBySpelling.insert(keyFields, m_indexes.value(keyFields.toUpper()));
    return index;
}

TDataSet::LocateIndex &TDataSet::BuildIndex(const QString &keyFields)
{
    const QString key = keyFields.toUpper();
    auto it = m_indexes.find(key);
    if (it != m_indexes.end())
        return **it;
    auto index = std::make_shared<LocateIndex>();
    for (const QString &name : SplitKeyFields(keyFields)) {
        const int f = IndexOfField(m_defs, name);
        if (f < 0)
            Fail(QStringLiteral("Field '%1' not found").arg(name));
        index->fields.push_back(f);
    }
    const int count = RecordCount();
    index->firstRow.reserve(count);
    QString text;
    for (int r = 0; r < count; ++r) {
        text.clear();
        const int stored = StoredIndex(r);
        for (int f : index->fields)
            KeyText(m_rows.Value(stored, f), m_defs[f].type, text);
        // The first visible row of a key wins: if rows 2 and 5 have equal keys, a search answers
        // 2.
        if (!index->firstRow.contains(text))
            index->firstRow.insert(text, r);
    }
    return **m_indexes.insert(key, index);
}

int TDataSet::FindRow(const QString &keyFields, const Variant &keyValues)
{
    CheckActive();
    LocateIndex &index = IndexFor(keyFields);
    QString text;
    const int n = static_cast<int>(index.fields.size());
    for (int k = 0; k < n; ++k) {
        // A single key field takes a bare value or an array; several fields need an array with the
        // values in the order of the names.
        const Variant &v = n == 1 && !keyValues.IsArray() ? keyValues : keyValues[k];
        if (!KeyText(v, m_defs[index.fields[static_cast<size_t>(k)]].type, text))
            return -1;
    }
    return index.firstRow.value(text, -1);
}

bool TDataSet::Locate(const QString &keyFields, const Variant &keyValues)
{
    const int row = FindRow(keyFields, keyValues);
    if (row < 0)
        return false;
    // Posted only once a row is found, so a failed search leaves a pending edit alone. Post adds a
    // row at the end or rewrites one in place, so the row number found before it still holds.
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    SetCursor(row);
    m_eof = m_bof = false;
    return true;
}

// Moves no cursor and posts nothing, so it can be used in the middle of an edit; it reads the
// stored rows, not the buffer.
Variant TDataSet::Lookup(const QString &keyFields, const Variant &keyValues, const QString &resultField)
{
    const int row = FindRow(keyFields, keyValues);
    if (row < 0)
        return Variant::Null();
    TField &f = FieldByName(resultField);
    return m_rows.Value(StoredIndex(row), f.Index());
}

void TDataSet::SetFilter(const QString &filter)
{
    m_filterText = filter;
    // On a closed dataset or with filtering off the text is merely kept; SetFiltered or the next
    // load applies it.
    if (Active() && m_filtered) {
        // The rows seen change, so the cursor starts again on the first.
        ApplyFilter();
        First();
    }
}

void TDataSet::SetFiltered(bool filtered)
{
    m_filtered = filtered;
    if (Active()) {
        ApplyFilter();
        First();
    }
}

void TDataSet::ApplyFilter()
{
    m_filter.clear();
    m_visible.clear();
    // Stays off until all terms are parsed, so an expression refused below throws with every row
    // visible.
    m_useVisible = false;
    InvalidateIndexes();
    if (!m_filtered || m_filterText.trimmed().isEmpty())
        return;
    // A term is a field name, an operator and a quoted text or plain decimal number. OR,
    // parentheses and comparisons between two fields do not match and are refused.
    static const QRegularExpression term(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*(<>|>=|<=|=|<|>)\\s*('(?:[^']|'')*'|[-+]?[0-9]+(?:\\.[0-9]+)?)\\s*$"));
    for (const QString &part : SplitOnAnd(m_filterText)) {
        const auto m = term.match(part);
        if (!m.hasMatch())
            Fail(QStringLiteral("Filter expression not supported: %1").arg(m_filterText));
        const int f = IndexOfField(m_defs, m.captured(1));
        if (f < 0)
            Fail(QStringLiteral("Field '%1' not found").arg(m.captured(1)));
        // The outer quotes go and doubled ones become single, so 'it''s' is compared as it's.
        QString literal = m.captured(3);
        Variant value = literal.startsWith(QLatin1Char('\''))
                            ? Variant(literal.mid(1, literal.size() - 2).replace(QLatin1String("''"), QLatin1String("'")))
                            : Variant(literal.toDouble());
        m_filter.push_back(FilterTerm{f, m.captured(2), value});
    }
    m_useVisible = true;
    for (int r = 0; r < m_rows.RowCount(); ++r) {
        bool pass = true;
        for (const auto &t : m_filter) {
            const Variant v = m_rows.Value(r, t.field);
            // A null fails every comparison, <> included, as in SQL.
            if (v.IsNull()) {
                pass = false;
                break;
            }
            int c = 0;
            try {
                c = v.Compare(t.value);
            } catch (const Exception &) {
                pass = false;
                break;
            }
            pass = (t.op == QLatin1String("=") && c == 0) || (t.op == QLatin1String("<>") && c != 0) ||
                   (t.op == QLatin1String("<") && c < 0) || (t.op == QLatin1String(">") && c > 0) ||
                   (t.op == QLatin1String("<=") && c <= 0) || (t.op == QLatin1String(">=") && c >= 0);
            if (!pass)
                break;
        }
        if (pass)
            m_visible.push_back(r);
    }
}

void TDataSet::Append()
{
    CheckActive();
    if (m_state == State::Edit || m_state == State::Insert)
        Post();
    // The new row exists only in the buffer until Post, and the cursor stays where it was, so
    // Cancel has no row to take back.
    m_buffer.assign(static_cast<size_t>(m_defs.size()), Variant::Null());
    m_state = State::Insert;
}

void TDataSet::Edit()
{
    CheckActive();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_cursor < 0)
        Fail(QStringLiteral("Cannot edit: the dataset is empty"));
    m_buffer = m_rows.Row(StoredIndex(m_cursor));
    m_editRow = StoredIndex(m_cursor);
    m_state = State::Edit;
}

void TDataSet::CheckRequired() const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].required && !m_defs[i].generated && m_buffer[static_cast<size_t>(i)].IsEmptyOrNull())
            Fail(QStringLiteral("Field '%1' must have a value").arg(m_defs[i].name));
}

void TDataSet::Post()
{
    if (m_state == State::Insert) {
        // Comes before anything is stored or the state changes, so after a failure the buffer is
        // still there to be completed and posted again.
        CheckRequired();
        m_rows.AppendRow(m_buffer);
        // Back to Browse before the hook and the signals; otherwise a listener that calls First or
        // Next would enter Post again.
        m_state = State::Browse;
        const int stored = m_rows.RowCount() - 1;
        RowAppended(stored, m_buffer);
        // Added without testing the filter, so a new row stays in view until the filter is next
        // applied.
        if (m_useVisible)
            m_visible.push_back(stored);
        InvalidateIndexes();
        SetCursor(RecordCount() - 1);
        m_eof = m_bof = false;
        emit RowsChanged();
    } else if (m_state == State::Edit) {
        CheckRequired();
        m_rows.SetRow(m_editRow, m_buffer);
        m_state = State::Browse;
        RowModified(m_editRow, m_buffer);
        InvalidateIndexes();
        emit RowsChanged();
    }
    m_buffer.clear();
}

void TDataSet::Cancel()
{
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
    m_buffer.clear();
}

void TDataSet::Delete()
{
    CheckActive();
    Cancel();
    if (m_cursor < 0)
        Fail(QStringLiteral("Cannot delete: the dataset is empty"));
    const int stored = StoredIndex(m_cursor);
    const TRow removed = m_rows.Row(stored);
    m_rows.RemoveRow(stored);
    RowDeleted(stored, removed);
    // The removal shifts the stored rows behind it down by one, so the visible list has to be
    // rebuilt; ApplyFilter drops the key indexes too.
    ApplyFilter();
    // The same number now names the row that followed. After deleting the last of three rows, 2 is
    // held to 1; with no rows left the cursor becomes -1.
    SetCursor(m_cursor);
    emit RowsChanged();
}

// Copies the visible rows only, so a filter in force limits what is handed on, and values not yet
// posted are left out.
TDataPacket TDataSet::Packet() const
{
    TDataPacket p;
    p.fields = m_defs;
    const int count = RecordCount();
    p.rows.reserve(static_cast<size_t>(count));
    for (int r = 0; r < count; ++r)
        p.rows.push_back(m_rows.Row(StoredIndex(r)));
    return p;
}
