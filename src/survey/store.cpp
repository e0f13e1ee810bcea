#include "survey/store.h"

#include "survey/scan.h"
#include "survey/values.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <bit>
#include <mutex>
#include <numeric>
#include <sqlite3.h>
#include <unordered_map>

namespace kesta {
namespace {

using detail::KeyIndex;
using detail::ValueKey;

// Records that make another reading thread worth its connection.
constexpr std::size_t kPerThread = 50000;

/// A classification: its name, the columns it needs and the expression that reads it; a
/// derived one gives the codes 1 to labels.size() and keeps all its labels as values.
struct ClassDef {
    const char* name;
    std::vector<const char*> columns;
    const char* expression;
    std::vector<const char*> labels;
};

// The list is built once and lives to the end of the program, so the loader can keep plain
// pointers to its elements.
const std::vector<ClassDef>& classDefs() {
    // For mainheat the three fuel flags are added up: 0 leaves the choice to STHW5, 1 names the
    // fuel that is set, anything else gives 5. With elht15 and nght15 both '1' the sum is 2, the
    // expression gives 5, and the sink stores 4, the index of "Two or more fuels". The coalesce
    // calls matter: one Null flag would otherwise make the whole sum Null, which matches no `when`
    // and would land in the `else 5` branch.
    static const std::vector<ClassDef> defs = {
        {"PBA5", {"PBA5"}, "[PBA5]", {}},
        {"owner5", {"owner5"}, "[owner5]", {}},
        {"region5", {"region5"}, "[region5]", {}},
        {"climate5", {"climate5"}, "[climate5]", {}},
        {"sqftc5", {"sqftc5"}, "[sqftc5]", {}},
        {"yrconc5", {"yrconc5"}, "[yrconc5]", {}},
        {"mainheat",
         {"elht15", "nght15", "fkht15", "STHW5"},
         "case coalesce([elht15] = '1', 0) + coalesce([nght15] = '1', 0) + "
         "coalesce([fkht15] = '1', 0) when 0 then case when [STHW5] = '1' then 4 else 6 end "
         "when 1 then case when [elht15] = '1' then 1 when [nght15] = '1' then 2 else 3 end "
         "else 5 end",
         {"Electricity", "Natural gas", "Fuel oil", "District heat", "Two or more fuels",
          "Other or none"}},
    };
    return defs;
}

struct UnitKey {
    ValueKey stratum, psu;
    bool operator==(const UnitKey&) const = default;
};

// The stratum's hash is multiplied before the psu's is mixed in, so that (1, 2) and (2, 1) differ
// and a pair of equal values does not cancel to 0.
struct UnitHash {
    std::size_t operator()(const UnitKey& k) const {
        return detail::hashOf(k.stratum) * 0x100000001b3ULL ^ detail::hashOf(k.psu);
    }
};

// Compares the psu only when neither stratum sorts before the other. Sorting with it puts the
// units of a stratum next to each other, which finishDesign needs to number strata in one walk.
bool unitLess(const UnitKey& a, const UnitKey& b) {
    if (detail::sqliteLess(a.stratum, b.stratum))
        return true;
    if (detail::sqliteLess(b.stratum, a.stratum))
        return false;
    return detail::sqliteLess(a.psu, b.psu);
}

/// What one thread found in its range: keys numbered in the order it met them.
struct Part {
    bool used = false; // a range of records was read into it
    std::size_t first = 0, count = 0;
    std::vector<UnitKey> units;
    // One index per loaded classification; a key's number in it serves as the provisional code of
    // the records in this range.
    std::vector<KeyIndex> classes;
    std::vector<bool> overflow; // a classification with more than 255 keys
};

} // namespace

class StoreLoader {
public:
    StoreLoader(const QString& path, const WorkOptions& options) : m_options(options) {
        // The store's constructor is private and open to this class as a friend, which
        // std::make_shared could not use.
        m_store.reset(new SurveyStore);
        m_store->m_path = path;
    }

    /// The records of the table, once counted.
    std::size_t records() const { return m_store->m_records; }

