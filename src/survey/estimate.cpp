#include "survey/estimate.h"

#include "survey/parallel.h"
#include "survey/variance.h"

#include <algorithm>

namespace kesta {
namespace {

constexpr std::size_t kWordsBetweenChecks = 1024; // 65,536 records
constexpr std::size_t kBatchBytes = 16u << 20;    // the sums of one batch of units
constexpr std::size_t kWorkPerThread = 4u << 20;  // slot updates that pay for a thread
constexpr std::size_t kMinBlock = 4096;           // records of a block, approximate design
// Bounds the memory of the sums, which grows with the number of blocks and not with the records.
constexpr std::size_t kMaxBlocks = 512;

/// Where a record goes: the cell of its row and column codes, or -1 for none.
struct Cells {
    int rows = 1, cols = 1;
    const std::uint8_t* rowCodes = nullptr; // null: one row
    const std::uint8_t* colCodes = nullptr; // null: one column
    int count() const { return rows * cols; }
    // With 4 columns, row code 1 and column code 2 give cell 6. A code at or past the count puts
    // the record in no cell, and so in no margin either, since margins are added up from cells.
    int operator()(std::size_t i) const {
        int r = 0, c = 0;
        if (rowCodes && (r = rowCodes[i]) >= rows)
            return -1;
        if (colCodes && (c = colCodes[i]) >= cols)
            return -1;
        return r * cols + c;
    }
};

/// One pass over a domain's records: the sums of every cell (and, with margins, of every row,
/// column and the whole table) per block of the design. A block is a sample unit, or in the
/// approximate design a fixed run of records, whose own records are its units: there the sums
/// of products give the centred cross-products directly. Each block's sums are added in rowid
/// order, blocks are combined in block order: the same sums for any number of threads.
class Pass {
public:
    Pass(const SurveyStore& store, const FigurePlan& plan, Cells cells, bool margins)
        : m_store(store), m_plan(plan), m_cells(cells), m_margins(margins) {
        m_approx = store.approximateDesign();
        m_k = static_cast<int>(plan.variables().size());
        m_np = static_cast<int>(plan.pairs().size());
        // Pointers into the store's columns: the store must outlive the Pass and keep its columns
        // in place.
        for (int j = 0; j < m_k; ++j)
            m_col.push_back(store.column(plan.variables()[static_cast<size_t>(j)]).data());
        m_weight = store.column(Var::adjwt5).data();
        m_invOf.assign(static_cast<size_t>(m_np), -1);
        // A pair that includes the weight needs no sum of its own, because x * w / w is x:
        // addCounts() takes the total of the other variable. The remaining pairs are numbered here
        // and get a slot each.
        for (int p = 0; p < m_np; ++p)
            if (plan.otherThanWeight(static_cast<size_t>(p)) < 0) {
                m_invOf[static_cast<size_t>(p)] = static_cast<int>(m_invA.size());
                m_invA.push_back(plan.pairs()[static_cast<size_t>(p)].first);
                m_invB.push_back(plan.pairs()[static_cast<size_t>(p)].second);
            }
        m_ni = static_cast<int>(m_invA.size());
        // The slots of a block and domain are the totals, the x_a x_b / adjwt5 sums, the products
        // (approximate design only), the non-zero counts and the record count. With 3 variables
        // and 4 pairs, 2 of them without the weight, the record count is slot 8 of 9, or slot 12
        // of 13 in the approximate design.
        m_offM = m_k + m_ni;
        m_offNz = m_offM + (m_approx ? m_np : 0);
        m_offRec = m_offNz + m_k;
        m_slots = m_offRec + 1;
        // The margins follow the cells in the order rows, columns, total; fillMargins() and
        // crossTable() count on the same numbering.
        m_domains = cells.count() + (margins ? cells.rows + cells.cols + 1 : 0);
        sums.resize(static_cast<size_t>(m_domains));
        units.assign(static_cast<size_t>(m_domains), 0);
        strata.assign(static_cast<size_t>(m_domains), 0);
        for (DomainSums& d : sums) {
            d.nonZero.assign(static_cast<size_t>(m_k), 0.0);
            d.inverse.assign(static_cast<size_t>(m_np), 0.0);
        }
    }

