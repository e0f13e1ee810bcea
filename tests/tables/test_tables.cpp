// Two-way tables: cells and margins against SQLite's own weighted sums by group, their sampling
// errors against the SQL estimator's figures for the domains they are, empty cells and
// categories, the copy text byte for byte, and the export.
#include "tables/tables.h"

#include "criteria/composer.h"
#include "export/text.h"
#include "results/shading.h"
#include "support/fixture.h"
#include "support/sql_estimator.h"
#include "survey/interval.h"
#include "survey/survey_fixture.h"

#include <QFile>
#include <QTextStream>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

using namespace kesta;
using kesta::test::SurveyFixture;

namespace {

using Ticks = std::vector<std::tuple<G, int, int>>;

// Starts from default criteria and applies the ticks in list order. Box 0 set to 0 clears a
// group's default box, so it comes first in the lists that narrow a group; the boxes set to 1
// after it are then the only ones ticked.
Criteria criteria(const Ticks& ticks) {
    Criteria b;
    for (auto [g, i, s] : ticks)
        b.set(g, i, s);
    return b;
}

// No ticks at all, so criteria() returns the default Criteria unchanged.
const Ticks kAll = {};
// Boxes 10 and 11 are the last two construction periods in sqlDimensions(), 1980 to 1989 and 1990
// to 1992.
const Ticks kAfter1980 = {{G::Theyr, 0, 0}, {G::Theyr, 10, 1}, {G::Theyr, 11, 1}};
// Two groups are narrowed at once: activity box 7 is Office and region box 3 is South, counting
// from 1 in the order of the captions in sqlDimensions().
const Ticks kOfficesSouth = {
    {G::PBA, 0, 0}, {G::PBA, 7, 1}, {G::theRegion, 0, 0}, {G::theRegion, 3, 1}};
const Ticks kFuels = {{G::Fuels, 0, 0}, {G::Electricity, 1, 1}, {G::Gas, 0, 1}};

/// A dimension as SQLite sees it: an expression giving each record its category's number (1
/// up, in the order of the criteria boxes; 99 for none), and the captions by number. Written
/// from the code tables of the survey, not from the program's boxes.
struct SqlDimension {
    const char* caption;
    QString expression;
    QStringList captions;
};

// Takes UTF-8 literals, so the SQL codes and the expected captions can both be written as plain
// strings in the table of dimensions.
QStringList texts(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* t : list)
        out << QString::fromUtf8(t);
    return out;
}

// Numbers the codes by their place in the list, not by their value: for PBA5 the second code '06'
// becomes 2. For region5 the result starts "case when [region5] = '1' then 1 when [region5] = '2'
// then 2". A Null compares as neither true nor false and so ends in the else, 99. With quoted
// false the codes are compared as numbers.
QString cases(const char* column, std::initializer_list<const char*> list, bool quoted = true) {
    const QStringList codes = texts(list);
    QString e = QStringLiteral("case");
    for (int i = 0; i < codes.size(); ++i)
        e += QStringLiteral(" when [%1] = %2 then %3")
                 .arg(QLatin1String(column),
                      quoted ? QLatin1Char('\'') + codes[i] + QLatin1Char('\'') : codes[i])
                 .arg(i + 1);
    return e + QStringLiteral(" else 99 end");
}

// The order must be that of tableDimensions(), because the tests index this list with the numbers
// dimensionIndex() finds there. Within an entry, the caption at position k - 1 belongs to the
// number k the expression gives.
const std::vector<SqlDimension>& sqlDimensions() {
    // Built once on first use. The heating fuel adds up three yes/no comparisons, with coalesce
    // turning a Null comparison into 0: a sum of 0 looks at [STHW5] for district heat, 1 picks the
    // fuel that matched, and 2 or 3 mean two or more fuels. That expression has no way to give 99,
    // unlike the others.
    static const std::vector<SqlDimension> d = {
        {"(none)", QStringLiteral("1"), {QStringLiteral("Total")}},
        {"Principal Activity",
         cases("PBA5", {"14", "06", "15", "08", "17", "03", "02", "20", "13", "07", "12", "05",
                        "04", "01"}),
         texts({"Education", "Food Sales", "Food Service", "Health Care", "Lodging",
                "Mercantile and Service", "Office", "Parking Garage", "Public Assembly",
                "Public Order and Safety", "Religious Worship", "Warehouse and Storage", "Other",
                "Vacant"})},
        {"Owner",
         QStringLiteral("case when [owner5] = '1' then 1 when [owner5] = '2' then 2 when [owner5] "
                        "= '3' then 3 when [owner5] > '3' then 4 else 99 end"),
         texts({"Federal Government", "State Government", "Local Government", "Non-Government"})},
        {"Census Region", cases("region5", {"1", "2", "3", "4"}),
         texts({"Northeast", "Midwest", "South", "West"})},
        {"Climate Zone", cases("climate5", {"1", "2", "3", "4", "5"}),
         texts({"Zone 1", "Zone 2", "Zone 3", "Zone 4", "Zone 5"})},
        {"Building Size (Sq. Ft.)",
         cases("sqftc5", {"02", "03", "04", "05", "06", "07", "08", "09"}),
         texts({"1,001 to 5,000", "5,001 to 10,000", "10,001 to 25,000", "25,001 to 50,000",
                "50,001 to 100,000", "100,001 to 200,000", "200,001 to 500,000", "Over 500,000"})},
        {"Construction Date",
         cases("yrconc5", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, false),
         texts({"1899 or Before", "1900 to 1909", "1910 to 1919", "1920 to 1929", "1930 to 1939",
                "1940 to 1949", "1950 to 1959", "1960 to 1969", "1970 to 1979", "1980 to 1989",
                "1990 to 1992"})},
        {"Main Heating Fuel",
         QStringLiteral(
             "case coalesce([elht15] = '1', 0) + coalesce([nght15] = '1', 0) + coalesce([fkht15] "
             "= '1', 0) when 0 then case when [STHW5] = '1' then 4 else 6 end when 1 then case "
             "when [elht15] = '1' then 1 when [nght15] = '1' then 2 else 3 end else 5 end"),
         texts({"Electricity", "Natural gas", "Fuel oil", "District heat", "Two or more fuels",
                "Other or none"})},
    };
    return d;
}

/// A measure as SQLite sums it.
struct SqlMeasure {
    // Looked up in tableMeasures() by measureIndex(), so it must match the program's caption to
    // the letter.
    const char* caption;
    // An expression for one record; sqlGroups() wraps it in sum(), and den likewise.
    const char* num;
    const char* den; // nullptr: a total
    // Multiplies the sum, or the quotient of the two sums, to reach the unit named in the caption.
    double scale;
};

// Each term has its own coalesce because in SQL a Null in one term makes the whole addition Null,
// and the record's other fuels would drop out of the sum.
const char* const kAllExpenditure = "coalesce([elexp], 0) + coalesce([ngexp], 0) + "
                                    "coalesce([fkexp], 0) + coalesce([stexp], 0) + "
                                    "coalesce([hwexp], 0)";

