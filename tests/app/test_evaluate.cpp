/*
 * Runs Show New Set against a small database written for the tests and checks the panel, the three
 * grids, the prompts, the flags, the gauge and the pointer. `show` picks one activity, queues the
 * answers, clears the recordings and runs the routine; the signal handlers set up beforehand
 * record what passes by while it runs. That matters because the stored set is displayed at the
 * end, over the texts the evaluation wrote. Tests that expect a set to be kept compare the live
 * screen before and after a second `show`. The last test uses the bundled database instead and
 * compares its unrestricted set with fixed national figures.
 */
#include "app/evaluate.h"

#include "core/database.h"
#include "core/gauge.h"
#include "core/numfmt.h"
#include "results/grids.h"
#include "results/results_fixture.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

using namespace kesta;
using namespace kesta::test;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Comparing as std::string lets a failed check print readable text.
std::string s(const QString& t) {
    return t.toStdString();
}

// Everything Show New Set may write: panel boxes, every cell, the two flags.
QStringList screen(const MainState& st) {
    return screenTexts(st);
}

struct Evaluation : ::testing::Test {
    Program p{QString()};
    // The flags as `show` found them: the value the handler compares with until `flags` has its
    // first entry, so that an unchanged pair is not recorded as a change.
    std::pair<bool, bool> shownFlags;
    std::vector<std::pair<bool, bool>> flags;   // trash and store, at every change of either
    std::vector<std::pair<QString, int>> gauge; // caption and bar while the gauge is open
    // The hourglass at each change, repeats left out: true first and false last in a complete run.
    std::vector<bool> pointer;
    // The texts as the evaluation itself wrote them, taken when "Untitled" reaches the last
    // top-left cell: afterwards the stored set is displayed again from its record.
    std::optional<std::pair<std::array<QString, kPanelBoxes>, std::array<std::vector<QString>, 3>>>
        written;

    // Falls back on the live panel when nothing was captured, as after a set that was refused or
    // empty.
    QString panelText(PanelBox b) const {
        return written ? written->first[static_cast<int>(b)] : p.st.panel(b);
    }
    // The captured cells lie row by row in one vector: in a grid of five columns, row 2 column 3
    // is entry 2 x 5 + 3 = 13.
    QString cellText(int g, int r, int c) const {
        return written ? written->second[g][r * p.st.grid(g).cols() + c] : p.st.grid(g).cell(r, c);
    }

    // The handlers are connected last, so that preparing the grids and closing the gauge leave
    // nothing in the recordings.
    void SetUp() override {
        writeFixtureDatabase(p.folder.file(QStringLiteral("kesta.mdb")));
        prepareGrids(p.ctx);
        showgage(p.ctx, QStringLiteral("end"), 100); // as start-up closes the gauge
        QObject::connect(&p.st, &MainState::flagsChanged, &p.st, [this] {
            const std::pair now{p.st.trashVisible(), p.st.storeEnabled()};
            if (now != (flags.empty() ? shownFlags : flags.back()))
                flags.push_back(now);
            // The same signal is used to follow the hourglass, so it can arrive with both flags
            // unchanged; each recording therefore drops repeats for itself.
            if (pointer.empty() || pointer.back() != p.st.hourglass())
                pointer.push_back(p.st.hourglass());
        });
        QObject::connect(&p.st, &MainState::cellChanged, &p.st, [this](int g, int r, int c) {
            // Only the first "Untitled" in this cell counts. Once `written` is filled, the display
            // of the stored set cannot replace the captured texts.
            if (written || g != 2 || r != 0 || c != 0 ||
                p.st.grid(2).cell(0, 0) != QLatin1String("Untitled"))
                return;
            written.emplace();
            for (int b = 0; b < kPanelBoxes; ++b)
                written->first[b] = p.st.panel(static_cast<PanelBox>(b));
            // This order, rows outside and columns inside, is the one `cellText` computes its
            // index for.
            for (int k = 0; k < 3; ++k)
                for (int row = 0; row < p.st.grid(k).rows(); ++row)
                    for (int col = 0; col < p.st.grid(k).cols(); ++col)
                        written->second[k].push_back(p.st.grid(k).cell(row, col));
        });
        QObject::connect(&p.st, &MainState::gaugeChanged, &p.st, [this] {
            if (p.st.gauge.open)
                gauge.emplace_back(p.st.gauge.caption, p.st.gauge.barWidth);
        });
    }