    // Serves one call per Pass, since the sums and the lists of strata are added to and not
    // cleared first.
    void run(const RecordSet& domain, const WorkOptions& options) {
        if (domain.size() != m_store.records())
            throw Error(QStringLiteral("The records are not those of the survey table read."));
        checkStop(options);
        // Counted in slot updates, so a long plan over few records may still earn several threads.
        const std::size_t work = domain.count() * static_cast<std::size_t>(m_slots);
        m_threads = threadsFor(options, work, kWorkPerThread);
        if (m_approx)
            runApproximate(domain, options);
        else
            runDesign(domain, options);
    }

    std::vector<DomainSums> sums;   // per domain: cells, then rows, columns and the total
    std::vector<int> units, strata; // per domain: units and strata holding its records

private:
    // The slots of one block lie together, domain after domain. Threads that work on different
    // blocks therefore write to separate parts of the array.
    double* slot(std::vector<double>& s, std::size_t block, int d) const {
        return s.data() + (block * static_cast<std::size_t>(m_domains) + static_cast<size_t>(d)) *
                              static_cast<std::size_t>(m_slots);
    }

    void add(double* s, std::size_t i) const {
        // Pairs index this array by the variable's place in the plan, which is also its slot among
        // the totals.
        double x[kVarCount];
        for (int j = 0; j < m_k; ++j)
            x[j] = m_col[static_cast<size_t>(j)][i];
        for (int j = 0; j < m_k; ++j)
            s[j] += x[j];
        // As in SQL, a record whose weight is 0 (or Null) adds nothing to x_a x_b / adjwt5.
        // Divided, not multiplied by 1 / w, to round as SQL's 1.0 * x_a * x_b / adjwt5 does:
        // the design effect of a ratio takes a difference of these sums.
        if (const double w = m_weight[i]; w != 0)
            for (int q = 0; q < m_ni; ++q)
                s[m_k + q] +=
                    x[m_invA[static_cast<size_t>(q)]] * x[m_invB[static_cast<size_t>(q)]] / w;
        // Products of single records are needed only where the records are the units. In the
        // design case the products are of unit totals, which are known only once the scan is
        // complete.
        if (m_approx)
            for (int p = 0; p < m_np; ++p) {
                const auto [a, b] = m_plan.pairs()[static_cast<size_t>(p)];
                s[m_offM + p] += x[a] * x[b];
            }
        for (int j = 0; j < m_k; ++j)
            s[m_offNz + j] += x[j] != 0 ? 1.0 : 0.0;
        s[m_offRec] += 1;
    }

    /// Adds the margins of one block from its cells.
    void fillMargins(std::vector<double>& s, std::size_t block) const {
        // Must run once per block, after its records have been added and before the strata are
        // formed from it.
        if (!m_margins)
            return;
        const int cells = m_cells.count();
        for (int r = 0; r < m_cells.rows; ++r)
            for (int c = 0; c < m_cells.cols; ++c) {
                const double* cell = slot(s, block, r * m_cells.cols + c);
                // In a table of 2 rows and 3 columns, the cell in row 1 and column 2 is domain 5
                // and adds to domain 7 (its row), 10 (its column) and 11 (the total).
                for (int d : {cells + r, cells + m_cells.rows + c, m_domains - 1}) {
                    double* m = slot(s, block, d);
                    for (int j = 0; j < m_slots; ++j)
                        m[j] += cell[j];
                }
            }
    }