const SqlMeasure kEnergyPerSqft = {"Consumption: Total Main Fuels (thousand Btu per sq ft)",
                                   "[mfbtu5]", "[sqft5]", 1};
// Summing the weight column itself counts buildings; 1e-3 turns a sum of 4,500,000 into 4,500
// thousand.
const SqlMeasure kBuildings = {"Buildings (thousand)", "[adjwt5]", nullptr, 1e-3};
// With 1e-6, a sum of 12,345,600,000 sq ft becomes 12,345.6 million.
const SqlMeasure kFloorspace = {"Floorspace (million sq ft)", "[sqft5]", nullptr, 1e-6};
const SqlMeasure kSpendingPerWorker = {"Expenditures: Total Main Fuels (dollars per worker)",
                                       kAllExpenditure, "[nwker5]", 1};
// The scale is 1 and not 100: the quotient of the two sums is compared as a percentage just as it
// comes out.
const SqlMeasure kFluorescentShare = {"Lighting: Fluorescent, floorspace lit (percent)",
                                      "[fluorsf]", "[sqft5]", 1};
const SqlMeasure kPrimaryPerBuilding = {
    "Consumption: Primary Electricity (million Btu per building)", "[elbtu5]", "[adjwt5]", 3.02e-3};
const SqlMeasure kSqftPerWorker = {"Floorspace (sq ft per worker)", "[sqft5]", "[nwker5]", 1};

// Finds the measure by caption, so the tests don't depend on the order of tableMeasures().
// ADD_FAILURE marks the test failed without leaving it, since a fatal assertion cannot be used in
// a function that returns a value; the 0 only lets the caller go on.
int measureIndex(const char* caption) {
    const auto m = tableMeasures();
    for (size_t i = 0; i < m.size(); ++i)
        if (m[i].caption == QLatin1String(caption))
            return static_cast<int>(i);
    ADD_FAILURE() << "no measure " << caption;
    return 0;
}

// The number returned serves twice: as a TableChoice index for the program and as the index into
// sqlDimensions() for the SQL side. An unknown caption fails the test and yields 0, as in
// measureIndex().
int dimensionIndex(const char* caption) {
    const auto d = tableDimensions();
    for (size_t i = 0; i < d.size(); ++i)
        if (d[i].caption == QLatin1String(caption))
            return static_cast<int>(i);
    ADD_FAILURE() << "no dimension " << caption;
    return 0;
}

// One table to compare with SQLite: the two dimensions by caption, the measure and the criteria.
// The measure is held by pointer, so it must be one of the constants above, which live as long as
// the program.
struct TableCase {
    const char* name;
    const char* rows;
    const char* cols;
    const SqlMeasure* measure;
    Ticks ticks;
};

// Between them the cases cover totals and ratios, a dimension pair in both orders, "(none)" on
// either side and on both, and criteria that leave some categories empty. The ticks are copied
// from constants defined earlier in this file, which is what guarantees they are initialized
// first.
const TableCase kCases[] = {
    {"energy per sq ft by activity and region after 1980", "Principal Activity", "Census Region",
     &kEnergyPerSqft, kAfter1980},
    {"energy per sq ft by region and activity", "Census Region", "Principal Activity",
     &kEnergyPerSqft, kAll},
    {"floorspace by size and vintage", "Building Size (Sq. Ft.)", "Construction Date", &kFloorspace,
     kAll},
    {"spending per worker by owner and heating fuel", "Owner", "Main Heating Fuel",
     &kSpendingPerWorker, kFuels},
    {"buildings by activity for southern offices", "Principal Activity", "(none)", &kBuildings,
     kOfficesSouth},
    {"fluorescent share by zone", "(none)", "Climate Zone", &kFluorescentShare, kAll},
    {"primary electricity per building after 1980", "(none)", "(none)", &kPrimaryPerBuilding,
     kAfter1980},
    {"floorspace per worker by vintage and size for southern offices", "Construction Date",
     "Building Size (Sq. Ft.)", &kSqftPerWorker, kOfficesSouth},
};

/// What SQLite gives for one cell, margin or total.
struct SqlCell {
    // The sums of the numerator and the denominator, before scaling. For a measure without a
    // denominator x is 1.
    double y = 0, x = 0;
    long long records = 0;
};

/// Weighted sums by group: key (row number, column number), 0 standing for the margin.
std::map<std::pair<int, int>, SqlCell> sqlGroups(const Database& db, const SqlDimension& rows,
                                                 const SqlDimension& cols, const SqlMeasure& m,
                                                 const QString& clause) {
    std::map<std::pair<int, int>, SqlCell> out;
    // A clause this short holds no condition, so it is dropped and the whole table is summed. A
    // real clause brings its own "where", since the select below puts it directly after "from
    // main".
    const QString where = clause.size() < 10 ? QString() : clause;
    // The count k is taken over the records of the group whatever their values, so a cell can have
    // records and still have no figure.
    const QString sums =
        QStringLiteral("sum(%1) as y, %2 as x, count(*) as k")
            .arg(QLatin1String(m.num),
                 m.den ? QStringLiteral("sum(%1)").arg(QLatin1String(m.den)) : QStringLiteral("1"));
    // The two bits of by say which dimensions are split: 0 gives the grand total, 1 the row
    // margins, 2 the column margins and 3 the cells. Margins are thus summed from the records by
    // SQLite and not added up from cells.
    for (int by = 0; by < 4; ++by) {
        const bool r = by & 1, c = by & 2;
        // A dimension that is not split is selected as the constant 0, which becomes the margin's
        // key. The group by also matters for the grand total: when no record matches it returns no
        // row, where a plain aggregate would return one, so an absent key means no buildings.
        const QString select = QStringLiteral("select %1 as r, %2 as c, %3 from main %4 group by "
                                              "r, c")
                                   .arg(r ? rows.expression : QStringLiteral("0"),
                                        c ? cols.expression : QStringLiteral("0"), sums, where);
        for (Snapshot s = db.snapshot(select); !s.eof(); s.moveNext()) {
            SqlCell cell;
            cell.y = s.maybeNumber(u"y").value_or(0.0); // a Null adds nothing to a sum
            cell.x = s.maybeNumber(u"x").value_or(0.0);
            cell.records = static_cast<long long>(s.number(u"k"));
            // The four queries cannot overwrite each other's entries, because categories are
            // numbered from 1 and 0 appears only where a dimension is not split.
            out[{static_cast<int>(s.number(u"r")), static_cast<int>(s.number(u"c"))}] = cell;
        }
    }
    return out;
}

