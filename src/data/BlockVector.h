#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

// A sequence of plain values in blocks of a fixed power-of-two size: it
// grows without copying what it holds into a buffer twice its size, and
// reaches an element with a shift and a mask.
template <typename T, size_t BlockShift = 12> class TBlockVector
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    static constexpr size_t BlockSize = size_t(1) << BlockShift;

    size_t size() const { return m_size; }
    size_t capacity() const { return m_blocks.size() * BlockSize; }

    T &operator[](size_t i) { return m_blocks[i >> BlockShift][i & Mask]; }
    const T &operator[](size_t i) const { return m_blocks[i >> BlockShift][i & Mask]; }

    void push_back(T value)
    {
        if (m_size == capacity()) [[unlikely]]
            AddBlock();
        (*this)[m_size++] = value;
    }
    void resize(size_t n, T value)
    {
        while (m_size < n) {
            if (m_size == capacity())
                AddBlock();
            // The rest of the current block at once.
            const size_t end = std::min(n, (m_size | Mask) + 1);
            T *block = m_blocks[m_size >> BlockShift].get();
            std::fill(block + (m_size & Mask), block + ((end - 1) & Mask) + 1, value);
            m_size = end;
        }
        m_size = std::min(m_size, n);
    }
    void erase(size_t i)
    {
        for (size_t k = i + 1; k < m_size; ++k)
            (*this)[k - 1] = (*this)[k];
        --m_size;
    }
    // Gives its blocks back.
    void clear()
    {
        m_blocks.clear();
        m_blocks.shrink_to_fit();
        m_size = 0;
    }

private:
    static constexpr size_t Mask = BlockSize - 1;

    // Left uninitialised: every element is written before it is read.
    void AddBlock() { m_blocks.push_back(std::make_unique_for_overwrite<T[]>(BlockSize)); }

    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};