    /// Adds a block's domain-wide sums: records, non-zero counts, sums of x_a x_b / adjwt5.
    void addCounts(DomainSums& d, const double* s) const {
        d.records += s[m_offRec];
        for (int j = 0; j < m_k; ++j)
            d.nonZero[static_cast<size_t>(j)] += s[m_offNz + j];
        for (int p = 0; p < m_np; ++p) {
            // Not negative when the pair holds the weight: the slot of the other variable's total
            // then already is the sum wanted.
            const int other = m_plan.otherThanWeight(static_cast<size_t>(p));
            d.inverse[static_cast<size_t>(p)] +=
                other < 0 ? s[m_k + m_invOf[static_cast<size_t>(p)]] : s[other];
        }
    }

    // Replaces the count made by add(), which leaves out records with a weight of 0. It comes last
    // because d.records must be complete.
    void finishCounts() {
        // Every record of a domain has a weight: the weight's count is the domain's records.
        for (int j = 0; j < m_k; ++j)
            if (m_plan.variables()[static_cast<size_t>(j)] == Var::adjwt5)
                for (DomainSums& d : sums)
                    d.nonZero[static_cast<size_t>(j)] = d.records;
    }

    void runDesign(const RecordSet& domain, const WorkOptions& options) {
        const auto first = m_store.strataFirstUnit();
        const auto unitRecords = m_store.unitRecords();
        const std::size_t perUnit = static_cast<std::size_t>(m_domains * m_slots) * sizeof(double);
        const std::size_t strataCount = m_store.strataCount();
        const std::size_t batchUnits = std::max<std::size_t>(kBatchBytes / perUnit, 1);

        // Batches of units whose sums are held at once: whole strata, as many as fit, or the
        // pieces of a stratum too large for one. Each is cut into parts, runs of units with
        // about equal records, one a thread. A unit's sums are those of its records in rowid
        // order, whichever part adds them, so the cut (here the one place where the number of
        // threads enters) changes no figure.
        struct Batch {
            std::size_t h0, h1, u0, u1;
            bool piece;                   // of one stratum, which other batches hold the rest of
            std::vector<std::size_t> cut; // the parts' first units, and u1
            std::size_t firstPart = 0;
        };
        std::vector<Batch> batches;
        for (std::size_t h0 = 0; h0 < strataCount;) {
            if (first[h0 + 1] - first[h0] > batchUnits) {
                for (std::size_t u = first[h0]; u < first[h0 + 1]; u += batchUnits)
                    batches.push_back({h0,
                                       h0 + 1,
                                       u,
                                       std::min<std::size_t>(u + batchUnits, first[h0 + 1]),
                                       true,
                                       {},
                                       0});
                ++h0;
                continue;
            }
            std::size_t h1 = h0 + 1;
            while (h1 < strataCount && first[h1 + 1] - first[h0] <= batchUnits)
                ++h1;
            batches.push_back({h0, h1, first[h0], first[h1], false, {}, 0});
            h0 = h1;
        }
        std::vector<std::uint32_t> partOf(m_store.unitCount());
        std::size_t parts = 0, largest = 0;
        for (Batch& b : batches) {
            const int threads = static_cast<int>(std::min<std::size_t>(
                static_cast<std::size_t>(m_threads), std::max<std::size_t>(b.u1 - b.u0, 1)));
            b.cut = {b.u0};
            std::size_t batchRecords = 0;
            for (std::size_t u = b.u0; u < b.u1; ++u)
                batchRecords += unitRecords[u];
            std::size_t seen = 0;
            for (std::size_t u = b.u0; u < b.u1 && static_cast<int>(b.cut.size()) < threads; ++u) {
                seen += unitRecords[u];
                if (seen * static_cast<std::size_t>(threads) >= batchRecords * b.cut.size())
                    b.cut.push_back(u + 1);
            }
            while (b.cut.size() <= static_cast<size_t>(threads))
                b.cut.push_back(b.u1);
            b.cut.back() = b.u1;
            b.firstPart = parts;
            for (std::size_t t = 0; t + 1 < b.cut.size(); ++t)
                for (std::size_t u = b.cut[t]; u < b.cut[t + 1]; ++u)
                    partOf[u] = static_cast<std::uint32_t>(parts + t);
            parts += b.cut.size() - 1;
            largest = std::max(largest, b.u1 - b.u0);
        }

        // The domain's records by part, read once: chunks of the domain read on threads of
        // their own, each listing its records by part; a part's records are its lists in the
        // order of the chunks, which is rowid order.
        const auto words = domain.words();
        const std::uint32_t* unit = m_store.recordUnits().data();
        const std::size_t chunks = static_cast<std::size_t>(std::max(m_threads, 1));
        std::vector<std::vector<std::vector<std::uint32_t>>> lists(
            chunks, std::vector<std::vector<std::uint32_t>>(parts));
        detail::runParts(chunks, m_threads, [&](std::size_t c) {
            const std::size_t w0 = words.size() * c / chunks, w1 = words.size() * (c + 1) / chunks;
            for (std::size_t w = w0; w < w1; ++w) {
                if ((w - w0) % kWordsBetweenChecks == 0)
                    checkStop(options);
                for (std::uint64_t bits = words[w]; bits; bits &= bits - 1) {
                    const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                    lists[c][partOf[unit[i]]].push_back(static_cast<std::uint32_t>(i));
                }
            }
        });

        // The sums of a batch's units, in one buffer for every batch; only the units that hold
        // records of the domain are written, read and cleared again.
        const std::size_t block = static_cast<std::size_t>(m_domains * m_slots);
        std::vector<double> s(largest * block, 0.0);
        std::vector<char> touched(largest, 0);
        auto fill = [&](const Batch& b) {
            const std::size_t batchParts = b.cut.size() - 1;
            detail::runParts(batchParts, static_cast<int>(batchParts), [&](std::size_t t) {
                checkStop(options);
                for (const auto& chunk : lists)
                    for (const std::uint32_t i : chunk[b.firstPart + t])
                        if (const int d = m_cells(i); d >= 0) {
                            add(slot(s, unit[i] - b.u0, d), i);
                            touched[unit[i] - b.u0] = 1;
                        }
            });
            for (std::size_t u = 0; u < b.u1 - b.u0; ++u)
                if (touched[u])
                    fillMargins(s, u);
        };
        auto clear = [&](const Batch& b) {
            for (std::size_t u = 0; u < b.u1 - b.u0; ++u)
                if (touched[u]) {
                    std::fill_n(s.begin() + static_cast<std::ptrdiff_t>(u * block), block, 0.0);
                    touched[u] = 0;
                }
        };
        for (std::size_t i = 0; i < batches.size();) {
            const Batch& b = batches[i];
            if (!b.piece) {
                fill(b);
                for (std::size_t h = b.h0; h < b.h1; ++h) {
                    StratumPass st(*this, static_cast<double>(first[h + 1] - first[h]));
                    st.sums(s, touched, first[h] - b.u0, first[h + 1] - b.u0);
                    st.centre();
                    st.cross(s, touched, first[h] - b.u0, first[h + 1] - b.u0);
                    st.finish();
                }
                clear(b);
                ++i;
                continue;
            }
            // A stratum in pieces: its sums, then its centred cross-products, each piece's
            // sums made again for the second, as they were for the first.
            std::size_t j = i;
            while (j < batches.size() && batches[j].piece && batches[j].h0 == b.h0)
                ++j;
            StratumPass st(*this, static_cast<double>(first[b.h0 + 1] - first[b.h0]));
            for (std::size_t k = i; k < j; ++k) {
                fill(batches[k]);
                st.sums(s, touched, 0, batches[k].u1 - batches[k].u0);
                clear(batches[k]);
            }
            st.centre();
            for (std::size_t k = i; k < j; ++k) {
                fill(batches[k]);
                st.cross(s, touched, 0, batches[k].u1 - batches[k].u0);
                clear(batches[k]);
            }
            st.finish();
            i = j;
        }
        // A domain without records has no stratum sums at all, as the SQL estimator, which
        // finds no unit of it, has none.
        for (DomainSums& d : sums)
            if (d.records == 0)
                d.strata.clear();
        finishCounts();
    }

