/*
 * Holds rows column by column, with one state and one cell per value instead of a Variant. A
 * column takes the kind of its first value; it starts with 4-byte cells, widens to 8 bytes when a
 * cell does not fit, and falls back to a list of variants when a value does not suit it. A write
 * makes room with Reach, then sets the state and puts the cell; a read decodes the cell by the
 * column's kind. Texts lie outside the cells, in a shared list or in blocks used by all columns,
 * so a text cell means something only within its store.
 */
#include "data/RowStore.h"

#include <QStringView>
#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace {

// A text cell is either one of the shared texts (the top bit set, its index
// below) or a place in a text block: the block, the offset in it and the
// length.
constexpr uint64_t SharedBit = uint64_t(1) << 63;
// Length takes bits 0 to 23, offset bits 24 to 39, and the block's index bits 40 to 62, below the
// shared bit. A text of 5 units at offset 100 of block 2 is (2 << 40) | (100 << 24) | 5.
constexpr int LengthBits = 24;
constexpr int OffsetBits = 16;
constexpr uint64_t MaxLength = (uint64_t(1) << LengthBits) - 1;
constexpr uint64_t OffsetMask = (uint64_t(1) << OffsetBits) - 1;
// Units of a text block; a longer text has a block of its own.
constexpr uint32_t BlockUnits = 32768;
static_assert(BlockUnits <= OffsetMask + 1);
// A shared text in a four-byte cell.
constexpr uint32_t NarrowSharedBit = uint32_t(1) << 31;
constexpr uint64_t NarrowIndexMask = NarrowSharedBit - 1;

// Texts kept once, at most; past that, new texts go to the blocks.
constexpr qsizetype MaxSharedTexts = 65536;
// A column shows after this many texts whether its texts repeat: when fewer
// than half were repeats, it stops looking its texts up.
constexpr int SharingTrial = 4096;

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

// The kinds that one 64-bit cell can stand for. A kind added here needs a case in ToCell and
// FromCell, whose defaults treat it as a 64-bit integer.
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

// Says whether Cell can rebuild the full cell from 32 bits. Int64, currency, dates and
// floating-point kinds are refused whatever their value, so their first value widens the column;
// so does the first text that lies in a block.
bool TRowStore::FitsNarrow(Variant::Kind kind, uint64_t cell)
{
    const auto value = static_cast<int64_t>(cell);
    switch (kind) {
    case Variant::Kind::Null:
    case Variant::Kind::Boolean:
    case Variant::Kind::Int8:
    case Variant::Kind::Int16:
    case Variant::Kind::UInt8:
    case Variant::Kind::UInt16: return true;
    case Variant::Kind::Int32: return value >= INT32_MIN && value <= INT32_MAX;
    case Variant::Kind::UInt32: return cell <= UINT32_MAX;
    case Variant::Kind::String: return (cell & SharedBit) && (cell & ~SharedBit) <= NarrowIndexMask;
    default: return false;
    }
}

uint64_t TRowStore::Cell(const Column &c, size_t row)
{
    if (!c.narrow)
        return c.cells[row];
    const uint32_t cell = c.narrowCells[row];
    // Signed kinds are extended from bit 31: an Int16 of -2 is held as 0xFFFFFFFE and comes back
    // as 0xFFFFFFFFFFFFFFFE, while the same narrow cell in a UInt32 column stays 4294967294. A
    // text's shared mark moves from bit 31 to bit 63; a cell without the mark has had no text put
    // in it and reads as 0.
    switch (c.kind) {
    case Variant::Kind::String: return cell & NarrowSharedBit ? SharedBit | (cell & NarrowIndexMask) : 0;
    case Variant::Kind::Int8:
    case Variant::Kind::Int16:
    case Variant::Kind::Int32: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(cell)));
    default: return cell;
    }
}

