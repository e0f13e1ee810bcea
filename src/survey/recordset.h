#pragma once
// A set of records of the column store: one bit a record, in the store's order (the table's
// rowid order).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kesta {

class RecordSet {
public:
    RecordSet() = default;
    /// `size` records, none of them in the set, or all of them.
    explicit RecordSet(std::size_t size, bool all = false);

    std::size_t size() const { return m_size; }
    /// How many records are in the set.
    std::size_t count() const;
    bool none() const;
    bool test(std::size_t i) const { return (m_words[i >> 6] >> (i & 63)) & 1; }
    void set(std::size_t i) { m_words[i >> 6] |= std::uint64_t{1} << (i & 63); }
    void reset(std::size_t i) { m_words[i >> 6] &= ~(std::uint64_t{1} << (i & 63)); }

    /// 64 records a word, record i in bit i % 64 of word i / 64; bits past size() are 0.
    std::span<const std::uint64_t> words() const { return m_words; }
    std::span<std::uint64_t> words() { return m_words; }

    /// Both operands have the same size.
    RecordSet& operator&=(const RecordSet& o);
    RecordSet& operator|=(const RecordSet& o);
    bool operator==(const RecordSet& o) const = default;

    /// Calls f(i) for every record i of the set, in ascending order.
    template <class F> void forEach(F&& f) const {
        for (std::size_t w = 0; w < m_words.size(); ++w)
            for (std::uint64_t bits = m_words[w]; bits; bits &= bits - 1)
                f(w * 64 + static_cast<std::size_t>(std::countr_zero(bits)));
    }

private:
    std::size_t m_size = 0;
    std::vector<std::uint64_t> m_words;
};

} // namespace kesta