    /// One stratum's sums for every domain, from the units' sums given in runs: the sums of
    /// the units and their counts first, then the cross-products centred on the means, over
    /// all the stratum's units (two passes, for accuracy). A unit without records of the
    /// domain has totals of 0: it adds nothing to the sums and is not read for them, and its
    /// products of the means are added in its place among the units. Each unit's slots of
    /// every domain are read together.
    class StratumPass {
    public:
        StratumPass(Pass& pass, double units)
            : m_p(pass), m_st(static_cast<size_t>(pass.m_domains)) {
            for (StratumSums& x : m_st) {
                x.units = units;
                x.sum.assign(static_cast<size_t>(pass.m_k), 0.0);
                x.cross.assign(static_cast<size_t>(pass.m_np), 0.0);
            }
        }
        void sums(std::vector<double>& s, const std::vector<char>& touched, std::size_t b0,
                  std::size_t b1) {
            for (std::size_t b = b0; b < b1; ++b)
                for (int d = 0; touched[b] && d < m_p.m_domains; ++d) {
                    StratumSums& x = m_st[static_cast<size_t>(d)];
                    const double* t = m_p.slot(s, b, d);
                    if (t[m_p.m_offRec] > 0) {
                        x.domain = true;
                        x.domainUnits += 1;
                        ++m_p.units[static_cast<size_t>(d)];
                    }
                    for (int j = 0; j < m_p.m_k; ++j)
                        x.sum[static_cast<size_t>(j)] += t[j];
                    m_p.addCounts(m_p.sums[static_cast<size_t>(d)], t);
                }
        }
        void centre() {
            m_mean.resize(static_cast<size_t>(m_p.m_domains * m_p.m_k));
            for (int d = 0; d < m_p.m_domains; ++d)
                for (int j = 0; j < m_p.m_k; ++j)
                    m_mean[static_cast<size_t>(d * m_p.m_k + j)] =
                        m_st[static_cast<size_t>(d)].sum[static_cast<size_t>(j)] /
                        m_st[static_cast<size_t>(d)].units;
        }
        void cross(std::vector<double>& s, const std::vector<char>& touched, std::size_t b0,
                   std::size_t b1) {
            const auto& pairs = m_p.m_plan.pairs();
            for (std::size_t b = b0; b < b1; ++b)
                for (int d = 0; d < m_p.m_domains; ++d) {
                    const double* m = m_mean.data() + d * m_p.m_k;
                    std::vector<double>& cross = m_st[static_cast<size_t>(d)].cross;
                    // A unit without records of the domain is read as the zeros it holds.
                    const double* t = touched[b] ? m_p.slot(s, b, d) : nullptr;
                    for (int q = 0; q < m_p.m_np; ++q) {
                        const auto [a, c] = pairs[static_cast<size_t>(q)];
                        cross[static_cast<size_t>(q)] +=
                            t ? (t[a] - m[a]) * (t[c] - m[c]) : (0.0 - m[a]) * (0.0 - m[c]);
                    }
                }
        }
        void finish() {
            for (int d = 0; d < m_p.m_domains; ++d) {
                if (m_st[static_cast<size_t>(d)].domain)
                    ++m_p.strata[static_cast<size_t>(d)];
                m_p.sums[static_cast<size_t>(d)].strata.push_back(
                    std::move(m_st[static_cast<size_t>(d)]));
            }
        }

