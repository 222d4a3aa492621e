#pragma once

#include "platform/Variant.h"

#include <QString>
#include <cstdint>
#include <vector>

using TRow = std::vector<Variant>;

// Rows held by column: a column whose values are all of one kind (a number,
// a date, a flag or a text) keeps eight bytes a cell, and its texts sit in
// one shared buffer of UTF-16 units, so a cell costs no allocation of its
// own. A column that mixes kinds, or holds binary data or arrays, keeps
// variants. Null and empty cells are marked apart, as the variants tell them.
class TRowStore
{
public:
    explicit TRowStore(int columns = 0);

    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    int RowCount() const { return m_rows; }
    void Reserve(int rows);

    Variant Value(int row, int column) const;
    bool IsNull(int row, int column) const; // null or empty
    void SetValue(int row, int column, const Variant &value);

    // A new row of nulls at the end; its index.
    int AppendRow();
    void AppendRow(const TRow &values);
    TRow Row(int row) const;
    void SetRow(int row, const TRow &values);
    void RemoveRow(int row);
    void Clear();

    // Bytes held, for the record of what a dataset costs.
    size_t MemoryUsed() const;

private:
    enum class State : uint8_t { Value, Null, Empty };
    struct Column
    {
        Variant::Kind kind = Variant::Kind::Null; // Null: no value seen yet
        bool mixed = false;                       // values kept as variants
        std::vector<State> states;
        std::vector<uint64_t> cells;
        std::vector<Variant> variants;
    };

    static bool Compact(Variant::Kind kind);
    void MakeMixed(Column &c);
    uint64_t TextCell(const QString &text);
    QString Text(uint64_t cell) const;
    Variant FromCell(Variant::Kind kind, uint64_t cell) const;
    uint64_t ToCell(const Variant &v);

    std::vector<Column> m_columns;
    std::vector<char16_t> m_text;
    int m_rows = 0;
};
