#pragma once
// The column store of the survey table: the columns the program's figures sum, the sample
// design and the classifications that tables group by, read once from `main` into contiguous
// arrays. Estimates, counts and tables (survey/estimate.h) run on it in memory instead of
// through SQL; the program's own statements (Show New Set, the charts, the sets list) still go
// to the database.
//
// A store is immutable once loaded and is shared as std::shared_ptr<const SurveyStore>: any
// number of threads may read it at once. Record i of every array is the i-th record of `main`
// in rowid order. Typical use, off the window's thread:
//
//     const auto store = SurveyStore::load(ctx.databasePath(), {stop});  // numbers, design
//     const auto boxes = BoxBitmaps::build(*store, {stop});              // then the boxes
//     if (const auto domain = boxes->select(criteria))                   // a clause's records
//         const Reliability r = estimateReliability(*store, *domain, {stop});

#include "survey/arrays.h"
#include "survey/figures.h"
#include "survey/measures.h"
#include "survey/recordset.h"
#include "survey/variance.h"
#include "survey/work.h"

#include <QString>
#include <QStringView>
#include <QVariant>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace kesta {

/// A column of `main` read as small codes: each record's code numbers its value among the
/// column's distinct values, which are kept in SQLite's order (Null first, then numbers by
/// value, then texts), as GROUP BY and ORDER BY give them.
struct Classification {
    QString name;   // the column's name as the program spells it ("PBA5"), or "mainheat"
    QString column; // the column's name as the table declares it; empty for "mainheat"
    std::vector<QVariant> values; // by code: null, qlonglong, double or QString
    Array<std::uint8_t> codes;    // by record
    /// The value of a code as text, as the distribution charts label their bars ("02", "3");
    /// the empty text for Null.
    QString label(int code) const;
};

/// The classifications a store reads, by name. `PBA5`, `owner5`, `region5`, `climate5`,
/// `sqftc5` and `yrconc5` are the columns themselves. "mainheat" is the main heating fuel as
/// the fuel-use flags tell it: "Electricity", "Natural gas" or "Fuel oil" when exactly one of
/// `elht15`, `nght15`, `fkht15` is "1", "District heat" when none is and `STHW5` is, "Two or
/// more fuels" when several are, "Other or none" otherwise; its codes follow that order and
/// all six values are there whether or not a record has them.
inline constexpr const char* kClassifications[] = {"PBA5",   "owner5",  "region5", "climate5",
                                                   "sqftc5", "yrconc5", "mainheat"};

/// Number columns a store reads when the table has them, for statements beyond the figures
/// (the envelope's averages).
inline constexpr const char* kOptionalColumns[] = {"glsspc5", "nfloor5", "bldlen5", "bldwid5"};

/// What SQL makes of a number column beyond its values: its name as the table declares it
/// (the name a statement's result gives a bare column), the records where it is Null (a sum
/// leaves them out, and is Null where every record is), and whether its values are integers,
/// which SQLite sums as integers.
struct ColumnFacts {
    QString declared;
    RecordSet nulls; // no records (size 0) when the column holds no Null
    enum class Values { Real, Integer, Mixed };
    Values values = Values::Real; // Integer: every value that is not Null is an integer
    RecordSet integers;           // Mixed: the records that hold an integer
};

/// A number column of a store: its values by record (a Null reads as 0) and its facts.
struct NumberColumn {
    std::span<const double> values;
    const ColumnFacts* facts = nullptr;
};

class SurveyStore final {
public:
    /// Reads the database file at `path` on up to options.threads threads, each with its own
    /// connection, the first opened in the calling thread. A file that is missing, unreadable
    /// or no database, and a table `main` without one of the figures' columns, throw Error as
    /// the engine layer words them ("The database ... cannot be found.", "... lacks something
    /// the program reads (no such column: sqft5)."). A classification whose columns the table
    /// lacks, or which has more than 256 distinct values, is left out. Throws Cancelled when
    /// options.stop is requested.
    static std::shared_ptr<const SurveyStore> load(const QString& path,
                                                   const WorkOptions& options = {});

    QString path() const { return m_path; }
    std::size_t records() const { return m_records; }

    /// A variable by record; a Null reads as 0, which is what it adds to a sum, and what a
    /// figure's count of records with a non-zero value makes of it.
    std::span<const double> column(Var v) const { return m_columns[static_cast<size_t>(vi(v))]; }
    /// A number column read from the table (a variable's, or one of kOptionalColumns) by name,
    /// letter case ignored; nullopt for a column the store does not hold.
    std::optional<NumberColumn> numberColumn(QStringView name) const;

    /// True when `main` has no `stratum5` and `psu5`: the approximate design, one stratum in
    /// which each record is its own unit.
    bool approximateDesign() const { return m_approximate; }
    /// The design's sample units (distinct pairs of `stratum5` and `psu5`), numbered in
    /// SQLite's order of the pair; in the approximate design each record is a unit.
    std::size_t unitCount() const { return m_approximate ? m_records : m_unitStratum.size(); }
    /// The unit of each record; empty in the approximate design.
    std::span<const std::uint32_t> recordUnits() const { return m_recordUnit; }
    /// The stratum of each unit, strata numbered in SQLite's order of `stratum5`; empty in the
    /// approximate design.
    std::span<const std::uint32_t> unitStrata() const { return m_unitStratum; }
    /// The records of each unit; empty in the approximate design.
    std::span<const std::uint32_t> unitRecords() const { return m_unitRecords; }
    std::size_t strataCount() const { return m_approximate ? 1 : m_strataUnits.size(); }
    /// The units of each stratum, whose units are numbered consecutively; empty in the
    /// approximate design.
    std::span<const std::uint32_t> strataUnits() const { return m_strataUnits; }
    /// The first unit of each stratum, and unitCount() at the end; empty in the approximate
    /// design.
    std::span<const std::uint32_t> strataFirstUnit() const { return m_strataFirst; }
    /// Records and total weight of the whole table: the denominators of the simple random
    /// sampling variance.
    Sample sample() const { return m_sample; }

    /// A classification by name (kClassifications, letter case ignored); nullptr when the
    /// table cannot give it.
    const Classification* classification(QStringView name) const;
    const std::vector<Classification>& classifications() const { return m_classes; }

    /// The bytes the store holds.
    std::size_t memoryBytes() const;

private:
    SurveyStore() = default;
    friend class StoreLoader;

    QString m_path;
    std::size_t m_records = 0;
    std::array<Array<double>, kVarCount> m_columns;
    std::array<ColumnFacts, kColumnVarCount> m_facts;
    struct Optional {
        QString name;
        Array<double> values;
        ColumnFacts facts;
    };
    std::vector<Optional> m_optional;
    bool m_approximate = true;
    Array<std::uint32_t> m_recordUnit;
    std::vector<std::uint32_t> m_unitStratum, m_unitRecords, m_strataUnits, m_strataFirst;
    Sample m_sample;
    std::vector<Classification> m_classes;
};

} // namespace kesta
