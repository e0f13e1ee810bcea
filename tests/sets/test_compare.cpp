// Stored sets side by side: the names, the table of figures, the copy text and the chart values.
#include "sets/compare.h"

#include "sets/display.h"
#include "sets/test_compare_fixture.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

struct Compare : ::testing::Test {
    Program p{QString()};
    void SetUp() override {
        writeSetsDatabase(p.folder.file(QStringLiteral("kesta.mdb")), compareRows());
    }
};

QString cell(const CompareTable& t, const char* heading, int set) {
    for (const QStringList& row : t.rows)
        if (row.at(0) == QLatin1String(heading))
            return row.value(set + 1, QStringLiteral("<missing>"));
    return QStringLiteral("<no row>");
}

TEST_F(Compare, NamesAreListedOnceEachAlphabeticallyWithoutRegardToCase) {
    EXPECT_EQ(compareSetNames(p.ctx),
              (QStringList{QStringLiteral("All Buildings"), QStringLiteral("apple"),
                           QStringLiteral("Bob's \"Best\""), QStringLiteral("No Workers"),
                           QStringLiteral("OFFICES"), QStringLiteral("Offices"),
                           QStringLiteral("Untitled")}));
}

TEST_F(Compare, FiguresAreFormattedAsTheDisplayFormatsThem) {
    const CompareTable t = compareTable(
        p.ctx, {QStringLiteral("Offices"), QStringLiteral("No Workers"), QStringLiteral("Gone")});
    ASSERT_EQ(t.sets.size(), 3);
    ASSERT_EQ(t.rows.size(), 6 + 7 * 4 + 6 * 4 + 5 * 3);
    QSet<QString> headings;
    for (const QStringList& row : t.rows) {
        EXPECT_EQ(row.size(), 4) << row.at(0).toStdString();
        headings.insert(row.at(0));
        EXPECT_EQ(row.at(3), QString()) << "a name without a row: " << row.at(0).toStdString();
    }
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
        {"Primary Electricity, Total Energy (T_Btus)", "755.00", "755.00"},
        {"Site Electricity, Total Energy (T_Btus)", "250.00", "2.00"},
        {"Site Electricity, Per Building (M_Btus)", "354.48", "2.84"},
        {"Site Electricity, Per Sq.Ft. (K_Btus)", "25.00", "5,000.00"},
        {"Site Electricity, Per Worker (M_Btus)", "8.33", ""},
        {"District Hot Water, Total Energy (T_Btus)", "5.00", ""},
        {"District Hot Water, Per Sq.Ft. (K_Btus)", ".50", ""},
        {"Total Main Fuels, Per Worker (M_Btus)", "13.50", ""},
        {"Site Electricity, Total Energy ($Million)", "5,000.00", "5,000.00"},
        {"Site Electricity, Per Building ($)", "7,089.68", "7,089.68"},
        {"Site Electricity, Per Sq.Ft. ($)", ".50", "12,500.00"},
        {"Total Main Fuels, Per Sq.Ft. ($)", ".58", "14,500.00"},
        {"Total Main Fuels, Per Worker ($)", "193.33", ""},
        {"District Hot Water, Per Building ($)", "56.72", ""},
        {"Incandescent Bulbs, No. Blds with Equipment ('000)", "300.5", "300.5"},
        {"Fluorescent, Total Floorspace Lighted with Equip. (M Sq. Ft.)", "9500.25", "9500.25"},
        {"Fluorescent, Percent of Total Floorspace Lighted with Equip.", "95.0", ""},
        {"High Intensity Discharge, Percent of Total Floorspace Lighted with Equip.", "15.0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        EXPECT_EQ(cell(t, c.heading, 0), QString::fromUtf8(c.offices));
        EXPECT_EQ(cell(t, c.heading, 1), QString::fromUtf8(c.noWorkers));
    }
    // The expenditures grid has no primary electricity row.
    EXPECT_EQ(cell(t, "Primary Electricity, Total Energy ($Million)", 0),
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
        p.st.setListEntries(names);
        p.st.setListSelected(s);
        displayStoredSet(p.ctx);
        QStringList shown;
        for (int b = 0; b < kPanelBoxes; ++b)
            shown << p.st.panel(static_cast<PanelBox>(b));
        for (int g = 0; g < 2; ++g)
            for (int col = 1; col <= 4; ++col)
                for (int row = g == 0 ? 1 : 2; row <= 7; ++row)
                    shown << p.st.grid(g).cell(row, col);
        for (int col = 1; col <= 3; ++col)
            for (int row = 1; row <= 5; ++row)
                shown << p.st.grid(2).cell(row, col);
        ASSERT_EQ(shown.size(), t.rows.size());
        for (int r = 0; r < t.rows.size(); ++r)
            EXPECT_EQ(t.rows.at(r).at(s + 1), shown.at(r)) << t.rows.at(r).at(0).toStdString();
    }
}

