// Draws each chart kind into views of the normal size and writes PNGs into the build folder.

#include "graphs/chart_view.h"
#include "graphs/charts_fixture.h"
#include "graphs/graphs_view.h"
#include "graphs/pointtip.h"
#include "graphs/selector.h"
#include "graphs/zoom.h"
#include "support/gui_fixture.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QRegularExpression>
#include <QStackedBarSeries>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>
#include <iostream>

using namespace kesta;
using namespace kesta::test;

namespace {

QImage shoot(ChartView& v, const QString& name) {
    v.show();
    QApplication::processEvents(); // the chart lays out its legend on the event loop
    const QImage img = v.grab().toImage();
    img.save(buildDir() + QStringLiteral("/chart-") + name + QStringLiteral(".png"));
    return img;
}

// Distinct colours found in the image, as a rough check that the chart was painted.
int colours(const QImage& img) {
    QSet<QRgb> seen;
    for (int y = 0; y < img.height(); y += 3)
        for (int x = 0; x < img.width(); x += 3)
            seen.insert(img.pixel(x, y));
    return seen.size();
}

class ChartsGui : public GuiTest {
protected:
    SurveyProgram p;
};

TEST_F(ChartsGui, ComparisonBarsWithCaption) {
    for (int row = 2; row <= 5; ++row)
        p.st().grid(0).setCell(row, 3, QStringLiteral("%1.5").arg(50 - row * 9));
    ChartView v(p.st().chart(ChartId::Graph1), nullptr);
    v.resize(393, 272);
    const int before = v.redraws();
    p.st().chart(ChartId::Graph1).setTitle(QStringLiteral("not drawn yet"));
    EXPECT_EQ(v.redraws(), before); // settings wait for the draw request
    selectCombo(p.ctx(), 0, 0);
    EXPECT_EQ(v.redraws(), before + 1 + 1); // the measure list's click and the type's own draw
    QChart* c = v.chart();
    ASSERT_EQ(c->series().size(), 1);
    auto* bars = qobject_cast<QStackedBarSeries*>(c->series().at(0));
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->count(), 8);
    EXPECT_EQ(bars->barSets().at(0)->color(), paletteColour(1));
    EXPECT_EQ(bars->barSets().at(1)->color(), paletteColour(9));
    EXPECT_DOUBLE_EQ(bars->barSets().at(1)->at(1), 32.5);
    EXPECT_FALSE(c->legend()->isVisible()); // the comparison names its bars on the axis
    EXPECT_GT(colours(shoot(v, QStringLiteral("comparison"))), 10);
}

// Fourteen activities, one record each in two construction-date classes.
std::vector<Record> fourteenActivities() {
    std::vector<Record> rs;
    const char* codes[14] = {"01", "02", "03", "04", "05", "06", "07",
                             "08", "12", "13", "14", "15", "17", "20"};
    for (int i = 0; i < 28; ++i) {
        Record r{QLatin1String(codes[i % 14]),          1 + i % 4, 1 + i % 11, 100.0 + i,
                 (100.0 + i) * (2000 + 900 * (i % 14)), 10.0 * i,  {},         {}};
        for (int f = 0; f < 5; ++f) {
            r.btu[f] = r.sqft * (f + 1) * (3 + i % 5);
            r.exp[f] = r.btu[f] / 100;
        }
        rs.push_back(r);
    }
    return rs;
}

// The distribution chart by activity, drawn into a view of the size given.
void drawByActivity(SurveyProgram& q, ChartView& v, QSize size) {
    v.resize(size);
    selectCombo(q.ctx(), 0, 2);
    selectCombo(q.ctx(), 2, 7);
}

TEST_F(ChartsGui, DistributionWithFourteenBars) {
    SurveyProgram q(fourteenActivities());
    ChartView v(q.st().chart(ChartId::Graph2), nullptr);
    drawByActivity(q, v, QSize(393, 272));
    auto* bars = qobject_cast<QStackedBarSeries*>(v.chart()->series().at(0));
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->count(), 14);
    EXPECT_EQ(bars->attachedAxes().at(0)->metaObject()->className(),
              QByteArray("QBarCategoryAxis"));
    EXPECT_EQ(qobject_cast<QBarCategoryAxis*>(bars->attachedAxes().at(0))->count(), 14);
    EXPECT_EQ(bars->barSets().at(13)->label(), QStringLiteral("Parking"));
    EXPECT_TRUE(v.chart()->legend()->isVisible());
    EXPECT_GT(colours(shoot(v, QStringLiteral("distribution"))), 14);
    // Fewer bars on the next draw: the view follows the model's new shape.
    selectCombo(q.ctx(), 0, 3);
    EXPECT_EQ(qobject_cast<QStackedBarSeries*>(v.chart()->series().at(0))->count(), 4);
    shoot(v, QStringLiteral("regions"));
}