/// The captions SQLite's groups give, in the order of the boxes, the margin last.
QStringList sqlCaptions(const SqlDimension& d, const std::map<std::pair<int, int>, SqlCell>& g,
                        bool rows) {
    QStringList out;
    // "(none)" is recognized by its single caption, "Total". It has no categories to list, so the
    // table shows just the margin on that side.
    const bool none = d.captions.size() == 1 && d.captions[0] == QLatin1String("Total");
    if (!none) {
        // A category is listed when its margin group exists, meaning at least one record of the
        // set falls in it, even if most of its cells are empty.
        for (int k = 1; k <= d.captions.size(); ++k)
            if (g.count(rows ? std::pair{k, 0} : std::pair{0, k}))
                out << d.captions[k - 1];
        // Unclassified records come after the numbered categories and before the margin, and only
        // when there are some.
        if (g.count(rows ? std::pair{99, 0} : std::pair{0, 99}))
            out << unclassifiedCaption();
    }
    return out << marginCaption();
}

// The way back from a caption shown by the table to the key used in sqlGroups(): the margin is 0,
// unclassified is 99, and otherwise the place in the list plus 1, so "South" gives 3. A caption
// not in the list would come out as -1 + 1 = 0, the margin's key, which is why captions are
// compared with sqlCaptions() as well.
int sqlNumber(const SqlDimension& d, const QString& caption) {
    if (caption == marginCaption())
        return 0;
    if (caption == unclassifiedCaption())
        return 99;
    return static_cast<int>(d.captions.indexOf(caption)) + 1;
}

// Compares to a relative 1e-9 for values above 1 and an absolute 1e-9 below: 12,000 may be off by
// 1.2e-5, 0.02 by 1e-9.
void expectNear(double got, double want, const std::string& what) {
    // EXPECT_NEAR fails when both sides are NaN, so a figure that ought to be missing is checked
    // separately.
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what << ": got " << got;
        return;
    }
    EXPECT_NEAR(got, want, 1e-9 * std::max(1.0, std::abs(want))) << what;
}

// The parameter of the Tables tests: which database a run uses.
struct Source {
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    bool bundled;
};

// Loads one database for each test and offers it in two forms: survey(), which the program's
// tables are computed from, and db(), a connection to the same file for the SQL that checks them.
class Tables : public ::testing::TestWithParam<Source> {
protected:
    void SetUp() override {
        // The generated database has to exist before its path is asked for below.
        if (!GetParam().bundled)
            m_fixture.emplace(SurveyFixture::Options{});
        m_path = GetParam().bundled ? test::bundledDatabase() : m_fixture->path();
        // The bitmaps are built from the store while this function still holds it; after the move
        // into TableSurvey the local pointer is empty.
        auto store = SurveyStore::load(m_path);
        auto bitmaps = BoxBitmaps::build(*store);
        m_survey = std::make_shared<TableSurvey>(std::move(store), std::move(bitmaps));
    }
    const TableSurvey& survey() const { return *m_survey; }
    // Opens the file anew on each call, so the expected figures are read from the records on disk
    // and not from the loaded store.
    Database db() const { return Database::openFile(m_path); }

private:
    // Empty for the bundled database. Kept as a member because db() opens the generated file again
    // during the test.
    std::optional<SurveyFixture> m_fixture;
    QString m_path;
    std::shared_ptr<TableSurvey> m_survey;
};

// Sends the same criteria down two paths, twoWayTable() and sqlGroups(), then compares the
// captions, each cell's record count, value and text, and the mark for few buildings.
TEST_P(Tables, CellsAndMarginsAreSqlitesWeightedSumsByGroup) {
    const Database conn = db();
    // Gathered over all the cases, since a single table need not have unclassified records. The
    // check at the end works both ways: the bundled database must show none and the fixture must
    // show some.
    bool sawUnclassified = false;
    for (const TableCase& tc : kCases) {
        const TableChoice choice{dimensionIndex(tc.rows), dimensionIndex(tc.cols),
                                 measureIndex(tc.measure->caption)};
        const Criteria b = criteria(tc.ticks);
        const TwoWayTable t = twoWayTable(survey(), b, choice);
        // The same index picks the program's dimension and its SQL counterpart, relying on the two
        // lists having the same order.
        const SqlDimension& rows = sqlDimensions()[static_cast<size_t>(choice.row)];
        const SqlDimension& cols = sqlDimensions()[static_cast<size_t>(choice.col)];
        const auto groups = sqlGroups(conn, rows, cols, *tc.measure, makesql(b, u"short"));

        // Fatal, because a table from an invalid clause has only its margin and the comparisons
        // below would say nothing useful.
        ASSERT_TRUE(t.valid) << tc.name;
        EXPECT_EQ(t.rows, sqlCaptions(rows, groups, true)) << tc.name;
        EXPECT_EQ(t.cols, sqlCaptions(cols, groups, false)) << tc.name;
        // Also fatal: the loops below reach cells by row and column, and a table with fewer cells
        // than its captions promise would be read past its end.
        ASSERT_EQ(t.cells.size(), static_cast<size_t>(t.rows.size() * t.cols.size()));
        EXPECT_EQ(t.criteria, criteriaText(b));
        sawUnclassified = sawUnclassified || t.rows.contains(unclassifiedCaption()) ||
                          t.cols.contains(unclassifiedCaption());

        // Needed for the measure's own rounding and format when the expected text is made.
        const TableMeasure& m = tableMeasures()[static_cast<size_t>(choice.measure)];
        for (int r = 0; r < t.rows.size(); ++r)
            for (int c = 0; c < t.cols.size(); ++c) {
                const std::string what = std::string(tc.name) + " at " + t.rows[r].toStdString() +
                                         " / " + t.cols[c].toStdString();
                // Margins need no case of their own: the margin caption maps to 0 and finds the
                // group in which that dimension was not split.
                const auto it =
                    groups.find({sqlNumber(rows, t.rows[r]), sqlNumber(cols, t.cols[c])});
                if (it == groups.end()) { // no building in the cell
                    EXPECT_EQ(t.at(r, c).records, 0u) << what;
                    EXPECT_EQ(tableCellText(t, r, c), QString()) << what;
                    EXPECT_TRUE(std::isnan(tableCellValue(t, r, c))) << what;
                    continue;
                }
                const SqlCell& s = it->second;
                // A total is just scaled. A ratio whose denominator sums to 0, such as sq ft per
                // worker where nobody works, has no value and must show as empty although the cell
                // has records.
                const double want = !tc.measure->den ? tc.measure->scale * s.y
                                    : s.x != 0       ? tc.measure->scale * s.y / s.x
                                                     : std::nan("");
                EXPECT_EQ(t.at(r, c).records, static_cast<std::size_t>(s.records)) << what;
                expectNear(tableCellValue(t, r, c), want, what);
                // A measure marked tenths goes through the text of Fmt::One and back before its
                // own format is applied, so it is rounded twice. Formatting the unrounded value
                // directly could differ in the last digit.
                const double shown = m.tenths ? shownValue(format(want, Fmt::One)) : want;
                EXPECT_EQ(tableCellText(t, r, c),
                          std::isnan(want) ? QString() : format(shown, m.format))
                    << what;
                // The limit is strict: 19 records are few, 20 are not.
                EXPECT_EQ(tableCellFew(t, r, c), s.records < 20) << what;
            }
    }
    // The fixture's Nulls and odd codes fall in no box.
    EXPECT_EQ(sawUnclassified, !GetParam().bundled);
}

