// The two sets of the percentiles window: which sets they are and how they are named (the base
// as "Set Base" took it), each set's figures of its own criteria, the histogram on one axis
// against a count by bin edges, the copy text byte for byte, the definitions by choice, and
// the export.
#include "tables/percentilesets.h"

#include "criteria/composer.h"
#include "export/text.h"
#include "graphs/comparison.h"
#include "support/fixture.h"

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>

using namespace kesta;

namespace {

// Stands for a figure that could not be computed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A fresh Criteria has box 0 of each group ticked, so it is cleared before the single box is set.
// The tests compare this with the criteria reached by ticking the same boxes in the program state.
Criteria officesSouth() {
    Criteria b;
    b.set(G::PBA, 0, 0);
    b.set(G::PBA, 7, 1);
    b.set(G::theRegion, 0, 0);
    b.set(G::theRegion, 3, 1);
    return b;
}

// Criteria are compared by the clause they produce, so two of them count as equal when they select
// by the same condition.
QString clause(const Criteria& b) {
    return makesql(b, u"short");
}

// Loaded once and shared by every later call, which is possible because the survey is const. A
// test must not expect a fresh copy.
std::shared_ptr<const TableSurvey> bundledSurvey() {
    static const auto survey = [] {
        auto store = SurveyStore::load(test::bundledDatabase());
        // Built in a statement of its own, since it reads *store. Inside the call below, the store
        // might already have been moved from.
        auto bitmaps = BoxBitmaps::build(*store);
        return std::make_shared<const TableSurvey>(std::move(store), std::move(bitmaps));
    }();
    return survey;
}

/// A sorted sample of these values and weights.
PercentileSample sample(std::vector<double> values, std::vector<double> weights) {
    PercentileSample s;
    s.values = std::move(values);
    s.weights = std::move(weights);
    double sum = 0;
    for (double w : s.weights)
        s.cumulative.push_back(sum += w);
    s.total = sum;
    return s;
}

/// A summary giving the axis: the 5th, median (with its interval) and 95th percentiles.
PercentileSummary summary(double p5, double median, double low, double high, double p95) {
    PercentileSummary s;
    for (int level : kPercentileLevels) {
        PercentilePoint p{level};
        // The levels not given stay NaN, so an axis that leaned on the 10th or the 90th
        // percentile, say, would show it.
        p.value = level == 5 ? p5 : level == 95 ? p95 : level == 50 ? median : kNaN;
        if (level == 50) {
            p.low = low;
            p.high = high;
        }
        s.points.push_back(p);
    }
    return s;
}

/// Each set's shares against a count of its weights between the bin edges, the values at an
/// edge in the bin above it (the last bin closed), and the shares in and beyond the axis
/// adding up to the whole.
void expectCounted(const PercentileHistogram& h, const std::vector<const PercentileSample*>& s) {
    ASSERT_EQ(h.shares.size(), s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const PercentileSample& x = *s[i];
        ASSERT_EQ(h.shares[i].size(), static_cast<std::size_t>(h.bins));
        double below = 0, above = 0;
        for (std::size_t k = 0; k < x.size(); ++k) {
            // Strictly below and strictly above: a value on either end of the axis belongs to a
            // bin and must not be counted twice.
            below += x.values[k] < h.low ? x.weights[k] : 0;
            above += x.values[k] > h.high ? x.weights[k] : 0;
        }
        // An empty sample has a total of 0. Dividing by 1 instead makes its expected shares 0 and
        // not NaN.
        const double total = x.empty() ? 1 : x.total;
        EXPECT_NEAR(h.below[i], below / total, 1e-12) << i;
        EXPECT_NEAR(h.above[i], above / total, 1e-12) << i;
        double all = h.below[i] + h.above[i];
        for (int b = 0; b < h.bins; ++b) {
            // Each edge is computed from the low end and not by adding widths up, so rounding
            // errors do not pile up along the axis.
            const double from = h.low + b * h.width, to = h.low + (b + 1) * h.width;
            double in = 0;
            for (std::size_t k = 0; k < x.size(); ++k) {
                const double v = x.values[k];
                // On an axis from 0 to 100 in steps of 5, the value 5 falls in the second bin. The
                // value 100 has no bin above it, so the last one takes it.
                if (v >= from && (v < to || (b == h.bins - 1 && v <= h.high)))
                    in += x.weights[k];
            }
            EXPECT_NEAR(h.shares[i][static_cast<std::size_t>(b)], in / total, 1e-12)
                << "set " << i << " bin " << b;
            all += h.shares[i][static_cast<std::size_t>(b)];
        }
        // An empty set's shares add up to 0, so the sum is checked only for sets with values.
        if (!x.empty()) {
            EXPECT_NEAR(all, 1.0, 1e-12) << i;
        }
    }
}

TEST(PercentileSets, TheSetOfTheCriteriaAndTheBaseAsSetBaseTookIt) {
    test::Program p;
    // Puts the built-in base in place first, so the expectations below have a known start.
    resetBase(p.ctx);
    // At first the base is all buildings.
    std::vector<NamedSet> sets = percentileSets(p.st);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[1].name, QStringLiteral("All Buildings"));
    EXPECT_EQ(clause(sets[1].boxes), clause(Criteria()));

