// Stored sets side by side: the names, the table of figures, the differences from a reference,
// the shading, the copy text, the export, the opening sets and the chart values.
#include "sets/compare.h"

#include "core/database.h"
#include "graphs/comparison.h"
#include "results/shading.h"
#include "sets/compare_fixture.h"
#include "sets/display.h"
#include "support/sql_estimator.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// GoogleTest builds a new fixture object for each test, so every TEST_F starts with its own
// program and a newly written database, and nothing one test changes reaches the next.
struct Compare : ::testing::Test {
    Program p{QString()};
    void SetUp() override {
        writeSetsDatabase(p.folder.file(QStringLiteral("kesta.mdb")), compareRows());
    }
};

// Finds a figure by its row heading; `set` counts from 0, and the + 1 steps over the heading in
// column 0. The marker texts keep a missing row or column apart from an empty cell, which is a
// valid result for a zero or Null figure.
QString cell(const CompareTable& t, const char* heading, int set) {
    for (const QStringList& row : t.rows)
        if (row.at(0) == QLatin1String(heading))
            return row.value(set + 1, QStringLiteral("<missing>"));
    return QStringLiteral("<no row>");
}

// Every row is a set of its own, also where two bear one name.
TEST_F(Compare, EachRowIsListedAlphabeticallyWithoutRegardToCase) {
    // "OFFICES" is expected before "Offices" although it was inserted after it, so storage order
    // does not decide between names that differ only in case.
    EXPECT_EQ(compareSetNames(p.ctx),
              (QStringList{QStringLiteral("All Buildings"), QStringLiteral("apple"),
                           QStringLiteral("apple"), QStringLiteral("Bob's \"Best\""),
                           QStringLiteral("No Workers"), QStringLiteral("OFFICES"),
                           QStringLiteral("Offices"), QStringLiteral("Untitled")}));
    const std::vector<ListedSet> sets = compareSetList(p.ctx);
    ASSERT_EQ(sets.size(), 8u);
    // Positions 1 and 2 are the two "apple" rows. Their names and figures are the same, so the row
    // number is the only thing here that tells them apart.
    EXPECT_LT(sets[1].row, sets[2].row); // namesakes in the order they were stored
}

TEST_F(Compare, FiguresAreFormattedAsTheDisplayFormatsThem) {
    // "Gone" is stored nowhere. It still gets a column, so that positions in the table keep
    // matching the names asked for, but its cells are empty.
    const CompareTable t = compareTable(
        p.ctx, {QStringLiteral("Offices"), QStringLiteral("No Workers"), QStringLiteral("Gone")});
    ASSERT_EQ(t.sets.size(), 3);
    // 73 rows: 6 panel figures, 7 consumption rows by 4 measures, 6 expenditure rows by 4
    // measures, and 5 kinds of lighting by 3 columns.
    ASSERT_EQ(t.rows.size(), 6 + 7 * 4 + 6 * 4 + 5 * 3);
    QSet<QString> headings;
    for (const QStringList& row : t.rows) {
        EXPECT_EQ(row.size(), 4) << row.at(0).toStdString();
        headings.insert(row.at(0));
        EXPECT_EQ(row.at(3), QString()) << "a name without a row: " << row.at(0).toStdString();
    }
    // Headings must be unique, because cell() stops at the first row that bears the one it looks
    // for.
    EXPECT_EQ(headings.size(), t.rows.size());

    // heading, Offices, No Workers (no workers, floorspace .4 showing empty, hot water Null)
    const struct {
        const char* heading;
        const char* offices;
        const char* noWorkers;
    } cases[] = {
        {"No.Buildings ('000):", "705.3", "705.3"},
        {"No. Bldings Surveyed:", "1,200", "1,200"},
        {"No. Workers ('000):", "30,000", ""},
        {"Total Floorspace (MSqFt)", "10,000", ""},
        {"Floorspace Per Bld ('000 SqFt)", "14.2", ".0"},
        {"Floorspace Per Worker (SqFt)", "333.3", ""},
        {"Consumption: Primary Electricity (trillion Btu)", "755.00", "755.00"},
        {"Consumption: Site Electricity (trillion Btu)", "250.00", "2.00"},
        {"Consumption: Site Electricity (million Btu per building)", "354.48", "2.84"},
        {"Consumption: Site Electricity (thousand Btu per sq ft)", "25.00", "5,000.00"},
        {"Consumption: Site Electricity (million Btu per worker)", "8.33", ""},
        {"Consumption: District Hot Water (trillion Btu)", "5.00", ""},
        {"Consumption: District Hot Water (thousand Btu per sq ft)", ".50", ""},
        {"Consumption: Total Main Fuels (million Btu per worker)", "13.50", ""},
        {"Expenditures: Site Electricity (million dollars)", "5,000.00", "5,000.00"},
        {"Expenditures: Site Electricity (dollars per building)", "7,089.68", "7,089.68"},
        {"Expenditures: Site Electricity (dollars per sq ft)", ".50", "12,500.00"},
        {"Expenditures: Total Main Fuels (dollars per sq ft)", ".58", "14,500.00"},
        {"Expenditures: Total Main Fuels (dollars per worker)", "193.33", ""},
        {"Expenditures: District Hot Water (dollars per building)", "56.72", ""},
        {"Lighting: Incandescent Bulbs, buildings (thousand)", "300.5", "300.5"},
        {"Lighting: Fluorescent, floorspace lit (million sq ft)", "9500.25", "9500.25"},
        {"Lighting: Fluorescent, floorspace lit (percent)", "95.0", ""},
        {"Lighting: High Intensity Discharge, floorspace lit (percent)", "15.0", ""},
    };
    // Some of the sums behind the texts: 10000 / 705.25 = 14.2 floorspace per building, 250 /
    // 705.25 * 1000 = 354.48 for site electricity per building, and 2 / 0.4 * 1000 = 5,000.00 per
    // square foot for No Workers. The last one shows that the division uses the stored 0.4,
    // although that floorspace itself is shown as empty.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(cell(t, c.heading, 0), QString::fromUtf8(c.offices));
        EXPECT_EQ(cell(t, c.heading, 1), QString::fromUtf8(c.noWorkers));
    }
    // The expenditures grid has no primary electricity row.
    EXPECT_EQ(cell(t, "Expenditures: Primary Electricity (million dollars)", 0),
              QStringLiteral("<no row>"));
}