    private:
        Pass& m_p;
        std::vector<StratumSums> m_st;
        std::vector<double> m_mean;
    };

    void runApproximate(const RecordSet& domain, const WorkOptions& options) {
        const std::size_t n = m_store.records();
        const std::size_t block =
            std::max(kMinBlock, ((n + kMaxBlocks - 1) / kMaxBlocks + 63) / 64 * 64);
        const std::size_t blocks = std::max<std::size_t>((n + block - 1) / block, 1);
        std::vector<double> s(blocks * static_cast<std::size_t>(m_domains * m_slots), 0.0);
        const int threads =
            static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(m_threads), blocks));
        const auto words = domain.words();
        detail::runParts(blocks, threads, [&](std::size_t b) {
            const std::size_t w0 = std::min(b * block / 64, words.size()),
                              w1 = std::min((b + 1) * block / 64, words.size());
            for (std::size_t w = w0; w < w1; ++w) {
                if ((w - w0) % kWordsBetweenChecks == 0)
                    checkStop(options);
                for (std::uint64_t bits = words[w]; bits; bits &= bits - 1) {
                    const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                    if (const int d = m_cells(i); d >= 0)
                        add(slot(s, i / block, d), i);
                }
            }
        });
        for (std::size_t b = 0; b < blocks; ++b)
            fillMargins(s, b);
        // One stratum whose units are the records: every record of the sample, those outside
        // the domain with a total of 0.
        for (int d = 0; d < m_domains; ++d) {
            DomainSums& ds = sums[static_cast<size_t>(d)];
            StratumSums st;
            st.units = m_store.sample().records;
            st.sum.assign(static_cast<size_t>(m_k), 0.0);
            st.cross.assign(static_cast<size_t>(m_np), 0.0);
            for (std::size_t b = 0; b < blocks; ++b) {
                const double* t = slot(s, b, d);
                for (int j = 0; j < m_k; ++j)
                    st.sum[static_cast<size_t>(j)] += t[j];
                for (int p = 0; p < m_np; ++p)
                    st.cross[static_cast<size_t>(p)] += t[m_offM + p];
                addCounts(ds, t);
            }
            st.domain = ds.records > 0;
            st.domainUnits = ds.records;
            for (int p = 0; p < m_np; ++p) {
                const auto [a, c] = m_plan.pairs()[static_cast<size_t>(p)];
                st.cross[static_cast<size_t>(p)] -=
                    st.units > 0
                        ? st.sum[static_cast<size_t>(a)] * st.sum[static_cast<size_t>(c)] / st.units
                        : 0.0;
            }
            units[static_cast<size_t>(d)] = static_cast<int>(ds.records);
            strata[static_cast<size_t>(d)] = st.domain ? 1 : 0;
            ds.strata.push_back(std::move(st));
        }
        finishCounts();
    }