    // The offices are shown; the criteria are theirs until a box is ticked.
    Criteria offices;
    offices.set(G::PBA, 0, 0);
    offices.set(G::PBA, 7, 1);
    for (auto [g, i, v] : {std::tuple{G::PBA, 0, 0}, std::tuple{G::PBA, 7, 1}})
        p.st.boxes.set(g, i, v);
    p.st.grid(0).setCell(0, 0, QStringLiteral("Offices"));
    ShownSet shown;
    // A copy of the boxes as they are now. The set keeps its name as long as the criteria still
    // match this copy; the two boxes set further down end that.
    shown.boxes = p.st.boxes;
    shown.name = QStringLiteral("Offices");
    p.st.setShown(shown);
    EXPECT_EQ(criteriaSetName(p.st), QStringLiteral("Offices"));
    p.st.boxes.set(G::theRegion, 0, 0);
    p.st.boxes.set(G::theRegion, 3, 1);
    EXPECT_EQ(criteriaSetName(p.st), QStringLiteral("current criteria (not yet shown)"));

    // Set Base takes the set shown, not the boxes ticked since.
    int told = 0;
    // Counts the signals, so the test can tell a base that was set from a cancelled command that
    // must stay silent.
    QObject::connect(&p.st, &MainState::baseChanged, [&] { ++told; });
    p.user.answer(QStringLiteral("Offices everywhere"));
    setBaseCommand(p.ctx);
    EXPECT_EQ(told, 1);
    sets = percentileSets(p.st);
    EXPECT_EQ(sets[0].name, QStringLiteral("current criteria (not yet shown)"));
    // The first set follows the boxes as they are ticked now, while the base holds what was on
    // screen, the offices without the region.
    EXPECT_EQ(clause(sets[0].boxes), clause(officesSouth()));
    EXPECT_EQ(sets[1].name, QStringLiteral("Offices everywhere"));
    EXPECT_EQ(clause(sets[1].boxes), clause(offices));

    // Cancel keeps the base; a reset makes it all buildings again.
    p.user.answer(QStringLiteral("cancel"));
    // Makes the southern offices the set shown. If the cancelled command took it after all, the
    // base's clause would differ from that of the offices and the check below would fail.
    shown.boxes = p.st.boxes;
    shown.name.clear();
    p.st.setShown(shown);
    setBaseCommand(p.ctx);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(clause(percentileSets(p.st)[1].boxes), clause(offices));
    resetBase(p.ctx);
    EXPECT_EQ(clause(percentileSets(p.st)[1].boxes), clause(Criteria()));
    EXPECT_EQ(percentileSets(p.st)[1].name, QStringLiteral("All Buildings"));
}

