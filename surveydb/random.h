#pragma once
// A fixed generator (xoshiro256**, seeded through splitmix64) and our own sampling on top of
// it, so that a seed gives the same sample with every compiler and standard library.

#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace kesta::surveydb {

class Random {
public:
    explicit Random(std::uint64_t seed) {
        for (auto& s : m_s)
            s = splitmix(seed);
    }

    std::uint64_t next() {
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

    /// Uniform in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    bool chance(double p) { return uniform() < p; }
    /// Whole number in [lo, hi].
    int between(int lo, int hi) {
        return lo + static_cast<int>(uniform() * static_cast<double>(hi - lo + 1));
    }
    /// Standard normal by the sum of twelve uniforms (no transcendental function, so the
    /// result is bit-identical everywhere).
    double normal() {
        double s = -6.0;
        for (int i = 0; i < 12; ++i)
            s += uniform();
        return s;
    }
    /// A factor around 1 with a spread of about `sigma` on the log scale, mean 1.
    double lognormal(double sigma) { return std::exp(sigma * normal() - sigma * sigma / 2); }

    /// An index drawn with the given weights (which need not add up to 1).
    template <class Weights> int pick(const Weights& w) {
        double total = 0;
        for (double x : w)
            total += x;
        double u = uniform() * total;
        int i = 0, last = 0;
        for (double x : w) {
            if (x > 0) {
                if (u < x)
                    return i;
                last = i;
            }
            u -= x;
            ++i;
        }
        return last;
    }
    int pick(std::initializer_list<double> w) { return pick<std::initializer_list<double>>(w); }

private:
    static std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    static std::uint64_t splitmix(std::uint64_t& x) {
        std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    std::uint64_t m_s[4];
};

} // namespace kesta::surveydb
