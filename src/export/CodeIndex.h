#pragma once

#include <QtGlobal>

#include <bit>
#include <cstdint>
#include <vector>

// Values by company and numeric code (a third party's cod_terc), in one flat
// array probed in line. A run looks a code up for nearly every line, in no
// order: a hash table of separate buckets and entries costs two trips to
// memory a look-up, this one costs one. Codes compare as numbers: 0 and -0
// are one code, and a code that is not a number is never found.
template <typename Value>
class TCodeIndex
{
public:
    void Clear()
    {
        m_slots.clear();
        m_size = 0;
    }

    void Reserve(qsizetype count)
    {
        size_t wanted = 16;
        while (wanted < static_cast<size_t>(count) * 2)
            wanted *= 2;
        if (wanted > m_slots.size())
            Rehash(wanted);
    }

    const Value *Find(int16_t company, double code) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        for (size_t i = Hash(company, code) & mask;; i = (i + 1) & mask) {
            const Slot &slot = m_slots[i];
            if (!slot.used)
                return nullptr;
            if (slot.company == company && slot.code == code)
                return &slot.value;
        }
    }

    // Adds a code that Find does not hold; the reference holds until the
    // next Insert.
    const Value &Insert(int16_t company, double code, const Value &value)
    {
        if (static_cast<size_t>(m_size + 1) * 2 > m_slots.size())
            Rehash(m_slots.empty() ? 16 : m_slots.size() * 2);
        ++m_size;
        return Place(Slot{code, company, true, value}).value;
    }

    qsizetype Size() const { return m_size; }

private:
    struct Slot
    {
        double code = 0;
        int16_t company = 0;
        bool used = false;
        Value value{};
    };

    static size_t Hash(int16_t company, double code)
    {
        // -0 hashes as 0, which it equals.
        // A whole code's low bits are all zero: every bit is mixed into
        // the ones the table uses.
        uint64_t h = std::bit_cast<uint64_t>(code + 0.0) ^ uint16_t(company);
        h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDULL;
        h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ULL;
        return static_cast<size_t>(h ^ (h >> 33));
    }

    Slot &Place(const Slot &slot)
    {
        const size_t mask = m_slots.size() - 1;
        size_t i = Hash(slot.company, slot.code) & mask;
        while (m_slots[i].used)
            i = (i + 1) & mask;
        return m_slots[i] = slot;
    }

    void Rehash(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        for (const Slot &slot : old)
            if (slot.used)
                Place(slot);
    }

    std::vector<Slot> m_slots;
    qsizetype m_size = 0;
};