// The table holds, figure for figure, what displaying each set writes into the panel and grids.
TEST_F(Compare, TheTableMatchesTheDisplayOfEachSet) {
    const QStringList names = {QStringLiteral("Untitled"), QStringLiteral("Offices"),
                               QStringLiteral("No Workers"), QStringLiteral("Bob's \"Best\""),
                               QStringLiteral("apple")};
    const CompareTable t = compareTable(p.ctx, names);
    for (int s = 0; s < names.size(); ++s) {
        SCOPED_TRACE(names.at(s).toStdString());
        // The display works on the selected entry of the list, so the names are put there and
        // entry s is selected before each call. The panel and grids are then read back as texts.
        p.st.setListEntries(names);
        p.st.setListSelected(s);
        displayStoredSet(p.ctx);
        QStringList shown;
        for (int b = 0; b < kPanelBoxes; ++b)
            shown << p.st.panel(static_cast<PanelBox>(b));
        // The reading order has to be that of the table's rows, because the two are compared by
        // index. Within a grid the columns are the outer loop: all rows of column 1 come first,
        // then those of column 2. Grid 1 starts at row 2, since it has no primary electricity row.
        for (int g = 0; g < 2; ++g)
            for (int col = 1; col <= 4; ++col)
                for (int row = g == 0 ? 1 : 2; row <= 7; ++row)
                    shown << p.st.grid(g).cell(row, col);
        for (int col = 1; col <= 3; ++col)
            for (int row = 1; row <= 5; ++row)
                shown << p.st.grid(2).cell(row, col);
        // An assertion that ends the test, because the loop below indexes `shown` by the table's
        // row number.
        ASSERT_EQ(shown.size(), t.rows.size());
        for (int r = 0; r < t.rows.size(); ++r)
            EXPECT_EQ(t.rows.at(r).at(s + 1), shown.at(r)) << t.rows.at(r).at(0).toStdString();
    }
}

TEST_F(Compare, NamesAreFoundExactlyAndBoundAsParameters) {
    // "OFFICES" and "Offices" are equal to the database's nocase comparison, so getting 1.0 for
    // one and 705.3 for the other takes an exact match on top of the query. The quotes in the
    // third name would break a statement that had the name pasted into it.
    const CompareTable t =
        compareTable(p.ctx, {QStringLiteral("OFFICES"), QStringLiteral("Offices"),
                             QStringLiteral("Bob's \"Best\""), QStringLiteral("offices")});
    EXPECT_EQ(cell(t, "No.Buildings ('000):", 0), QStringLiteral("1.0"));
    EXPECT_EQ(cell(t, "No.Buildings ('000):", 1), QStringLiteral("705.3"));
    EXPECT_EQ(cell(t, "No. Bldings Surveyed:", 2), QStringLiteral("7"));
    // No exact match: the engine's own comparison, which ignores case, finds a row.
    EXPECT_NE(cell(t, "No.Buildings ('000):", 3), QString());
    // Bound as a parameter, this is merely a name that no row bears, and the figure is empty. As
    // part of the SQL text its quote would end the literal, and the condition would hold for every
    // row.
    EXPECT_EQ(compareTable(p.ctx, {QStringLiteral("x' or 1=1 --")}).rows.at(0).at(1), QString());
}