    // Restricts the set to one activity (a `PBA` box) and shows it.
    void show(int pbaBox, std::initializer_list<const char*> answers = {}) {
        // Boxes of the other groups keep their state; only the activity differs from one `show` to
        // the next.
        for (int i = 0; i <= 14; ++i)
            p.st.boxes.set(G::PBA, i, i == pbaBox ? 1 : 0);
        for (const char* a : answers)
            p.user.answer(QString::fromLatin1(a));
        // Everything recorded so far is dropped before the routine runs, so a test that calls
        // `show` twice sees the second run alone. Without the reset of `written` the handler would
        // ignore the new texts and the helpers would return the old ones.
        p.user.prompts.clear();
        flags.clear();
        shownFlags = {p.st.trashVisible(), p.st.storeEnabled()};
        gauge.clear();
        pointer.clear();
        written.reset();
        showNewSet(p.ctx);
    }

    // Column 0 holds the heading, so `cells[0]` is compared with column 1.
    void expectRow(int grid, int row, std::array<const char*, 4> cells) {
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(s(cellText(grid, row, c)), cells[c - 1])
                << "grid " << grid << " row " << row << " column " << c;
    }

    void expectDone() {
        EXPECT_FALSE(p.st.hourglass());
        EXPECT_FALSE(p.st.gauge.open);
        // `front` and `back` need at least one entry; the assertion leaves this helper, not the
        // calling test, when there is none.
        ASSERT_FALSE(pointer.empty());
        EXPECT_TRUE(pointer.front());
        EXPECT_FALSE(pointer.back());
    }
};

// Indices of `PBA` boxes. The fixture's records give each a part: 20 buildings for office and
// health care, 1 for food sales, 19 for food service, none for parking, and lodging without
// workers or district hot water.
constexpr int kOffice = 7, kFoodSales = 2, kFoodService = 3, kHealthCare = 4, kLodging = 5,
              kParking = 8;

