/*
 * Follows a set from its announcement to its sampling errors. Showing a set hands a ShownSet to
 * MainState; Shading reacts through the event loop, has the figures estimated on a worker and puts
 * them in MainState, which emits reliabilityChanged. The tests therefore tick boxes, show or
 * announce the set, let the work land, and then read st.reliability(), often against a direct SQL
 * estimate of the same clause. The first tests use a small design fixture; later ones use the
 * bundled survey and skip when it has no records. Tooltip, table and export wording is checked on
 * the same figures.
 */
#include "results/shading.h"

#include "app/evaluate.h"
#include "core/numfmt.h"
#include "core/runner.h"
#include "criteria/composer.h"
#include "export/exportfile.h"
#include "export/text.h"
#include "results/grids.h"
#include "results/shading_fixture.h"
#include "support/same_figures.h"
#include "support/sql_estimator.h"
#include "survey/loaded.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>
#include <semaphore>
#include <thread>

using namespace kesta;
using namespace kesta::test;

namespace {

// The estimate runs on a worker and lands through the event loop: wait until it has.
void settle() {
    // A timeout is recorded as a failure but does not end the test, so callers still check the
    // pointer they read afterwards.
    EXPECT_TRUE(Pending::waitAll(60000));
}

// Events alone, while a routine holds the hourglass and nothing may start.
void spin() {
    // The number of rounds is fixed, so this returns even while an estimate is blocked on its
    // worker; settle() would wait for it.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A snapshot of the visible texts. Two snapshots are equal when they hold the same strings in the
// same order.
struct Texts {
    std::vector<QString> all;
    bool operator==(const Texts&) const = default;
};

Texts texts(const MainState& st) {
    Texts t;
    // Panel boxes go first, then the three grids row by row. The fixed order lets snapshots taken
    // at different times be compared.
    for (int b = 0; b < kPanelBoxes; ++b)
        t.all.push_back(st.panel(static_cast<PanelBox>(b)));
    for (int g = 0; g < 3; ++g)
        for (int r = 0; r < st.grid(g).rows(); ++r)
            for (int c = 0; c < st.grid(g).cols(); ++c)
                t.all.push_back(st.grid(g).cell(r, c));
    return t;
}

/// Announces the boxes on screen as those of the set shown, as Show New Set does.
void announce(MainState& st, ShownSet::Kind kind = ShownSet::Kind::Evaluated) {
    // The clause is built from the ticks as they stand now, so boxes must be set before the call.
    // For Kind::None the boxes and clause are still filled in; the kind and the empty name are
    // what tell that no set is shown.
    ShownSet s;
    s.kind = kind;
    s.boxes = st.boxes;
    s.clause = makesql(st.boxes, u"short");
    s.name = kind == ShownSet::Kind::None ? QString() : QStringLiteral("Untitled");
    st.setShown(std::move(s));
}

/// A program over the design fixture, its grids prepared as start-up prepares them.
struct DesignProgram {
    // The comma expression creates the application object and writes the database before Program
    // is constructed. With design false the database lacks the design columns.
    explicit DesignProgram(bool design = true)
        : path(dir.filePath(QStringLiteral("kesta.mdb"))),
          p((ensureCoreApplication(), writeDesignDatabase(path, design))), shading(p.ctx) {
        prepareGrids(p.ctx);
        survey.load(path);
        // The store is attached after its load has been requested, and the settle that follows
        // gives each test a quiet start from which to count runs.
        shading.setSurvey(&survey);
        settle(); // the headings alone name no set
    }
    // Declaration order matters: path is made from dir, p needs path, and shading needs p.ctx.
    // Destruction runs the other way, so shading goes before the survey and program it works on,
    // and the temporary directory goes last.
    QTemporaryDir dir;
    QString path;
    Program p;
    LoadedSurvey survey;
    Shading shading;
};

// Swaps box 0 of the group for box 2. In the design fixture this leaves 8 of the 120 buildings,
// the count that the tests below rely on.
void selectFoodSales(MainState& st) {
    st.boxes.set(G::PBA, 0, 0);
    st.boxes.set(G::PBA, 2, 1);
}

} // namespace

TEST(Shading, EstimatesOnceAfterTheSetIsShownAndLeavesTheTextsAlone) {
    DesignProgram d;
    EXPECT_EQ(d.p.st.reliability(), nullptr);
    int notices = 0;
    QObject::connect(&d.p.st, &MainState::reliabilityChanged, &d.p.st, [&] { ++notices; });
    // Set-up may already have counted runs, so the test compares with this starting value and not
    // with zero.
    const int before = d.shading.runs();

    showNewSet(d.p.ctx);
    // The screen shows the results first; the estimate follows from the event loop.
    EXPECT_EQ(d.p.st.reliability(), nullptr);
    // showNewSet has returned but no event has been processed, so the run count must not have
    // moved yet.
    EXPECT_EQ(d.shading.runs(), before);
    // Taken after the results are shown and before the estimate lands, so the later comparison
    // proves that landing changes no text.
    const Texts shown = texts(d.p.st);
    ASSERT_EQ(d.p.st.grid(0).cell(0, 0), QStringLiteral("Untitled"));
    settle();
    EXPECT_EQ(d.shading.runs(), before + 1);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(texts(d.p.st), shown);
    EXPECT_TRUE(d.p.user.prompts.empty());

    const Reliability* r = d.p.st.reliability();
    ASSERT_NE(r, nullptr);
    // A second estimate of the same clause, made here directly through SQL, gives the expected
    // values.
    const Reliability direct =
        estimateReliability(Database::open(d.p.ctx), makesql(d.p.st, u"short"));
    ASSERT_EQ(r->panel.size(), direct.panel.size());
    for (size_t i = 0; i < r->panel.size(); ++i) {
        EXPECT_DOUBLE_EQ(r->panel[i].estimate, direct.panel[i].estimate);
        EXPECT_DOUBLE_EQ(r->panel[i].se, direct.panel[i].se);
    }
    // The figures behind the cells are the cells' own: the shown buildings, the shown
    // electricity total.
    const Figure* b = panelFigure(*r, PanelBox::nbuildings);
    ASSERT_NE(b, nullptr);
    // The shown text is rounded, so the comparison allows for it: 0.05 is half a unit of the first
    // decimal, and 0.005 below is half a unit of the second.
    EXPECT_NEAR(b->estimate, shownValue(d.p.st.panel(PanelBox::nbuildings)), 0.05);
    EXPECT_EQ(b->n, 120);
    // This box shows the number of surveyed records itself, which is a count and not an estimate,
    // so it has no figure.
    EXPECT_EQ(panelFigure(*r, PanelBox::bldcount), nullptr);
    const Figure* el = cellFigure(*r, 0, 2, 1);
    ASSERT_NE(el, nullptr);
    EXPECT_NEAR(el->estimate, shownValue(d.p.st.grid(0).cell(2, 1)), 0.005);
    EXPECT_EQ(cellFigure(*r, 1, 1, 1), nullptr); // the empty row of the expenditures grid
    EXPECT_EQ(cellFigure(*r, 0, 0, 1), nullptr); // headings
    EXPECT_EQ(cellFigure(*r, 0, 1, 0), nullptr);
    // All 120 buildings: the national figures of the common fuels are reliable.
    for (int row : {1, 2, 7})
        EXPECT_EQ(cellFlag(*r, 0, row, 1), 0) << row;
    EXPECT_EQ(b->flag, 0);
}

TEST(Shading, SetOfFewBuildingsIsShaded) {
    DesignProgram d;
    selectFoodSales(d.p.st);
    // The answer has to be queued first, because the question comes up inside showNewSet.
    d.p.user.answer(QStringLiteral("yes")); // "Insufficient Buildings": continue anyway
    showNewSet(d.p.ctx);
    const Texts shown = texts(d.p.st);
    ASSERT_EQ(d.p.st.panel(PanelBox::bldcount), QStringLiteral("8"));
    settle();
    EXPECT_EQ(texts(d.p.st), shown);
    const Reliability* r = d.p.st.reliability();
    ASSERT_NE(r, nullptr);
    const Figure* b = panelFigure(*r, PanelBox::nbuildings);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->n, 8);
    EXPECT_GE(b->flag, 1) << b->rse;
    // Counts flagged cells over all three grids: shaded takes flags 1 and 2, heavy just flag 2.
    int shaded = 0, heavy = 0;
    for (int g = 0; g < 3; ++g)
        for (int row = 0; row < d.p.st.grid(g).rows(); ++row)
            for (int col = 0; col < d.p.st.grid(g).cols(); ++col) {
                const int f = cellFlag(*r, g, row, col);
                shaded += f > 0;
                heavy += f == 2;
                // Row 0 and column 0 hold headings, which must never be flagged.
                if (row == 0 || col == 0) {
                    EXPECT_EQ(f, 0);
                }
                if (const Figure* fig = cellFigure(*r, g, row, col)) {
                    // The last branch is a comparison used as 0 or 1. An RSE of 24.9 gives 0, 25
                    // and 50 both give 1, 50.1 gives 2, and a missing RSE gives 0. A set inside
                    // one sampling unit is flagged 2 whatever its RSE, so this rule would not fit
                    // it.
                    EXPECT_EQ(f, std::isnan(fig->rse) ? 0 : fig->rse > 50 ? 2 : fig->rse >= 25);
                }
            }
    // The loop would also pass if no figure had a large RSE. These counts make sure that both
    // degrees of shading occur.
    EXPECT_GT(shaded, 10);
    EXPECT_GT(heavy, 0);
}