TEST_F(Compare, NoSetsGiveTheHeadingsAlone) {
    const CompareTable t = compareTable(p.ctx, {});
    // Without this check an empty table would pass, because the loop below would have nothing to
    // look at.
    ASSERT_FALSE(t.rows.isEmpty());
    for (const QStringList& row : t.rows)
        EXPECT_EQ(row.size(), 1);
}

TEST_F(Compare, AMissingDatabaseThrows) {
    // A separate program is needed, since SetUp has already written a database into the folder of
    // p.
    Program none{QString()};
    EXPECT_THROW(compareSetNames(none.ctx), Error);
    EXPECT_THROW(compareTable(none.ctx, {QStringLiteral("Offices")}), Error);
}

TEST(CompareText, CopyTextIsTabSeparatedWithAHeadingLineAndCrLf) {
    // The sheet is filled by hand with headings and rows only, so the layout of the text is tested
    // without a database. Each row has one cell more than there are headings, because its first
    // cell is the row's own heading.
    CompareSheet s;
    s.headings = {QStringLiteral("A"), QStringLiteral("B b"), QStringLiteral("Difference from A"),
                  QStringLiteral("% Difference from A")};
    s.rows = {{QStringLiteral("One"), QStringLiteral("1,000"), QString(), QString(), QString()},
              {QStringLiteral("Two"), QStringLiteral(".50"), QStringLiteral("2"),
               QStringLiteral("1.50"), QStringLiteral("300.0")}};
    // The first line starts with a tab for the empty corner above the row headings. Empty cells
    // keep their tabs, so later columns stay in place when pasted, and the last line ends with CR
    // LF like the others.
    EXPECT_EQ(compareCopyText(s),
              QStringLiteral("\tA\tB b\tDifference from A\t% Difference from A\r\n"
                             "One\t1,000\t\t\t\r\nTwo\t.50\t2\t1.50\t300.0\r\n"));
}

TEST_F(Compare, ChartValuesFollowTheMeasureByFuel) {
    const CompareTable t =
        compareTable(p.ctx, {QStringLiteral("Offices"), QStringLiteral("No Workers")});
    ASSERT_EQ(compareFuels().size(), 5);
    const auto measures = compareMeasures();
    // Looks a measure up by its text, so the test does not depend on the order of the list. An
    // ASSERT cannot be used in a lambda that returns a value, so an unknown name records a failure
    // and goes on with measure 0.
    const auto index = [&](const char* name) {
        for (size_t i = 0; i < measures.size(); ++i)
            if (measures[i] == QLatin1String(name))
                return int(i);
        ADD_FAILURE() << name;
        return 0;
    };
    using V = std::vector<double>;
    auto v = compareChartValues(t, index("Consumption (thousand Btu per sq ft)"));
    ASSERT_EQ(v.size(), 2u);
    // The outer index is the set and the inner one the fuel: site electricity, ng, fk, st and hw.
    // For Offices the stored 250, 100, 20, 30 and 5 are divided by 10000 and multiplied by 1000.
    EXPECT_EQ(v[0], (V{25, 10, 2, 3, .5}));
    EXPECT_EQ(v[1], (V{5000, 250000, 50000, 75000, 0})); // hot water Null counts as 0
    v = compareChartValues(t, index("Consumption (trillion Btu)"));
    EXPECT_EQ(v[0], (V{250, 100, 20, 30, 5}));
    v = compareChartValues(t, index("Consumption (million Btu per worker)"));
    // Dividing by zero workers gives no figure, and a chart value without a figure is 0, as with
    // the Null above.
    EXPECT_EQ(v[1], (V{0, 0, 0, 0, 0}));
    v = compareChartValues(t, index("Expenditures (dollars per sq ft)"));
    // The bars stand at the figures themselves, not at their rounded texts (.004 shows as .00).
    ASSERT_EQ(v[0].size(), 5u);
    // From the stored expenditures over 10000: 5000 gives .5, 500 gives .05, 60 gives .006, 200
    // gives .02 and 40 gives .004. Two of these would be changed by rounding to two decimals.
    for (const auto& [got, want] : {std::pair{v[0][0], .5}, {v[0][1], .05}, {v[0][2], .006},
                                    {v[0][3], .02}, {v[0][4], .004}})
        EXPECT_DOUBLE_EQ(got, want);
}

// The column of a set's figures, and of its difference and percent difference, in a sheet.
int valueColumn(const CompareSheet& sh, const QString& set, CompareColumn kind) {
    // kinds and columnSet run in parallel and have no entry for the row heading, hence the + 1 on
    // return. The result indexes straight into a row of the sheet. It is -1 where the set has no
    // column of that kind, as for the difference of the reference itself.
    for (size_t c = 0; c < sh.kinds.size(); ++c)
        if (sh.kinds[c] == kind && sh.sets.at(sh.columnSet[c]) == set)
            return int(c) + 1; // after the row heading
    return -1;
}

