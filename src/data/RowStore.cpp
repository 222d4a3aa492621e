#include "data/RowStore.h"

#include <cstring>

namespace {

// A text cell: its offset in the text buffer and its length.
constexpr int LengthBits = 24;
constexpr uint64_t MaxLength = (uint64_t(1) << LengthBits) - 1;

uint64_t DoubleBits(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double BitsDouble(uint64_t bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

} // namespace

TRowStore::TRowStore(int columns) : m_columns(static_cast<size_t>(columns)) {}

void TRowStore::Reserve(int rows)
{
    for (Column &c : m_columns) {
        c.states.reserve(static_cast<size_t>(rows));
        (c.mixed ? c.variants.reserve(static_cast<size_t>(rows)) : c.cells.reserve(static_cast<size_t>(rows)));
    }
}

bool TRowStore::Compact(Variant::Kind kind)
{
    switch (kind) {
    case Variant::Kind::Int8:
    case Variant::Kind::Int16:
    case Variant::Kind::Int32:
    case Variant::Kind::Int64:
    case Variant::Kind::UInt8:
    case Variant::Kind::UInt16:
    case Variant::Kind::UInt32:
    case Variant::Kind::Single:
    case Variant::Kind::Double:
    case Variant::Kind::Currency:
    case Variant::Kind::Date:
    case Variant::Kind::String:
    case Variant::Kind::Boolean: return true;
    default: return false;
    }
}

uint64_t TRowStore::TextCell(const QString &text)
{
    const uint64_t offset = m_text.size();
    m_text.insert(m_text.end(), reinterpret_cast<const char16_t *>(text.constData()),
                  reinterpret_cast<const char16_t *>(text.constData()) + text.size());
    return (offset << LengthBits) | static_cast<uint64_t>(text.size());
}

QString TRowStore::Text(uint64_t cell) const
{
    const size_t offset = static_cast<size_t>(cell >> LengthBits);
    const qsizetype length = static_cast<qsizetype>(cell & MaxLength);
    return QString(reinterpret_cast<const QChar *>(m_text.data() + offset), length);
}

uint64_t TRowStore::ToCell(const Variant &v)
{
    switch (v.kind()) {
    case Variant::Kind::Single:
    case Variant::Kind::Double: return DoubleBits(v.AsDouble());
    case Variant::Kind::Date: return DoubleBits(v.AsDate());
    case Variant::Kind::Currency: return static_cast<uint64_t>(v.AsCurrencyUnits());
    case Variant::Kind::Boolean: return v.AsBoolean() ? 1 : 0;
    case Variant::Kind::String: return TextCell(v.AsString());
    default: return static_cast<uint64_t>(v.AsInt64());
    }
}

Variant TRowStore::FromCell(Variant::Kind kind, uint64_t cell) const
{
    const auto i = static_cast<int64_t>(cell);
    switch (kind) {
    case Variant::Kind::Int8: return Variant(static_cast<int8_t>(i));
    case Variant::Kind::Int16: return Variant(static_cast<int16_t>(i));
    case Variant::Kind::Int32: return Variant(static_cast<int32_t>(i));
    case Variant::Kind::UInt8: return Variant(static_cast<uint8_t>(i));
    case Variant::Kind::UInt16: return Variant(static_cast<uint16_t>(i));
    case Variant::Kind::UInt32: return Variant(static_cast<uint32_t>(i));
    case Variant::Kind::Single: return Variant(static_cast<float>(BitsDouble(cell)));
    case Variant::Kind::Double: return Variant(BitsDouble(cell));
    case Variant::Kind::Date: return Variant::FromDate(BitsDouble(cell));
    case Variant::Kind::Currency: return Variant::FromCurrencyUnits(i);
    case Variant::Kind::Boolean: return Variant(cell != 0);
    case Variant::Kind::String: return Variant(Text(cell));
    default: return Variant(i);
    }
}

void TRowStore::MakeMixed(Column &c)
{
    c.variants.clear();
    c.variants.reserve(c.states.capacity());
    for (size_t r = 0; r < c.states.size(); ++r)
        c.variants.push_back(c.states[r] == State::Value  ? FromCell(c.kind, c.cells[r])
                             : c.states[r] == State::Null ? Variant::Null()
                                                          : Variant());
    c.cells.clear();
    c.cells.shrink_to_fit();
    c.mixed = true;
}

Variant TRowStore::Value(int row, int column) const
{
    const Column &c = m_columns[static_cast<size_t>(column)];
    const auto r = static_cast<size_t>(row);
    if (c.mixed)
        return c.variants[r];
    switch (c.states[r]) {
    case State::Null: return Variant::Null();
    case State::Empty: return Variant();
    case State::Value: break;
    }
    return FromCell(c.kind, c.cells[r]);
}

bool TRowStore::IsNull(int row, int column) const
{
    const Column &c = m_columns[static_cast<size_t>(column)];
    const auto r = static_cast<size_t>(row);
    return c.mixed ? c.variants[r].IsEmptyOrNull() : c.states[r] != State::Value;
}

void TRowStore::SetValue(int row, int column, const Variant &value)
{
    Column &c = m_columns[static_cast<size_t>(column)];
    const auto r = static_cast<size_t>(row);
    if (!c.mixed && !value.IsEmptyOrNull()) {
        const bool fits = value.kind() == c.kind || (c.kind == Variant::Kind::Null && Compact(value.kind()));
        const bool tooLong = value.IsString() && static_cast<uint64_t>(value.AsString().size()) > MaxLength;
        if (!fits || tooLong)
            MakeMixed(c);
        else
            c.kind = value.kind();
    }
    if (c.mixed) {
        c.states[r] = State::Value;
        c.variants[r] = value;
        return;
    }
    if (value.IsNull()) {
        c.states[r] = State::Null;
    } else if (value.IsEmpty()) {
        c.states[r] = State::Empty;
    } else {
        c.states[r] = State::Value;
        c.cells[r] = ToCell(value);
    }
}

int TRowStore::AppendRow()
{
    for (Column &c : m_columns) {
        c.states.push_back(State::Null);
        if (c.mixed)
            c.variants.push_back(Variant::Null());
        else
            c.cells.push_back(0);
    }
    return m_rows++;
}

void TRowStore::AppendRow(const TRow &values)
{
    const int row = AppendRow();
    SetRow(row, values);
}

TRow TRowStore::Row(int row) const
{
    TRow values;
    values.reserve(m_columns.size());
    for (int c = 0; c < ColumnCount(); ++c)
        values.push_back(Value(row, c));
    return values;
}

void TRowStore::SetRow(int row, const TRow &values)
{
    for (int c = 0; c < ColumnCount(); ++c)
        SetValue(row, c, c < static_cast<int>(values.size()) ? values[static_cast<size_t>(c)] : Variant::Null());
}

void TRowStore::RemoveRow(int row)
{
    const auto r = static_cast<ptrdiff_t>(row);
    for (Column &c : m_columns) {
        c.states.erase(c.states.begin() + r);
        if (c.mixed)
            c.variants.erase(c.variants.begin() + r);
        else
            c.cells.erase(c.cells.begin() + r);
    }
    --m_rows;
}

void TRowStore::Clear()
{
    const int columns = ColumnCount();
    m_columns.clear();
    m_columns.resize(static_cast<size_t>(columns));
    m_text.clear();
    m_text.shrink_to_fit();
    m_rows = 0;
}

size_t TRowStore::MemoryUsed() const
{
    size_t bytes = m_text.capacity() * sizeof(char16_t);
    for (const Column &c : m_columns)
        bytes += c.states.capacity() + c.cells.capacity() * sizeof(uint64_t) + c.variants.capacity() * sizeof(Variant);
    return bytes;
}