// Needs the column's kind set and the row reached beforehand: the kind decides what fits, and no
// size is checked here.
void TRowStore::PutCell(Column &c, size_t row, uint64_t cell)
{
    if (c.narrow && !FitsNarrow(c.kind, cell))
        Widen(c);
    if (!c.narrow)
        c.cells[row] = cell;
    else if (c.kind == Variant::Kind::String)
        c.narrowCells[row] = NarrowSharedBit | static_cast<uint32_t>(cell & NarrowIndexMask);
    else
        c.narrowCells[row] = static_cast<uint32_t>(cell);
}

TRowStore::State TRowStore::StateAt(const Column &c, size_t row)
{
    return row < c.states.size() ? c.states[row] : State::Null;
}

// Makes the row writable, filling what lies before it with nulls. With blocks of 8, row 10 would
// give (10 | 7) + 1 = 16 entries. That can pass the row count, so loops over the states have to
// stop at m_rows too. States and the cells in use grow to the same size, since one index serves
// both.
void TRowStore::Reach(Column &c, size_t row)
{
    if (c.mixed) {
        if (row >= c.variants.size())
            c.variants.resize(row + 1, Variant::Null());
        return;
    }
    if (row < c.states.size())
        return;
    // To the end of the block, so rows written one by one grow a column
    // once a block.
    const size_t size = (row | (TBlockVector<State>::BlockSize - 1)) + 1;
    c.states.resize(size, State::Null);
    if (c.narrow)
        c.narrowCells.resize(size, 0);
    else
        c.cells.resize(size, 0);
}

void TRowStore::Widen(Column &c)
{
    // Cell decodes by the narrow flag and the kind, so the flag drops only after the last cell is
    // copied.
    for (size_t r = 0; r < c.narrowCells.size(); ++r)
        c.cells.push_back(Cell(c, r));
    c.narrowCells.clear();
    c.narrow = false;
}

// Appends the units to the current block, or to a new one when they do not fit. Written units
// never change, so several cells may point at the same place. The length must be within MaxLength,
// which Store ensures by making the column mixed for a longer text. An empty text takes no units
// and is the cell 0.
uint64_t TRowStore::BlockText(const QString &text)
{
    const auto length = static_cast<uint32_t>(text.size());
    if (length == 0)
        return 0;
    // A long text's block does not become the current one, so short texts go on filling theirs:
    // with 30000 units used, a text of 40000 gets its own block and one of 2000 still lands at
    // offset 30000.
    const bool ownBlock = length > BlockUnits;
    if (ownBlock || m_blocks.empty() || m_blocks[m_current].capacity - m_blocks[m_current].size < length) {
        TextBlock block;
        block.capacity = std::max(length, BlockUnits);
        block.units = std::make_unique<char16_t[]>(block.capacity);
        m_blocks.push_back(std::move(block));
        if (!ownBlock)
            m_current = m_blocks.size() - 1;
    }
    const size_t index = ownBlock ? m_blocks.size() - 1 : m_current;
    TextBlock &block = m_blocks[index];
    const uint32_t offset = block.size;
    std::memcpy(block.units.get() + offset, text.constData(), length * sizeof(char16_t));
    block.size += length;
    return (static_cast<uint64_t>(index) << (OffsetBits + LengthBits)) | (static_cast<uint64_t>(offset) << LengthBits) | length;
}

uint64_t TRowStore::TextCell(Column &c, const QString &text)
{
    if (!c.sharesTexts)
        return BlockText(text);
    ++c.textsSeen;
    const auto found = m_sharedIndex.constFind(text);
    if (found != m_sharedIndex.constEnd()) {
        ++c.textsShared;
        return SharedBit | *found;
    }
    // Asked only when a text is new: at the 4096th text, 2000 repeats end the sharing (4000 <
    // 4096) and 2048 let it go on. Later new texts are judged the same way. A column that stopped
    // does not start again, but its texts already shared keep their cells.
    if (c.textsSeen >= SharingTrial && c.textsShared * 2 < c.textsSeen)
        c.sharesTexts = false;
    if (!c.sharesTexts || m_shared.size() >= static_cast<size_t>(MaxSharedTexts))
        return BlockText(text);
    const auto index = static_cast<uint32_t>(m_shared.size());
    m_shared.push_back(text);
    m_sharedIndex.insert(text, index);
    return SharedBit | index;
}