QString sheetCell(const CompareSheet& sh, const char* heading, const QString& set,
                  CompareColumn kind) {
    // Combines valueColumn with a search by heading. As in cell(), the marker texts make a missing
    // column, row or cell fail with a readable message instead of passing for an empty figure.
    const int c = valueColumn(sh, set, kind);
    if (c < 0)
        return QStringLiteral("<no column>");
    for (const QStringList& row : sh.rows)
        if (row.at(0) == QLatin1String(heading))
            return row.value(c, QStringLiteral("<missing>"));
    return QStringLiteral("<no row>");
}

TEST_F(Compare, EverySetButTheReferenceHasItsDifferenceColumnsBesideIt) {
    const CompareTable t = compareTable(
        p.ctx, {QStringLiteral("Offices"), QStringLiteral("No Workers"), QStringLiteral("Gone")});
    // No reference named: the first set is it.
    CompareSheet sh = compareSheet(t, QString());
    EXPECT_EQ(sh.reference, QStringLiteral("Offices"));
    EXPECT_EQ(sh.headings,
              (QStringList{QStringLiteral("Offices"), QStringLiteral("No Workers"),
                           QStringLiteral("Difference from Offices"),
                           QStringLiteral("% Difference from Offices"), QStringLiteral("Gone"),
                           QStringLiteral("Difference from Offices"),
                           QStringLiteral("% Difference from Offices")}));
    // One entry per column after the row heading, giving the set it belongs to. The reference has
    // a single column, while each of the other two sets has three: its figures, the difference and
    // the percent difference.
    EXPECT_EQ(sh.columnSet, (std::vector<int>{0, 1, 1, 1, 2, 2, 2}));
    // Seven columns and the row heading make eight cells, also for "Gone", whose cells are empty
    // but present.
    for (const QStringList& row : sh.rows)
        ASSERT_EQ(row.size(), 8) << row.at(0).toStdString();
    // A reference that is not among the sets falls back to the first one, as an empty name does.
    EXPECT_EQ(compareSheet(t, QStringLiteral("nobody")).reference, QStringLiteral("Offices"));

    // Choosing another reference does not reorder the sets: Offices stays first and now carries
    // the difference columns.
    sh = compareSheet(t, QStringLiteral("No Workers"));
    EXPECT_EQ(sh.reference, QStringLiteral("No Workers"));
    EXPECT_EQ(sh.headings.mid(0, 3),
              (QStringList{QStringLiteral("Offices"), QStringLiteral("Difference from No Workers"),
                           QStringLiteral("% Difference from No Workers")}));
    EXPECT_EQ(compareSheet(compareTable(p.ctx, {}), QString()).reference, QString());
}

TEST_F(Compare, MissingAndZeroFiguresGiveEmptyDifferences) {
    const CompareTable t =
        compareTable(p.ctx, {QStringLiteral("Offices"), QStringLiteral("No Workers"),
                             QStringLiteral("Untitled"), QStringLiteral("Gone")});
    const QString offices = QStringLiteral("Offices"), none = QStringLiteral("No Workers"),
                  same = QStringLiteral("Untitled"), gone = QStringLiteral("Gone");
    using K = CompareColumn;
    const struct {
        const char* reference;
        const char* heading;
        // A reference to one of the strings declared above, which outlive the table.
        const QString& set;
        const char* difference;
        const char* percent;
    } cases[] = {
        // Workers 0 against 30,000: a difference; against a reference of 0 no percent.
        {"Offices", "No. Workers ('000):", none, "-30,000", "-100.0"},
        {"No Workers", "No. Workers ('000):", offices, "30,000", ""},
        // A figure without a divisor, and a Null total, on either side.
        {"Offices", "Floorspace Per Worker (SqFt)", none, "", ""},
        {"No Workers", "Floorspace Per Worker (SqFt)", offices, "", ""},
        {"Offices", "Consumption: District Hot Water (trillion Btu)", none, "", ""},
        {"No Workers", "Consumption: District Hot Water (trillion Btu)", offices, "", ""},
        // Equal figures: "0" where the format shows zero as nothing, ".0" and ".00" else.
        {"Offices", "No. Bldings Surveyed:", same, "0", ".0"},
        {"Offices", "No.Buildings ('000):", same, ".0", ".0"},
        {"Offices", "Consumption: Site Electricity (million Btu per building)", same, ".00", ".0"},
        // Numbers shown as stored keep the decimals of the more precise one.
        {"Offices", "Lighting: Incandescent Bulbs, buildings (thousand)", same, "0.0", ".0"},
        {"No Workers", "Lighting: Fluorescent, floorspace lit (million sq ft)", offices, "0.00",
         ".0"},
        // Against a small reference, and a set with no row.
        {"Offices", "Consumption: Site Electricity (trillion Btu)", none, "-248.00", "-99.2"},
        {"No Workers", "Consumption: Site Electricity (trillion Btu)", offices, "248.00",
         "12,400.0"},
        {"Offices", "No.Buildings ('000):", gone, "", ""},
        {"Gone", "No.Buildings ('000):", offices, "", ""},
    };
    // The difference is the set minus the reference, and the percent is that over the reference.
    // For site electricity, 2 - 250 = -248 and -248 / 250 = -99.2 percent; the other way round,
    // 248 / 2 = 12,400.0 percent. Swapping the roles changes the sign and also the divisor.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reference) + " / " + c.heading + " / " + c.set.toStdString());
        const CompareSheet sh = compareSheet(t, QLatin1String(c.reference));
        EXPECT_EQ(sheetCell(sh, c.heading, c.set, K::Difference), QLatin1String(c.difference));
        EXPECT_EQ(sheetCell(sh, c.heading, c.set, K::Percent), QLatin1String(c.percent));
    }
}