    std::shared_ptr<const SurveyStore> run() {
        SurveyStore& s = *m_store;
        const Database db = Database::openFile(s.m_path);
        db.requireTable(QStringLiteral("main"));
        const QStringList present = tableColumns(db);
        auto has = [&](const char* c) {
            return present.contains(QLatin1String(c), Qt::CaseInsensitive);
        };
        s.m_approximate = !(has("stratum5") && has("psu5"));
        for (const ClassDef& c : classDefs())
            if (std::all_of(c.columns.begin(), c.columns.end(), has))
                m_classes.push_back(&c);
        auto declared = [&](const QString& c) {
            for (const QString& p : present)
                if (p.compare(c, Qt::CaseInsensitive) == 0)
                    return p;
            return c;
        };
        for (int v = 0; v < kColumnVarCount; ++v)
            s.m_facts[static_cast<size_t>(v)].declared = declared(varColumn(static_cast<Var>(v)));
        for (const char* c : kOptionalColumns)
            if (has(c)) {
                SurveyStore::Optional o;
                o.name = QString::fromLatin1(c);
                o.facts.declared = declared(o.name);
                s.m_optional.push_back(std::move(o));
            }

        QStringList list;
        for (int v = 0; v < kColumnVarCount; ++v)
            list << varExpression(static_cast<Var>(v));
        for (const SurveyStore::Optional& o : s.m_optional)
            list << QLatin1Char('[') + o.name + QLatin1Char(']');
        m_numbers = static_cast<int>(list.size());
        m_designColumn = static_cast<int>(list.size());
        if (!s.m_approximate)
            list << QStringLiteral("[stratum5]") << QStringLiteral("[psu5]");
        m_classColumn = static_cast<int>(list.size());
        for (const ClassDef* c : m_classes)
            list << QString::fromLatin1(c->expression);

        detail::Scan scan;
        scan.path = s.m_path;
        scan.columns = list.join(QStringLiteral(", "));
        scan.ranges = m_ranges;
        scan.threads = m_threads;
        scan.stop = m_options.stop;
        scan.allocate = [this](std::size_t n) { allocate(n); };
        scan.sink = [this](int part, const Database&, std::size_t first, std::size_t count) {
            return makeSink(part, first, count);
        };
        detail::scanMain(scan, db);
        checkStop(m_options);
        finishFacts();
        finishColumns();
        finishDesign();
        finishClasses();
        for (const ClassDef* c : m_classes)
            if (c->labels.empty())
                for (Classification& out : s.m_classes)
                    if (out.name == QLatin1String(c->name))
                        out.column = declared(out.name);
        return m_store;
    }

    /// The number column `c` of the pass: a variable's, then the optional ones.
    double* values(int c) {
        SurveyStore& s = *m_store;
        return c < kColumnVarCount
                   ? s.m_columns[static_cast<size_t>(c)].data()
                   : s.m_optional[static_cast<size_t>(c - kColumnVarCount)].values.data();
    }
    ColumnFacts& facts(int c) {
        SurveyStore& s = *m_store;
        return c < kColumnVarCount ? s.m_facts[static_cast<size_t>(c)]
                                   : s.m_optional[static_cast<size_t>(c - kColumnVarCount)].facts;
    }

private:
    class Sink;

    QStringList tableColumns(const Database& db) {
        QStringList names;
        for (Snapshot s = db.snapshot(QStringLiteral("select name from pragma_table_info('main')"));
             !s.eof(); s.moveNext())
            names << s.text(u"name");
        const Snapshot lo = db.snapshot(QStringLiteral("select min(rowid) as r from main"));
        const Snapshot hi = db.snapshot(QStringLiteral("select max(rowid) as r from main"));
        const double span = hi.maybeNumber(u"r").value_or(0) - lo.maybeNumber(u"r").value_or(1) + 1;
        const auto rowids = static_cast<std::size_t>(std::max(span, 0.0));
        m_threads = threadsFor(m_options, rowids, kPerThread);
        m_ranges = blocksFor(m_options, rowids, kPerThread);
        return names;
    }

    void allocate(std::size_t n) {
        SurveyStore& s = *m_store;
        s.m_records = n;
        for (int v = 0; v < kVarCount; ++v)
            s.m_columns[static_cast<size_t>(v)].resize(n);
        if (!s.m_approximate)
            s.m_recordUnit.resize(n);
        for (SurveyStore::Optional& o : s.m_optional)
            o.values.resize(n);
        for (int c = 0; c < m_numbers; ++c) {
            facts(c).nulls = RecordSet(n);
            facts(c).integers = RecordSet(n);
        }
        m_codes.resize(m_classes.size());
        for (auto& c : m_codes)
            c.resize(n);
        m_parts.resize(m_ranges);
    }

    std::unique_ptr<detail::RowSink> makeSink(int part, std::size_t first, std::size_t count);