TEST_P(Tables, SamplingErrorsAreThoseOfTheSetsTheCellsAre) {
    // A cell is the set of the table's criteria with the cell's boxes ticked too; the SQL
    // estimator's figures of that set are the cell's.
    const Database conn = db();
    // A cell named by its captions, with the ticks that narrow the table's criteria to just that
    // cell.
    struct Probe {
        const char* row;
        const char* col;
        Ticks extra;
    };
    // The box numbers are the places of the captions: 7, 2 and 5 for Office, Food Sales and
    // Lodging, 3, 4 and 2 for South, West and Midwest. A "Total" side adds no ticks, so
    // Total/Total is the set of the table itself.
    const Probe probes[] = {
        {"Office",
         "South",
         {{G::PBA, 0, 0}, {G::PBA, 7, 1}, {G::theRegion, 0, 0}, {G::theRegion, 3, 1}}},
        {"Food Sales",
         "West",
         {{G::PBA, 0, 0}, {G::PBA, 2, 1}, {G::theRegion, 0, 0}, {G::theRegion, 4, 1}}},
        {"Lodging", "Total", {{G::PBA, 0, 0}, {G::PBA, 5, 1}}},
        {"Total", "Midwest", {{G::theRegion, 0, 0}, {G::theRegion, 2, 1}}},
        {"Total", "Total", {}},
    };
    // Pairs a measure with the place where the SQL estimator keeps the same figure.
    struct Figured {
        const SqlMeasure* measure;
        // Returns a reference into the Reliability passed in, so that object must outlive the use
        // of the figure. The lambdas spell out their return type because without it they would
        // return a copy, and the reference would dangle.
        std::function<const Figure&(const Reliability&)> figure;
    };
    const Figured measures[] = {
        {&kEnergyPerSqft, [](const Reliability& r) -> const Figure& { return r.grids[0][6][2]; }},
        {&kBuildings, [](const Reliability& r) -> const Figure& { return r.panel[0]; }},
        {&kSpendingPerWorker,
         [](const Reliability& r) -> const Figure& { return r.grids[1][6][3]; }},
    };
    // Counts the comparisons really made, as cells without records are skipped.
    int compared = 0;
    for (const Figured& fm : measures) {
        const TableChoice choice{dimensionIndex("Principal Activity"),
                                 dimensionIndex("Census Region"),
                                 measureIndex(fm.measure->caption)};
        // Computed once per measure with the broad criteria; only the SQL side is narrowed to each
        // cell. Agreement shows that the cell's error takes account of the whole sample, as a
        // domain's does.
        const TwoWayTable t = twoWayTable(survey(), criteria(kAfter1980), choice);
        for (const Probe& p : probes) {
            // A fresh copy for each probe, so that the ticks of one do not add to the next.
            Ticks ticks = kAfter1980;
            ticks.insert(ticks.end(), p.extra.begin(), p.extra.end());
            const Reliability want = estimateReliability(conn, makesql(criteria(ticks), u"short"));
            // indexOf gives -1 when the category is not in the table, which the assertions below
            // catch before the number is used as an index.
            const int r = static_cast<int>(t.rows.indexOf(QLatin1String(p.row)));
            const int c = static_cast<int>(t.cols.indexOf(QLatin1String(p.col)));
            ASSERT_GE(r, 0);
            ASSERT_GE(c, 0);
            const Figure& got = t.at(r, c).figure;
            // Refers into want, which lives to the end of this pass of the loop.
            const Figure& w = fm.figure(want);
            const std::string what = std::string(fm.measure->caption) + " " + p.row + "/" + p.col;
            if (t.at(r, c).records == 0) { // the small fixture has no such building
                EXPECT_EQ(want.panel[0].n, 0) << what;
                EXPECT_TRUE(std::isnan(tableCellSe(t, r, c))) << what;
                continue;
            }
            ++compared;
            expectNear(got.estimate, w.estimate, what + " estimate");
            expectNear(got.se, w.se, what + " se");
            expectNear(got.rse, w.rse, what + " rse");
            expectNear(got.low, w.low, what + " low");
            expectNear(got.high, w.high, what + " high");
            expectNear(got.deff, w.deff, what + " deff");
            EXPECT_EQ(got.flag, w.flag) << what;
            // The accessor used for display must agree with the figure stored in the cell; the
            // same goes for the SE below.
            EXPECT_EQ(tableCellFlag(t, r, c), w.flag) << what;
            expectNear(tableCellSe(t, r, c), w.se, what + " shown se");
        }
    }
    // Three measures and five probes make 15 comparisons, of which at most three may be skipped
    // for want of buildings.
    EXPECT_GE(compared, 12);
}

TEST_P(Tables, EmptyCellsAndCategoriesShowNothing) {
    // Vintage by size for one activity in one region: many empty cells, and categories without
    // buildings of the set are left out.
    const TableChoice choice{dimensionIndex("Construction Date"),
                             dimensionIndex("Building Size (Sq. Ft.)"),
                             measureIndex(kEnergyPerSqft.caption)};
    const TwoWayTable t = twoWayTable(survey(), criteria(kOfficesSouth), choice);
    // Counted so that the test fails if the chosen table happens to have no empty cell, in which
    // case the loop would have checked nothing.
    int empty = 0;
    for (int r = 0; r < t.rows.size(); ++r) {
        // The last column is the row's margin. A count above 0 there means the row has at least
        // one building somewhere.
        EXPECT_GT(t.at(r, int(t.cols.size()) - 1).records, 0u) << "an empty row is shown";
        for (int c = 0; c < t.cols.size(); ++c) {
            if (t.at(r, c).records > 0)
                continue;
            ++empty;
            EXPECT_EQ(tableCellText(t, r, c), QString());
            EXPECT_TRUE(std::isnan(tableCellValue(t, r, c)));
            EXPECT_TRUE(std::isnan(tableCellSe(t, r, c)));
            EXPECT_EQ(tableCellFlag(t, r, c), 0);
            // Zero records is below 20, yet an empty cell is not marked: the mark is for a figure
            // that rests on few buildings, and here there is no figure.
            EXPECT_FALSE(tableCellFew(t, r, c));
            EXPECT_TRUE(tableCellTip(t, r, c).endsWith(QLatin1String("No surveyed buildings")));
        }
    }
    // The same check for columns, read from the last row, which holds their margins.
    for (int c = 0; c < t.cols.size(); ++c)
        EXPECT_GT(t.at(int(t.rows.size()) - 1, c).records, 0u) << "an empty column is shown";
    EXPECT_GT(empty, 0);

    // Offices by activity: one row and the margin, equal.
    const TwoWayTable one =
        twoWayTable(survey(), criteria(kOfficesSouth),
                    {dimensionIndex("Principal Activity"), 0, measureIndex(kBuildings.caption)});
    // The criteria admit offices only, so the other activities are left out instead of appearing
    // as empty rows.
    EXPECT_EQ(one.rows, (QStringList{QStringLiteral("Office"), marginCaption()}));
    // The column dimension is 0, "(none)", which leaves the margin as the only column.
    EXPECT_EQ(one.cols, QStringList{marginCaption()});
    EXPECT_EQ(tableCellText(one, 0, 0), tableCellText(one, 1, 0));

    // Criteria that make no valid clause (a group with nothing ticked) give an empty table.
    const TwoWayTable invalid = twoWayTable(survey(), criteria({{G::PBA, 0, 0}}), choice);
    // Even an invalid table keeps one row, the margin, with an empty cell, so callers can read
    // cell (0, 0) without checking valid first.
    EXPECT_FALSE(invalid.valid);
    EXPECT_EQ(invalid.rows, QStringList{marginCaption()});
    EXPECT_EQ(tableCellText(invalid, 0, 0), QString());
    EXPECT_EQ(invalid.at(0, 0).records, 0u);

    // An index beyond the dimensions or beyond the measures is reported by an exception and not
    // read past the end of the list.
    EXPECT_THROW(twoWayTable(survey(), Criteria(), {99, 0, 0}), Error);
    EXPECT_THROW(twoWayTable(survey(), Criteria(), {0, 0, 999}), Error);
}