QString TRowStore::Text(uint64_t cell) const
{
    if (cell & SharedBit)
        return m_shared[static_cast<size_t>(cell & ~SharedBit)];
    const auto length = static_cast<qsizetype>(cell & MaxLength);
    if (length == 0)
        return QString(QLatin1String(""));
    const TextBlock &block = m_blocks[static_cast<size_t>(cell >> (OffsetBits + LengthBits))];
    const auto offset = static_cast<size_t>((cell >> LengthBits) & OffsetMask);
    return QString(reinterpret_cast<const QChar *>(block.units.get() + offset), length);
}

uint64_t TRowStore::ToCell(Column &c, const Variant &v)
{
    switch (v.kind()) {
    case Variant::Kind::Single:
    case Variant::Kind::Double: return DoubleBits(v.AsDouble());
    case Variant::Kind::Date: return DoubleBits(v.AsDate());
    case Variant::Kind::Currency: return static_cast<uint64_t>(v.AsCurrencyUnits());
    case Variant::Kind::Boolean: return v.AsBoolean() ? 1 : 0;
    case Variant::Kind::String: return TextCell(c, v.AsString());
    // Signed integers arrive sign-extended, the form in which Cell rebuilds them from a narrow
    // cell.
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
    // Reach may have made states past the last row; those are left out, and it adds variants later
    // as rows are written.
    const size_t rows = std::min(c.states.size(), static_cast<size_t>(m_rows));
    for (size_t r = 0; r < rows; ++r)
        c.variants.push_back(c.states[r] == State::Value  ? FromCell(c.kind, Cell(c, r))
                             : c.states[r] == State::Null ? Variant::Null()
                                                          : Variant());
    // The cells go only once all are decoded; from here on the column's kind is no longer
    // consulted.
    c.states.clear();
    c.cells.clear();
    c.narrowCells.clear();
    c.mixed = true;
}

Variant TRowStore::Value(int row, int column) const
{
    const Column &c = m_columns[static_cast<size_t>(column)];
    const auto r = static_cast<size_t>(row);
    if (c.mixed)
        return r < c.variants.size() ? c.variants[r] : Variant::Null();
    switch (StateAt(c, r)) {
    case State::Null: return Variant::Null();
    case State::Empty: return Variant();
    case State::Value: break;
    }
    return FromCell(c.kind, Cell(c, r));
}

QString TRowStore::TextOf(int row, int column) const
{
    const Column &c = m_columns[static_cast<size_t>(column)];
    const auto r = static_cast<size_t>(row);
    if (!c.mixed && c.kind == Variant::Kind::String && StateAt(c, r) == State::Value)
        return Text(Cell(c, r));
    return Value(row, column).ToString();
}

bool TRowStore::IsNull(int row, int column) const
{
    const Column &c = m_columns[static_cast<size_t>(column)];
    const auto r = static_cast<size_t>(row);
    // An empty value counts as null here, though Value still tells the two apart.
    return c.mixed ? r >= c.variants.size() || c.variants[r].IsEmptyOrNull() : StateAt(c, r) != State::Value;
}

void TRowStore::Store(Column &c, size_t r, const Variant &value)
{
    if (!c.mixed && !value.IsEmptyOrNull()) {
        // A column with no value yet takes the kind of its first one. After that another kind does
        // not fit, even a close one: an Int64 put into an Int32 column turns it mixed, however
        // small the number.
        const bool fits = value.kind() == c.kind || (c.kind == Variant::Kind::Null && Compact(value.kind()));
        const bool tooLong = value.IsString() && static_cast<uint64_t>(value.AsString().size()) > MaxLength;
        if (!fits || tooLong)
            MakeMixed(c);
        else
            c.kind = value.kind();
    }
    Reach(c, r);
    if (c.mixed) {
        c.variants[r] = value;
        return;
    }
    if (value.IsNull()) {
        c.states[r] = State::Null;
    } else if (value.IsEmpty()) {
        c.states[r] = State::Empty;
    } else {
        c.states[r] = State::Value;
        PutCell(c, r, ToCell(c, value));
    }
}

void TRowStore::SetValue(int row, int column, const Variant &value)
{
    Store(m_columns[static_cast<size_t>(column)], static_cast<size_t>(row), value);
}

// The short way for a value already in cell form, which must be encoded as ToCell would do it.
// False leaves the column untouched; the typed setters then go through Store, which makes the
// column mixed if it is not yet.
bool TRowStore::StoreCell(Column &c, size_t r, Variant::Kind kind, uint64_t cell)
{
    if (c.mixed || (c.kind != kind && c.kind != Variant::Kind::Null))
        return false;
    c.kind = kind;
    Reach(c, r);
    c.states[r] = State::Value;
    PutCell(c, r, cell);
    return true;
}

void TRowStore::SetInt32(int row, int column, int32_t value)
{
    Column &c = m_columns[static_cast<size_t>(column)];
    if (!StoreCell(c, static_cast<size_t>(row), Variant::Kind::Int32, static_cast<uint64_t>(static_cast<int64_t>(value))))
        Store(c, static_cast<size_t>(row), Variant(value));
}

void TRowStore::SetInt64(int row, int column, int64_t value)
{
    Column &c = m_columns[static_cast<size_t>(column)];
    if (!StoreCell(c, static_cast<size_t>(row), Variant::Kind::Int64, static_cast<uint64_t>(value)))
        Store(c, static_cast<size_t>(row), Variant(value));
}

void TRowStore::SetDouble(int row, int column, double value)
{
    Column &c = m_columns[static_cast<size_t>(column)];
    if (!StoreCell(c, static_cast<size_t>(row), Variant::Kind::Double, DoubleBits(value)))
        Store(c, static_cast<size_t>(row), Variant(value));
}

void TRowStore::SetDate(int row, int column, TDateTime value)
{
    Column &c = m_columns[static_cast<size_t>(column)];
    if (!StoreCell(c, static_cast<size_t>(row), Variant::Kind::Date, DoubleBits(value)))
        Store(c, static_cast<size_t>(row), Variant::FromDate(value));
}

void TRowStore::SetBoolean(int row, int column, bool value)
{
    Column &c = m_columns[static_cast<size_t>(column)];
    if (!StoreCell(c, static_cast<size_t>(row), Variant::Kind::Boolean, value ? 1 : 0))
        Store(c, static_cast<size_t>(row), Variant(value));
}

// Stores a text from its UTF-8 bytes alone, without decoding them, when SetText has indexed the
// same bytes before. It looks first in the column's own small cache, then in the index of the
// whole store. False means nothing was stored, and the caller has to decode the text and call
// SetText.
bool TRowStore::SetKnownText(int row, int column, std::string_view utf8)
{
    Column &c = m_columns[static_cast<size_t>(column)];
    if (c.mixed || !c.sharesTexts || (c.kind != Variant::Kind::String && c.kind != Variant::Kind::Null))
        return false;
    Column::Known &known = c.known[Column::KnownSlot(utf8)];
    if (!known.Is(utf8)) {
        const uint32_t found = m_sharedByBytes.Find(utf8);
        if (found == 0)
            return false;
        known.index = m_sharedByBytes.Index(found);
        known.size = utf8.size() <= Column::Known::Capacity ? static_cast<uint32_t>(utf8.size()) : Column::Known::None;
        if (known.size != Column::Known::None)
            std::memcpy(known.bytes, utf8.data(), utf8.size());
    }
    // Counted as TextCell counts a repeat, so texts taken this way also speak for keeping the
    // column sharing.
    ++c.textsSeen;
    ++c.textsShared;
    c.kind = Variant::Kind::String;
    const auto r = static_cast<size_t>(row);
    if (r >= c.states.size())
        Reach(c, r);
    c.states[r] = State::Value;
    // A text kept once fits a narrow cell.
    if (c.narrow)
        c.narrowCells[r] = NarrowSharedBit | known.index;
    else
        c.cells[r] = SharedBit | known.index;
    return true;
}

void TRowStore::SetText(int row, int column, const QString &text, std::string_view utf8)
{
    Column &c = m_columns[static_cast<size_t>(column)];
    const auto r = static_cast<size_t>(row);
    Store(c, r, Variant(text));
    if (c.mixed || c.states[r] != State::Value)
        return;
    const uint64_t cell = Cell(c, r);
    // Only a text that ended up shared is indexed by its bytes, since its index is what
    // SetKnownText writes. Find comes first because Insert does not look for duplicates.
    if ((cell & SharedBit) && m_sharedByBytes.size() < static_cast<size_t>(MaxSharedTexts) &&
        m_sharedByBytes.Find(utf8) == 0)
        m_sharedByBytes.Insert(utf8, static_cast<uint32_t>(cell & ~SharedBit));
}

uint32_t TRowStore::BytesIndex::Hash(std::string_view bytes)
{
    // A word at a time, each mixed in by a multiplication: the texts are
    // short (codes, dates, names), so this is a few instructions.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    // The last 1 to 7 bytes are padded with zeros to a word. The length mixed in at the start
    // tells apart texts that differ only in trailing zero bytes.
    if (i < bytes.size()) {
        uint64_t word = 0;
        std::memcpy(&word, bytes.data() + i, bytes.size() - i);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    }
    h = (h ^ (h >> 29)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>(h >> 32);
}

// Returns the entry's number counted from 1, or 0 when absent, as 0 marks a free slot. The walk
// ends because Insert keeps free slots in the table. The bytes have the last word, as two texts
// may share a hash.
uint32_t TRowStore::BytesIndex::Find(std::string_view bytes) const
{
    if (m_slots.empty())
        return 0;
    const uint32_t hash = Hash(bytes);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot &slot = m_slots[i];
        if (slot.entry == 0 || (slot.hash == hash && m_entries[slot.entry - 1].first == bytes))
            return slot.entry;
    }
}

void TRowStore::BytesIndex::Insert(std::string_view bytes, uint32_t index)
{
    // At most half full, so a probe soon meets a free slot.
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        Grow();
    m_entries.emplace_back(std::string(bytes), index);
    const uint32_t hash = Hash(bytes);
    const size_t mask = m_slots.size() - 1;
    size_t i = hash & mask;
    while (m_slots[i].entry != 0)
        i = (i + 1) & mask;
    m_slots[i] = Slot{hash, static_cast<uint32_t>(m_entries.size())};
}

void TRowStore::BytesIndex::Grow()
{
    // Sizes are 64, 128, 256 and so on: powers of two, so that the mask picks a slot. The 33rd
    // entry brings the first doubling, as 33 * 2 > 64.
    std::vector<Slot> grown(std::max<size_t>(64, m_slots.size() * 2));
    const size_t mask = grown.size() - 1;
    for (const Slot &slot : m_slots) {
        if (slot.entry == 0)
            continue;
        size_t i = slot.hash & mask;
        while (grown[i].entry != 0)
            i = (i + 1) & mask;
        grown[i] = slot;
    }
    m_slots = std::move(grown);
}

// True when converting would leave every cell of the column as it is. convert runs once per
// distinct shared text, and again in ConvertColumn when the answer is false, so it must give equal
// results for equal values and not depend on how often it is called.
bool TRowStore::LeavesTextsAsTheyAre(const Column &c, const std::function<Variant(const Variant &)> &convert) const
{
    // A column without a value yet (all null, or empty) is asked the same.
    if (c.mixed || (c.kind != Variant::Kind::String && c.kind != Variant::Kind::Null))
        return false;
    const auto sameText = [&convert](const QString &text) {
        const Variant after = convert(Variant(text));
        return after.IsString() && after.AsString() == text;
    };
    // A text kept once is asked once, and so are a null and an empty cell;
    // 0 not asked yet, 1 kept, 2 changed.
    std::vector<uint8_t> shared(m_shared.size(), 0);
    uint8_t null = 0, empty = 0;
    // The rows past the column's cells are null.
    const size_t cells = std::min(c.states.size(), static_cast<size_t>(m_rows));
    // Rows without cells are asked about once for all of them; the loop below does not reach them.
    if (cells < static_cast<size_t>(m_rows) && !convert(Variant::Null()).IsNull())
        return false;
    for (size_t r = 0; r < cells; ++r) {
        if (c.states[r] == State::Null) {
            if (null == 0)
                null = convert(Variant::Null()).IsNull() ? 1 : 2;
            if (null == 2)
                return false;
            continue;
        }
        if (c.states[r] == State::Empty) {
            if (empty == 0)
                empty = convert(Variant()).IsEmpty() ? 1 : 2;
            if (empty == 2)
                return false;
            continue;
        }
        const uint64_t cell = Cell(c, r);
        if (cell & SharedBit) {
            uint8_t &seen = shared[static_cast<size_t>(cell & ~SharedBit)];
            if (seen == 0)
                seen = sameText(m_shared[static_cast<size_t>(cell & ~SharedBit)]) ? 1 : 2;
            if (seen == 2)
                return false;
        } else if (!sameText(Text(cell))) {
            return false;
        }
    }
    return true;
}

// Builds the converted column beside the old one and puts it in place at the end, so Value still
// reads the old cells during the loop, and a convert that throws leaves the column's values as
// they were.
void TRowStore::ConvertColumn(int column, const std::function<Variant(const Variant &)> &convert)
{
    Column &old = m_columns[static_cast<size_t>(column)];
    // Texts without trailing blanks, declared as texts: the usual case of a
    // server's VARCHAR, where rebuilding would copy every cell for nothing;
    // and a column of nulls, as most of a movement's optional columns are.
    if (LeavesTextsAsTheyAre(old, convert))
        return;
    Column converted;
    // The converted texts repeat as the column's own did.
    converted.sharesTexts = old.sharesTexts;
    // Made to the full row count at once, since known cells are put below without calling Reach. A
    // new column is narrow, so the narrow cells are the ones to size.
    converted.states.resize(static_cast<size_t>(m_rows), State::Null);
    converted.narrowCells.resize(static_cast<size_t>(m_rows), 0);
    const bool texts = !old.mixed && old.kind == Variant::Kind::String;
    const bool numbers = !old.mixed && !texts && old.kind != Variant::Kind::Null;
    // A value converts once: a text kept once by its index among the shared
    // texts, a number by its cell, up to a bound, the last one at once.
    constexpr uint64_t NotConverted = ~uint64_t(0);
    constexpr size_t MaxConvertedNumbers = 65536;
    // Sized by the texts shared so far: converting may add more, but the old cells point only at
    // these.
    std::vector<uint64_t> sharedConverted(texts ? m_shared.size() : 0, NotConverted);
    std::unordered_map<uint64_t, uint64_t> numberConverted;
    uint64_t lastNumber = 0, lastConverted = NotConverted;
    // A null and an empty cell convert once each.
    std::optional<Variant> nullConverted, emptyConverted;
    for (size_t r = 0; r < static_cast<size_t>(m_rows); ++r) {
        if (!old.mixed && StateAt(old, r) != State::Value) {
            const bool null = StateAt(old, r) == State::Null;
            std::optional<Variant> &once = null ? nullConverted : emptyConverted;
            if (!once)
                once = convert(null ? Variant::Null() : Variant());
            Store(converted, r, *once);
            continue;
        }
        const bool value = !old.mixed;
        const uint64_t oldCell = value ? Cell(old, r) : 0;
        const bool shared = texts && value && (oldCell & SharedBit);
        const bool number = numbers && value;
        const size_t sharedIndex = shared ? static_cast<size_t>(oldCell & ~SharedBit) : 0;
        // A remembered cell can be reused only while the converted column has a single kind; once
        // it is mixed, each shared text or number is converted anew.
        if (!converted.mixed && (shared || number)) {
            uint64_t known = NotConverted;
            if (shared) {
                known = sharedConverted[sharedIndex];
            } else if (lastConverted != NotConverted && oldCell == lastNumber) {
                known = lastConverted;
            } else if (const auto found = numberConverted.find(oldCell); found != numberConverted.end()) {
                known = found->second;
            }
            // A result of all ones, as an Int32 of -1 gives, equals NotConverted; such a value is
            // converted again, with the same outcome.
            if (known != NotConverted) {
                converted.states[r] = State::Value;
                PutCell(converted, r, known);
                if (number) {
                    lastNumber = oldCell;
                    lastConverted = known;
                }
                continue;
            }
        }
        const Variant before = Value(static_cast<int>(r), column);
        const Variant after = convert(before);
        // A text that only lost its end keeps its place in its block.
        if (texts && value && !shared && !converted.mixed && after.IsString() &&
            (converted.kind == Variant::Kind::String || converted.kind == Variant::Kind::Null)) {
            const QString text = after.AsString();
            const QString source = before.AsString();
            if (text.size() <= source.size() && QStringView(source).left(text.size()) == text) {
                converted.kind = Variant::Kind::String;
                converted.states[r] = State::Value;
                // Only the length bits change: AB followed by three blanks has length 5, and
                // trimmed it has length 2 at the same block and offset. No units are copied.
                PutCell(converted, r, text.isEmpty() ? 0 : (oldCell & ~MaxLength) | static_cast<uint64_t>(text.size()));
                continue;
            }
        }
        Store(converted, r, after);
        if (converted.mixed || converted.states[r] != State::Value)
            continue;
        if (shared) {
            // Read back from the converted column, so that a repeat reuses the very place this
            // text got.
            sharedConverted[sharedIndex] = Cell(converted, r);
        } else if (number) {
            lastNumber = oldCell;
            lastConverted = Cell(converted, r);
            // Past the bound, numbers already kept are still found; others are converted again
            // unless they equal the last one.
            if (numberConverted.size() < MaxConvertedNumbers)
                numberConverted.emplace(oldCell, lastConverted);
        }
    }
    old = std::move(converted);
}

int TRowStore::AppendRow()
{
    // Every column's cells end before the new row: it is null.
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
    // Values missing at the end are stored as null, and those beyond the last column are ignored.
    for (int c = 0; c < ColumnCount(); ++c)
        SetValue(row, c, c < static_cast<int>(values.size()) ? values[static_cast<size_t>(c)] : Variant::Null());
}

void TRowStore::RemoveRow(int row)
{
    const auto r = static_cast<size_t>(row);
    for (Column &c : m_columns) {
        if (c.mixed) {
            if (r < c.variants.size())
                c.variants.erase(c.variants.begin() + static_cast<ptrdiff_t>(r));
        } else if (r < c.states.size()) {
            // The state and its cell go together, or later cells would be read under another row's
            // state. The row's texts stay in their blocks and in the shared list until Clear.
            c.states.erase(r);
            if (c.narrow)
                c.narrowCells.erase(r);
            else
                c.cells.erase(r);
        }
    }
    --m_rows;
}

// Starts a fresh store with the same number of columns, so kinds, cell widths, shared texts and
// blocks are forgotten along with the rows.
void TRowStore::Clear()
{
    *this = TRowStore(ColumnCount());
}

size_t TRowStore::MemoryUsed() const
{
    // An estimate: it leaves out the two indexes of the shared texts and whatever a mixed column's
    // variants hold outside themselves.
    size_t bytes = 0;
    for (const TextBlock &b : m_blocks)
        bytes += b.capacity * sizeof(char16_t);
    for (const QString &s : m_shared)
        bytes += sizeof(QString) + static_cast<size_t>(s.capacity()) * sizeof(char16_t);
    for (const Column &c : m_columns)
        bytes += c.states.capacity() + c.narrowCells.capacity() * sizeof(uint32_t) + c.cells.capacity() * sizeof(uint64_t) +
                 c.variants.size() * sizeof(Variant);
    return bytes;
}
