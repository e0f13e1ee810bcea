#pragma once
// The column store's answers to the program's statements on `main` (core/answers.h). The
// statement's select list, GROUP BY and ORDER BY are read from its text; its WHERE clause is
// the criteria it was composed from, as a record bitmap (survey/bitmaps.h). Every sum is worked
// out as SQLite 3.40's sum() works it out over a full scan of the table: plain double addition
// in rowid order, integers added as integers where every value summed is one, Null where no
// value is summed; quotients and sums of sums follow SQL's arithmetic (Null in, Null out; a
// division by zero is Null). So the result is the engine's, to the last bit.
//
//     if (const auto a = StoreAnswer::plan(*store, *bitmaps, question))   // on any thread
//         const Snapshot s = a->run();                                     // the engine's rows

#include "core/answers.h"
#include "survey/bitmaps.h"
#include "survey/store.h"
#include "survey/work.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace kesta {

class StoreAnswer {
public:
    /// How the store answers `q`; nullopt where it cannot: a statement it does not read (only
    /// sums of its number columns, their sums, differences, products and quotients, numbers,
    /// the grouped columns, GROUP BY and ORDER BY of its classifications), a column it does not
    /// hold, criteria whose clause is no valid SQL, or a statement that is not that of the
    /// criteria. The engine then runs the statement, and fails it in its own words.
    static std::optional<StoreAnswer> plan(const SurveyStore& store, const BoxBitmaps& bitmaps,
                                           const SurveyQuestion& q);

    /// The statement's rows. Throws Error "integer overflow" where the engine's sum of integers
    /// would overflow, and Cancelled when options.stop is requested.
    Snapshot run(const WorkOptions& options = {}) const;

    /// The records the statement reads.
    std::size_t records() const { return m_records; }

    struct Expr;
    struct Item {
        QString name; // the result column's name
        std::shared_ptr<const Expr> expr;
    };

private:
    StoreAnswer() = default;

    const SurveyStore* m_store = nullptr;
    std::shared_ptr<const RecordSet> m_domain;
    std::size_t m_records = 0;
    std::vector<Item> m_items;
    std::vector<QString> m_sums;                  // the columns summed, by name
    std::vector<const Classification*> m_groupBy; // in the statement's order
    std::vector<int> m_orderBy;                   // indices into m_groupBy
};

} // namespace kesta