TEST_F(ChartsGui, LinesAndAreasByActivity) {
    ChartView v(p.st().chart(ChartId::timegraph), nullptr);
    v.resize(393, 272);
    tickActivities(p.st().boxes, {1, 7});
    selectCombo(p.ctx(), 0, 6);
    ASSERT_EQ(v.chart()->series().size(), 2);
    EXPECT_EQ(v.chart()->series().at(0)->name(), QStringLiteral("Office"));
    EXPECT_EQ(v.chart()->series().at(1)->name(), QStringLiteral("Education"));
    EXPECT_GT(colours(shoot(v, QStringLiteral("lines"))), 10);
    selectCombo(p.ctx(), 0, 5);
    ASSERT_EQ(v.chart()->series().size(), 2);
    EXPECT_EQ(v.chart()->series().at(0)->type(), QAbstractSeries::SeriesTypeArea);
    shoot(v, QStringLiteral("areas"));
    p.st().boxes.set(G::PBA, 0, 1);
    redrawSelectedChart(p.ctx());
    EXPECT_EQ(v.chart()->series().size(), 1);
    shoot(v, QStringLiteral("area-all"));
}

// The chart's texts as drawn, axes and legend included.
QStringList drawnTexts(const ChartView& v) {
    QStringList out;
    for (QGraphicsItem* item : v.chart()->scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
            out << t->toPlainText();
    return out;
}

TEST_F(ChartsGui, TheValueAxisGroupsThousandsAndNamesItsUnit) {
    ChartView v(p.st().chart(ChartId::Graph2), nullptr);
    v.resize(393, 272);
    selectCombo(p.ctx(), 0, 3); // by region
    selectCombo(p.ctx(), 2, 1); // number of buildings
    shoot(v, QStringLiteral("region-axis"));
    auto* axis = qobject_cast<QValueAxis*>(v.chart()->axes(Qt::Vertical).at(0));
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->titleText(), QStringLiteral("Buildings"));
    EXPECT_TRUE(axis->isTitleVisible());
    ASSERT_GE(axis->max(), 1000);
    const QStringList texts = drawnTexts(v);
    EXPECT_TRUE(texts.contains(QStringLiteral("Buildings")));
    static const QRegularExpression grouped(QStringLiteral("^\\d{1,3}(,\\d{3})+$"));
    static const QRegularExpression ungrouped(QStringLiteral("^\\d{4,}$"));
    EXPECT_FALSE(texts.filter(grouped).isEmpty()) << texts.join(u' ').toStdString();
    EXPECT_TRUE(texts.filter(ungrouped).isEmpty()) << texts.join(u' ').toStdString();
    // The bars are named under them as in the legend.
    for (const char* region : {"Northeast", "Midwest", "South", "West"})
        EXPECT_GE(texts.count(QLatin1String(region)), 2) << region;
}

TEST_F(ChartsGui, ALineBreaksWhereAClassHasNoData) {
    ChartModel m(QStringLiteral("timegraph"), 6, 0, 0, 5895, 4080);
    m.setPointCount(11);
    m.setSetCount(1);
    m.setCurrentSet(1);
    m.setCurrentPoint(1);
    m.setLegendText(QStringLiteral("All Activities"));
    for (int k = 1; k <= 11; ++k) {
        m.setCurrentPoint(k);
        if (k == 4 || k == 8 || k == 9)
            m.clearValue();
        else
            m.setValue(10.0 + k);
    }
    ChartView v(m, nullptr);
    v.resize(393, 272);
    m.drawRequest(2);
    shoot(v, QStringLiteral("line-gaps"));
    // Three runs: 1-3, 5-7, 10-11, one of them in the legend.
    QList<QList<QPointF>> runs;
    for (QAbstractSeries* s : v.chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s); line && line->count() > 0)
            runs << line->points();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs.at(0), (QList<QPointF>{{0, 11}, {1, 12}, {2, 13}}));
    EXPECT_EQ(runs.at(1), (QList<QPointF>{{4, 15}, {5, 16}, {6, 17}}));
    EXPECT_EQ(runs.at(2), (QList<QPointF>{{9, 20}, {10, 21}}));
    int entries = 0;
    for (QLegendMarker* marker : v.chart()->legend()->markers())
        entries += marker->isVisible() ? 1 : 0;
    EXPECT_EQ(entries, 1);
    // Every class filled again: one unbroken line, the other runs emptied.
    m.setCurrentPoint(4);
    m.setValue(14);
    m.setCurrentPoint(8);
    m.setValue(18);
    m.setCurrentPoint(9);
    m.setValue(19);
    m.drawRequest(2);
    runs.clear();
    for (QAbstractSeries* s : v.chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s); line && line->count() > 0)
            runs << line->points();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.at(0).size(), 11);
}

