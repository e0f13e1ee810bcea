#include "survey/shares.h"

#include "survey/interval.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace kesta {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kRecordsBetweenChecks = 65536;

/// Per stratum and per figure of the table (cells and margins), the sums over the stratum's
/// units of the unit totals t_k, of their squares, and of their products with the totals of
/// the cell's row margin and column margin; units without records of the table add nothing.
struct StratumSums {
    double units = 0;
    std::vector<double> sum, square, withRow, withCol;
};

class Gatherer {
public:
    Gatherer(int rows, int cols) : m_rows(rows), m_cols(cols), m_k((rows + 1) * (cols + 1)) {
        m_total.assign(static_cast<size_t>(m_k), 0.0);
        m_touched.reserve(static_cast<size_t>(m_k));
        records.assign(static_cast<size_t>(m_k), 0);
        reporting.assign(static_cast<size_t>(m_k), 0);
        units.assign(static_cast<size_t>(m_k), 0);
        strata.assign(static_cast<size_t>(m_k), 0);
        m_inStratum.assign(static_cast<size_t>(m_k), false);
        m_marked.assign(static_cast<size_t>(m_k), false);
    }

    int index(int r, int c) const { return r * (m_cols + 1) + c; }

    void beginStratum(double units) {
        StratumSums s;
        s.units = units;
        for (auto* v : {&s.sum, &s.square, &s.withRow, &s.withCol})
            v->assign(static_cast<size_t>(m_k), 0.0);
        sums.push_back(std::move(s));
        std::fill(m_inStratum.begin(), m_inStratum.end(), false);
    }

    /// Adds a record of the cell (r, c) with value y to the unit being gathered.
    void add(int r, int c, double y) {
        for (int k : {index(r, c), index(r, m_cols), index(m_rows, c), index(m_rows, m_cols)}) {
            if (!m_marked[static_cast<size_t>(k)]) {
                m_marked[static_cast<size_t>(k)] = true;
                m_touched.push_back(k);
            }
            m_total[static_cast<size_t>(k)] += y;
            ++records[static_cast<size_t>(k)];
            reporting[static_cast<size_t>(k)] += y != 0 ? 1 : 0;
        }
    }

    /// Ends the unit: its totals go into the stratum's sums.
    void endUnit() {
        StratumSums& s = sums.back();
        for (int k : m_touched) {
            const auto kk = static_cast<size_t>(k);
            const int r = k / (m_cols + 1), c = k % (m_cols + 1);
            const double t = m_total[kk];
            s.sum[kk] += t;
            s.square[kk] += t * t;
            s.withRow[kk] += t * m_total[static_cast<size_t>(index(r, m_cols))];
            s.withCol[kk] += t * m_total[static_cast<size_t>(index(m_rows, c))];
            ++units[kk];
            if (!m_inStratum[kk]) {
                m_inStratum[kk] = true;
                ++strata[kk];
            }
        }
        for (int k : m_touched) {
            m_total[static_cast<size_t>(k)] = 0;
            m_marked[static_cast<size_t>(k)] = false;
        }
        m_touched.clear();
    }

    std::vector<StratumSums> sums;
    std::vector<std::int64_t> records, reporting, units, strata;

private:
    int m_rows, m_cols, m_k;
    std::vector<double> m_total; // the unit's totals
    std::vector<int> m_touched;
    std::vector<bool> m_marked, m_inStratum;
};