    const SurveyStore& m_store;
    const FigurePlan& m_plan;
    Cells m_cells;
    bool m_margins;
    bool m_approx = false;
    int m_k = 0, m_np = 0, m_ni = 0;
    // Places within the slots of one block and domain, followed by the number of slots and of
    // domains.
    int m_offM = 0, m_offNz = 0, m_offRec = 0, m_slots = 0, m_domains = 0;
    int m_threads = 1;
    std::vector<const double*> m_col;
    const double* m_weight = nullptr;
    std::vector<int> m_invA, m_invB, m_invOf;
};

// For plans of one measure: it reads the first item only. `d` is a domain number of the pass.
CellEstimate cellEstimate(const Pass& pass, const FigurePlan& plan, int d, const Sample& sample,
                          const QString& id) {
    CellEstimate c;
    const DomainSums& s = pass.sums[static_cast<size_t>(d)];
    c.figure = computeFigure(plan.items().front(), s, sample);
    c.figure.id = id;
    c.records = static_cast<std::size_t>(s.records);
    c.units = pass.units[static_cast<size_t>(d)];
    c.strata = pass.strata[static_cast<size_t>(d)];
    return c;
}

/// Single-unit strata holding records of any of the domains.
int singleUnitStrataOf(const Pass& pass, const std::vector<int>& domains) {
    int n = 0;
    // The number of strata is taken from the first domain and used for the others, whose lists
    // must be as long. A design-based pass empties the list of a domain without records, so such a
    // domain must not be mixed with others.
    const std::size_t strata = domains.empty() ? 0 : pass.sums[domains.front()].strata.size();
    for (std::size_t h = 0; h < strata; ++h) {
        // A stratum counts once, however many of the domains have records in it.
        const bool any = std::any_of(domains.begin(), domains.end(), [&](int d) {
            const StratumSums& st = pass.sums[static_cast<size_t>(d)].strata[h];
            return st.units == 1 && st.domain;
        });
        n += any ? 1 : 0;
    }
    return n;
}

} // namespace

