#pragma once
// The synthetic sample: buildings drawn with plausible national shares and dependencies, by a
// stratified design that oversamples large buildings, then calibrated so that the national
// totals come out at the figures the program shows for all buildings.

#include "writer.h"

#include <cstdint>
#include <functional>

namespace kesta::surveydb {

/// The national totals the sample is calibrated to. Energy in thousand Btu, money in dollars.
struct Targets {
    double buildings = 4.805e6;
    double sqft = 68.10e9;
    double workers = 71.24e6;
    double el = 2.609e12, ng = 2.174e12, fk = 0.2724e12, st = 0.371e12, hw = 0.025e12;
    double elExp = 0.85 * 68.10e9, ngExp = 0.15 * 68.10e9, fkExp = 0.02 * 68.10e9,
           stExp = 0.03 * 68.10e9, hwExp = 0.19e9;
};

inline constexpr int kDefaultRecords = 6751;
inline constexpr std::uint64_t kDefaultSeed = 1992;

/// Draws `records` buildings from `seed`, calibrates them, and hands every row of `main` to
/// `out` in a fixed order.
void generate(int records, std::uint64_t seed, const std::function<void(const Row&)>& out,
              const Targets& targets = {});

} // namespace kesta::surveydb