/// The share of figure k over figure d (its row or column margin), in percent.
Figure share(const Gatherer& g, int k, int d, bool byRow) {
    const auto kk = static_cast<size_t>(k), dd = static_cast<size_t>(d);
    double y = 0, x = 0;
    for (const StratumSums& s : g.sums) {
        y += s.sum[kk];
        x += s.sum[dd];
    }
    Figure f;
    f.n = static_cast<int>(g.records[kk]);
    f.reporting = static_cast<int>(g.reporting[kk]);
    f.df = designDf(g.units[dd], g.strata[dd]);
    f.deff = kNone;
    if (x == 0) {
        f.estimate = f.se = f.rse = f.low = f.high = kNone;
        return f;
    }
    const double r = y / x;
    // v = sum over strata of n_h / (n_h - 1) * sum_i (z_hi - mean_h)^2 with z the unit totals
    // of (y_k - R y_d) / Y_d, units without records of the table included with z = 0.
    double v = 0;
    for (const StratumSums& s : g.sums) {
        if (s.units < 2)
            continue;
        const double cross = byRow ? s.withRow[kk] : s.withCol[kk];
        const double centred = s.sum[kk] - r * s.sum[dd];
        const double q =
            s.square[kk] - 2 * r * cross + r * r * s.square[dd] - centred * centred / s.units;
        v += s.units / (s.units - 1) * q / (x * x);
    }
    if (v < 0) // rounding, where the cell is all of its margin
        v = 0;
    f.estimate = 100 * r;
    f.se = 100 * std::sqrt(v);
    f.rse = f.estimate != 0 ? 100 * f.se / f.estimate : kNone;
    const Interval ci = shareInterval(f.estimate, f.se, f.df, 100);
    f.low = ci.low;
    f.high = ci.high;
    f.flag = (f.n > 0 && f.df < 1) || f.rse > 50 ? 2 : f.rse >= 25 ? 1 : 0;
    return f;
}

} // namespace

TableShares tableShares(const SurveyStore& store, const RecordSet& domain, const Measure& measure,
                        std::span<const std::uint8_t> rowCodes, int rows,
                        std::span<const std::uint8_t> colCodes, int cols,
                        const WorkOptions& options) {
    if (measure.den)
        throw Error(QStringLiteral("Percentages are those of a total."));
    const std::size_t n = store.records();
    if (rows < 1 || cols < 1 || rowCodes.size() != n || colCodes.size() != n || domain.size() != n)
        throw Error(QStringLiteral("A table needs a row and a column code for every record."));
    checkStop(options);
    const double* y = store.column(measure.num).data();
    Gatherer g(rows, cols);
    const auto inTable = [&](std::size_t i) { return rowCodes[i] < rows && colCodes[i] < cols; };
    const auto words = domain.words();
    if (store.approximateDesign()) {
        // One stratum whose units are the records: every record of the sample.
        g.beginStratum(store.sample().records);
        for (std::size_t w = 0; w < words.size(); ++w) {
            if (w % (kRecordsBetweenChecks / 64) == 0)
                checkStop(options);
            for (std::uint64_t bits = words[w]; bits; bits &= bits - 1) {
                const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
                if (!inTable(i))
                    continue;
                g.add(rowCodes[i], colCodes[i], y[i]);
                g.endUnit();
            }
        }
    } else {
        // The table's records by unit, each unit's in rowid order.
        const auto unitOf = store.recordUnits();
        const auto first = store.strataFirstUnit();
        std::vector<std::uint32_t> start(store.unitCount() + 1, 0);
        domain.forEach([&](std::size_t i) {
            if (inTable(i))
                ++start[unitOf[i] + 1];
        });
        for (std::size_t u = 0; u < store.unitCount(); ++u)
            start[u + 1] += start[u];
        std::vector<std::uint32_t> order(start.back());
        std::vector<std::uint32_t> next(start.begin(), start.end() - 1);
        domain.forEach([&](std::size_t i) {
            if (inTable(i))
                order[next[unitOf[i]]++] = static_cast<std::uint32_t>(i);
        });
        std::size_t done = 0;
        for (std::size_t h = 0; h < store.strataCount(); ++h) {
            checkStop(options);
            g.beginStratum(static_cast<double>(first[h + 1] - first[h]));
            for (std::size_t u = first[h]; u < first[h + 1]; ++u) {
                if (start[u] == start[u + 1])
                    continue;
                for (std::uint32_t k = start[u]; k < start[u + 1]; ++k) {
                    const std::uint32_t i = order[k];
                    g.add(rowCodes[i], colCodes[i], y[i]);
                }
                g.endUnit();
                done += start[u + 1] - start[u];
                if (done >= kRecordsBetweenChecks) {
                    checkStop(options);
                    done = 0;
                }
            }
        }
    }

    TableShares out;
    for (ShareTable* t : {&out.byRow, &out.byColumn}) {
        t->rows = rows;
        t->cols = cols;
    }
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            const int k = g.index(r, c);
            out.byRow.cells.push_back(share(g, k, g.index(r, cols), true));
            out.byColumn.cells.push_back(share(g, k, g.index(rows, c), false));
        }
    return out;
}

} // namespace kesta
