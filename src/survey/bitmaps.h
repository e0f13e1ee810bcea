#pragma once
// Record bitmaps of the criteria boxes: each box's predicate (the catalogue's, or for a code
// group the comparison the composer writes) evaluated by SQLite once per database, a record in
// the set when the predicate is true for it (Null makes a predicate false, as in a WHERE).
// A clause is then a bitmap: the boxes combine exactly as the composer joins their predicates
// (criteria/composer.h's ClauseParts), so select() gives the records the composer's WHERE clause
// selects.
//
// Immutable once built; any number of threads may read one at once.

#include "criteria/composer.h"
#include "survey/recordset.h"
#include "survey/store.h"
#include "survey/work.h"

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace kesta {

class BoxBitmaps final {
public:
    /// Evaluates every box's predicate over `main` of the database the store was read from, in
    /// one pass on up to options.threads threads. Each predicate is taken apart at its
    /// top-level ORs; a term that reads one column is evaluated by SQLite once for each
    /// distinct value of that column (on a record holding it) and spread to the records by
    /// value, any other term is evaluated for every record in the pass. A box whose predicate
    /// the table cannot evaluate (a column it lacks) is left unavailable. Throws Error as the
    /// engine layer words it when the file cannot be read or has changed since the store was
    /// read, and Cancelled when options.stop is requested.
    static std::shared_ptr<const BoxBitmaps> build(const SurveyStore& store,
                                                   const WorkOptions& options = {});

    std::size_t records() const { return m_records; }

    /// The records box (g, index) alone selects: its predicate's records, every record for an
    /// any box. nullptr for a box the catalogue does not have or the table cannot evaluate.
    const RecordSet* box(G g, int index) const;
    /// Surveyed buildings (the sum of `n`, as the panel's `bldcount` counts them) that box
    /// (g, index) alone selects; nullopt where box() is nullptr.
    std::optional<double> boxCount(G g, int index) const;
    /// The records the envelope tool's condition (core/surveyschema.h) holds for; nullptr when
    /// the table cannot evaluate it.
    const RecordSet* envelopeRecords() const { return m_envelope ? &*m_envelope : nullptr; }

    /// The records the composer's WHERE clause for these box states selects. nullopt when that
    /// clause is no valid SQL (ClauseParts::valid()) or uses a box the table cannot evaluate:
    /// where SQLite would refuse the statement.
    std::optional<RecordSet> select(const Criteria& boxes) const;
    std::optional<RecordSet> select(const ClauseParts& parts) const;

    /// How the predicates were evaluated (for the benchmarks): terms spread by value over how
    /// many columns, and terms evaluated record by record.
    struct Shape {
        int terms = 0, valueColumns = 0, recordTerms = 0;
    };
    Shape shape() const { return m_shape; }

private:
    BoxBitmaps() = default;
    friend class BitmapBuilder;

    struct Box {
        bool available = false;
        bool any = false; // an any box: every record
        RecordSet records;
        /// The predicate's top-level OR terms, kept where boxes join with AND (the fuel-use
        /// groups), whose predicates' ORs then bind more loosely than the AND between boxes.
        std::vector<RecordSet> terms;
        double surveyed = 0;
    };
    const Box* find(G g, int index) const;
    /// A fuel-use group's boxes joined with AND as SQL reads "(P1 AND P2 ...)".
    RecordSet joinedWithAnd(G g, const std::vector<int>& boxes) const;

    std::size_t m_records = 0;
    std::array<std::vector<Box>, kGroupCount> m_boxes; // by group, index - first
    RecordSet m_all;
    std::optional<RecordSet> m_envelope;
    double m_allSurveyed = 0;
    Shape m_shape;
};

/// The top-level OR terms of a predicate, in order: "a = 1 or b = 2" gives "a = 1 " and
/// " b = 2". Quotes, brackets and parentheses are respected; a predicate holding CASE is kept
/// whole.
QStringList orTerms(const QString& predicate);

} // namespace kesta