TEST_F(Compare, NamesAreFoundExactlyAndBoundAsParameters) {
    const CompareTable t =
        compareTable(p.ctx, {QStringLiteral("OFFICES"), QStringLiteral("Offices"),
                             QStringLiteral("Bob's \"Best\""), QStringLiteral("offices")});
    EXPECT_EQ(cell(t, "No.Buildings ('000):", 0), QStringLiteral("1.0"));
    EXPECT_EQ(cell(t, "No.Buildings ('000):", 1), QStringLiteral("705.3"));
    EXPECT_EQ(cell(t, "No. Bldings Surveyed:", 2), QStringLiteral("7"));
    // No exact match: the engine's own comparison, which ignores case, finds a row.
    EXPECT_NE(cell(t, "No.Buildings ('000):", 3), QString());
    EXPECT_EQ(compareTable(p.ctx, {QStringLiteral("x' or 1=1 --")}).rows.at(0).at(1), QString());
}

TEST_F(Compare, NoSetsGiveTheHeadingsAlone) {
    const CompareTable t = compareTable(p.ctx, {});
    ASSERT_FALSE(t.rows.isEmpty());
    for (const QStringList& row : t.rows)
        EXPECT_EQ(row.size(), 1);
}

TEST_F(Compare, AMissingDatabaseThrows) {
    Program none{QString()};
    EXPECT_THROW(compareSetNames(none.ctx), Error);
    EXPECT_THROW(compareTable(none.ctx, {QStringLiteral("Offices")}), Error);
}

TEST(CompareText, CopyTextIsTabSeparatedWithAHeadingLineAndCrLf) {
    CompareTable t;
    t.sets = {QStringLiteral("A"), QStringLiteral("B b")};
    t.rows = {{QStringLiteral("One"), QStringLiteral("1,000"), QString()},
              {QStringLiteral("Two"), QStringLiteral(".50"), QStringLiteral("2")}};
    EXPECT_EQ(compareCopyText(t), QStringLiteral("\tA\tB b\r\nOne\t1,000\t\r\nTwo\t.50\t2\r\n"));
}

TEST_F(Compare, ChartValuesFollowTheMeasureByFuel) {
    const CompareTable t =
        compareTable(p.ctx, {QStringLiteral("Offices"), QStringLiteral("No Workers")});
    ASSERT_EQ(compareFuels().size(), 5);
    const auto measures = compareMeasures();
    const auto index = [&](const char* name) {
        for (size_t i = 0; i < measures.size(); ++i)
            if (measures[i] == QLatin1String(name))
                return int(i);
        ADD_FAILURE() << name;
        return 0;
    };
    using V = std::vector<double>;
    auto v = compareChartValues(t, index("KBtus Per SqFt"));
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0], (V{25, 10, 2, 3, .5}));
    EXPECT_EQ(v[1], (V{5000, 250000, 50000, 75000, 0})); // hot water Null counts as 0
    v = compareChartValues(t, index("Total Energy (T_Btus)"));
    EXPECT_EQ(v[0], (V{250, 100, 20, 30, 5}));
    v = compareChartValues(t, index("MBtus Per Worker"));
    EXPECT_EQ(v[1], (V{0, 0, 0, 0, 0}));
    v = compareChartValues(t, index("Energy Cost Per SqFt"));
    EXPECT_EQ(v[0], (V{.5, .05, .01, .02, 0})); // .004 shows as .00
}

} // namespace