TEST(Shading, WaitsForTheRoutineAndCoalescesItsAnnouncements) {
    DesignProgram d;
    const int before = d.shading.runs();
    // Show New Set announces its set, then the display of its store announces it again.
    d.p.st.setHourglass(true);
    announce(d.p.st);
    // The ticks change between the two announcements, so the result tells which one was used: the
    // first would give 120 buildings, the second gives 8.
    selectFoodSales(d.p.st);
    announce(d.p.st, ShownSet::Kind::Stored);
    spin();
    // Events have been processed, yet nothing ran; the request is still remembered as pending.
    EXPECT_EQ(d.shading.runs(), before);
    EXPECT_TRUE(d.shading.pending());
    d.p.st.setHourglass(false);
    settle();
    // Two announcements, one run: the later set replaced the earlier one while both were held
    // back.
    EXPECT_EQ(d.shading.runs(), before + 1);
    EXPECT_FALSE(d.shading.pending());
    ASSERT_NE(d.p.st.reliability(), nullptr);
    EXPECT_EQ(panelFigure(*d.p.st.reliability(), PanelBox::nbuildings)->n, 8); // food sales
    // Editing a cell's text shows no other set.
    d.p.st.grid(0).setCell(2, 1, QStringLiteral("1.00"));
    d.p.st.setPanel(PanelBox::nbuildings, QStringLiteral("2.00"));
    EXPECT_FALSE(d.shading.pending());
    // flush() runs a pending estimate at once, and nothing when none is pending.
    announce(d.p.st);
    d.shading.flush();
    EXPECT_EQ(d.shading.runs(), before + 2);
    // The first flush used up the pending request, so this one finds nothing and the count stays
    // at two above the start.
    d.shading.flush();
    settle();
    EXPECT_EQ(d.shading.runs(), before + 2);
}