TEST(PercentileSets, EachSetHasTheFiguresOfItsOwnCriteria) {
    const auto survey = bundledSurvey();
    Criteria invalid;
    invalid.set(G::PBA, 0, 0); // no box of the group ticked: no valid clause
    // The window compares two sets, but the computation takes a list. A third one without a valid
    // clause shows that it neither stops the others nor disturbs their figures.
    const std::vector<NamedSet> sets = {{QStringLiteral("Southern offices"), officesSouth()},
                                        {QStringLiteral("All"), Criteria()},
                                        {QStringLiteral("None"), invalid}};
    // The last choice asks for users only on a measure to which that does not apply. The figures
    // must still carry the choice as it was asked.
    for (const PercentileChoice choice : {PercentileChoice{0, PercentileWeight::Buildings, false},
                                          PercentileChoice{3, PercentileWeight::Floorspace, true},
                                          PercentileChoice{9, PercentileWeight::Buildings, true}}) {
        const PercentileFigures f = percentileFigures(*survey, sets, choice);
        EXPECT_EQ(f.choice, choice);
        ASSERT_EQ(f.sets.size(), 3u);
        std::vector<PercentileSample> samples;
        // Only the two valid sets: the result of select is dereferenced, which needs criteria that
        // give a clause.
        for (std::size_t i = 0; i < 2; ++i) {
            const PercentileSetFigures& s = f.sets[i];
            EXPECT_EQ(s.name, sets[i].name);
            EXPECT_EQ(s.criteria, criteriaText(sets[i].boxes));
            EXPECT_TRUE(s.valid);
            const RecordSet domain = *survey->bitmaps().select(sets[i].boxes);
            samples.push_back(percentileSample(survey->store(), domain, choice));
            // The same domain and choice worked out directly. Exact equality holds because no
            // other arithmetic is involved.
            const PercentileSummary want = percentiles(survey->store(), domain, choice);
            EXPECT_EQ(s.summary.records, want.records);
            EXPECT_EQ(s.summary.reporting, want.reporting);
            EXPECT_EQ(s.summary.df, want.df);
            ASSERT_EQ(s.summary.points.size(), want.points.size());
            for (std::size_t k = 0; k < want.points.size(); ++k) {
                EXPECT_EQ(s.summary.points[k].value, want.points[k].value) << i << " " << k;
                EXPECT_EQ(s.summary.points[k].low, want.points[k].low) << i << " " << k;
                EXPECT_EQ(s.summary.points[k].high, want.points[k].high) << i << " " << k;
            }
            EXPECT_EQ(s.summary.mean, want.mean);
        }
        EXPECT_GT(f.sets[0].summary.reporting, 0u);
        // The southern offices are part of all buildings, so a swap of the two sets would show
        // here.
        EXPECT_LT(f.sets[0].summary.records, f.sets[1].summary.records);
        // Criteria that select nothing valid have no figures, and take no room on the axis.
        const PercentileSetFigures& none = f.sets[2];
        EXPECT_FALSE(none.valid);
        EXPECT_EQ(none.summary.records, 0u);
        // Even an invalid set has a point for every level, each with the value NaN, so code that
        // goes through the levels by index needs no special case.
        ASSERT_EQ(none.summary.points.size(), kPercentileLevels.size());
        for (const PercentilePoint& pt : none.summary.points)
            EXPECT_TRUE(std::isnan(pt.value));
        const PercentileSample empty;
        // The addresses are taken only now that both samples are stored, as adding to the vector
        // may move its elements. The empty sample stands for the invalid set, whose shares must
        // all be 0.
        expectCounted(f.histogram, {&samples[0], &samples[1], &empty});
        for (std::size_t i = 0; i < 2; ++i)
            for (std::size_t k : {0u, 3u, 6u}) {
                EXPECT_GE(f.sets[i].summary.points[k].value, f.histogram.low);
                EXPECT_LE(f.sets[i].summary.points[k].value, f.histogram.high);
            }
    }
    // The measures run from 0 to 9, so 10 is the first index past the end.
    EXPECT_THROW(percentileFigures(*survey, sets, {10}), Error);
}

