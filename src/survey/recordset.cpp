/*
 * Fills, counts and combines record sets a 64-bit word at a time.
 */
#include "survey/recordset.h"

#include <algorithm>

namespace kesta {

RecordSet::RecordSet(std::size_t size, bool all)
    : m_size(size), m_words((size + 63) / 64, all ? ~std::uint64_t{0} : 0) {
    // Clears the bits past the end, which count() and the comparison would otherwise see: 70
    // records take two words, the last keeping its low 6 bits. A multiple of 64 is left out, as
    // its mask would be 0.
    if (all && size % 64)
        m_words.back() = (std::uint64_t{1} << (size % 64)) - 1;
}

std::size_t RecordSet::count() const {
    std::size_t n = 0;
    for (std::uint64_t w : m_words)
        n += static_cast<std::size_t>(std::popcount(w));
    return n;
}

bool RecordSet::none() const {
    return std::all_of(m_words.begin(), m_words.end(), [](std::uint64_t w) { return w == 0; });
}

RecordSet& RecordSet::operator&=(const RecordSet& o) {
    for (std::size_t w = 0; w < m_words.size(); ++w)
        m_words[w] &= o.m_words[w];
    return *this;
}

RecordSet& RecordSet::operator|=(const RecordSet& o) {
    for (std::size_t w = 0; w < m_words.size(); ++w)
        m_words[w] |= o.m_words[w];
    return *this;
}

} // namespace kesta