TEST_F(Evaluation, OneSetFillsEveryBoxAndCell) {
    show(kOffice);
    EXPECT_TRUE(p.user.prompts.empty());
    EXPECT_EQ(s(panelText(PanelBox::nbuildings)), "123.50"); // 123.456 read back as 123.5
    EXPECT_EQ(s(panelText(PanelBox::bldcount)), "20");
    EXPECT_EQ(s(panelText(PanelBox::nworkers)), "5,432");
    EXPECT_EQ(s(panelText(PanelBox::floorspace)), "2,346");
    EXPECT_EQ(s(panelText(PanelBox::floorspaceperbld)), "19.0");     // 2346 / 123.5
    EXPECT_EQ(s(panelText(PanelBox::floorspaceperworker)), "431.9"); // 2346 / 5432 x 1000

    // Row 7 totals rows 2 to 6 and leaves out row 1: 98.77 + 50.00 + .00 + .00 + 7.50 = 156.27.
    // Unlike in grid 1, the total need not match the shown cells to the last digit: in column 3
    // they add up to 66.63, while 66.62 is expected.
    expectRow(0, 1, {"298.27", "2,416.02", "127.16", "54.91"});
    expectRow(0, 2, {"98.77", "800.01", "42.11", "18.18"});
    expectRow(0, 3, {"50.00", "405.00", "21.32", "9.20"});
    expectRow(0, 4, {".00", ".01", ".00", ".00"});
    expectRow(0, 5, {".00", ".00", ".00", ".00"});
    expectRow(0, 6, {"7.50", "60.75", "3.20", "1.38"});
    expectRow(0, 7, {"156.27", "1,265.77", "66.62", "28.77"});

    expectRow(1, 1, {"", "", "", ""});
    expectRow(1, 2, {"1,234.57", "10,000.06", ".53", "227.27"});
    expectRow(1, 3, {"250.00", "2,025.01", ".11", "46.02"});
    expectRow(1, 4, {".01", ".04", ".00", ".00"});
    expectRow(1, 5, {".00", ".00", ".00", ".00"});
    expectRow(1, 6, {"12.35", "100.00", ".01", "2.27"});
    // The sum of the shown cells: 1,496.93, where the unrounded values give 1,496.92.
    expectRow(1, 7, {"1,496.93", "12,125.11", ".65", "275.56"});

    const char* const lighting[5][3] = {{"98.77", "1,173", "50.0"},
                                        {"120.00", "1,877", "80.0"},
                                        {".50", "", ".0"},
                                        {".00", "", ".0"},
                                        {"1.50", "12", ".5"}};
    for (int r = 1; r <= 5; ++r)
        for (int c = 1; c <= 3; ++c)
            EXPECT_EQ(s(cellText(2, r, c)), lighting[r - 1][c - 1])
                << "lighting row " << r << " column " << c;

    for (int g = 0; g < 3; ++g)
        EXPECT_EQ(s(cellText(g, 0, 0)), "Untitled");
    EXPECT_EQ(s(cellText(0, 7, 0)), "Total Main Fuels"); // headings untouched
    EXPECT_FALSE(p.st.trashVisible());
    EXPECT_TRUE(p.st.storeEnabled());

    // Each signal from the open gauge is recorded, repeats included, so the comparison fixes the
    // number of steps as well as their order. The closing is missing because the handler skips a
    // closed gauge.
    const std::vector<std::pair<QString, int>> expectedGauge = {
        {QStringLiteral("Form2"), 200},
        {QStringLiteral("Setting Query Definition..."), 400},
        {QStringLiteral("Beginning Query..."), 1200},
        {QStringLiteral("Getting Main Fuels Consumption Data..."), 1600},
        {QStringLiteral("Getting Main Fuels Expenditure Data..."), 2000},
        {QStringLiteral("Getting Lighting Data..."), 3200},
        {QStringLiteral("Setting Up Graphs..."), 3600},
        {QStringLiteral("Finishing setup..."), 3800}};
    EXPECT_EQ(gauge, expectedGauge);
    expectDone();
}

TEST_F(Evaluation, EmptySetSaysSorryAndChangesNothing) {
    show(kOffice);
    // Taken from the live screen after the office set was stored and displayed, so there are real
    // figures that an empty result could wrongly wipe.
    const QStringList before = screen(p.st);
    show(kParking);
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(s(p.user.prompts[0].kind), "message");
    EXPECT_EQ(s(p.user.prompts[0].title), "Electronic KESTA");
    EXPECT_EQ(s(p.user.prompts[0].text), "Sorry, there are no buildings that meet your criteria.");
    EXPECT_EQ(screen(p.st), before);
    // Not even a passing change of either flag is allowed.
    EXPECT_TRUE(flags.empty());
    EXPECT_EQ(gauge.back().first, QStringLiteral("Finishing setup..."));
    expectDone();
}