TEST_P(Tables, NoSurveyedBuildingGivesAnEmptyTotal) {
    // A combination no record of either database has: the oldest, largest parking garages.
    const Ticks nothing = {{G::PBA, 0, 0},       {G::PBA, 8, 1},      {G::Theyr, 0, 0},
                           {G::Theyr, 1, 1},     {G::thesize, 0, 0},  {G::thesize, 8, 1},
                           {G::theRegion, 0, 0}, {G::theRegion, 1, 1}};
    // Checks the premise first: if a database did contain such a building, the test stops here and
    // does not blame the table. A count without group by returns one row even when nothing
    // matches, so there is a number to read.
    ASSERT_EQ(db().snapshot(QStringLiteral("select count(*) as k from main ") +
                            makesql(criteria(nothing), u"short"))
                  .number(u"k"),
              0);
    const TwoWayTable t = twoWayTable(survey(), criteria(nothing), defaultTableChoice());
    // Unlike criteria with an empty group, these form a proper clause that just matches nothing,
    // so the table is valid but shows only its empty margin.
    EXPECT_TRUE(t.valid);
    EXPECT_EQ(t.rows, QStringList{marginCaption()});
    EXPECT_EQ(t.cols, QStringList{marginCaption()});
    EXPECT_EQ(t.at(0, 0).records, 0u);
    EXPECT_EQ(tableCellText(t, 0, 0), QString());
}

// A share's interval stays within 0 and 100%: the lighting percentages of every cell take the
// logit-scale interval of their estimate, SE and degrees of freedom, and none where there is
// no degree of freedom or the share is exactly 0 or 100%.
TEST_P(Tables, PercentagesHaveIntervalsWithinTheirWhole) {
    // Counts the cells with a value, so that the test cannot pass on a table of empty ones.
    int cells = 0;
    for (const char* measure : {"Lighting: Fluorescent, floorspace lit (percent)",
                                "Lighting: Other, floorspace lit (percent)"}) {
        ASSERT_GE(measureIndex(measure), 0) << measure;
        const TwoWayTable t = twoWayTable(survey(), Criteria(),
                                          {dimensionIndex("Principal Activity"),
                                           dimensionIndex("Census Region"), measureIndex(measure)});
        for (int r = 0; r < t.rows.size(); ++r)
            for (int c = 0; c < t.cols.size(); ++c) {
                const double v = tableCellValue(t, r, c);
                // Cells without a value have no interval to examine.
                if (std::isnan(v))
                    continue;
                ++cells;
                const Figure& f = t.at(r, c).figure;
                // Worked out again from the cell's stored estimate, SE and degrees of freedom,
                // with 100 as the whole because the measure is in percent.
                const Interval want = shareInterval(f.estimate, f.se, f.df, 100);
                const double low = tableCellLow(t, r, c), high = tableCellHigh(t, r, c);
                // The interval must be equal to the last bit, as both sides run the same
                // calculation on the same inputs. NaN never equals itself, so a missing limit on
                // both sides is accepted separately.
                EXPECT_TRUE(low == want.low || (std::isnan(low) && std::isnan(want.low)));
                EXPECT_TRUE(high == want.high || (std::isnan(high) && std::isnan(want.high)));
                // Where there is an interval it must lie between 0 and 100 and enclose the
                // displayed value; without one there are no limits to compare.
                if (!std::isnan(low)) {
                    EXPECT_GE(low, 0);
                    EXPECT_LE(low, v);
                    EXPECT_GE(high, v);
                    EXPECT_LE(high, 100);
                }
            }
    }
    EXPECT_GT(cells, 10);
}