    /// Keeps of the Null and integer records only what a column needs.
    void finishFacts() {
        const std::size_t n = m_store->m_records;
        for (int c = 0; c < m_numbers; ++c) {
            ColumnFacts& f = facts(c);
            const std::size_t nulls = f.nulls.count();
            const std::size_t integers = f.integers.count();
            if (nulls == 0)
                f.nulls = RecordSet();
            if (integers == 0) {
                f.values = ColumnFacts::Values::Real;
                f.integers = RecordSet();
            } else if (integers + nulls == n) {
                f.values = ColumnFacts::Values::Integer;
                f.integers = RecordSet();
            } else {
                f.values = ColumnFacts::Values::Mixed;
            }
        }
    }

    /// The expenditure of all main fuels, added as the SQL estimator's expression adds them.
    void finishColumns() {
        SurveyStore& s = *m_store;
        const double* e[5] = {
            s.m_columns[vi(Var::elexp)].data(), s.m_columns[vi(Var::ngexp)].data(),
            s.m_columns[vi(Var::fkexp)].data(), s.m_columns[vi(Var::stexp)].data(),
            s.m_columns[vi(Var::hwexp)].data()};
        double* all = s.m_columns[vi(Var::expenditure)].data();
        for (std::size_t i = 0; i < s.m_records; ++i)
            all[i] = e[0][i] + e[1][i] + e[2][i] + e[3][i] + e[4][i];
    }

    void finishDesign() {
        SurveyStore& s = *m_store;
        std::erase_if(m_parts, [](const Part& p) { return !p.used; });
        const double* w = s.m_columns[vi(Var::adjwt5)].data();
        // Every record is its own unit here, so the unit and stratum arrays stay empty and the
        // store's accessors answer from m_records instead.
        if (s.m_approximate) {
            double total = 0;
            for (std::size_t i = 0; i < s.m_records; ++i)
                total += w[i];
            s.m_sample = {static_cast<double>(s.m_records), total};
            return;
        }
        // Units in SQLite's order of (stratum5, psu5), as GROUP BY gives them.
        std::vector<UnitKey> all;
        for (const Part& p : m_parts)
            all.insert(all.end(), p.units.begin(), p.units.end());
        std::sort(all.begin(), all.end(), unitLess);
        all.erase(std::unique(all.begin(), all.end()), all.end());
        std::unordered_map<UnitKey, std::uint32_t, UnitHash> number;
        for (std::size_t u = 0; u < all.size(); ++u)
            number.emplace(all[u], static_cast<std::uint32_t>(u));
        // Turns each range's own unit numbers into the common ones. If one range met B then A and
        // another A then C, the sorted units are A, B, C and the maps are {1, 0} and {0, 2}. A
        // record must be mapped exactly once, which holds because the ranges do not overlap.
        for (const Part& p : m_parts) {
            std::vector<std::uint32_t> map(p.units.size());
            for (std::size_t k = 0; k < p.units.size(); ++k)
                map[k] = number.at(p.units[k]);
            for (std::size_t i = p.first; i < p.first + p.count; ++i)
                s.m_recordUnit[i] = map[s.m_recordUnit[i]];
        }
        s.m_unitStratum.resize(all.size());
        // Units (1,1), (1,2), (2,1) give unitStratum 0, 0, 1, strataUnits 2, 1 and, with the
        // closing entry added below, strataFirst 0, 2, 3.
        for (std::size_t u = 0; u < all.size(); ++u) {
            if (u == 0 || !(all[u].stratum == all[u - 1].stratum)) {
                s.m_strataFirst.push_back(static_cast<std::uint32_t>(u));
                s.m_strataUnits.push_back(0);
            }
            s.m_unitStratum[u] = static_cast<std::uint32_t>(s.m_strataUnits.size() - 1);
            ++s.m_strataUnits.back();
        }
        // The closing entry lets the units of stratum s be read as strataFirst[s] up to
        // strataFirst[s + 1], the last stratum included.
        s.m_strataFirst.push_back(static_cast<std::uint32_t>(all.size()));
        // The sample's weight as the units' sums add up, each unit's in rowid order.
        s.m_unitRecords.assign(all.size(), 0);
        std::vector<double> unitWeight(all.size(), 0.0);
        for (std::size_t i = 0; i < s.m_records; ++i) {
            ++s.m_unitRecords[s.m_recordUnit[i]];
            unitWeight[s.m_recordUnit[i]] += w[i];
        }
        s.m_sample.records = static_cast<double>(s.m_records);
        for (double uw : unitWeight)
            s.m_sample.weight += uw;
    }