// Figures whose SQL, over the columns of one row of `sets` named %1, is worked out here
// independently of the compare code.
struct SqlFigure {
    const char* heading;
    // Every %1 in the text is replaced by a table alias, so one expression serves both the set and
    // the reference.
    const char* sql;
    std::optional<Fmt> fmt; // none: the number as stored
};
// Covers the plain figures, the divisions by buildings, workers and floorspace, and the lighting
// percent, whose divisor is the floorspace rounded to a whole number first. The headings must
// match the table's letter for letter, because sheetCell looks the rows up by them.
const SqlFigure kSqlFigures[] = {
    {"No.Buildings ('000):", "%1.nblds", Fmt::One},
    {"No. Bldings Surveyed:", "%1.bldcount", Fmt::Whole},
    {"No. Workers ('000):", "%1.nworkers", Fmt::Whole},
    {"Floorspace Per Bld ('000 SqFt)", "%1.sqft / %1.nblds", Fmt::One},
    {"Floorspace Per Worker (SqFt)", "%1.sqft / %1.nworkers * 1000", Fmt::One},
    {"Consumption: Primary Electricity (trillion Btu)", "%1.PrimaryElec", Fmt::Two},
    {"Consumption: Total Main Fuels (thousand Btu per sq ft)", "%1.mf / %1.sqft * 1000", Fmt::Two},
    {"Consumption: District Hot Water (million Btu per building)", "%1.hw / %1.nblds * 1000",
     Fmt::Two},
    {"Consumption: Natural Gas (million Btu per worker)", "%1.ng / %1.nworkers * 1000", Fmt::Two},
    {"Expenditures: Site Electricity (dollars per worker)", "%1.elexp / %1.nworkers * 1000",
     Fmt::Two},
    {"Expenditures: Natural Gas (dollars per sq ft)", "%1.ngexp / %1.sqft", Fmt::Two},
    {"Expenditures: Total Main Fuels (million dollars)", "%1.mfexp", Fmt::Two},
    {"Lighting: Fluorescent, floorspace lit (percent)", "%1.fluorsf / round(%1.sqft) * 100",
     Fmt::One},
    {"Lighting: High Intensity Discharge, floorspace lit (million sq ft)", "%1.hidsf",
     std::nullopt},
    {"Lighting: Other, buildings (thousand)", "%1.otherblds", std::nullopt},
};