// The row and column percentages of a total are R's survey package's ratios of the cell's total
// to its row's or its column's over the design restricted to that row or column (shares.R), and
// a margin is all of itself.
TEST(TablePercentages, AreTheSurveyPackagesRatiosOfTheCellToItsMargin) {
    QFile file(test::sourceDir() + QStringLiteral("/tests/tables/shares_r.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream in(&file);
    // The first line names the columns, and the fields below are fetched by those names, so the
    // order of the columns in the file does not matter.
    const QStringList head = in.readLine().split(QLatin1Char('\t'));
    const auto column = [&](const char* name) {
        return static_cast<int>(head.indexOf(QLatin1String(name)));
    };
    auto store = SurveyStore::load(test::bundledDatabase());
    auto bitmaps = BoxBitmaps::build(*store);
    // Both pointers are handed over here, after the bitmaps have been built from the store.
    const TableSurvey survey(std::move(store), std::move(bitmaps));
    // The names are keys: they must equal the file's "table" column, since a line naming any other
    // table makes tables.at() throw.
    const struct {
        const char* name;
        const char* rows;
        const char* cols;
        const SqlMeasure* measure;
        Ticks ticks;
    } kTables[] = {
        {"floorspace by region and zone", "Census Region", "Climate Zone", &kFloorspace, kAll},
        {"offices by owner and region",
         "Owner",
         "Census Region",
         &kBuildings,
         {{G::PBA, 0, 0}, {G::PBA, 7, 1}}},
    };
    // Each table is computed once and looked up for its many lines in the file.
    std::map<QString, TwoWayTable> tables;
    for (const auto& k : kTables)
        tables.emplace(QLatin1String(k.name),
                       twoWayTable(survey, criteria(k.ticks),
                                   {dimensionIndex(k.rows), dimensionIndex(k.cols),
                                    measureIndex(k.measure->caption)}));
    int compared = 0;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char('\t'));
        // A short or overlong line stops the test before its fields are read by position.
        ASSERT_EQ(f.size(), head.size());
        const TwoWayTable& t = tables.at(f[column("table")]);
        const int r = static_cast<int>(t.rows.indexOf(f[column("row")]));
        const int c = static_cast<int>(t.cols.indexOf(f[column("col")]));
        if (r < 0 || c < 0 || t.at(r, c).records == 0)
            continue; // a category or cell without buildings of the set shows nothing
        // The "by" column chooses the whole: "row" divides the cell by its row's margin, and
        // otherwise the cell is divided by its column's.
        const TableShow show = f[column("by")] == QLatin1String("row") ? TableShow::RowPercent
                                                                       : TableShow::ColumnPercent;
        const Figure* got = tableCellShare(t, r, c, show);
        // The share comes as a pointer that may be null, so it is checked before the comparisons
        // dereference it.
        ASSERT_NE(got, nullptr);
        const std::string what = QString(f[column("table")] + u' ' + f[column("by")] + u' ' +
                                         f[column("row")] + u'/' + f[column("col")])
                                     .toStdString();
        const double share = f[column("share")].toDouble(), se = f[column("se")].toDouble();
        // Shares are in percent. The estimate has to agree to 1e-9, the SE to 1e-8 and the
        // interval to 1e-6, relative for values above 1, so each step that builds on the last is
        // given more room.
        EXPECT_NEAR(got->estimate, share, 1e-9 * std::max(1.0, share)) << what;
        EXPECT_NEAR(got->se, se, 1e-8 * std::max(1.0, se)) << what;
        EXPECT_EQ(got->df, f[column("df")].toInt()) << what;
        // The interval is expected from R's share and SE, but with the degrees of freedom of the
        // computed figure, which were compared with the file's just above.
        const Interval ci = shareInterval(share, se, got->df, 100);
        EXPECT_TRUE(std::isnan(ci.low) ? std::isnan(got->low)
                                       : std::abs(got->low - ci.low) < 1e-6 * std::max(1.0, share))
            << what;
        // The share's n is the count of the cell itself and not that of the row or column it is
        // divided by.
        EXPECT_EQ(got->n, static_cast<int>(t.at(r, c).records)) << what;
        ++compared;
    }
    // Lines may be skipped above, so this makes sure that enough were compared for the test to
    // mean something.
    EXPECT_GT(compared, 40);
    // Every margin is all of itself, and has no interval.
    for (const auto& [name, t] : tables) {
        const int lastRow = int(t.rows.size()) - 1, lastCol = int(t.cols.size()) - 1;
        for (int r = 0; r <= lastRow; ++r) {
            // In the last column the cell is the row's margin, divided by itself; this includes
            // the grand total in the bottom right corner.
            EXPECT_DOUBLE_EQ(tableCellShare(t, r, lastCol, TableShow::RowPercent)->estimate, 100);
            EXPECT_EQ(tableShownText(t, r, lastCol, TableShow::RowPercent),
                      QStringLiteral("100.0"));
        }
        for (int c = 0; c <= lastCol; ++c)
            EXPECT_DOUBLE_EQ(tableCellShare(t, lastRow, c, TableShow::ColumnPercent)->estimate,
                             100);
    }
}

// Without strata and units each record is its own unit of one stratum, every record of the
// table's sample counting: v = n / (n - 1) sum_i (z_i - mean z)^2 with z_i = (y_i [i in the cell]
// - R y_i [i in the row]) / Y_row, worked out here record by record.
TEST(TablePercentages, WithoutADesignEachRecordIsAUnit) {
    SurveyFixture fx({.design = false});
    auto store = SurveyStore::load(fx.path());
    auto bitmaps = BoxBitmaps::build(*store);
    // The formula below holds only when the store has no strata and units to work with, so that is
    // established first.
    ASSERT_TRUE(store->approximateDesign());
    // Copies of the pointers are passed this time, not moved, because the store's columns and
    // sample are read again below.
    const TableSurvey survey(store, bitmaps);
    const int rowDim = dimensionIndex("Census Region"), colDim = dimensionIndex("Owner");
    const TwoWayTable t =
        twoWayTable(survey, Criteria(), {rowDim, colDim, measureIndex(kFloorspace.caption)});
    // One category number per record, an index into labels. The check uses these codes to decide
    // who is in a cell and works out the rest by itself.
    const auto rowCodes = survey.codes(rowDim), colCodes = survey.codes(colDim);
    const std::span<const double> y = store->column(Var::sqft5);
    // The size of the sample, which may be larger than the number of records in the store; the
    // difference is made up for after the sum of squares.
    const double n = store->sample().records;
    int compared = 0;
    // Stops before the last row and column, the margins, whose labels are not among the
    // categories.
    for (int r = 0; r + 1 < t.rows.size(); ++r)
        for (int c = 0; c + 1 < t.cols.size(); ++c) {
            if (t.at(r, c).records == 0)
                continue;
            // The table leaves out empty categories, so row r need not be code r; the caption is
            // looked up to find the code.
            const int rc = static_cast<int>(rowCodes->labels.indexOf(t.rows.at(r)));
            const int cc = static_cast<int>(colCodes->labels.indexOf(t.cols.at(c)));
            // First pass: the totals of the row and of the cell, needed before any record's z can
            // be worked out.
            double cell = 0, row = 0;
            for (std::size_t i = 0; i < store->records(); ++i)
                if (rowCodes->codes[i] == rc && colCodes->codes[i] < colCodes->labels.size()) {
                    row += y[i];
                    cell += colCodes->codes[i] == cc ? y[i] : 0;
                }
            const double share = cell / row;
            // Records outside the row keep z = 0 but still count as units, as they must when the
            // row is a domain of the sample.
            std::vector<double> z(store->records(), 0.0);
            double mean = 0;
            for (std::size_t i = 0; i < store->records(); ++i)
                if (rowCodes->codes[i] == rc && colCodes->codes[i] < colCodes->labels.size()) {
                    // Two records of 100 and 300 sq ft, the first in the cell, give row = 400,
                    // share = 0.25 and z = (100 - 25) / 400 = 0.1875 and (0 - 75) / 400 = -0.1875.
                    // The z of a row add up to 0 but for rounding.
                    z[i] = ((colCodes->codes[i] == cc ? y[i] : 0) - share * y[i]) / row;
                    // Divided by n, the whole sample, and not by the number of records in the row
                    // or in the store.
                    mean += z[i] / n;
                }
            double v = 0;
            for (double zi : z)
                v += (zi - mean) * (zi - mean);
            v += (n - static_cast<double>(z.size())) * mean * mean; // records outside the table
            // Carrying on the example above with n = 4, the squares add up to 0.0703125, times 4/3
            // is 0.09375, and the root, 0.306, is an SE of 30.6 percentage points.
            v *= n / (n - 1);
            const Figure* got = tableCellShare(t, r, c, TableShow::RowPercent);
            ASSERT_NE(got, nullptr);
            EXPECT_NEAR(got->estimate, 100 * share, 1e-9);
            EXPECT_NEAR(got->se, 100 * std::sqrt(v), 1e-9 * std::max(1.0, got->se))
                << t.rows.at(r).toStdString() << "/" << t.cols.at(c).toStdString();
            ++compared;
        }
    EXPECT_GT(compared, 8);
}

