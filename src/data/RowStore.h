#pragma once

#include "data/BlockVector.h"
#include "platform/Variant.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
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
    // The value's text, as Value(row, column).ToString() gives it; a text
    // cell's own text without a variant made of it.
    QString TextOf(int row, int column) const;
    void SetValue(int row, int column, const Variant &value);
    // Values of one kind as a reader has them, without a variant made for
    // each: the same as SetValue with a variant of that kind. A new row's
    // cells are null already.
    void SetInt32(int row, int column, int32_t value);
    void SetInt64(int row, int column, int64_t value);
    void SetDouble(int row, int column, double value);
    void SetDate(int row, int column, TDateTime value);
    void SetBoolean(int row, int column, bool value);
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
        // The texts last found by their bytes, with the bytes, in a few
        // slots chosen by the length and the first and last bytes: a
        // column's texts come from a small set (a date, a code, an
        // account, a state), and a text found here costs a comparison,
        // not a hash lookup. Longer texts are looked up each time.
        struct Known
        {
            static constexpr uint32_t None = ~uint32_t(0);
            static constexpr size_t Capacity = 32;
            uint32_t size = None;
            uint32_t index = 0;
            char bytes[Capacity] = {};
            bool Is(std::string_view utf8) const { return size == utf8.size() && std::memcmp(bytes, utf8.data(), utf8.size()) == 0; }
        };
        static constexpr size_t KnownSlots = 16;
        static size_t KnownSlot(std::string_view utf8)
        {
            return utf8.empty() ? 0
                                : (utf8.size() * 7 + static_cast<unsigned char>(utf8.front()) * 3 +
                                   static_cast<unsigned char>(utf8.back())) & (KnownSlots - 1);
        }
        Known known[KnownSlots];
        // The cells may end before the store's last row: the rows past
        // them are null. A new row then costs nothing in any column, and a
        // column that stays null holds nothing. `states` and the cells in
        // use (`narrowCells` or `cells`) are always of one length.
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
    static State StateAt(const Column &c, size_t row);
    // Makes the column's cells reach `row`, the new ones null.
    static void Reach(Column &c, size_t row);
    void Store(Column &c, size_t row, const Variant &value);
    // Store's way for a value of a compact kind; false when the column
    // does not take it so (it is then stored as a variant).
    static bool StoreCell(Column &c, size_t row, Variant::Kind kind, uint64_t cell);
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
    // The shared texts by their UTF-8 bytes, in open addressing: a lookup
    // is a hash of a few words, a probe or two and one comparison.
    class BytesIndex
    {
    public:
        size_t size() const { return m_entries.size(); }
        // The entry of these bytes (from 1), or 0.
        uint32_t Find(std::string_view bytes) const;
        // The shared text's index of an entry.
        uint32_t Index(uint32_t entry) const { return m_entries[entry - 1].second; }
        void Insert(std::string_view bytes, uint32_t index);

    private:
        struct Slot
        {
            uint32_t hash = 0;
            uint32_t entry = 0; // 1 + the entry's place; 0: free
        };
        static uint32_t Hash(std::string_view bytes);
        void Grow();
        std::vector<Slot> m_slots;
        std::vector<std::pair<std::string, uint32_t>> m_entries;
    };
    BytesIndex m_sharedByBytes;
    int m_rows = 0;
};