Reliability estimateReliability(const SurveyStore& store, const RecordSet& domain,
                                const WorkOptions& options) {
    FigurePlan plan;
    const auto figures = reliabilityFigures();
    // Items are added in the order of `figures`, so that one index below serves both lists.
    for (const FigureDef& f : figures)
        plan.add(f.id, f.label, f.measure);
    Pass pass(store, plan, Cells{}, false);
    pass.run(domain, options);

    Reliability out;
    out.design.approximateDesign = store.approximateDesign();
    // The sizes here must cover the rows and columns named in the figure definitions, which are
    // used as indexes without a check.
    out.panel.resize(5);
    out.grids[0].assign(7, std::vector<Figure>(4));
    out.grids[1].assign(7, std::vector<Figure>(4));
    out.grids[2].assign(5, std::vector<Figure>(3));
    const DomainSums& d = pass.sums.front();
    out.design.singleUnitStrata = singleUnitStrata(d);
    for (size_t i = 0; i < plan.items().size(); ++i) {
        const Figure f = computeFigure(plan.items()[i], d, store.sample());
        const FigureDef& p = figures[i];
        // A negative grid marks a figure of the panel, whose rows count from 0. Rows and columns
        // of a grid count from 1: row 1, column 1 goes to place [0][0].
        if (p.grid < 0)
            out.panel[static_cast<size_t>(p.row)] = f;
        else
            out.grids[static_cast<size_t>(p.grid)][static_cast<size_t>(p.row - 1)]
                     [static_cast<size_t>(p.col - 1)] = f;
    }
    return out;
}

BarsReliability distributionReliability(const SurveyStore& store, const RecordSet& domain,
                                        const QString& kind, const QString& measureEntry,
                                        const WorkOptions& options) {
    BarsReliability out;
    out.design.approximateDesign = store.approximateDesign();
    FigurePlan plan;
    // The fuel split is several measures over one domain, so a single cell is enough. The other
    // kinds are one measure over many domains, one for each value of the column.
    if (kind == QLatin1String("fuel")) {
        for (const FigureDef& f : fuelSplitFigures())
            plan.add(f.id, f.label, f.measure);
        Pass pass(store, plan, Cells{}, false);
        pass.run(domain, options);
        out.design.singleUnitStrata = singleUnitStrata(pass.sums.front());
        for (const FigurePlan::Item& it : plan.items())
            out.bars.push_back(computeFigure(it, pass.sums.front(), store.sample()));
        return out;
    }

    const QString column = distributionColumn(kind);
    if (column.isEmpty())
        throw Error(QStringLiteral("Unknown distribution: ") + kind);
    const Measure* m = distributionMeasure(measureEntry);
    if (!m)
        throw Error(QStringLiteral("Unknown measure: ") + measureEntry);
    // Looked up before the pass starts, so a column the store lacks ends in an error and not in an
    // empty chart.
    const Classification* groups = store.classification(column);
    if (!groups)
        throw Error(QStringLiteral("The database %1 lacks something the program reads (%2).")
                        .arg(store.path(), column));
    plan.add({}, {}, *m);
    Cells cells;
    cells.rows = static_cast<int>(groups->values.size());
    // The codes are read in place, so the classification has to stay alive until the pass has run.
    cells.rowCodes = groups->codes.data();
    Pass pass(store, plan, cells, false);
    pass.run(domain, options);
    std::vector<int> shown;
    for (int g = 0; g < cells.rows; ++g) {
        const DomainSums& s = pass.sums[static_cast<size_t>(g)];
        if (s.records <= 0) // the chart shows only values with buildings of the set
            continue;
        Figure f = computeFigure(plan.items().front(), s, store.sample());
        f.label = groups->label(g);
        f.id = kind + QLatin1Char(':') + f.label;
        out.bars.push_back(f);
        shown.push_back(g);
    }
    // Limited to the groups shown: those have records, and so complete lists of strata to compare.
    out.design.singleUnitStrata = singleUnitStrataOf(pass, shown);
    return out;
}