// The axis starts at 0 unless a 5th percentile is negative, and reaches far enough for the 95th
// percentiles and the medians' intervals. An upper figure of 97 gives 0 to 100 in 20 bins of 5;
// -12 to 40 gives 26 bins of 2; an interval up to 14 gives 28 bins of 0.5. When every value is 0
// the axis still runs to 1, so the bins have a width.
TEST(PercentileSets, HistogramAxisInRoundNumbersHoldingTheBoxesAndIntervals) {
    const struct Case {
        const char* name;
        // Samples and summaries go in pairs by index. They are written by hand and need not agree
        // as real figures would, since the axis comes from the summaries and the shares from the
        // samples.
        std::vector<PercentileSample> samples;
        std::vector<PercentileSummary> summaries;
        double low, high, width; // the axis; bins 0 when width is 0
    } cases[] = {
        {"energy per square foot",
         {sample({0, 3, 3, 40, 97, 97.5, 160}, {1, 2, 1, 5, 1, 2, 1}),
          sample({5, 10, 20, 50}, {1, 1, 1, 1})},
         {summary(3, 40, 30, 55, 97), summary(5, 10, 5, 20, 50)},
         0,
         100,
         5},
        {"negative values start the axis below 0",
         {sample({-12, -3, 0, 40}, {1, 1, 1, 1})},
         {summary(-12, -3, -12, 0, 40)},
         -12,
         40,
         2},
        {"a median's interval beyond the 95th percentile",
         {sample({1, 2, 3, 10}, {3, 1, 1, 1})},
         {summary(1, 2, 1, 14, 10)},
         0,
         14,
         0.5},
        {"all values equal", {sample({5, 5, 5}, {1, 2, 3})}, {summary(5, 5, 5, 5, 5)}, 0, 5, 0.2},
        {"all values 0", {sample({0, 0}, {1, 1})}, {summary(0, 0, kNaN, kNaN, 0)}, 0, 1, 0.05},
        {"no values", {PercentileSample{}}, {summary(kNaN, kNaN, kNaN, kNaN, kNaN)}, 0, 0, 0},
        {"one set without values",
         {PercentileSample{}, sample({1, 2}, {1, 1})},
         {summary(kNaN, kNaN, kNaN, kNaN, kNaN), summary(1, 1, kNaN, kNaN, 2)},
         0,
         2,
         0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<const PercentileSample*> s;
        std::vector<const PercentileSummary*> sums;
        for (std::size_t i = 0; i < c.samples.size(); ++i) {
            // Pointers into the case, which outlives the call.
            s.push_back(&c.samples[i]);
            sums.push_back(&c.summaries[i]);
        }
        const PercentileHistogram h = percentileHistogram(s, sums);
        // Without any value there is no axis to compare, and the bin count below would divide by
        // this 0.
        if (c.width == 0) {
            EXPECT_EQ(h.bins, 0);
            continue;
        }
        EXPECT_NEAR(h.low, c.low, 1e-12);
        EXPECT_NEAR(h.high, c.high, 1e-9);
        EXPECT_NEAR(h.width, c.width, 1e-12);
        // Rounded and not cut off, because a quotient such as 5 / 0.2 may come out just under the
        // whole number and lose a bin.
        EXPECT_EQ(h.bins, static_cast<int>(std::lround((c.high - c.low) / c.width)));
        expectCounted(h, s);
    }
}

/// Fuel oil per square foot by floorspace, users only: a southern set without an interval and
/// the base with every figure.
PercentileFigures handMade() {
    PercentileFigures f;
    // Measure 3 weighted by floorspace with users only, so each of the three header lines of the
    // text has something other than the default to say.
    f.choice = {3, PercentileWeight::Floorspace, true};
    PercentileSetFigures a;
    // The tab is deliberate: the text separates its columns by tabs, so the name has to come out
    // with a space there or every later column would shift.
    a.name = QStringLiteral("Offices\tSouth");
    a.criteria = criteriaText(officesSouth());
    PercentileSetFigures b;
    b.name = QStringLiteral("All Buildings");
    b.criteria = criteriaText(Criteria());
    for (std::size_t k = 0; k < kPercentileLevels.size(); ++k) {
        PercentilePoint p{kPercentileLevels[k]};
        // The extra 0.004 must vanish in two decimals: 10.004 is written as 10.00, and its bounds
        // 8.504 and 12.254 as 8.50 and 12.25.
        p.value = 10.0 * static_cast<double>(k + 1) + 0.004;
        // Added before the bounds are filled in, so the first set has values without an interval
        // and the second, added after them, has both.
        a.summary.points.push_back(p);
        p.low = p.value - 1.5;
        p.high = p.value + 2.25;
        b.summary.points.push_back(p);
    }
    // Shows the number format at its edges: 0.5 is written as .50 without a leading zero, 1234.5
    // as 1,234.50 and 1500.125 as 1,500.13.
    a.summary.mean = 0.5;
    a.summary.records = 3;
    a.summary.reporting = 2;
    b.summary.mean = 1234.5;
    b.summary.meanLow = 1000;
    b.summary.meanHigh = 1500.125;
    b.summary.records = 6751;
    b.summary.reporting = 753;
    b.summary.df = 90;
    f.sets = {a, b};
    return f;
}

TEST(PercentileSets, CopyAndExportWriteTheseBytes) {
    const PercentileFigures f = handMade();
    // Line feed first and then carriage return, the reverse of the usual pair. The text uses this
    // order throughout and the bytes are compared, so it must not be turned round.
    const QString nl = QStringLiteral("\n\r");
    QString definitions;
    // Taken from the function itself, so this test fixes only where the definitions stand; their
    // wording is checked in the next one.
    for (const QString& line : percentileDefinitions(f))
        definitions += line + nl;
    // criteriaText brings its own line end, so none is added after it. Each set has three columns,
    // and a missing bound leaves its field empty but keeps its tab, so the second set's figures
    // stay under their headings.
    const QString want =
        QStringLiteral("Percentiles: Fuel oil (thousand Btu per sq ft)") + nl +
        QStringLiteral("Weighted by:\tfloorspace") + nl +
        QStringLiteral("Users of the fuel only:\tyes") + nl + nl +
        QStringLiteral("Set:\tOffices South") + nl + criteriaText(officesSouth()) +
        QStringLiteral("Base:\tAll Buildings") + nl + criteriaText(Criteria()) +
        QStringLiteral("Figures (thousand Btu per sq ft):") + nl +
        QStringLiteral("\tOffices South\t95% low\t95% high\tAll Buildings\t95% low\t95% high") +
        nl + QStringLiteral("5th percentile\t10.00\t\t\t10.00\t8.50\t12.25") + nl +
        QStringLiteral("10th percentile\t20.00\t\t\t20.00\t18.50\t22.25") + nl +
        QStringLiteral("25th percentile\t30.00\t\t\t30.00\t28.50\t32.25") + nl +
        QStringLiteral("Median\t40.00\t\t\t40.00\t38.50\t42.25") + nl +
        QStringLiteral("75th percentile\t50.00\t\t\t50.00\t48.50\t52.25") + nl +
        QStringLiteral("90th percentile\t60.00\t\t\t60.00\t58.50\t62.25") + nl +
        QStringLiteral("95th percentile\t70.00\t\t\t70.00\t68.50\t72.25") + nl +
        QStringLiteral("Mean\t.50\t\t\t1,234.50\t1,000.00\t1,500.13") + nl +
        QStringLiteral("Surveyed buildings\t3\t\t\t6751\t\t") + nl +
        QStringLiteral("Buildings with values\t2\t\t\t753\t\t") + nl +
        QStringLiteral("Degrees of freedom\t0\t\t\t90\t\t") + nl + nl +
        QStringLiteral("Definitions:") + nl + definitions;
    EXPECT_EQ(percentileText(f), want);

    // The export writes the same bytes, or a workbook by the name.
    test::Program p;
    // A bare name, which ends up in the program's folder. The extension decides the format: .xls
    // gives the text, .xlsx a workbook.
    p.user.answer(QStringLiteral("oil.xls"));
    const QString written = exportPercentiles(p.ctx, f);
    EXPECT_EQ(written, p.folder.file(QStringLiteral("oil.xls")));
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the line ends are compared as they stand on disk.
    EXPECT_EQ(file.readAll(), want.toUtf8());
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].title, QStringLiteral("Export Percentiles"));
    // The name the dialog proposes.
    EXPECT_EQ(p.user.prompts[0].text, QStringLiteral("KESTAPCT.xlsx"));
    p.user.answer(QStringLiteral("oil.xlsx"));
    QFile book(exportPercentiles(p.ctx, f));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    // An .xlsx file is a ZIP package, and these four bytes open one. The length is given so that
    // the array does not depend on a terminator.
    EXPECT_TRUE(book.read(4) == QByteArray("PK\x03\x04", 4));

    // A file that cannot be written is reported; Cancel writes nothing.
    p.user.prompts.clear();
    p.user.answer(p.folder.file(QStringLiteral("no such folder/oil.xls")));
    EXPECT_EQ(exportPercentiles(p.ctx, f), QString());
    // The question for the name and then the message about the failure. The empty result tells the
    // caller that nothing was written.
    ASSERT_EQ(p.user.prompts.size(), 2u);
    EXPECT_TRUE(p.user.prompts[1].text.contains(QLatin1String("could not be written")));
    p.user.prompts.clear();
    p.user.answer(QStringLiteral("cancel"));
    EXPECT_EQ(exportPercentiles(p.ctx, f), QString());
    // Only the question for the name: a cancelled export is not reported as a failure.
    EXPECT_EQ(p.user.prompts.size(), 1u);
}

