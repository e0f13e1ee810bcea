#pragma once
// Random criteria for the tests that hold the column store's answers to the engine's: every
// group restricted now and then, the fuel-use rule and the lighting box among them, from a
// generator whose draws are the same on every machine.

#include "core/state.h"

#include <cstdint>

namespace kesta::test {

/// A small generator with a fixed sequence (xorshift64*).
class Draws {
public:
    explicit Draws(std::uint64_t seed) : m_x(seed ? seed : 1) {}
    std::uint64_t next() {
        m_x ^= m_x >> 12;
        m_x ^= m_x << 25;
        m_x ^= m_x >> 27;
        return m_x * 0x2545f4914f6cdd1dULL;
    }
    /// 0 to n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

private:
    std::uint64_t m_x;
};

/// Criteria as the interaction rules leave them: a group restricted has its any box unticked
/// and one or more boxes ticked; with "Any Fuels" unticked each fuel ticks none, one or more
/// of its five boxes. `percent` is the chance of each group being restricted.
inline Criteria randomCriteria(Draws& d, int percent) {
    Criteria c;
    for (const GroupDef& g : allGroups()) {
        if (g.kind == GroupKind::AnyOnly || g.kind == GroupKind::FuelUse)
            continue;
        if (!d.chance(percent))
            continue;
        c.set(g.anyGroup, g.anyIndex, 0);
        const int first = std::max(1, g.first);
        const int ticks = 1 + d.below(g.id == G::bulbs ? 4 : 3);
        for (int t = 0; t < ticks; ++t)
            c.set(g.id, first + d.below(g.last - first + 1), 1);
    }
    if (d.chance(percent)) {
        c.set(G::Fuels, 0, 0);
        for (G fuel : {G::Electricity, G::Gas, G::Oil})
            for (int i = 0; i <= 4; ++i)
                if (d.chance(i == 0 ? 20 : 30))
                    c.set(fuel, i, 1);
    }
    return c;
}

} // namespace kesta::test