// Every set of the sample against every other, each in turn the reference.
TEST(CompareSample, DifferencesEqualTheirOwnComputationInSql) {
    Program p;
    const QStringList names = compareSetNames(p.ctx);
    // With fewer sets the loops below would test little and still pass. Six sets give 6 * 5
    // ordered pairs, each with 15 figures, or 450 comparisons.
    ASSERT_GE(names.size(), 6);
    const CompareTable t = compareTable(p.ctx, names);
    const Database db = Database::open(p.ctx);
    int checked = 0;
    for (const QString& ref : names) {
        const CompareSheet sh = compareSheet(t, ref);
        // compareSheet quietly takes the first set when it does not know the name, so this makes
        // sure the pair compared below is the intended one.
        ASSERT_EQ(sh.reference, ref);
        for (const QString& set : names) {
            if (set == ref)
                continue;
            for (const SqlFigure& f : kSqlFigures) {
                SCOPED_TRACE(ref.toStdString() + " / " + set.toStdString() + " / " + f.heading);
                // Alias a stands for the set and b for the reference, in the same order as the two
                // names bound to the query. Exchanging either would turn the sign of every
                // difference.
                const QString a = QString::fromLatin1(f.sql).arg(QStringLiteral("a")),
                              b = QString::fromLatin1(f.sql).arg(QStringLiteral("b"));
                Snapshot q = db.snapshot(
                    QStringLiteral("Select (%1) - (%2) as d, 100 * ((%1) - (%2)) / (%2) as pct "
                                   "from sets a, sets b where a.setname = ? and b.setname = ?")
                        .arg(a, b),
                    {set, ref});
                // The query joins the table with itself, so exactly one row comes back only if
                // each name matches a single stored set.
                ASSERT_EQ(q.recordCount(), 1);
                const std::optional<double> d = q.maybeNumber(u"d"), pct = q.maybeNumber(u"pct");
                const QString diff = sheetCell(sh, f.heading, set, CompareColumn::Difference);
                if (!d) {
                    EXPECT_EQ(diff, QString());
                } else if (f.fmt) {
                    const QString want = format(*d, *f.fmt);
                    // The format may show a zero as empty text, but an empty difference means that
                    // there is none to give. A real difference of zero is therefore expected as
                    // "0".
                    EXPECT_EQ(diff, want.isEmpty() ? QStringLiteral("0") : want);
                } else {
                    ASSERT_TRUE(readNumber(diff)) << diff.toStdString();
                    // The number of decimals depends on the stored values here, so the text is
                    // read back and compared as a number. The tolerance grows with the size of the
                    // difference but is never below 1e-9.
                    EXPECT_NEAR(*readNumber(diff), *d, 1e-9 * std::max(1.0, std::abs(*d)));
                }
                // Division by zero yields Null in SQLite, so a reference of 0 leaves pct without a
                // value and the cell is expected to be empty even where the difference exists.
                EXPECT_EQ(sheetCell(sh, f.heading, set, CompareColumn::Percent),
                          pct ? format(*pct, Fmt::One) : QString());
                ++checked;
            }
        }
    }
    // Guards against pairs or figures being skipped, which would otherwise go unnoticed.
    EXPECT_EQ(checked, names.size() * (names.size() - 1) * int(std::size(kSqlFigures)));
}

// A reliability whose every figure names its place, so a flag or tip shows where it landed.
Reliability placedReliability() {
    Reliability r;
    for (int b = 0; b < kPanelBoxes; ++b) {
        // The count of surveyed buildings gets no entry; the shading test relies on it being the
        // one figure without reliability.
        if (static_cast<PanelBox>(b) == PanelBox::bldcount)
            continue;
        Figure f;
        f.id = QLatin1String(panelBoxName(static_cast<PanelBox>(b)));
        f.label = QStringLiteral("panel ") + f.id;
        // Flags run through 0, 1 and 2, so neighbouring figures differ and a shift by one place
        // shows up.
        f.flag = b % 3;
        r.panel.push_back(f);
    }
    const int rows[3] = {7, 7, 5}, cols[3] = {4, 4, 3};
    for (int g = 0; g < 3; ++g) {
        r.grids[g].assign(rows[g], std::vector<Figure>(cols[g]));
        for (int row = 1; row <= rows[g]; ++row)
            for (int col = 1; col <= cols[g]; ++col) {
                // The skipped cells keep an empty id, by which the shading test passes over them.
                if (g == 1 && row == 1)
                    continue; // the expenditures grid's empty row
                // Rows and columns count from 1 in the ids, as in the display grids, but from 0 in
                // the vectors.
                Figure& f = r.grids[g][row - 1][col - 1];
                f.id = QStringLiteral("%1:%2:%3").arg(g).arg(row).arg(col);
                f.label = QStringLiteral("cell ") + f.id;
                // Cell 2:5:3 gets (5 + 3 + 2) % 3 = 1. The sum is the same with row and column
                // exchanged, so it takes the id and label to tell those two cells apart.
                f.flag = (row + col + g) % 3;
            }
    }
    return r;
}

// The figures' order in the table is the display's: panel, then the value cells of the
// consumption and expenditures grids column by column, then the lighting grid's.
std::vector<QString> displayOrder() {
    // The texts are built exactly like the labels in placedReliability, so a table row can be
    // matched to its figure by comparing strings. "panel bldcount" is listed here although it has
    // no figure there, because the table does have a row for it.
    std::vector<QString> out;
    for (int b = 0; b < kPanelBoxes; ++b)
        out.push_back(QStringLiteral("panel ") + QLatin1String(panelBoxName(PanelBox(b))));
    for (int g = 0; g < 2; ++g)
        for (int col = 1; col <= 4; ++col)
            for (int row = g == 0 ? 1 : 2; row <= 7; ++row)
                out.push_back(QStringLiteral("cell %1:%2:%3").arg(g).arg(row).arg(col));
    for (int col = 1; col <= 3; ++col)
        for (int row = 1; row <= 5; ++row)
            out.push_back(QStringLiteral("cell 2:%1:%2").arg(row).arg(col));
    return out;
}