// The pointer moved over `pos` of a chart's viewport, without a button.
void hover(QWidget* viewport, QPoint pos) {
    QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
}

TEST_F(ChartsGui, TheValueShowsInATipOverABarOrAPoint) {
    ChartView bars(p.st().chart(ChartId::Graph2), nullptr);
    bars.resize(393, 272);
    selectCombo(p.ctx(), 0, 3);
    shoot(bars, QStringLiteral("tip-bars"));
    QChartView* view = bars.findChild<QChartView*>();
    auto* series = qobject_cast<QStackedBarSeries*>(bars.chart()->series().at(0));
    ASSERT_TRUE(view && series);
    const ChartModel& m = p.st().chart(ChartId::Graph2);
    auto at = [&](QAbstractSeries* s, QPointF value) {
        return view->mapFromScene(bars.chart()->mapToScene(bars.chart()->mapToPosition(value, s)));
    };
    hover(view->viewport(), at(series, {2, m.value(1, 3) / 2}));
    EXPECT_EQ(bars.currentTip(), pointTip(m, 1, 3));
    EXPECT_TRUE(bars.currentTip().startsWith(QLatin1String("South: ")));
    EXPECT_TRUE(bars.currentTip().endsWith(QLatin1String(" Million sq ft")));
    hover(view->viewport(), QPoint(2, 2)); // off every bar
    EXPECT_EQ(bars.currentTip(), QString());

    ChartView lines(p.st().chart(ChartId::timegraph), nullptr);
    lines.resize(393, 272);
    tickActivities(p.st().boxes, {1, 7});
    selectCombo(p.ctx(), 0, 6);
    shoot(lines, QStringLiteral("tip-lines"));
    QChartView* lv = lines.findChild<QChartView*>();
    QAbstractSeries* office = lines.chart()->series().at(0);
    const ChartModel& t = p.st().chart(ChartId::timegraph);
    const QPoint on = lv->mapFromScene(
        lines.chart()->mapToScene(lines.chart()->mapToPosition({4, t.value(1, 5)}, office)));
    hover(lv->viewport(), on + QPoint(-20, 0));
    hover(lv->viewport(), on);
    EXPECT_EQ(lines.currentTip(), pointTip(t, 1, 5));
    EXPECT_TRUE(lines.currentTip().startsWith(QLatin1String("Office, 30-39: ")));
}

// A chart resized several times before it is next painted (a window taking its shape, a
// splitter dragged) is laid out at its last size only, and before that paint.
TEST_F(ChartsGui, AChartResizedBeforeItsPaintIsLaidOutAtItsLastSizeOnly) {
    // From a size whose bar labels stand as at the last size: a chart whose labels change their
    // stand lays them out once more, in their new stand.
    ChartView v(p.st().chart(ChartId::Graph1), nullptr);
    v.resize(500, 320);
    selectCombo(p.ctx(), 0, 0);
    v.show();
    QApplication::processEvents();
    QChart* c = v.chart();
    ASSERT_EQ(c->size(), QSizeF(500, 320));
    int layouts = 0;
    QObject::connect(c, &QChart::plotAreaChanged, c, [&] { ++layouts; });
    for (const QSize s : {QSize(450, 300), QSize(520, 340), QSize(600, 400)})
        v.resize(s);
    EXPECT_EQ(layouts, 0);
    const QImage shot = v.grab().toImage();
    EXPECT_EQ(c->size(), QSizeF(600, 400));
    EXPECT_EQ(v.findChild<QChartView*>()->sceneRect(), c->geometry());
    EXPECT_GE(layouts, 1);
    EXPECT_LE(layouts, 2); // the chart's size, then the type that goes with it
    EXPECT_GT(c->plotArea().width(), 500);
    EXPECT_GT(c->plotArea().bottom(), 300);
    EXPECT_GT(colours(shot), 10);
    // Settled, a paint lays out nothing more.
    layouts = 0;
    v.grab();
    QApplication::processEvents();
    EXPECT_EQ(layouts, 0);
}

