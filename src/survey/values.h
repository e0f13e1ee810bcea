#pragma once
// Values of SQLite columns as compact keys, for the readers of the column store: keys to
// count the distinct values of a column, order them as SQLite does and give them back.

#include <QVariant>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3_stmt;

namespace kesta::detail {

/// One value as SQLite holds it. Texts of up to 8 bytes sit in `bits`, longer ones and blobs
/// in `bytes`.
struct ValueKey {
    enum Kind : std::uint8_t { Null, Integer, Real, Text, Blob };
    Kind kind = Null;
    std::uint8_t shortSize = 0; // bytes of a text held in bits
    std::uint64_t bits = 0;
    std::string bytes;
    bool operator==(const ValueKey&) const = default;
};

/// Reads column `col` of the current row. With `grouping`, a real number that is whole is read
/// as the integer it equals, so that 2 and 2.0 share a key as GROUP BY puts them together;
/// without it every key is the value exactly as stored.
ValueKey readKey(sqlite3_stmt* st, int col, bool grouping);

std::size_t hashOf(const ValueKey& k);

/// SQLite's order of values: Null, numbers by value, texts by their bytes, blobs.
bool sqliteLess(const ValueKey& a, const ValueKey& b);

/// The value as the engine layer gives it: null, qlonglong, double, QString or QByteArray.
QVariant toVariant(const ValueKey& k);

/// Distinct keys, numbered in the order they first come.
class KeyIndex {
public:
    /// The number of `key`, adding it when new; `added` tells which.
    std::uint32_t find(const ValueKey& key, bool& added);
    const std::vector<ValueKey>& keys() const { return m_keys; }
    std::size_t size() const { return m_keys.size(); }

private:
    struct Hash {
        std::size_t operator()(const ValueKey& k) const { return hashOf(k); }
    };
    std::vector<ValueKey> m_keys;
    std::unordered_map<ValueKey, std::uint32_t, Hash> m_map; // used once there are many
};

/// Keys sorted in SQLite's order without repeats, and for each list the number of each of
/// its keys in the sorted union.
std::vector<ValueKey> sortedUnion(const std::vector<const std::vector<ValueKey>*>& lists);
std::vector<std::uint32_t> positionsIn(const std::vector<ValueKey>& sorted,
                                       const std::vector<ValueKey>& keys);

} // namespace kesta::detail