TEST_F(Compare, EachFigureIsShadedAndExplainedByItsOwnSamplingError) {
    const CompareTable t = compareTable(
        p.ctx, {QStringLiteral("Offices"), QStringLiteral("Untitled"), QStringLiteral("Gone")});
    const auto placed = std::make_shared<const Reliability>(placedReliability());
    // Known for the second set only; the third has no row.
    const CompareSheet sh = compareSheet(t, QString(), {nullptr, placed, placed});
    // Entry r names the figure expected in row r of the sheet, so the sizes have to agree before
    // the loop starts.
    const std::vector<QString> order = displayOrder();
    ASSERT_EQ(size_t(sh.rows.size()), order.size());
    // flags and tips have no place for the row heading, so the 1 that valueColumn adds is taken
    // off again. Where the cell texts in rows are read below, it is added back.
    const int untitled = valueColumn(sh, QStringLiteral("Untitled"), CompareColumn::Value) - 1;
    const QString stored = QStringLiteral("Shown: the figure stored with the set");
    for (int r = 0; r < sh.rows.size(); ++r) {
        SCOPED_TRACE(sh.rows.at(r).at(0).toStdString());
        for (size_t c = 0; c < sh.kinds.size(); ++c) {
            if (int(c) == untitled)
                continue;
            // "Gone" is given the same reliability as Untitled, so its flags of 0 show that an
            // empty cell is not shaded even when a sampling error is at hand.
            EXPECT_EQ(sh.flags[r][c], 0) << c; // unknown, no row, or a difference
            // A stored figure says so; an empty cell (the set without a row) and a difference
            // without a test say nothing.
            const bool figure =
                sh.kinds[c] == CompareColumn::Value && !sh.rows.at(r).at(int(c) + 1).isEmpty();
            EXPECT_EQ(sh.tips[r].at(int(c)), figure ? stored : QString()) << c;
        }
        const Figure* f = nullptr;
        // Searches the whole reliability and keeps the pointer once a figure matches. The figures
        // belong to `placed`, which lives until the end of the test, so the pointer stays valid.
        for (const Figure& x : placed->panel)
            f = QStringLiteral("panel ") + x.id == order[r] ? &x : f;
        for (const auto& g : placed->grids)
            for (const auto& row : g)
                for (const Figure& x : row)
                    f = !x.id.isEmpty() && x.label == order[r] ? &x : f;
        if (!f) { // the surveyed count is no estimate
            EXPECT_EQ(order[r], QStringLiteral("panel bldcount"));
            EXPECT_EQ(sh.flags[r][untitled], 0);
            EXPECT_EQ(sh.tips[r].at(untitled), stored);
            continue;
        }
        // The flag by itself has three values only and could agree by chance. The tip is compared
        // as well, as it is built from the very figure expected at this place.
        EXPECT_EQ(sh.flags[r][untitled], f->flag);
        // The table holds the stored figures: the tip says so under the sampling error.
        EXPECT_EQ(sh.tips[r].at(untitled), figureTip(*f, true) + QLatin1Char('\n') + stored);
    }
}