TEST_F(ChartsGui, AChartResizedAwayAndBackFitsItsLabelsAsAFreshOne) {
    // Narrow, the fourteen activity names stand on end or slanted; wide, they lie flat on two
    // lines, in smaller type where they must. Coming back to a size, the chart places them as a
    // chart first shown at that size does.
    SurveyProgram q(fourteenActivities());
    ChartView moved(q.st().chart(ChartId::Graph2), nullptr);
    drawByActivity(q, moved, QSize(393, 272));
    shoot(moved, QStringLiteral("resized"));
    auto axis = [](ChartView& v) {
        auto* bars = qobject_cast<QStackedBarSeries*>(v.chart()->series().at(0));
        return qobject_cast<QBarCategoryAxis*>(bars->attachedAxes().at(0));
    };
    for (const QSize s : {QSize(1160, 300), QSize(393, 272), QSize(1240, 300), QSize(760, 300),
                          QSize(1160, 300), QSize(1080, 300), QSize(393, 272)}) {
        moved.resize(s);
        const QImage shot = moved.grab().toImage();
        SurveyProgram r(fourteenActivities());
        ChartView fresh(r.st().chart(ChartId::Graph2), nullptr);
        drawByActivity(r, fresh, s);
        const QImage first = shoot(fresh, QStringLiteral("fresh"));
        ASSERT_TRUE(axis(moved) && axis(fresh));
        EXPECT_EQ(axis(moved)->categories(), axis(fresh)->categories()) << s.width();
        EXPECT_EQ(axis(moved)->labelsFont(), axis(fresh)->labelsFont()) << s.width();
        EXPECT_EQ(axis(moved)->labelsAngle(), axis(fresh)->labelsAngle()) << s.width();
        EXPECT_EQ(shot, first) << s.width();
    }
}

TEST_F(ChartsGui, ZoomCoversTheWindowAndReturns) {
    QWidget window;
    window.resize(1200, 760);
    auto* graphs = new GraphsView(p.ctx(), &window);
    graphs->setGeometry(640, 150, 520, 330);
    graphs->setZoomArea(&window);
    window.show();
    QApplication::processEvents();
    selectCombo(p.ctx(), 0, 0);
    ChartView* g1 = graphs->chart(ChartId::Graph1);
    const QRect normal = g1->geometry();
    EXPECT_TRUE(g1->isVisible());
    EXPECT_FALSE(graphs->chart(ChartId::Graph2)->isVisible());
    QTest::mouseDClick(g1->findChild<QChartView*>()->viewport(), Qt::LeftButton);
    EXPECT_EQ(p.st().chart(ChartId::Graph1).width(), 12000);
    EXPECT_EQ(g1->parentWidget(), &window);
    EXPECT_GT(g1->width(), 1100);
    EXPECT_GT(g1->height(), normal.height());
    EXPECT_LE(g1->geometry().bottom(), window.height());
    EXPECT_TRUE(g1->isVisible());
    window.grab().save(buildDir() + QStringLiteral("/chart-zoomed.png"));
    window.resize(900, 600); // follows the window
    QApplication::processEvents();
    EXPECT_LE(g1->geometry().right(), 900);
    toggleZoom(p.ctx());
    EXPECT_EQ(g1->parentWidget(), graphs->findChild<QWidget*>(QStringLiteral("chartArea")));
    EXPECT_TRUE(g1->isVisible());
    // The selector lists follow the state.
    selectCombo(p.ctx(), 0, 1);
    EXPECT_FALSE(graphs->combo(2)->isVisible());
    EXPECT_EQ(graphs->combo(0)->currentText(), QStringLiteral("Fuel Use Splits"));
}

} // namespace

// Show New Set draws the chart and the display of the stored set draws it again from the same
// figures: the second draw leaves the chart as it is, and any change of what it shows draws it.
TEST_F(ChartsGui, ADrawOfTheSameFiguresKeepsTheChartAndAnyChangeRedrawsIt) {
    ChartModel& m = p.st().chart(ChartId::Graph2);
    ChartView v(m, nullptr);
    v.resize(393, 272);
    m.setPointCount(3);
    m.setKind(6);
    for (int i = 1; i <= 3; ++i) {
        m.setCurrentPoint(i);
        m.setPointLabel(QStringLiteral("P%1").arg(i));
        m.setValue(10.0 * i);
    }
    m.drawRequest(2);
    auto* line = qobject_cast<QLineSeries*>(v.chart()->series().at(0));
    ASSERT_TRUE(line);
    ASSERT_EQ(line->count(), 3);
    const int before = v.redraws();
    m.drawRequest(2);
    EXPECT_EQ(v.redraws(), before + 1);
    EXPECT_EQ(v.chart()->series().at(0), line);

    auto* axis = qobject_cast<QValueAxis*>(v.chart()->axes(Qt::Vertical).at(0));
    ASSERT_TRUE(axis);
    m.setAxisTitle(QStringLiteral("Thousand Btu per sq ft"));
    m.drawRequest(2);
    EXPECT_EQ(axis->titleText(), QStringLiteral("Thousand Btu per sq ft"));
    m.setCurrentPoint(2);
    m.clearValue(); // a gap: the line breaks there
    m.drawRequest(2);
    EXPECT_EQ(line->count(), 1);
    m.setCurrentPoint(3);
    m.setValue(99);
    m.drawRequest(2);
    bool drawn = false; // the run after the gap, a line of its own
    for (QAbstractSeries* s : v.chart()->series())
        if (auto* l = qobject_cast<QLineSeries*>(s))
            for (const QPointF& pt : l->points())
                drawn = drawn || pt.y() == 99;
    EXPECT_TRUE(drawn);
}
