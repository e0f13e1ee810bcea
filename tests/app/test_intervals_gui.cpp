// "Show Intervals" on the real window with its column store: off at first and remembered in the
// settings file; the comparison's case bars carry the intervals of the set shown, a
// distribution's bars those of their categories, drawn as whiskers and told in the tips; chart
// type sized by the window's whatever the chart's size.
#include "app/main_window.h"
#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "graphs/pointtip.h"
#include "graphs/selector.h"
#include "survey/estimate.h"
#include "survey/figures.h"
#include "support/gui_fixture.h"
#include "survey/estimate.h"
#include "survey/loaded.h"

#include <QAction>
#include <QChart>
#include <QGraphicsSimpleTextItem>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

struct Started : StartedWindow {
    explicit Started(const QString& settings = {})
        : StartedWindow({.beforeStartup =
                             [settings](StartedWindow& w) {
                                 if (!settings.isEmpty())
                                     w.win.setSettingsFile(settings);
                                 w.win.loadSurvey();
                             },
                         .size = QSize(1280, 800)}) {
        waitReady();
    }
    MainState& st() { return program.st; }
    void select(int combo, int entry) {
        unguarded(program.ctx, [&] { selectCombo(program.ctx, combo, entry); });
        waitReady();
    }
};

// The whiskers a chart draws: per line series its lowest and highest value, at its centre.
struct Whisker {
    double x, low, high;
};
std::vector<Whisker> whiskers(const ChartView* v) {
    std::vector<Whisker> out;
    for (QAbstractSeries* s : v->chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s); line && line->count() == 6) {
            const QList<QPointF> pts = line->points();
            out.push_back({pts.at(2).x(), pts.at(2).y(), pts.at(3).y()});
        }
    return out;
}

