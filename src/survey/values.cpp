/*
 * Turns SQLite column values into compact keys that can be hashed, put in SQLite's order and
 * turned back into QVariants. A reader makes a key from the current row and a KeyIndex numbers it
 * by first appearance. The lists of several indexes are then merged into one sorted list, and
 * positionsIn translates the old numbers into places in it. Merging and translating both rely on
 * sqliteLess, so they must keep using the same order.
 */
#include "survey/values.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <sqlite3.h>

namespace kesta::detail {
namespace {

constexpr std::size_t kLinearKeys = 16; // below this a linear search beats hashing

// A short text lies in the key's integer field and is copied to the caller's buffer; a longer text
// or a blob is viewed in place. The view is therefore valid only while both the key and the buffer
// live.
std::string_view textOf(const ValueKey& k, char (&buffer)[8]) {
    if (k.kind == ValueKey::Text && k.bytes.empty() && k.shortSize <= 8) {
        std::memcpy(buffer, &k.bits, 8);
        return {buffer, k.shortSize};
    }
    return k.bytes;
}

// Integer and Real share a rank so that they are compared by value with each other.
int rank(ValueKey::Kind k) {
    switch (k) {
    case ValueKey::Null:
        return 0;
    case ValueKey::Integer:
    case ValueKey::Real:
        return 1;
    case ValueKey::Text:
        return 2;
    case ValueKey::Blob:
        return 3;
    }
    return 3;
}

// An integer beyond 2^53 may be rounded here, so it can come out equal to a real that differs from
// it slightly.
double realOf(const ValueKey& k) {
    return k.kind == ValueKey::Integer ? static_cast<double>(static_cast<std::int64_t>(k.bits))
                                       : std::bit_cast<double>(k.bits);
}

} // namespace

ValueKey readKey(sqlite3_stmt* st, int col, bool grouping) {
    ValueKey k;
    switch (sqlite3_column_type(st, col)) {
    case SQLITE_INTEGER:
        k.kind = ValueKey::Integer;
        k.bits = static_cast<std::uint64_t>(sqlite3_column_int64(st, col));
        break;
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(st, col);
        // When grouping, 2.0 becomes the integer 2, so both fall into one group as in GROUP BY,
        // while 2.5 stays real. The bound keeps the cast inside the 64-bit range, whose limit is
        // about 9.22e18.
        if (grouping && d == std::trunc(d) && std::abs(d) < 9.2e18) {
            k.kind = ValueKey::Integer;
            k.bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
        } else {
            k.kind = ValueKey::Real;
            k.bits = std::bit_cast<std::uint64_t>(d);
        }
        break;
    }
    case SQLITE_TEXT: {
        k.kind = ValueKey::Text;
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        // Asked after sqlite3_column_text, so that it gives the length of the UTF-8 text just
        // fetched.
        const int n = sqlite3_column_bytes(st, col);
        // Up to 8 bytes fit into `bits` and spare the key a string of its own.
        if (n <= 8) {
            k.shortSize = static_cast<std::uint8_t>(n);
            if (n > 0)
                std::memcpy(&k.bits, p, static_cast<std::size_t>(n));
        } else {
            k.bytes.assign(p, static_cast<std::size_t>(n));
        }
        break;
    }
    case SQLITE_BLOB: {
        k.kind = ValueKey::Blob;
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, col));
        const int n = sqlite3_column_bytes(st, col);
        // SQLite gives a null pointer for an empty blob, so nothing is copied then.
        if (n > 0)
            k.bytes.assign(p, static_cast<std::size_t>(n));
        break;
    }
    default:
        break;
    }
    return k;
}

std::size_t hashOf(const ValueKey& k) {
    std::size_t h =
        std::hash<std::uint64_t>()(k.bits * 0x9e3779b97f4a7c15ULL + k.kind * 31u + k.shortSize);
    if (!k.bytes.empty())
        h ^= std::hash<std::string>()(k.bytes) + 0x9e3779b9 + (h << 6) + (h >> 2);
    return h;
}

bool sqliteLess(const ValueKey& a, const ValueKey& b) {
    const int ra = rank(a.kind), rb = rank(b.kind);
    if (ra != rb)
        return ra < rb;
    switch (ra) {
    case 0:
        return false;
    case 1:
        if (a.kind == ValueKey::Integer && b.kind == ValueKey::Integer)
            return static_cast<std::int64_t>(a.bits) < static_cast<std::int64_t>(b.bits);
        if (realOf(a) != realOf(b))
            return realOf(a) < realOf(b);
        // Puts the integer 2 before the real 2.0. Without a fixed order between them equal keys
        // might not end up adjacent after sorting, and std::unique would leave duplicates.
        return a.kind == ValueKey::Integer && b.kind == ValueKey::Real; // equal: any fixed order
    default: {
        char ba[8], bb[8];
        // Compares byte by byte, so "10" sorts before "9".
        return textOf(a, ba) < textOf(b, bb);
    }
    }
}

QVariant toVariant(const ValueKey& k) {
    char buffer[8];
    switch (k.kind) {
    case ValueKey::Null:
        return QVariant();
    case ValueKey::Integer:
        return QVariant(static_cast<qlonglong>(static_cast<std::int64_t>(k.bits)));
    case ValueKey::Real:
        return QVariant(std::bit_cast<double>(k.bits));
    case ValueKey::Text: {
        const std::string_view t = textOf(k, buffer);
        return QVariant(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
    }
    case ValueKey::Blob:
        return QVariant(QByteArray(k.bytes.data(), static_cast<qsizetype>(k.bytes.size())));
    }
    return QVariant();
}

// Returns the key's number, which is its index in m_keys; numbers are given in order of first
// appearance and do not change.
std::uint32_t KeyIndex::find(const ValueKey& key, bool& added) {
    added = false;
    if (m_keys.size() < kLinearKeys) {
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] == key)
                return static_cast<std::uint32_t>(i);
    } else {
        // The map stays empty through the first 16 keys. The next call copies them all in, and
        // from then on each new key goes into both the map and the list.
        if (m_map.empty())
            for (std::size_t i = 0; i < m_keys.size(); ++i)
                m_map.emplace(m_keys[i], static_cast<std::uint32_t>(i));
        const auto it = m_map.find(key);
        if (it != m_map.end())
            return it->second;
        m_map.emplace(key, static_cast<std::uint32_t>(m_keys.size()));
    }
    added = true;
    m_keys.push_back(key);
    return static_cast<std::uint32_t>(m_keys.size() - 1);
}

std::vector<ValueKey> sortedUnion(const std::vector<const std::vector<ValueKey>*>& lists) {
    std::vector<ValueKey> all;
    for (const auto* l : lists)
        all.insert(all.end(), l->begin(), l->end());
    std::sort(all.begin(), all.end(), sqliteLess);
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

// Each key must occur in `sorted`, which must be in sqliteLess order; a missing one would give
// sorted.size(), which is no valid index. For sorted 1, 2, 5 and keys 5, 1 the result is 2, 0.
std::vector<std::uint32_t> positionsIn(const std::vector<ValueKey>& sorted,
                                       const std::vector<ValueKey>& keys) {
    std::vector<std::uint32_t> out;
    out.reserve(keys.size());
    for (const ValueKey& k : keys) {
        auto it = std::lower_bound(sorted.begin(), sorted.end(), k, sqliteLess);
        // Keys that compare equal without being the same (2 and 2.0 read exactly) sit side by
        // side; find this one among them.
        while (it != sorted.end() && !(*it == k))
            ++it;
        out.push_back(static_cast<std::uint32_t>(it - sorted.begin()));
    }
    return out;
}

} // namespace kesta::detail
