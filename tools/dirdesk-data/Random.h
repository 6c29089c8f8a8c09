#pragma once
// The demo directory's random numbers: xoshiro256** seeded through splitmix64, with our own bounded and weighted
// draws, so that one seed gives the same directory with every compiler and standard library.

#include <cstdint>
#include <span>
#include <vector>

namespace dirdesk::tooling {

inline std::uint64_t splitmix64(std::uint64_t& state)
{
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

class Random {
public:
    explicit Random(std::uint64_t seed)
    {
        for (std::uint64_t& word : m_s)
            word = splitmix64(seed);
    }

    std::uint64_t next()
    {
        const std::uint64_t result = rotl(m_s[1] * 5, 7) * 9;
        const std::uint64_t t = m_s[1] << 17;
        m_s[2] ^= m_s[0];
        m_s[3] ^= m_s[1];
        m_s[1] ^= m_s[2];
        m_s[0] ^= m_s[3];
        m_s[2] ^= t;
        m_s[3] = rotl(m_s[3], 45);
        return result;
    }

    // 0 <= result < bound (bound > 0). The bias of the multiply-shift is below 2^-32 for any bound we use.
    std::uint32_t below(std::uint32_t bound) { return std::uint32_t(((next() >> 32) * bound) >> 32); }

    // lo <= result <= hi
    int between(int lo, int hi) { return lo + int(below(std::uint32_t(hi - lo + 1))); }

    // true with probability perMille / 1000
    bool chance(std::uint32_t perMille) { return below(1000) < perMille; }

    // true with probability perMillion / 1000000
    bool chanceInMillion(std::uint32_t perMillion) { return below(1000000) < perMillion; }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    std::uint64_t m_s[4];
};

// Picks indexes with given weights in O(log n): a cumulative table searched by bisection.
class WeightedPick {
public:
    WeightedPick() = default;
    explicit WeightedPick(std::span<const double> weights)
    {
        double total = 0;
        for (double w : weights)
            total += w;
        m_cumulative.reserve(weights.size());
        double running = 0;
        for (double w : weights) {
            running += w;
            // Fixed-point thresholds: the draw compares integers, so no floating-point rounding can differ
            // between machines once the table is built.
            m_cumulative.push_back(std::uint32_t(running / total * 4294967295.0));
        }
        if (!m_cumulative.empty())
            m_cumulative.back() = 0xffffffffU;
    }

    std::size_t pick(Random& random) const
    {
        const std::uint32_t draw = std::uint32_t(random.next() >> 32);
        std::size_t lo = 0;
        std::size_t hi = m_cumulative.size() - 1;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (draw < m_cumulative[mid])
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

    std::size_t size() const { return m_cumulative.size(); }

private:
    std::vector<std::uint32_t> m_cumulative;
};

// A bijection of [0, n): every index maps to a distinct value, so numbers drawn from consecutive indexes never
// repeat and still look scattered. A mixing bijection on the smallest power of two that holds n, walked until
// it lands below n (at most a few steps, as that power is less than 2n).
class Permutation {
public:
    // 0 < n < 2^32
    Permutation(std::uint64_t n, Random& random) : m_n(n)
    {
        while ((std::uint64_t(1) << m_bits) < n)
            ++m_bits;
        m_mask = (std::uint64_t(1) << m_bits) - 1;
        m_shift = m_bits / 2 > 0 ? m_bits / 2 : 1;
        m_mul1 = (random.next() & m_mask) | 1;
        m_mul2 = (random.next() & m_mask) | 1;
        m_add = random.next() & m_mask;
    }

    std::uint64_t operator()(std::uint64_t index) const
    {
        std::uint64_t x = index;
        do {
            x = mix(x);
        } while (x >= m_n);
        return x;
    }

    std::uint64_t size() const { return m_n; }

private:
    // Each step is a bijection of [0, 2^bits): an odd multiplier, a right xor-shift, an addition, all mod 2^bits.
    std::uint64_t mix(std::uint64_t x) const
    {
        x = (x * m_mul1) & m_mask;
        x ^= x >> m_shift;
        x = (x * m_mul2) & m_mask;
        x ^= x >> m_shift;
        return (x + m_add) & m_mask;
    }

    std::uint64_t m_n;
    int m_bits = 1;
    int m_shift = 1;
    std::uint64_t m_mask = 1;
    std::uint64_t m_mul1 = 1;
    std::uint64_t m_mul2 = 1;
    std::uint64_t m_add = 0;
};

} // namespace dirdesk::tooling
