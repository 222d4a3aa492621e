#pragma once

#include <cstdint>
#include <random>

// The demo's random numbers. The engine is std::mt19937_64, whose sequence
// the standard fixes; the draws on top of it are written here, because the
// standard distributions differ between libraries. The same seed gives the
// same draws everywhere.
class TDemoRandom
{
public:
    explicit TDemoRandom(uint64_t seed) : m_engine(seed) {}

    uint64_t Next() { return m_engine(); }

    // Uniform in [0, n), n > 0, without the bias of a plain modulo.
    uint64_t Below(uint64_t n)
    {
        const uint64_t threshold = (0 - n) % n; // 2^64 mod n
        for (;;) {
            const uint64_t r = m_engine();
            if (r >= threshold)
                return r % n;
        }
    }

    // Uniform in [lo, hi].
    int64_t Between(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(Below(static_cast<uint64_t>(hi - lo) + 1)); }

    // True with probability percent / 100.
    bool Percent(int percent) { return Below(100) < static_cast<uint64_t>(percent); }

private:
    std::mt19937_64 m_engine;
};