TEST(Shading, NoSetOrAFailingEstimateLeavesTheShadingOff) {
    DesignProgram d;
    showNewSet(d.p.ctx);
    settle();
    ASSERT_NE(d.p.st.reliability(), nullptr);

    // No set is shown any more.
    announce(d.p.st, ShownSet::Kind::None);
    settle();
    EXPECT_EQ(d.p.st.reliability(), nullptr);

    // Criteria that make no valid clause: no word to the user, no shading.
    d.p.st.boxes.set(G::PBA, 0, 0);
    announce(d.p.st);
    settle();
    EXPECT_EQ(d.p.st.reliability(), nullptr);
    EXPECT_TRUE(d.p.user.prompts.empty());

    // Without a store there are no figures either.
    d.shading.setSurvey(nullptr);
    d.p.st.boxes.setStartingStates();
    announce(d.p.st);
    settle();
    EXPECT_EQ(d.p.st.reliability(), nullptr);
}

TEST(Shading, WithoutDesignColumnsTheErrorsAreMarkedApproximate) {
    DesignProgram d(false);
    showNewSet(d.p.ctx);
    settle();
    const Reliability* r = d.p.st.reliability();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->design.approximateDesign);
    EXPECT_TRUE(designNote(r->design).contains(QStringLiteral("Approximate")));
    // Lacking design columns does not switch the estimate off: a positive standard error is still
    // given, along with the note.
    EXPECT_GT(panelFigure(*r, PanelBox::floorspace)->se, 0);

    // The counterpart with design columns: its note is empty, so the word "Approximate" really
    // depends on the columns.
    DesignProgram full;
    showNewSet(full.p.ctx);
    settle();
    ASSERT_NE(full.p.st.reliability(), nullptr);
    EXPECT_EQ(designNote(full.p.st.reliability()->design), QString());
}