TEST(IntervalsGui, OffAtFirstThenEveryBarOfItsSetAndKeptInTheSettings) {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("kesta.ini"));
    Started w(settings);
    for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph})
        EXPECT_FALSE(w.st().chart(id).intervalsShown());
    ChartView* g1 = w.win.graphs()->chart(ChartId::Graph1);
    EXPECT_TRUE(whiskers(g1).empty());

    w.trigger("&View", "Show &Intervals");
    waitReady();
    EXPECT_TRUE(w.st().showIntervals());
    EXPECT_TRUE(QSettings(settings, QSettings::IniFormat).value("view/intervals").toBool());
    // The comparison: the case bars carry the figures of the consumption grid's column 3 of the
    // set shown, the base bars nothing.
    const Reliability* r = w.st().reliability();
    ASSERT_TRUE(r);
    const ChartModel& m1 = w.st().chart(ChartId::Graph1);
    std::vector<Whisker> drawn = whiskers(g1);
    ASSERT_EQ(drawn.size(), 4u);
    for (int fuel = 0; fuel < 4; ++fuel) {
        EXPECT_FALSE(m1.interval(1, 2 * fuel + 1)) << fuel;
        const Figure& f = r->grids[0][fuel + 1][2];
        const std::optional<ChartInterval> i = m1.interval(1, 2 * fuel + 2);
        ASSERT_TRUE(i) << fuel;
        EXPECT_EQ(i->low, f.low);
        EXPECT_EQ(i->high, f.high);
        EXPECT_LT(i->low, m1.value(1, 2 * fuel + 2));
        EXPECT_GT(i->high, m1.value(1, 2 * fuel + 2));
        EXPECT_EQ(drawn[fuel].x, 2 * fuel + 1); // at the centre of its bar
        EXPECT_EQ(drawn[fuel].low, f.low);
        EXPECT_EQ(drawn[fuel].high, f.high);
        EXPECT_TRUE(pointTip(m1, 1, 2 * fuel + 2)
                        .endsWith(QStringLiteral("\n95% interval: ") + chartNumber(f.low) +
                                  QStringLiteral(" to ") + chartNumber(f.high)));
    }
    EXPECT_FALSE(pointTip(m1, 1, 1).contains(QStringLiteral("interval")));

    // A distribution: one estimate per category of the criteria on screen.
    struct Kind {
        int type;
        const char* kind;
    };
    for (const Kind k : {Kind{2, "pba"}, Kind{3, "region"}, Kind{4, "vintage"}}) {
        w.select(0, k.type);
        w.select(2, 3); // energy per square foot
        const ChartModel& m2 = w.st().chart(ChartId::Graph2);
        const std::optional<RecordSet> domain = w.win.survey()->bitmaps()->select(w.st().boxes);
        ASSERT_TRUE(domain);
        const BarsReliability want =
            distributionReliability(*w.win.survey()->store(), *domain, QLatin1String(k.kind),
                                    w.st().combo(2).entries.at(3));
        ASSERT_EQ(int(want.bars.size()), m2.pointCount()) << k.kind;
        const std::vector<Whisker> bars = whiskers(w.win.graphs()->chart(ChartId::Graph2));
        ASSERT_EQ(int(bars.size()), m2.pointCount()) << k.kind;
        for (int p = 1; p <= m2.pointCount(); ++p) {
            const std::optional<ChartInterval> i = m2.interval(1, p);
            ASSERT_TRUE(i) << k.kind << " bar " << p;
            EXPECT_EQ(i->low, want.bars[p - 1].low) << k.kind << " bar " << p;
            EXPECT_EQ(i->high, want.bars[p - 1].high) << k.kind << " bar " << p;
            EXPECT_EQ(bars[p - 1].high, i->high);
        }
    }

    // A new set shown: the case bars follow its figures.
    w.select(0, 0);
    w.st().boxes.set(G::PBA, 0, 0);
    w.st().boxes.set(G::PBA, 7, 1);
    QTest::mouseClick(w.win.button(QStringLiteral("showblds")), Qt::LeftButton);
    waitReady();
    const std::optional<ChartInterval> offices = m1.interval(1, 2);
    ASSERT_TRUE(offices);
    EXPECT_EQ(offices->high, w.st().reliability()->grids[0][1][2].high);
    EXPECT_NE(offices->high, r->grids[0][1][2].high);

    // The next window started with these settings shows intervals from the first.
    {
        Started again(settings);
        EXPECT_TRUE(again.st().showIntervals());
        EXPECT_TRUE(again.st().chart(ChartId::Graph1).intervalsShown());
        EXPECT_TRUE(again.st().chart(ChartId::Graph1).interval(1, 2));
        again.trigger("&View", "Show &Intervals");
        EXPECT_FALSE(again.st().chart(ChartId::Graph1).interval(1, 2));
        EXPECT_TRUE(whiskers(again.win.graphs()->chart(ChartId::Graph1)).empty());
    }
    EXPECT_FALSE(QSettings(settings, QSettings::IniFormat).value("view/intervals").toBool());
}

// Chart type is a share of the window's type: the same at the chart's normal size and zoomed.
TEST(IntervalsGui, ChartTextIsSizedByTheWindowsTypeWhateverTheChartsSize) {
    Started w;
    ChartView* g1 = w.win.graphs()->chart(ChartId::Graph1);
    const ChartModel& m = w.st().chart(ChartId::Graph1);
    auto titleSize = [&] {
        for (QGraphicsItem* item : g1->chart()->childItems())
            if (auto* t = dynamic_cast<QGraphicsSimpleTextItem*>(item); t && t->text() == m.title())
                return t->font().pointSizeF();
        return 0.0;
    };
    const double normal = titleSize();
    EXPECT_DOUBLE_EQ(normal, w.win.font().pointSizeF() * m.textSize(1) / 100.0);
    const int width = g1->width();
    w.trigger("&Zoom Graphic");
    settle();
    ASSERT_GT(g1->width(), width * 3 / 2);
    EXPECT_DOUBLE_EQ(titleSize(), normal);
}

} // namespace