TEST(PercentileSets, DefinitionsSayWhatTheChoicesMean) {
    const struct Case {
        PercentileChoice choice;
        // Pieces of wording that must and must not occur. The second list catches sentences that
        // belong to another choice, such as a remark on fuel users under floorspace.
        std::vector<const char*> said, unsaid;
        const char* usersLine; // the text's "Users of the fuel only:" field
    } cases[] = {
        {{0, PercentileWeight::Buildings, false},
         {"its own energy of all main fuels divided by its own floorspace, in thousand Btu per "
          "sq ft",
          "Buildings that use no energy of all main fuels count with the value 0.",
          "Weighted by buildings:", "weighted share of buildings at or below it"},
         {"Users of the fuel only:", "floorspace rather"},
         "no"},
        {{2, PercentileWeight::Buildings, true},
         {"Users of the fuel only: buildings that use no natural gas are left out."},
         {"count with the value 0"},
         "yes"},
        {{5, PercentileWeight::Floorspace, false},
         {"electricity at the site times 3.02",
          "Weighted by floorspace:", "weighted share of floorspace at or below it"},
         {"Weighted by buildings:"},
         "no"},
        {{6, PercentileWeight::Buildings, false},
         {"its own energy of all main fuels, in million Btu per building."},
         {"divided by"},
         "no"},
        {{8, PercentileWeight::Floorspace, true},
         {"its own floorspace, in thousand sq ft per building."},
         {"Users of the fuel only:", "count with the value 0"},
         "does not apply"},
        {{9, PercentileWeight::Buildings, false},
         {"its own floorspace divided by its own workers, in sq ft per worker."},
         {"fuel"},
         "does not apply"},
    };
    for (const Case& c : cases) {
        PercentileFigures f = handMade();
        // Only the choice matters here, so the sets are lent by handMade. It has to be set before
        // the caption is read, as measure() goes by it.
        f.choice = c.choice;
        SCOPED_TRACE(f.measure().caption.toStdString());
        const QString words = percentileDefinitions(f).join(QLatin1Char('\n')) + QLatin1Char('\n');
        for (const char* s : c.said)
            EXPECT_TRUE(words.contains(QString::fromUtf8(s))) << s;
        for (const char* s : c.unsaid)
            EXPECT_FALSE(words.contains(QString::fromUtf8(s))) << s;
        // The tab before and the line end after enclose the whole field, so "no" cannot match the
        // start of a longer answer.
        EXPECT_TRUE(percentileText(f).contains(QStringLiteral("Users of the fuel only:\t") +
                                               QLatin1String(c.usersLine) +
                                               QStringLiteral("\n\r")));
    }
    // The figures rest on an approximate design: the definitions say so.
    PercentileFigures f = handMade();
    // handMade leaves this flag alone, so it is set here. The remark must be the last definition,
    // after those that depend on the choice.
    f.design.approximateDesign = true;
    EXPECT_TRUE(percentileDefinitions(f).last().startsWith(QLatin1String("Approximate errors")));
}

} // namespace