TEST(Shading, TableNamesEveryFigureInWordsWithItsUnit) {
    DesignProgram d;
    showNewSet(d.p.ctx);
    settle();
    const Reliability* r = d.p.st.reliability();
    ASSERT_NE(r, nullptr);
    const std::vector<ReliabilityRow> rows = reliabilityRows(*r);
    // The rows run through the 5 panel figures and then the three grids with 28, 24 and 15, 72 in
    // all. Hence row 5 is the first consumption figure and row 33, which is 5 + 28, the first of
    // the expenditures.
    ASSERT_EQ(rows.size(), 5u + 28u + 24u + 15u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Buildings (thousand)"));
    EXPECT_EQ(rows[5].name, QStringLiteral("Consumption: Primary Electricity (trillion Btu)"));
    EXPECT_EQ(rows[7].name,
              QStringLiteral("Consumption: Primary Electricity (thousand Btu per sq ft)"));
    EXPECT_EQ(rows[33].name, QStringLiteral("Expenditures: Site Electricity (million dollars)"));
    EXPECT_EQ(rows.back().name, QStringLiteral("Lighting: Other, floorspace lit (percent)"));

    const QString text = reliabilityText(*r, QStringLiteral("\r\n"));
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    // The closing line break is cut off first, or split would add an empty last entry. What
    // remains is one heading line and 72 figures, so 73.
    const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 73);
    EXPECT_EQ(lines[0],
              QStringLiteral("Figure\tEstimate\tSE\tRSE (%)\t95% Low\t95% High\tDegrees of "
                             "Freedom\tSurveyed Buildings\tReporting\tDesign Effect (against a "
                             "simple random sample of all records)"));
    // Nine tabs make ten columns. A tab inside a name, or a column left out for a missing value,
    // would shift the cells in a spreadsheet.
    for (const QString& l : lines)
        EXPECT_EQ(l.count(QLatin1Char('\t')), 9) << l.toStdString();
    // Plain numbers a spreadsheet reads: no grouping.
    const QStringList first = lines[1].split(QLatin1Char('\t'));
    EXPECT_EQ(first[0], QStringLiteral("Buildings (thousand)"));
    EXPECT_FALSE(first[1].contains(QLatin1Char(',')));
    EXPECT_NEAR(first[1].toDouble(), rows[0].figure.estimate, 1e-3 * rows[0].figure.estimate);
    EXPECT_EQ(first[6], QString::number(rows[0].figure.df));
    EXPECT_EQ(first[7], QStringLiteral("120"));
    EXPECT_EQ(first[8], QString::number(rows[0].figure.reporting));
}

TEST(Shading, ExportAppendsTheTableWhenItsEntryIsSelected) {
    DesignProgram d;
    showExport(d.p.ctx);
    // Entry 5 of the six is the reliability table; the others are switched off so that the
    // expected text can be written out in full.
    d.p.st.exportWin.selected = {false, false, false, false, false, true};
    // No set has been shown yet, so the selected table has no figures and adds nothing, not even
    // its heading.
    EXPECT_EQ(exportText(d.p.ctx, false), QStringLiteral("Export Note: ") + kNL + kNL);

    showNewSet(d.p.ctx);
    settle();
    ASSERT_NE(d.p.st.reliability(), nullptr);
    const QString table = reliabilityText(*d.p.st.reliability(), kNL);
    // The same selection, now with figures: heading, table and a closing line break follow the
    // note.
    EXPECT_EQ(exportText(d.p.ctx, false), QStringLiteral("Export Note: ") + kNL + kNL +
                                              QStringLiteral("Reliability of the Estimates") + kNL +
                                              table + kNL);
    // The five sections come first, unchanged.
    d.p.st.exportWin.selected = {false, true, false, false, false, false};
    const QString sections = exportText(d.p.ctx, false);
    d.p.st.exportWin.selected[5] = true;
    // Adding entry 5 to a selection may append text but must leave everything before it as it was.
    EXPECT_TRUE(exportText(d.p.ctx, false).startsWith(sections));
}

