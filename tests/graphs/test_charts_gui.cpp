// Draws each chart kind into views of the normal size and writes PNGs into the build folder.

#include "graphs/chart_view.h"
#include "graphs/graphs_view.h"
#include "graphs/selector.h"
#include "graphs/zoom.h"
#include "survey.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLegend>
#include <QLegendMarker>
#include <QStackedBarSeries>
#include <QTest>
#include <gtest/gtest.h>
#include <iostream>

using namespace kesta;
using namespace kesta::test;

namespace {

int argc = 1;
char arg0[] = "test_charts_gui";
char* argv[] = {arg0, nullptr};

// Left to the end of the process: destroying it after the tests' statics is not safe.
QApplication& app() {
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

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

class ChartsGui : public ::testing::Test {
protected:
    void SetUp() override { app(); }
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

TEST_F(ChartsGui, DistributionWithFourteenBars) {
    // Fourteen activities, one record each in two construction-date classes.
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
    SurveyProgram q(rs);
    ChartView v(q.st().chart(ChartId::Graph2), nullptr);
    v.resize(393, 272);
    selectCombo(q.ctx(), 0, 2);
    selectCombo(q.ctx(), 2, 7);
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