    void finishClasses() {
        SurveyStore& s = *m_store;
        for (std::size_t c = 0; c < m_classes.size(); ++c) {
            const ClassDef& def = *m_classes[c];
            Classification out;
            out.name = QString::fromLatin1(def.name);
            if (!def.labels.empty()) {
                for (const char* l : def.labels)
                    out.values.push_back(QString::fromLatin1(l));
                // Derived codes mean the same in all ranges, so they need no mapping.
                out.codes = std::move(m_codes[c]);
                s.m_classes.push_back(std::move(out));
                continue;
            }
            // Codes of an overflowed range were cut to 8 bits and can no longer be told apart, so
            // the classification is left out.
            if (std::any_of(m_parts.begin(), m_parts.end(),
                            [&](const Part& p) { return p.overflow[c]; }))
                continue;
            std::vector<const std::vector<ValueKey>*> lists;
            for (const Part& p : m_parts)
                lists.push_back(&p.classes[c].keys());
            const std::vector<ValueKey> sorted = detail::sortedUnion(lists);
            // The ranges can each fit and still be too many together: two with 200 different keys
            // apiece make 400, more than a byte can number.
            if (sorted.size() > 256)
                continue;
            for (const ValueKey& k : sorted)
                out.values.push_back(detail::toVariant(k));
            out.codes = std::move(m_codes[c]);
            for (const Part& p : m_parts) {
                // With keys "3", "1" in this range and "1", "2", "3" overall, the map is {2, 0},
                // so a stored 0 becomes 2.
                const std::vector<std::uint32_t> map =
                    detail::positionsIn(sorted, p.classes[c].keys());
                for (std::size_t i = p.first; i < p.first + p.count; ++i)
                    out.codes[i] = static_cast<std::uint8_t>(map[out.codes[i]]);
            }
            s.m_classes.push_back(std::move(out));
        }
    }

    std::shared_ptr<SurveyStore> m_store;
    WorkOptions m_options;
    int m_threads = 1;
    std::size_t m_ranges = 1;
    std::vector<const ClassDef*> m_classes;
    std::vector<Array<std::uint8_t>> m_codes;
    std::vector<Part> m_parts;
    int m_numbers = 0; // the number columns of the pass: the variables', then optional ones
    int m_designColumn = 0, m_classColumn = 0;
};

class StoreLoader::Sink final : public detail::RowSink {
public:
    Sink(StoreLoader& l, Part& part)
        : m_l(l), m_part(part), m_cols(static_cast<size_t>(l.m_numbers)), m_nulls(m_cols.size(), 0),
          m_integers(m_cols.size(), 0), m_firstWord(part.first / 64),
          m_lastWord(part.count ? (part.first + part.count - 1) / 64 : part.first / 64),
          m_word(part.first / 64) {
        for (int c = 0; c < l.m_numbers; ++c)
            m_cols[static_cast<size_t>(c)] = l.values(c);
        part.classes.resize(l.m_classes.size());
        part.overflow.assign(l.m_classes.size(), false);
    }

    void row(sqlite3_stmt* st, std::size_t pos) override {
        if (pos / 64 != m_word) {
            flush();
            m_word = pos / 64;
        }
        const std::uint64_t bit = std::uint64_t{1} << (pos & 63);
        for (int c = 0; c < m_l.m_numbers; ++c) {
            m_cols[static_cast<size_t>(c)][pos] = sqlite3_column_double(st, c);
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                m_nulls[static_cast<size_t>(c)] |= bit;
                break;
            case SQLITE_INTEGER:
                m_integers[static_cast<size_t>(c)] |= bit;
                break;
            default:
                break;
            }
        }
        SurveyStore& s = *m_l.m_store;
        if (!s.m_approximate) {
            UnitKey key{detail::readKey(st, m_l.m_designColumn, true),
                        detail::readKey(st, m_l.m_designColumn + 1, true)};
            const auto [it, added] =
                m_units.try_emplace(std::move(key), static_cast<std::uint32_t>(m_units.size()));
            if (added)
                m_part.units.push_back(it->first);
            s.m_recordUnit[pos] = it->second;
        }
        for (std::size_t c = 0; c < m_l.m_classes.size(); ++c) {
            const int col = m_l.m_classColumn + static_cast<int>(c);
            if (!m_l.m_classes[c]->labels.empty()) {
                const int code = sqlite3_column_int(st, col) - 1;
                m_l.m_codes[c][pos] = static_cast<std::uint8_t>(code);
                continue;
            }
            bool added = false;
            const std::uint32_t k = m_part.classes[c].find(detail::readKey(st, col, true), added);
            if (k > 255)
                m_part.overflow[c] = true;
            m_l.m_codes[c][pos] = static_cast<std::uint8_t>(k);
        }
    }