TEST(Shading, ReadableNumbersAndTips) {
    struct Case {
        double v;
        const char* text;
    };
    // Small values keep four significant digits, so 12.3456 becomes 12.35 and 0.0123456 becomes
    // 0.01235. From the thousands up they are whole numbers with grouping, as in 1,235. Zero is a
    // bare 0, and a missing value reads n/a.
    const Case cases[] = {{1234.567, "1,235"},
                          {12.3456, "12.35"},
                          {0.0123456, "0.01235"},
                          {0, "0"},
                          {-45.678, "-45.68"},
                          {87654321, "87,654,321"},
                          {NAN, "n/a"}};
    for (const Case& c : cases)
        EXPECT_EQ(readableNumber(c.v), QLatin1String(c.text)) << c.v;
    EXPECT_EQ(readablePercent(NAN), QStringLiteral("n/a"));
    // 1.25 is exact in binary and so a true tie between 1.2 and 1.3. The expected text fixes that
    // ties round up here and not to the even digit.
    EXPECT_EQ(readablePercent(1.25), QStringLiteral("1.3%"));

    // The fields are set by hand. The tip prints low and high as given and does not derive them
    // from se and df. It also capitalises the label, which is stored in lower case, and shows a
    // missing design effect as n/a.
    Figure f;
    f.label = QStringLiteral("total consumption of natural gas");
    f.estimate = 1234.5;
    f.se = 432.1;
    f.rse = 35.0;
    f.low = 387.6;
    f.high = 2081.4;
    f.n = 12;
    f.df = 7;
    f.deff = NAN;
    f.flag = 1;
    EXPECT_EQ(figureTip(f).toStdString(), std::string("Total consumption of natural gas\n"
                                                      "Estimate: 1,235\n"
                                                      "Standard error: 432.1 (RSE 35.0%)\n"
                                                      "95% interval: 387.6 to 2,081 (t with 7 "
                                                      "degrees of freedom)\n"
                                                      "Surveyed buildings: 12\n"
                                                      "Design effect against a simple random "
                                                      "sample of all records: n/a\n"
                                                      "RSE 25-50%"));
}

// Where a figure has no interval its tooltip says "-" and why; a set inside one sampling unit is
// flagged whatever its RSE, in words that do not claim an RSE it does not have.
TEST(Shading, TipsOfFiguresWithoutAnInterval) {
    struct Case {
        const char* what;
        // NAN in low and high stands for a missing interval, and in rse for a missing relative
        // error.
        double rse, low, high;
        int df, flag;
        const char* interval; // the tooltip's fourth line
        const char* flagLine; // its last line, "" for none
    };
    // The cases combine df with RSE. With df 0 the interval line gives the sampling unit as its
    // reason; with df 4 it gives none. Flag 2 mentions the RSE when that is really over 50, as
    // with 80, and otherwise names the sampling unit. The last case has df 1, for which "degree"
    // must be singular.
    const Case cases[] = {
        {"one sampling unit, small RSE", 10, NAN, NAN, 0, 2,
         "95% interval: - (the set lies in one sampling unit)",
         "Use with caution: the set lies in one sampling unit"},
        {"one sampling unit, large RSE", 80, NAN, NAN, 0, 2,
         "95% interval: - (the set lies in one sampling unit)", "RSE over 50%: use with caution"},
        {"one sampling unit, no RSE", NAN, NAN, NAN, 0, 2,
         "95% interval: - (the set lies in one sampling unit)",
         "Use with caution: the set lies in one sampling unit"},
        {"a share of 0: no interval, no reason", NAN, NAN, NAN, 4, 0, "95% interval: -", ""},
        {"with an interval", 30, 2, 9, 1, 1,
         "95% interval: 2.000 to 9.000 (t with 1 degree of freedom)", "RSE 25-50%"},
    };
    for (const Case& c : cases) {
        Figure f;
        f.label = QStringLiteral("percent of floorspace lit with other lighting");
        f.estimate = 5;
        f.se = 0.5;
        f.rse = c.rse;
        f.low = c.low;
        f.high = c.high;
        f.n = 3;
        f.df = c.df;
        f.deff = NAN;
        f.flag = c.flag;
        const QStringList lines = figureTip(f).split(QLatin1Char('\n'));
        // value() yields an empty string past the end, so a tip that is too short fails the check
        // instead of reading out of range.
        EXPECT_EQ(lines.value(3), QLatin1String(c.interval)) << c.what;
        EXPECT_EQ(lines.value(4), QStringLiteral("Surveyed buildings: 3")) << c.what;
        // Six lines are fixed: label, estimate, standard error, interval, surveyed buildings and
        // design effect. A flagged figure adds a seventh.
        EXPECT_EQ(lines.size(), *c.flagLine ? 7 : 6) << c.what;
        if (*c.flagLine) {
            EXPECT_EQ(lines.back(), QLatin1String(c.flagLine)) << c.what;
        }
        EXPECT_EQ(flagText(f), QLatin1String(c.flagLine)) << c.what;
    }
    // The reason depends on the degrees of freedom alone: 0 has one, 1 does not.
    EXPECT_EQ(noIntervalReason(0), QStringLiteral("the set lies in one sampling unit"));
    EXPECT_TRUE(noIntervalReason(1).isEmpty());
}

