#pragma once

#include "data/BlockVector.h"
#include "platform/Variant.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using TRow = std::vector<Variant>;

// Rows held by column: a column whose values are all of one kind (a number,
// a date, a flag or a text) keeps eight bytes a cell, or four. Columns grow
// in small blocks, so a growing store never copies itself into a buffer
// twice its size. A text that repeats (an account, a nature, a code) is kept
// once and shared by its cells; other texts sit in shared blocks of UTF-16
// units, so no cell costs an allocation of its own. A column that mixes
// kinds, or holds binary data or arrays, keeps variants. Null and empty
// cells are marked apart, as the variants tell them.
class TRowStore
{
public:
    explicit TRowStore(int columns = 0);

    int ColumnCount() const { return static_cast<int>(m_columns.size()); }
    int RowCount() const { return m_rows; }

    Variant Value(int row, int column) const;
    bool IsNull(int row, int column) const; // null or empty
    void SetValue(int row, int column, const Variant &value);
    // Texts by their UTF-8 bytes, as a database gives them: a text the
    // store keeps once is found by its bytes, with nothing to convert.
    // SetKnownText stores it and answers true, or answers false; the caller
    // then hands the text over with SetText.
    bool SetKnownText(int row, int column, std::string_view utf8);
    void SetText(int row, int column, const QString &text, std::string_view utf8);
    // Every value of a column through `convert`, the column rebuilt once;
    // a column of texts that `convert` leaves as they are is kept as it is.
    void ConvertColumn(int column, const std::function<Variant(const Variant &)> &convert);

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
        bool sharesTexts = true;                  // repeated texts kept once
        int textsSeen = 0;
        int textsShared = 0;
        // Small whole numbers, flags and texts kept once fit in four bytes
        // a cell (`narrow`); the column widens to eight at the first value
        // that does not.
        bool narrow = true;
        // The last text found by its bytes: a column's texts often repeat
        // from one row to the next (a date, a code, a state), and then cost
        // a comparison, not a hash lookup.
        bool hasLastKnown = false;
        uint32_t lastKnownIndex = 0;
        std::string lastKnownBytes;
        TBlockVector<State> states;
        TBlockVector<uint32_t> narrowCells;
        TBlockVector<uint64_t> cells;
        std::deque<Variant> variants;
    };
    struct TextBlock
    {
        std::unique_ptr<char16_t[]> units;
        uint32_t size = 0;
        uint32_t capacity = 0;
    };

    static bool Compact(Variant::Kind kind);
    static bool FitsNarrow(Variant::Kind kind, uint64_t cell);
    static uint64_t Cell(const Column &c, size_t row);
    static void PutCell(Column &c, size_t row, uint64_t cell);
    static void Widen(Column &c);
    void Store(Column &c, size_t row, const Variant &value);
    bool LeavesTextsAsTheyAre(const Column &c, const std::function<Variant(const Variant &)> &convert) const;
    void MakeMixed(Column &c);
    uint64_t TextCell(Column &c, const QString &text);
    uint64_t BlockText(const QString &text);
    QString Text(uint64_t cell) const;
    Variant FromCell(Variant::Kind kind, uint64_t cell) const;
    uint64_t ToCell(Column &c, const Variant &v);

    std::vector<Column> m_columns;
    std::vector<TextBlock> m_blocks;
    size_t m_current = 0; // the block new short texts go to
    std::vector<QString> m_shared;
    QHash<QString, uint32_t> m_sharedIndex;
    struct BytesHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    std::unordered_map<std::string, uint32_t, BytesHash, std::equal_to<>> m_sharedByBytes;
    int m_rows = 0;
};