// Runs on the calling thread without a Pass. The domain must be a set over this store's records,
// as its positions index the columns directly.
LiveCount liveCount(const SurveyStore& store, const RecordSet& domain) {
    LiveCount c;
    const double* n = store.column(Var::n).data();
    const double* w = store.column(Var::adjwt5).data();
    domain.forEach([&](std::size_t i) {
        ++c.records;
        c.surveyed += n[i];
        c.weighted += w[i];
    });
    return c;
}

CrossTable crossTable(const SurveyStore& store, const RecordSet& domain, const Measure& measure,
                      std::span<const std::uint8_t> rowCodes, int rows,
                      std::span<const std::uint8_t> colCodes, int cols,
                      const WorkOptions& options) {
    // Codes are read by record position without further checks, so both lists and the domain must
    // be as long as the store. A table of one row or one column is allowed.
    if (rows < 1 || cols < 1 || rowCodes.size() != store.records() ||
        colCodes.size() != store.records() || domain.size() != store.records())
        throw Error(QStringLiteral("A table needs a row and a column code for every record."));
    FigurePlan plan;
    plan.add({}, {}, measure);
    Cells cells{rows, cols, rowCodes.data(), colCodes.data()};
    Pass pass(store, plan, cells, true);
    pass.run(domain, options);

    CrossTable t;
    t.rows = rows;
    t.cols = cols;
    const Sample sample = store.sample();
    // Row by row, so the cell in row r and column c is found at r * cols + c, the same number as
    // its domain in the pass.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            t.cells.push_back(cellEstimate(pass, plan, r * cols + c, sample,
                                           QStringLiteral("cell:%1:%2").arg(r).arg(c)));
    for (int r = 0; r < rows; ++r)
        t.rowMargins.push_back(
            cellEstimate(pass, plan, rows * cols + r, sample, QStringLiteral("row:%1").arg(r)));
    for (int c = 0; c < cols; ++c)
        t.colMargins.push_back(cellEstimate(pass, plan, rows * cols + rows + c, sample,
                                            QStringLiteral("col:%1").arg(c)));
    // The last domain: 11 for 2 rows and 3 columns, after 6 cells and 5 margins.
    const int all = rows * cols + rows + cols;
    t.total = cellEstimate(pass, plan, all, sample, QStringLiteral("total"));
    t.design.approximateDesign = store.approximateDesign();
    // Counted on the total alone, which holds the records of every cell, so no stratum is missed
    // or counted twice.
    t.design.singleUnitStrata = singleUnitStrataOf(pass, {all});
    return t;
}

CrossTable crossTable(const SurveyStore& store, const RecordSet& domain, const Measure& measure,
                      const Classification& rows, const Classification& cols,
                      const WorkOptions& options) {
    // The number of values sets the size of the table, so a code past a classification's last
    // value leaves the record out.
    return crossTable(store, domain, measure, rows.codes, static_cast<int>(rows.values.size()),
                      cols.codes, static_cast<int>(cols.values.size()), options);
}

} // namespace kesta