TEST_F(Evaluation, SmallSetsAsk) {
    struct Case {
        int box;
        const char* answer;
        const char* count;
        const char* opening;
    };
    // One building takes the singular wording; 19 is the largest count that still asks. "no" and
    // "cancel" must have the same effect.
    const Case cases[] = {
        {kFoodSales, "yes", "1", "There is only 1 building in your selection."},
        {kFoodSales, "no", "1", "There is only 1 building in your selection."},
        {kFoodService, "yes", "19", "There are only 19 buildings in your selection."},
        {kFoodService, "no", "19", "There are only 19 buildings in your selection."},
        {kFoodService, "cancel", "19", "There are only 19 buildings in your selection."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.count) + " " + c.answer);
        // Each case starts from the same complete set, so a declined question has a known screen
        // to return to and an accepted one visibly replaces it.
        show(kOffice);
        const QStringList before = screen(p.st);
        show(c.box, {c.answer});
        ASSERT_EQ(p.user.prompts.size(), 1u);
        const QueuedUser::Prompt& q = p.user.prompts[0];
        EXPECT_EQ(s(q.kind), "question");
        EXPECT_EQ(s(q.title), "Insufficient Buildings");
        EXPECT_EQ(q.icon, User::Icon::Warning);
        EXPECT_EQ(q.text, QLatin1String(c.opening) +
                              QStringLiteral("  This is an insufficient number to ensure "
                                             "statistical validity (20 is the minimum set size "
                                             "recommended by QVA).") +
                              kCrLf + kCrLf + QStringLiteral("Do want to continue anyway?"));
        if (std::string(c.answer) == "yes") {
            // Reads the live panel, not the captured one: the count must survive the display of
            // the stored set.
            EXPECT_EQ(s(p.st.panel(PanelBox::bldcount)), c.count);
            // The warning shown with storing off, whatever the display of the stored set does
            // later.
            EXPECT_NE(std::find(flags.begin(), flags.end(), std::make_pair(true, false)),
                      flags.end());
            EXPECT_EQ(s(p.st.grid(1).cell(0, 0)), "Untitled");
        } else {
            EXPECT_EQ(screen(p.st), before);
            EXPECT_TRUE(flags.empty());
        }
        expectDone();
    }
}

TEST_F(Evaluation, TwentyBuildingsNeedNoWarning) {
    // Accepting a one-building set first turns the warning on, so the checks below show that a set
    // of exactly 20 turns it off again.
    show(kFoodSales, {"yes"});
    ASSERT_TRUE(p.st.trashVisible());
    show(kHealthCare);
    EXPECT_TRUE(p.user.prompts.empty());
    EXPECT_EQ(s(panelText(PanelBox::bldcount)), "20");
    EXPECT_EQ(s(panelText(PanelBox::nbuildings)), "20.00");
    EXPECT_FALSE(p.st.trashVisible());
    EXPECT_TRUE(p.st.storeEnabled());
}

TEST_F(Evaluation, SetWithoutWorkersLeavesNoStaleText) {
    // The office set fills the worker boxes with "5,432" and "431.9"; the lodging set must blank
    // them, not leave them standing.
    show(kOffice);
    show(kLodging);
    EXPECT_TRUE(p.user.prompts.empty());
    EXPECT_EQ(s(panelText(PanelBox::nbuildings)), "20.00");
    EXPECT_EQ(s(panelText(PanelBox::nworkers)), "");
    EXPECT_EQ(s(panelText(PanelBox::floorspace)), "200");
    EXPECT_EQ(s(panelText(PanelBox::floorspaceperbld)), "10.0");
    EXPECT_EQ(s(panelText(PanelBox::floorspaceperworker)), "");

    // Columns 2 to 4 divide by buildings, floor space and workers: 120.80 / 20 x 1000 = 6,040.00
    // and 120.80 / 200 x 1000 = 604.00. With no workers the last column stays blank.
    expectRow(0, 1, {"120.80", "6,040.00", "604.00", ""});
    expectRow(0, 2, {"40.00", "2,000.00", "200.00", ""});
    expectRow(0, 6, {"", "", "", ""}); // no district hot water at all: the sum is Null
    expectRow(0, 7, {"63.40", "3,170.00", "317.00", ""});
    // Cost by floor space goes without the factor of 1000: 400.00 / 200 = 2.00.
    expectRow(1, 2, {"400.00", "20,000.00", "2.00", ""});
    expectRow(1, 6, {"", "", "", ""});
    // Steam and the others still add up; a column without a single number has no total.
    expectRow(1, 7, {"530.00", "26,500.00", "2.65", ""});
    EXPECT_EQ(s(cellText(2, 1, 3)), "50.0");
}