// Runs each Tables test once per database. The last argument turns the source's name into the end
// of the test's name, so a failure tells which database it came from.
INSTANTIATE_TEST_SUITE_P(Databases, Tables,
                         ::testing::Values(Source{"bundled", true}, Source{"fixture", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TableDimensions, BoxesGiveTheCriteriaCaptionsAndLeaveOutNothing) {
    // The bundled table classifies every record by every box dimension.
    const auto bundled = SurveyStore::load(test::bundledDatabase());
    const auto bundledBoxes = BoxBitmaps::build(*bundled);
    for (int d = 0; d < static_cast<int>(tableDimensions().size()); ++d)
        EXPECT_FALSE(
            dimensionCodes(*bundled, *bundledBoxes, d).labels.contains(unclassifiedCaption()));

    // The fixture has Nulls and odd codes in every one of them.
    SurveyFixture fx({});
    const auto store = SurveyStore::load(fx.path());
    const auto bitmaps = BoxBitmaps::build(*store);
    for (int d = 0; d < static_cast<int>(tableDimensions().size()); ++d) {
        const TableDimension& dim = tableDimensions()[static_cast<size_t>(d)];
        const DimensionCodes codes = dimensionCodes(*store, *bitmaps, d);
        ASSERT_EQ(codes.codes.size(), store->records());
        // Codes index labels directly, so one code beyond the end would read outside the list
        // wherever a table is built.
        for (std::uint8_t c : codes.codes)
            ASSERT_LT(c, codes.labels.size()) << dim.caption.toStdString();
        // Only dimensions made of criteria boxes have one category per box to check in this way.
        if (dim.kind != TableDimension::Kind::Boxes)
            continue;
        // A record is in category k exactly when box k selects it; the rest are unclassified.
        const GroupDef& g = groupDef(dim.group);
        // Boxes are counted from 1 and box 0 is not a category, so a group whose last box is 4 has
        // four labels and a fifth for the unclassified.
        ASSERT_EQ(codes.labels.size(), g.last + 1);
        EXPECT_EQ(codes.labels.back(), unclassifiedCaption());
        for (int i = 1; i <= g.last; ++i) {
            EXPECT_EQ(codes.labels[i - 1], caption(dim.group, i));
            const RecordSet* box = bitmaps->box(dim.group, i);
            ASSERT_TRUE(box);
            // Each record that a box selects must carry that box's code. As a record has only one
            // code, a record selected by two boxes of a group would fail here too, so the boxes
            // are shown not to overlap.
            for (std::size_t k = 0; k < store->records(); ++k) {
                if (box->test(k)) {
                    ASSERT_EQ(codes.codes[k], i - 1) << dim.caption.toStdString() << " " << k;
                }
            }
        }
    }
    // Other tests here pass a literal 0 for "(none)", which rests on it being first.
    EXPECT_EQ(tableDimensions()[0].caption, QStringLiteral("(none)"));
    EXPECT_EQ(tableMeasures()[static_cast<size_t>(defaultTableMeasure())].caption,
              QLatin1String(kEnergyPerSqft.caption));
}

/// A table made by hand: three regions' floorspace, one of them of few buildings and below
/// the format's half, one without a figure.
TwoWayTable handMade() {
    TwoWayTable t;
    // Column dimension 0 leaves one column, the margin, so the cells below are simply one per row.
    t.choice = {dimensionIndex("Census Region"), 0, measureIndex(kFloorspace.caption)};
    t.set = QStringLiteral("Untitled");
    t.criteria = criteriaText(Criteria());
    t.rows = QStringList{QStringLiteral("Northeast"), QStringLiteral("South"),
                         QStringLiteral("West"), marginCaption()};
    t.cols = QStringList{marginCaption()};
    auto cell = [](double estimate, double se, std::size_t records) {
        CellEstimate c;
        c.figure.estimate = estimate;
        c.figure.se = se;
        // Gives 1.9% for Northeast and 100 * 0.3 / 0.4 = 75% for South, the figures the expected
        // texts show.
        c.figure.rse = 100 * se / estimate;
        c.figure.low = estimate / 2; // as a log-scale interval is: above zero, wider above
        c.figure.high = estimate * 2;
        // South with 7 records gets 6 degrees of freedom and 5 reporting buildings, the numbers
        // expected in its tip.
        c.figure.df = static_cast<int>(records) - 1;
        c.figure.reporting = static_cast<int>(records) - 2;
        // Over 50% gives flag 2, from 25% up to and including 50% flag 1, and less than that 0.
        c.figure.flag = c.figure.rse > 50 ? 2 : c.figure.rse >= 25 ? 1 : 0;
        c.records = records;
        return c;
    };
    // In the order of t.rows. West is a default CellEstimate, a cell without records, and the
    // margin's SE of 240.25 tests the rounding to 240.3.
    t.cells = {cell(12345.6, 234.5, 310), cell(0.4, 0.3, 7), CellEstimate{},
               cell(12346.0, 240.25, 317)};
    return t;
}

TEST(TableText, CopyAndExportWriteTheseBytes) {
    const TwoWayTable t = handMade();
    // Line feed first and then carriage return, the reverse of the usual pair; the order is part
    // of the bytes being tested.
    const QString nl = QStringLiteral("\n\r");
    // Every cell is followed by a tab, the last one too, so lines end in a tab before the break.
    const QString heading = QStringLiteral("Census Region\tTotal\t") + nl;
    // Four blocks share one layout. South's estimate of 0.4 rounds to nothing and is left blank,
    // while its SE appears as .3 without a leading zero. West is blank in the first three blocks
    // but has a plain 0 among the counts.
    const QString want =
        QStringLiteral("Floorspace (million sq ft) by Census Region") + nl +
        QStringLiteral("Set: \tUntitled") + nl + nl + criteriaText(Criteria()) +
        QStringLiteral("Estimates:") + nl + heading + QStringLiteral("Northeast\t12,346\t") + nl +
        QStringLiteral("South\t\t") + nl + QStringLiteral("West\t\t") + nl +
        QStringLiteral("Total\t12,346\t") + nl + nl + QStringLiteral("Standard Errors:") + nl +
        heading + QStringLiteral("Northeast\t234.5\t") + nl + QStringLiteral("South\t.3\t") + nl +
        QStringLiteral("West\t\t") + nl + QStringLiteral("Total\t240.3\t") + nl + nl +
        QStringLiteral("Relative Standard Errors (%):") + nl + heading +
        QStringLiteral("Northeast\t1.9\t") + nl + QStringLiteral("South\t75.0\t") + nl +
        QStringLiteral("West\t\t") + nl + QStringLiteral("Total\t1.9\t") + nl + nl +
        QStringLiteral("Surveyed Buildings:") + nl + heading + QStringLiteral("Northeast\t310\t") +
        nl + QStringLiteral("South\t7\t") + nl + QStringLiteral("West\t0\t") + nl +
        QStringLiteral("Total\t317\t") + nl + nl + tableLegend() + nl;
    EXPECT_EQ(tableText(t), want);

    // What each cell says of itself.
    EXPECT_EQ(tableCellFlag(t, 1, 0), 2);
    EXPECT_TRUE(tableCellFew(t, 1, 0));
    EXPECT_FALSE(tableCellFew(t, 0, 0));
    // The tip keeps four decimals, so South's 0.4, blank in the table, can be read here along with
    // the reasons for caution.
    EXPECT_EQ(tableCellTip(t, 1, 0),
              QStringLiteral(
                  "South\nFloorspace (million sq ft)\nEstimate: 0.4000\nStandard error: 0.3000 "
                  "(RSE 75.0%)\n95% interval: 0.2000 to 0.8000 (t with 6 degrees of "
                  "freedom)\nSurveyed buildings: 7 (5 reporting)\nDesign effect against a simple "
                  "random sample of all records: 0.00\nRSE over 50%: use with "
                  "caution\nFewer than 20 surveyed buildings"));
    EXPECT_EQ(tableTitle(t), QStringLiteral("Floorspace (million sq ft) by Census Region"));
    // Withholding only adds a line to the tip. South has both a high RSE and few buildings, and
    // the line names the RSE.
    EXPECT_EQ(tableCellTip(t, 1, 0, true),
              tableCellTip(t, 1, 0) + QStringLiteral("\nWithheld (Q): RSE over 50%"));

    // The export writes the same bytes, or a workbook by the name.
    test::Program p;
    // The answer is given before the call, as the export asks for the file's name while it runs.
    p.user.answer(QStringLiteral("region.xls"));
    const QString written = exportTwoWayTable(p.ctx, t);
    // A bare name is placed in the program's folder, and the full path is returned.
    EXPECT_EQ(written, p.folder.file(QStringLiteral("region.xls")));
    QFile f(written);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Opened without text mode so that the line breaks are compared exactly as written.
    EXPECT_EQ(f.readAll(), want.toUtf8());
    // One prompt, the one for the name: a successful export says nothing more.
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("Export Two-Way Table"));
    EXPECT_EQ(p.user.prompts[0].text, QStringLiteral("KESTATAB.xlsx"));
    EXPECT_EQ(p.user.prompts[0].folder, p.folder.path());

    // The same call with another extension: .xlsx selects the workbook.
    p.user.answer(QStringLiteral("region.xlsx"));
    const QString book = exportTwoWayTable(p.ctx, t);
    QFile b(book);
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    // A workbook is a ZIP archive, and these four bytes open one. The length is given so that
    // exactly four bytes are compared; the contents are not examined here.
    EXPECT_TRUE(b.read(4) == QByteArray("PK\x03\x04", 4));

    // A file that cannot be written is reported; Cancel writes nothing.
    p.user.prompts.clear();
    // The folder in this path does not exist, so the file cannot be created.
    p.user.answer(p.folder.file(QStringLiteral("no such folder/region.xls")));
    EXPECT_EQ(exportTwoWayTable(p.ctx, t), QString());
    // The question for the name and then the message about the failure.
    ASSERT_EQ(p.user.prompts.size(), 2u);
    EXPECT_TRUE(p.user.prompts[1].text.contains(QLatin1String("could not be written")));
    p.user.prompts.clear();
    p.user.answer(QStringLiteral("cancel"));
    EXPECT_EQ(exportTwoWayTable(p.ctx, t), QString());
    // Only the question for the name: cancelling is not reported as an error, though the result is
    // the same empty path.
    EXPECT_EQ(p.user.prompts.size(), 1u);
}

// With withholding, a figure of an RSE over 50% or of fewer than 20 surveyed buildings shows
// "Q" in the window's texts and in what Copy and Export write; its numbers stay.
TEST(TableText, WithheldCellsShowQ) {
    // Values on both sides of each limit, with the other quantity kept well within bounds so that
    // one reason at a time decides. An unknown RSE does not withhold, since NaN compares as not
    // greater than 50.
    const struct {
        const char* what;
        double rse;
        std::size_t records;
        bool withheld;
    } cases[] = {
        {"RSE over 50%", 60, 310, true},
        {"RSE of 50%", 50, 310, false},
        {"19 buildings", 10, 19, true},
        {"20 buildings", 10, 20, false},
        {"RSE unknown", std::numeric_limits<double>::quiet_NaN(), 310, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new table for each case, so the changes of one do not reach the next.
        TwoWayTable t = handMade();
        CellEstimate& e = t.cells[0];
        // Only the stored RSE changes; the estimate and SE stay as they were, so the rule has to
        // go by the RSE in the figure and not work it out again.
        e.figure.rse = c.rse;
        e.records = c.records;
        EXPECT_EQ(tableCellWithheld(t, 0, 0), c.withheld);
        EXPECT_EQ(tableCellText(t, 0, 0, true),
                  c.withheld ? QStringLiteral("Q") : QStringLiteral("12,346"));
        // Without the argument the same cell still shows its number, and the value below is
        // untouched: withholding is a matter of the text alone.
        EXPECT_EQ(tableCellText(t, 0, 0), QStringLiteral("12,346"));
        EXPECT_EQ(tableCellValue(t, 0, 0), 12345.6);
    }
    // A cell without buildings stays empty.
    const TwoWayTable t = handMade();
    // West has 0 buildings, fewer than 20, but there is no figure to withhold, and a "Q" would
    // suggest there was one.
    EXPECT_FALSE(tableCellWithheld(t, 2, 0));
    EXPECT_EQ(tableCellText(t, 2, 0, true), QString());

    // The copy: the estimate and SE withheld, the RSE and the count kept, the key says so.
    const QString nl = QStringLiteral("\n\r");
    const QString text = tableText(t, true);
    // South's 0.4 is blank in the ordinary copy but becomes "Q" here, so withholding is decided
    // before the number's own text.
    EXPECT_TRUE(text.contains(
        QStringLiteral("Estimates:") + nl + QStringLiteral("Census Region\tTotal\t") + nl +
        QStringLiteral("Northeast\t12,346\t") + nl + QStringLiteral("South\tQ\t") + nl));
    // The 234.5 places this match in the block of standard errors.
    EXPECT_TRUE(text.contains(nl + QStringLiteral("Northeast\t234.5\t") + nl +
                              QStringLiteral("South\tQ\t") + nl));
    // South's 75.0 and, below, its count of 7 remain readable, so the reader can see why the
    // figure was withheld.
    EXPECT_TRUE(text.contains(nl + QStringLiteral("South\t75.0\t") + nl));
    EXPECT_TRUE(text.contains(nl + QStringLiteral("South\t7\t") + nl));
    // The key to "Q" follows the usual legend on the same line, after a space.
    EXPECT_TRUE(text.endsWith(tableLegend() + QLatin1Char(' ') + tableWithheldLegend() + nl));
    EXPECT_EQ(tableWithheldLegend(),
              QStringLiteral("Q: withheld, an RSE over 50% or fewer than 20 surveyed buildings."));
    // By default nothing is withheld, and the copy holds no "Q" cell.
    EXPECT_FALSE(tableText(t).contains(QStringLiteral("\tQ\t")));
}

} // namespace