// ---- the bundled survey ----

namespace {

// Decides whether the tests on the bundled survey can run. A database that cannot be opened or
// queried counts as empty, so those tests are skipped and do not fail.
bool bundledHasRecords() {
    try {
        const Database db = Database::openFile(bundledDatabase());
        return db.snapshot(QStringLiteral("Select count(*) as n from main")).number(u"n") > 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

TEST(ShadingBundled, NationalTotalsRegionalActivityAndASmallSet) {
    ensureCoreApplication();
    if (!bundledHasRecords())
        GTEST_SKIP() << "the bundled survey has no records";
    Program p;
    prepareGrids(p.ctx);
    LoadedSurvey survey;
    survey.load(p.ctx.databasePath());
    // Declared after survey and therefore destroyed before it, since shading holds a pointer to
    // the survey.
    Shading shading(p.ctx);
    shading.setSurvey(&survey);

    showNewSet(p.ctx);
    settle();
    const Reliability* r = p.st.reliability();
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->design.approximateDesign);
    // The checks on real data use ranges, here 1 to 5 percent, and not exact values.
    for (PanelBox b : {PanelBox::nbuildings, PanelBox::floorspace}) {
        EXPECT_GT(panelFigure(*r, b)->rse, 1.0) << panelBoxName(b);
        EXPECT_LT(panelFigure(*r, b)->rse, 5.0) << panelBoxName(b);
    }
    EXPECT_LT(cellFigure(*r, 0, 7, 1)->rse, 10.0); // total energy of all main fuels

    // Offices in the South.
    p.st.boxes.set(G::PBA, 0, 0);
    p.st.boxes.set(G::PBA, 7, 1);
    p.st.boxes.set(G::theRegion, 0, 0);
    p.st.boxes.set(G::theRegion, 3, 1);
    showNewSet(p.ctx);
    settle();
    // The pointer is fetched again after each set, because the earlier one belongs to the figures
    // of the set before.
    r = p.st.reliability();
    ASSERT_NE(r, nullptr);
    const double rse = panelFigure(*r, PanelBox::nbuildings)->rse;
    EXPECT_GT(rse, 2.0);
    EXPECT_LT(rse, 25.0);

    // Public order and safety in the Northeast: under 20 surveyed buildings.
    p.st.boxes.set(G::PBA, 7, 0);
    p.st.boxes.set(G::PBA, 10, 1);
    p.st.boxes.set(G::theRegion, 3, 0);
    p.st.boxes.set(G::theRegion, 1, 1);
    p.user.answer(QStringLiteral("yes"));
    showNewSet(p.ctx);
    settle();
    ASSERT_LT(shownValue(p.st.panel(PanelBox::bldcount)), 20);
    r = p.st.reliability();
    ASSERT_NE(r, nullptr);
    int shaded = 0;
    for (int g = 0; g < 3; ++g)
        for (int row = 1; row < p.st.grid(g).rows(); ++row)
            for (int col = 1; col < p.st.grid(g).cols(); ++col)
                shaded += cellFlag(*r, g, row, col) > 0;
    EXPECT_GT(shaded, 0);
}

// ---- on the column store, off the window's thread ----

namespace {

/// The bundled survey with its grids prepared, its column store loaded and the shading on it.
struct StoreProgram {
    // The comma expression makes sure of the application object and then passes p.ctx on. p and
    // survey are declared first, so both outlive shading.
    StoreProgram() : shading((ensureCoreApplication(), p.ctx)) {
        prepareGrids(p.ctx);
        survey.load(p.ctx.databasePath());
        shading.setSurvey(&survey);
        settle();
    }
    Program p;
    LoadedSurvey survey;
    Shading shading;
};

void setBoxes(MainState& st, std::initializer_list<std::pair<G, int>> ticks) {
    // Each call starts from the starting states, so ticks of an earlier set cannot leak in. An
    // empty list keeps those states and means all buildings.
    st.boxes.setStartingStates();
    for (const auto& [g, i] : ticks) {
        // The "any" box may belong to another group: ticking Electricity 1 clears box 0 of the
        // fuels' common group. Several ticks in one group just clear the same box again.
        st.boxes.set(groupDef(g).anyGroup, 0, 0); // a fuel's: "Any Fuels"
        st.boxes.set(g, i, 1);
    }
}

} // namespace

TEST(ShadingOnTheStore, FiguresEqualTheSqlEstimatorsForATableOfSets) {
    if (!bundledHasRecords())
        GTEST_SKIP() << "the bundled survey has no records";
    struct Case {
        const char* name;
        std::initializer_list<std::pair<G, int>> ticks;
    };
    // The sets range from everything to a few buildings, and include two fuels joined by "or" and
    // several ticks within one group.
    const Case cases[] = {
        {"all buildings", {}},
        {"offices", {{G::PBA, 7}}},
        {"offices in the South", {{G::PBA, 7}, {G::theRegion, 3}}},
        {"public order in the Northeast", {{G::PBA, 10}, {G::theRegion, 1}}},
        {"electricity for heating or gas for cooling", {{G::Electricity, 1}, {G::Gas, 3}}},
        {"built before 1920, large", {{G::Theyr, 1}, {G::Theyr, 2}, {G::thesize, 8}}},
    };
    StoreProgram s;
    // Without a loaded store the comparison would say nothing about it, so this is checked before
    // any set is shown.
    ASSERT_TRUE(s.survey.ready());
    const Database db = Database::open(s.p.ctx);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setBoxes(s.p.st, c.ticks);
        s.p.user.answer(QStringLiteral("yes")); // a small set: show it anyway
        showNewSet(s.p.ctx);
        settle();
        const Reliability* r = s.p.st.reliability();
        ASSERT_NE(r, nullptr);
        // The shown figures come from the store and the expected ones from SQL, both for the
        // clause of the current ticks.
        expectSameReliability(*r, estimateReliability(db, makesql(s.p.st, u"short")), c.name);
        EXPECT_FALSE(s.p.st.estimating());
    }
}

TEST(ShadingOnTheStore, EstimatesOffTheWindowsThreadAndANewerSetStopsTheOlder) {
    if (!bundledHasRecords())
        GTEST_SKIP() << "the bundled survey has no records";
    StoreProgram s;
    const std::thread::id window = std::this_thread::get_id();
    // Starts at zero, so the first acquire blocks until the test releases it.
    std::counting_semaphore<4> gate(0);
    // Guards threads, which the hook appends to from more than one worker.
    std::mutex m;
    std::vector<std::thread::id> threads;
    std::atomic<std::uint64_t> held{0};
    std::atomic<bool> heldSawStop{false};
    // Runs on the worker before each estimate. The lock ends before the gate, or the held worker
    // would keep the next one from recording its thread. The stop token is read after waking, when
    // the newer set has already been shown.
    s.shading.runner().setBeforeWork([&](std::uint64_t g, const std::stop_token& stop) {
        {
            std::lock_guard lock(m);
            threads.push_back(std::this_thread::get_id());
        }
        if (g == held.load()) {
            gate.acquire();
            heldSawStop = stop.stop_requested();
        }
    });
    int shown = 0;
    QObject::connect(&s.p.st, &MainState::reliabilityChanged, &s.p.st, [&] {
        // Notices without figures are left out, so shown counts sets of figures that really
        // landed.
        if (s.p.st.reliability())
            ++shown;
    });

    // Must be set before the set is shown: the worker compares its own generation with it and
    // would otherwise run straight through.
    held = s.shading.runner().generation() + 1;
    showNewSet(s.p.ctx); // all buildings: its estimate waits at the gate
    spin();
    ASSERT_TRUE(s.shading.runner().pending());
    // The window's thread is free meanwhile, and says what it is waiting for.
    EXPECT_TRUE(s.p.st.estimating());
    EXPECT_EQ(s.p.st.reliability(), nullptr);

    setBoxes(s.p.st, {{G::PBA, 7}});
    showNewSet(s.p.ctx); // offices: supersedes the estimate at the gate
    // Returns while the first worker is still at the gate, which shows that a newer set does not
    // wait for the older one to finish.
    settle();
    gate.release();
    // The hook refers to local variables, so the worker must be done before the test reads them or
    // leaves. settle() alone does not ensure this, as it returned above with that worker still
    // held.
    while (s.shading.runner().running() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives anything the stopped worker may have posted a chance to land before shown is checked.
    settle();

    EXPECT_TRUE(heldSawStop);
    EXPECT_EQ(shown, 1); // the offices' figures only; the stopped estimate landed nothing
    ASSERT_NE(s.p.st.reliability(), nullptr);
    expectSameReliability(*s.p.st.reliability(),
                          estimateReliability(Database::open(s.p.ctx), makesql(s.p.st, u"short")),
                          "offices");
    // One entry for each estimate. No lock is needed any more, since no worker is running.
    ASSERT_EQ(threads.size(), 2u);
    for (const std::thread::id& t : threads)
        EXPECT_NE(t, window);
    EXPECT_FALSE(s.p.st.estimating());
}

TEST(ShadingOnTheStore, ASetShownAgainTakesTheFiguresAlreadyKnown) {
    if (!bundledHasRecords())
        GTEST_SKIP() << "the bundled survey has no records";
    StoreProgram s;
    setBoxes(s.p.st, {{G::PBA, 7}});
    showNewSet(s.p.ctx);
    settle();
    const Reliability* first = s.p.st.reliability();
    ASSERT_NE(first, nullptr);
    const std::uint64_t estimates = s.shading.runner().generation();
    // The same criteria are announced under another kind, which must not hide that their figures
    // are known.
    announce(s.p.st, ShownSet::Kind::Stored);
    settle();
    // Comparing addresses, not values, proves that the existing figures were used again.
    EXPECT_EQ(s.p.st.reliability(), first);
    EXPECT_EQ(s.shading.runner().generation(), estimates + 1); // superseded, never run
}

// Before the window's first paint the store is expected but not yet loading: a set shown then
// waits for it, and its figures come from the store once loaded, never from the whole table
// read through SQL beside the load.
TEST(ShadingOnTheStore, ASetShownBeforeTheExpectedLoadWaitsForTheStore) {
    if (!bundledHasRecords())
        GTEST_SKIP() << "the bundled survey has no records";
    ensureCoreApplication();
    Program p;
    LoadedSurvey survey;
    Shading shading(p.ctx);
    prepareGrids(p.ctx);
    // Called before the survey is attached, so Shading learns at once that a store is to come.
    survey.expect();
    shading.setSurvey(&survey);
    std::atomic<int> estimates{0};
    shading.runner().setBeforeWork([&](std::uint64_t, const std::stop_token&) { ++estimates; });
    setBoxes(p.st, {{G::PBA, 7}});
    showNewSet(p.ctx);
    spin();
    // The run is counted although it could not ask for an estimate, so runs() and the number of
    // estimates differ here.
    EXPECT_EQ(shading.runs(), 1);
    EXPECT_FALSE(shading.runner().pending()); // no estimate asked for: it waits
    EXPECT_TRUE(p.st.estimating());
    EXPECT_EQ(p.st.reliability(), nullptr);

    // Nothing is announced again: the end of the load alone must set the waiting estimate going.
    survey.load(p.ctx.databasePath());
    settle();
    // Exactly one estimate started, so none ran beside the load and the waiting set was not
    // estimated twice.
    EXPECT_EQ(estimates, 1);
    ASSERT_NE(p.st.reliability(), nullptr);
    expectSameReliability(*p.st.reliability(),
                          estimateReliability(Database::open(p.ctx), makesql(p.st, u"short")),
                          "offices");
    EXPECT_FALSE(p.st.estimating());
}