TEST_F(Evaluation, DatabaseFailureKeepsThePreviousSet) {
    show(kOffice);
    const QStringList before = screen(p.st);

    // A survey table that lacks the summed columns: the statement fails.
    const QString db = p.folder.file(QStringLiteral("kesta.mdb"));
    // The replacement goes to the same path, so the next run meets the altered table without the
    // program being started again.
    ASSERT_TRUE(QFile::remove(db));
    writeFixtureDatabase(db, false);
    show(kHealthCare);
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(s(p.user.prompts[0].title), "Electronic KESTA");
    // The message has to name the column that could not be found.
    EXPECT_TRUE(p.user.prompts[0].text.contains(QStringLiteral("elbtu5")))
        << s(p.user.prompts[0].text);
    EXPECT_EQ(screen(p.st), before);
    expectDone();

    // No database at all.
    ASSERT_TRUE(QFile::remove(db));
    // The second failure follows the first directly, and the office set must still be on screen
    // after both.
    show(kHealthCare);
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(s(p.user.prompts[0].title), "Electronic KESTA");
    EXPECT_TRUE(p.user.prompts[0].text.contains(QStringLiteral("kesta.mdb")))
        << s(p.user.prompts[0].text);
    EXPECT_EQ(screen(p.st), before);
    expectDone();
}

// The whole sample reproduces the national figures the comparison chart starts from.
TEST(BundledDatabase, UnrestrictedSetShowsTheBaseFigures) {
    Program p;
    {
        // The inner block ends the database and snapshot objects before the routine runs. An empty
        // `main` skips the test, since there would be no figures to compare.
        const Database db = Database::openFile(p.folder.file(QStringLiteral("kesta.mdb")));
        const Snapshot n = db.snapshot(QStringLiteral("select count(*) as records from main"));
        if (n.number(u"records") == 0)
            GTEST_SKIP() << "the bundled database has no survey records yet";
    }
    prepareGrids(p.ctx);
    // Queued in case the small-set question comes up; the assertion after the run then fails,
    // because the whole sample must not raise it.
    p.user.answer(QStringLiteral("yes"));
    showNewSet(p.ctx);
    ASSERT_TRUE(p.user.prompts.empty()) << s(p.user.prompts[0].text);

    struct Measure {
        int grid, col, decimals;
        std::array<double, 4> base; // electricity, natural gas, fuel oil, district steam
    };
    // Each entry gives the grid, the column, the decimals to compare and the four base figures,
    // which stand in rows 2 to 5 of that column.
    const Measure measures[] = {{0, 3, 2, {38.31, 31.92, 4.0, 5.45}},
                                {0, 2, 0, {543, 452, 57, 77}},
                                {0, 4, 2, {36.62, 30.52, 3.82, 5.21}},
                                {0, 1, 0, {2609, 2174, 272, 371}},
                                {1, 3, 2, {0.85, 0.15, 0.02, 0.03}}};
    const int decimalsOfOil[] = {1, 0, 2, 0, 2}; // 4.0 is given to one decimal only
    for (int m = 0; m < 5; ++m)
        for (int fuel = 0; fuel < 4; ++fuel) {
            const Measure& x = measures[m];
            const int d = fuel == 2 ? decimalsOfOil[m] : x.decimals;
            const QString cell = p.st.grid(x.grid).cell(fuel + 2, x.col);
            const double scale = std::pow(10.0, d);
            // Both sides are rounded to whole numbers at the precision of the base figure, so
            // extra decimals in the cell do not matter. For fuel oil in the first measure d is 1:
            // a cell of 4.03 gives 40.3, rounded to 40, equal to 4.0 x 10. With two decimals it
            // would be 403 against 400.
            EXPECT_EQ(std::round(shownValue(cell) * scale), std::round(x.base[fuel] * scale))
                << "grid " << x.grid << " column " << x.col << " fuel " << fuel + 1 << ": "
                << s(cell);
        }
}

} // namespace