TEST_F(Compare, ExportWritesTheCopyTextOrAWorkbookByTheNameChosen) {
    const CompareSheet sh = compareSheet(
        compareTable(p.ctx, {QStringLiteral("Offices"), QStringLiteral("No Workers")}), QString());
    const QString text = compareCopyText(sh);
    // The zero workers of the second set show as empty, yet the difference is -30,000: it comes
    // from the number behind the cell, not from its text. The two last columns stay empty, since
    // no reliability was passed for these sets.
    ASSERT_TRUE(text.startsWith(
        QStringLiteral("\tOffices\tNo Workers\tDifference from Offices\t% Difference from "
                       "Offices\tSE of Difference\tSignificant\r\n"
                       "No.Buildings ('000):\t705.3\t705.3\t.0\t.0\t\t\r\n"
                       "No. Bldings Surveyed:\t1,200\t1,200\t0\t.0\t\t\r\n"
                       "No. Workers ('000):\t30,000\t\t-30,000\t-100.0\t\t\r\n")));
    // One line end for the headings and one for each row, so no cell brings a line break of its
    // own.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 1 + sh.rows.size());

    // A bare name lies in the program's folder; the bytes are those of the copy.
    p.user.answer(QStringLiteral("sets.xls"));
    // The function returns the full path it wrote to, or an empty string when nothing was written,
    // as the later cases check.
    EXPECT_EQ(exportCompare(p.ctx, sh), p.folder.file(QStringLiteral("sets.xls")));
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("Export Compared Sets"));
    EXPECT_EQ(p.user.prompts[0].text, QStringLiteral("KESTACMP.xlsx"));
    QFile tab(p.folder.file(QStringLiteral("sets.xls")));
    ASSERT_TRUE(tab.open(QIODevice::ReadOnly));
    // Equality of the bytes also means that no byte order mark stands in front and that the CR LF
    // line ends are not translated on the way out.
    EXPECT_EQ(tab.readAll(), text.toUtf8());

    // The extension decides the format without regard to case: either spelling of .xlsx gives a
    // workbook, while .xls above gave tab-separated text.
    for (const char* name : {"sets.xlsx", "SETS2.XLSX"}) {
        p.user.answer(p.folder.file(QLatin1String(name)));
        EXPECT_FALSE(exportCompare(p.ctx, sh).isEmpty()) << name;
        QFile book(p.folder.file(QLatin1String(name)));
        ASSERT_TRUE(book.open(QIODevice::ReadOnly)) << name;
        // An .xlsx file is a ZIP archive, and these four bytes open its first entry. The length is
        // passed explicitly so that exactly four bytes are compared.
        EXPECT_EQ(book.read(4), QByteArray("PK\x03\x04", 4)) << name;
    }

    // Cancel writes nothing; a folder that does not exist is reported and nothing is written.
    p.user.prompts.clear();
    // The earlier prompts were cleared, so the counts below start from zero: the cancelled
    // question is the first, the second question the next, and the failure message the third, at
    // index 2.
    p.user.answer(QStringLiteral("cancel"));
    EXPECT_EQ(exportCompare(p.ctx, sh), QString());
    EXPECT_EQ(p.user.prompts.size(), 1u);
    const QString nowhere = p.folder.file(QStringLiteral("no/such/folder/sets.xls"));
    p.user.answer(nowhere);
    EXPECT_EQ(exportCompare(p.ctx, sh), QString());
    ASSERT_EQ(p.user.prompts.size(), 3u);
    EXPECT_EQ(p.user.prompts[2].title, QStringLiteral("Electronic KESTA"));
    EXPECT_TRUE(p.user.prompts[2].text.startsWith(QStringLiteral("The file ") +
                                                  QDir::toNativeSeparators(nowhere) +
                                                  QStringLiteral(" could not be written: ")))
        << p.user.prompts[2].text.toStdString();
    // The missing folders are not created either, or the file could have been written there.
    EXPECT_FALSE(QFile::exists(nowhere));
}

TEST(CompareOpening, TheSetOnScreenAndTheBaseAsTheListSpellsThem) {
    // 8 + 82 = 90 characters, longer than the caption can hold.
    const QString longName = QStringLiteral("Offices ") + QString(82, QLatin1Char('x'));
    const QStringList listed = {QStringLiteral("All Buildings"), QStringLiteral("OFFICES"),
                                QStringLiteral("Offices"), QStringLiteral("Warehouses, Midwest"),
                                longName};
    const struct {
        // The set on screen comes first and the base second. A base that is the selected set is
        // not repeated, and one that is not in the list is dropped. An exact spelling wins, so
        // "Offices" skips the earlier "OFFICES", while "offices" has no exact match and takes the
        // first entry equal apart from case.
        int selected; // in `listed`, -1 none
        QString base; // the name "Set &Base" was given; null: the caption at start-up
        QStringList want;
    } cases[] = {
        {2, QString(), {QStringLiteral("Offices"), QStringLiteral("All Buildings")}},
        {0, QString(), {QStringLiteral("All Buildings")}},
        {2,
         QStringLiteral("warehouses, midwest"),
         {QStringLiteral("Offices"), QStringLiteral("Warehouses, Midwest")}},
        {3,
         QStringLiteral("Offices"),
         {QStringLiteral("Warehouses, Midwest"), QStringLiteral("Offices")}},
        {3,
         QStringLiteral("offices"),
         {QStringLiteral("Warehouses, Midwest"), QStringLiteral("OFFICES")}},
        {2, QStringLiteral("A base of my own"), {QStringLiteral("Offices")}},
        {2, longName, {QStringLiteral("Offices"), longName}}, // the caption keeps 73 of it
        {-1, QStringLiteral("Nothing stored"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        SCOPED_TRACE(c.base.toStdString());
        test::Program p{QString()};
        p.st.setListEntries(listed);
        p.st.setListSelected(c.selected);
        // The base is known only through this caption, cut to 80 characters. "Base = " takes 7 of
        // them, so the long name has to be recognised by the 73 that remain.
        p.st.chart(ChartId::Graph1)
            .setCaption(c.base.isNull() ? QStringLiteral("Base = All Buildings")
                                        : QString(QStringLiteral("Base = ") + c.base).left(80));
        // The results carry the list's spelling and not the caption's: "warehouses, midwest" comes
        // back as "Warehouses, Midwest".
        EXPECT_EQ(compareOpeningSets(p.st, listed), c.want);
    }
}

} // namespace