    void done() override { flush(); }

private:
    /// Puts the bits gathered for the current word into the columns' facts; the first and last
    /// words of the range may hold records of the neighbouring ranges.
    void flush() {
        const bool shared = m_word == m_firstWord || m_word == m_lastWord;
        for (int c = 0; c < m_l.m_numbers; ++c) {
            ColumnFacts& f = m_l.facts(c);
            for (auto [local, set] :
                 {std::pair{&m_nulls[static_cast<size_t>(c)], &f.nulls},
                  std::pair{&m_integers[static_cast<size_t>(c)], &f.integers}}) {
                if (!*local)
                    continue;
                std::uint64_t& w = set->words()[m_word];
                if (shared)
                    std::atomic_ref<std::uint64_t>(w).fetch_or(*local, std::memory_order_relaxed);
                else
                    w |= *local;
                *local = 0;
            }
        }
    }

    StoreLoader& m_l;
    Part& m_part;
    std::vector<double*> m_cols;
    std::vector<std::uint64_t> m_nulls, m_integers; // the current word's bits, by column
    std::size_t m_firstWord, m_lastWord, m_word;
    std::unordered_map<UnitKey, std::uint32_t, UnitHash> m_units;
};

// Called on the thread that reads the range. A range without records still gets a sink, whose
// constructor sizes the Part's lists, so the finishing steps can index them.
std::unique_ptr<detail::RowSink> StoreLoader::makeSink(int part, std::size_t first,
                                                       std::size_t count) {
    Part& p = m_parts[static_cast<size_t>(part)];
    p.used = true;
    p.first = first;
    p.count = count;
    return std::make_unique<Sink>(*this, p);
}

// A code outside the list, a negative one included, makes at() throw std::out_of_range.
QString Classification::label(int code) const {
    const QVariant& v = values.at(static_cast<size_t>(code));
    return v.isNull() ? QString() : v.toString();
}

std::shared_ptr<const SurveyStore> SurveyStore::load(const QString& path,
                                                     const WorkOptions& options) {
    checkStop(options);
    StoreLoader loader(path, options);
    try {
        return loader.run();
    } catch (const std::bad_alloc&) {
        throw OutOfMemory(loader.records());
    }
}

// The pointer leads into the store and is valid as long as the store is.
const Classification* SurveyStore::classification(QStringView name) const {
    for (const Classification& c : m_classes)
        if (name.compare(c.name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

std::optional<NumberColumn> SurveyStore::numberColumn(QStringView name) const {
    for (int v = 0; v < kColumnVarCount; ++v)
        if (name.compare(varColumn(static_cast<Var>(v)), Qt::CaseInsensitive) == 0)
            return NumberColumn{m_columns[static_cast<size_t>(v)],
                                &m_facts[static_cast<size_t>(v)]};
    for (const Optional& o : m_optional)
        if (name.compare(o.name, Qt::CaseInsensitive) == 0)
            return NumberColumn{o.values, &o.facts};
    return std::nullopt;
}

std::size_t SurveyStore::memoryBytes() const {
    std::size_t b = 0;
    for (const auto& c : m_columns)
        b += c.capacity() * sizeof(double);
    auto bits = [](const ColumnFacts& f) {
        return (f.nulls.words().size() + f.integers.words().size()) * sizeof(std::uint64_t);
    };
    for (const ColumnFacts& f : m_facts)
        b += bits(f);
    for (const Optional& o : m_optional)
        b += o.values.capacity() * sizeof(double) + bits(o.facts);
    b += m_recordUnit.capacity() * sizeof(std::uint32_t);
    b += (m_unitStratum.capacity() + m_unitRecords.capacity() + m_strataUnits.capacity() +
          m_strataFirst.capacity()) *
         sizeof(std::uint32_t);
    for (const Classification& c : m_classes)
        b += c.codes.capacity();
    return b;
}

} // namespace kesta
