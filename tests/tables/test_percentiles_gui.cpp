// The percentiles window: opening from the main window, the two sets it names and follows (the
// criteria and the base Set Base took), the choices and the greyed box, the figures in the grid
// and the chart, copy while figures are under way, Esc, and the table's medians against the
// window's.
#include "tables/percentiles_window.h"

#include "app/main_window.h"
#include "support/fixture.h"
#include "support/gui_fixture.h"
#include "tables/percentilechart_view.h"
#include "tables/table_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <mutex>

using namespace kesta;
using namespace kesta::test;

namespace {

// Compared letter for letter with the name the window gives the first set, so it must match the
// text that criteriaSetName returns once the boxes differ from the set shown.
const QString kNotShown = QStringLiteral("current criteria (not yet shown)");

struct PercentilesGui : GuiTest {
    // Goes through the menu action, found by its text with the ampersand, so the first call and a
    // reopening take the same path as a user. The flush comes before the return because the tests
    // read figures() straight away. The result may be null, so callers assert it before use.
    PercentilesWindow* open() {
        started.trigger("Perce&ntiles...");
        PercentilesWindow* w = win.percentilesWindow();
        if (w)
            w->flush();
        return w;
    }
    // Clears box 0 of each group, the one ticked in fresh criteria, and ticks box 7 of PBA and box
    // 3 of theRegion instead. The boxes are changed in the program state and not in the window,
    // which has to hear of each change by itself.
    void officesSouth() {
        for (auto [g, i, v] : {std::tuple{G::PBA, 0, 0}, std::tuple{G::PBA, 7, 1},
                               std::tuple{G::theRegion, 0, 0}, std::tuple{G::theRegion, 3, 1}})
            p.st.boxes.set(g, i, v);
    }
    /// The figures computed directly for the window's two sets.
    PercentileFigures direct(const PercentileChoice& c) const {
        // Reads the two sets from the state at the moment of the call, so it must be called before
        // the boxes or the base change again; otherwise it describes other sets than the window's
        // figures.
        return percentileFigures(*tableSurvey(p.ctx.databasePath()), percentileSets(p.st), c);
    }
    // Values are compared exactly, since both sides come from the same computation on the same
    // records. A NaN never equals itself, so this suits only sets that have values. The ASSERT
    // lines leave this helper alone, not the test that calls it.
    static void expectSameFigures(const PercentileFigures& got, const PercentileFigures& want) {
        EXPECT_EQ(got.choice, want.choice);
        ASSERT_EQ(got.sets.size(), want.sets.size());
        for (std::size_t i = 0; i < want.sets.size(); ++i) {
            const PercentileSummary &a = got.sets[i].summary, &b = want.sets[i].summary;
            EXPECT_EQ(got.sets[i].name, want.sets[i].name);
            EXPECT_EQ(a.records, b.records) << i;
            EXPECT_EQ(a.reporting, b.reporting) << i;
            ASSERT_EQ(a.points.size(), b.points.size());
            for (std::size_t k = 0; k < b.points.size(); ++k) {
                EXPECT_EQ(a.points[k].value, b.points[k].value) << i << " " << k;
                EXPECT_EQ(a.points[k].low, b.points[k].low) << i << " " << k;
            }
            EXPECT_EQ(a.mean, b.mean) << i;
        }
    }

    // Must stay first: p and win are references into it, and members are initialised in the order
    // they are declared.
    StartedWindow started;
    Program& p = started.program;
    MainWindow& win = started.win;
};

TEST_F(PercentilesGui, OpensAfterTablesAndFollowsTheCriteriaTheSetShownAndTheBase) {
    QStringList bar;
    for (QAction* a : win.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar.indexOf(QStringLiteral("Perce&ntiles...")),
              bar.indexOf(QStringLiteral("&Tables...")) + 1);
    PercentilesWindow* w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), QStringLiteral("percentiles"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Percentiles"));
    EXPECT_TRUE(win.openWindows().contains(w));
    // Triggering the menu a second time hands back the same window instead of making another.
    EXPECT_EQ(open(), w);
    ASSERT_EQ(w->measureList()->count(), static_cast<int>(percentileMeasures().size()));
    EXPECT_EQ(w->weightList()->itemText(0), QStringLiteral("buildings"));
    EXPECT_EQ(w->weightList()->itemText(1), QStringLiteral("floorspace"));
    EXPECT_EQ(w->usersBox()->text().remove(QLatin1Char('&')),
              QStringLiteral("Users of the fuel only"));

    // The set start-up shows, against the built-in base.
    EXPECT_EQ(w->choice(), (PercentileChoice{}));
    // Both names agree here because the set shown at start-up and the built-in base are each all
    // buildings. The steps below pull the two apart one at a time.
    EXPECT_EQ(w->setNames(),
              (QStringList{QStringLiteral("All Buildings"), QStringLiteral("All Buildings")}));
    ASSERT_TRUE(w->figures());
    expectSameFigures(*w->figures(), direct({}));

    // Ticking boxes changes the first set; it is no longer the one on screen.
    officesSouth();
    w->flush();
    // Only the first name changes, because ticking boxes touches the criteria and leaves the base
    // alone.
    EXPECT_EQ(w->setNames(), (QStringList{kNotShown, QStringLiteral("All Buildings")}));
    expectSameFigures(*w->figures(), direct({}));
    const auto* sets = w->findChild<QLabel*>(QStringLiteral("pctsets"));
    EXPECT_TRUE(sets->text().contains(kNotShown));

    // Shown, it is the set on screen; Set Base makes it the base, which stays as the criteria
    // move on.
    QTest::mouseClick(win.button(QStringLiteral("showblds")), Qt::LeftButton);
    w->flush();
    EXPECT_EQ(w->figures()->sets[0].name, QStringLiteral("Untitled"));
    // A copy, because the window replaces its figures after the next change and these are compared
    // with the base further down.
    const PercentileSummary offices = w->figures()->sets[0].summary;
    // The answer is laid ready before the command is triggered, as the command asks for the base's
    // name while it runs.
    p.user.answer(QStringLiteral("Southern offices"));
    started.trigger("Set &Base");
    // Widens the criteria from the South to every region. The first set then contains the southern
    // offices and more, which is why its record count must exceed theirs below.
    p.st.boxes.set(G::theRegion, 3, 0);
    p.st.boxes.set(G::theRegion, 0, 1);
    w->flush();
    EXPECT_EQ(w->setNames(), (QStringList{kNotShown, QStringLiteral("Southern offices")}));
    const PercentileFigures& f = *w->figures();
    EXPECT_EQ(f.sets[1].name, QStringLiteral("Southern offices"));
    EXPECT_EQ(f.sets[1].summary.records, offices.records);
    // Index 3 is the median: the levels run 5, 10, 25, 50, 75, 90, 95. The same count and median
    // as before show that the base took the set that was on screen.
    EXPECT_EQ(f.sets[1].summary.points[3].value, offices.points[3].value);
    EXPECT_GT(f.sets[0].summary.records, offices.records);
    expectSameFigures(f, direct({}));
}

TEST_F(PercentilesGui, TheUsersBoxIsGreyedWhereNoFuelIsMeasured) {
    PercentilesWindow* w = open();
    ASSERT_TRUE(w);
    QCheckBox* users = w->usersBox();
    // Walks through every measure in the list, so a measure added later is held to
    // usersOnlyApplies as well.
    for (int m = 0; m < w->measureList()->count(); ++m) {
        w->measureList()->setCurrentIndex(m);
        EXPECT_EQ(users->isEnabled(), usersOnlyApplies(m)) << m;
    }
    // Ticked for fuel oil, the box is greyed and unticked for floorspace, and ticked again
    // for a fuel.
    w->measureList()->setCurrentIndex(3);
    // The click lands near the left edge, on the box itself. The middle of a check box stretched
    // wider than its label can lie outside the part that reacts to the mouse.
    QTest::mouseClick(users, Qt::LeftButton, {}, QPoint(5, users->height() / 2));
    w->flush();
    EXPECT_EQ(w->choice(), (PercentileChoice{3, PercentileWeight::Buildings, true}));
    expectSameFigures(*w->figures(), direct({3, PercentileWeight::Buildings, true}));
    // With users only, buildings without fuel oil still count as records of the set but no longer
    // as reporting ones, so the two counts must differ.
    EXPECT_LT(w->figures()->sets[0].summary.reporting, w->figures()->sets[0].summary.records);
    w->measureList()->setCurrentIndex(8);
    w->weightList()->setCurrentIndex(1);
    w->flush();
    EXPECT_FALSE(users->isEnabled());
    EXPECT_FALSE(users->isChecked());
    // The choice carries false and not the earlier tick, so figures for floorspace are never asked
    // for with a restriction that has no meaning there.
    EXPECT_EQ(w->choice(), (PercentileChoice{8, PercentileWeight::Floorspace, false}));
    expectSameFigures(*w->figures(), direct({8, PercentileWeight::Floorspace, false}));
    // No flush is needed here: the box and the choice follow the list at once, and only the
    // figures take a run. The tick made for fuel oil was kept while the box was greyed.
    w->measureList()->setCurrentIndex(1);
    EXPECT_TRUE(users->isEnabled());
    EXPECT_TRUE(users->isChecked());
    EXPECT_EQ(w->choice(), (PercentileChoice{1, PercentileWeight::Floorspace, true}));
}

TEST_F(PercentilesGui, TheGridAndTheChartShowTheFigures) {
    // Done before opening so that the two sets differ. With all buildings on both sides, swapped
    // columns would go unnoticed.
    officesSouth();
    PercentilesWindow* w = open();
    ASSERT_TRUE(w);
    const PercentileFigures& f = *w->figures();
    QTableWidget* grid = w->grid();
    // One row for each level, then the mean, the records and the reporting buildings: 7 + 3 = 10
    // rows.
    ASSERT_EQ(grid->rowCount(), static_cast<int>(kPercentileLevels.size()) + 3);
    ASSERT_EQ(grid->columnCount(), 4);
    for (int i = 0; i < 2; ++i) {
        // Set i fills columns 2i and 2i + 1, the value and then its interval, so the base has
        // columns 2 and 3.
        const PercentileSummary& s = f.sets[static_cast<std::size_t>(i)].summary;
        for (int r = 0; r < static_cast<int>(kPercentileLevels.size()); ++r) {
            const PercentilePoint& pt = s.points[static_cast<std::size_t>(r)];
            EXPECT_EQ(grid->verticalHeaderItem(r)->text(), percentileCaption(pt.level));
            EXPECT_EQ(grid->item(r, 2 * i)->text(), format(pt.value, Fmt::Two));
            EXPECT_EQ(grid->item(r, 2 * i + 1)->text(), format(pt.low, Fmt::Two) +
                                                            QStringLiteral(" \u2013 ") +
                                                            format(pt.high, Fmt::Two));
            EXPECT_TRUE(grid->item(r, 2 * i)->toolTip().startsWith(f.sets[i].name));
        }
        const int mean = static_cast<int>(kPercentileLevels.size());
        EXPECT_EQ(grid->item(mean, 2 * i)->text(), format(s.mean, Fmt::Two));
        // Counts are grouped in the English way whatever the machine's locale, so 6751 reads
        // 6,751. The copied text writes the same count without the comma.
        EXPECT_EQ(grid->item(mean + 1, 2 * i)->text(),
                  QLocale(QLocale::English).toString(static_cast<qulonglong>(s.records)));
        EXPECT_EQ(grid->item(mean + 2, 2 * i)->text(),
                  QLocale(QLocale::English).toString(static_cast<qulonglong>(s.reporting)));
    }
    // Every figure's column is wide enough for it.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < grid->rowCount(); ++r)
            if (const QTableWidgetItem* item = grid->item(r, c)) {
                // Measured with the grid's own font. Cells that were never filled have no item,
                // hence the test for null above.
                EXPECT_LE(grid->fontMetrics().horizontalAdvance(item->text()),
                          grid->columnWidth(c));
            }

    // The chart draws the same figures, its axis holding both sets' boxes.
    PercentileChartView* chart = w->chart();
    EXPECT_EQ(chart->figures(), w->figures());
    for (const PercentileSetFigures& s : f.sets) {
        // The 5th percentile, the median and the 95th must lie in that order within the chart's
        // width. The comparisons with the median are strict, so a scale that squeezed the box to
        // one point would fail.
        const double left = chart->xOf(s.summary.points.front().value);
        const double median = chart->xOf(s.summary.points[3].value);
        const double right = chart->xOf(s.summary.points.back().value);
        EXPECT_GE(left, 0);
        EXPECT_LT(left, median);
        EXPECT_LT(median, right);
        EXPECT_LE(right, chart->width());
    }
    EXPECT_NE(PercentileChartView::setColour(0), PercentileChartView::setColour(1));
}

// Copy, Export and Save Image asked while figures are under way: the window's thread goes on
// at once, and each is made once, of the latest figures, when they land.
struct Output {
    const char* name;
    // The object name by which the test finds the button in the window.
    const char* button;
    const char* file; // the file the user names; none for the clipboard
};
const Output kOutputs[] = {
    {"Copy", "copy", nullptr}, {"Export", "export", "out.txt"}, {"Image", "image", "out.svg"}};

TEST_F(PercentilesGui, CopyExportAndImageDuringARunAreMadeWhenTheLatestFiguresLand) {
    PercentilesWindow* w = open();
    ASSERT_TRUE(w);
    // Raised at the start of each round, which thus uses measures 1, 2 and 3. A combo box signals
    // only a real change of index, so each round needs one that differs from the 0 the last round
    // left.
    int measure = 0;
    for (const Output& o : kOutputs) {
        SCOPED_TRACE(o.name);
        const QString path = o.file ? p.folder.file(QLatin1String(o.file)) : QString();
        // What the output holds so far: the clipboard's text or the file's contents. A file that
        // does not exist yet gives an empty string, so emptiness means "nothing written" for all
        // three outputs.
        auto written = [&]() -> QString {
            if (!o.file)
                return p.user.clipboardText;
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
        };
        p.user.clipboardText.clear();
        p.user.prompts.clear();
        // Every run waits at its start until it is let go.
        QSemaphore go;
        // The hook adds to stops on the thread that does the work while the test reads it on its
        // own, so both take this lock.
        std::mutex mutex;
        std::vector<std::stop_token> stops;
        w->runner().setBeforeWork([&](std::uint64_t, const std::stop_token& stop) {
            {
                const std::lock_guard lock(mutex);
                stops.push_back(stop);
            }
            // The wait has a limit of ten seconds, so a test that fails before the release ends
            // instead of hanging.
            go.tryAcquire(1, 10000);
        });
        w->measureList()->setCurrentIndex(++measure);
        // Prepared before the click, but used only when the figures land and the save dialog
        // appears.
        if (o.file)
            p.user.answer(path);
        QTest::mouseClick(w->findChild<QPushButton*>(QLatin1String(o.button)), Qt::LeftButton);
        EXPECT_TRUE(w->pending());
        EXPECT_TRUE(written().isEmpty());
        EXPECT_TRUE(p.user.prompts.empty()) << "the save dialog waits for the figures";
        // A newer change stops the run in flight; what is written is of the latest figures.
        w->weightList()->setCurrentIndex(1 - w->weightList()->currentIndex());
        // Whatever the change has queued on the window's thread is handled while the runs are
        // still held.
        QApplication::processEvents();
        // One permit for the run that was stopped and one for the run that replaced it; with a
        // single permit the other would sit out its time limit.
        go.release(2);
        ASSERT_TRUE(Pending::waitAll(60000));
        EXPECT_FALSE(w->pending());
        ASSERT_TRUE(w->figures());
        EXPECT_EQ(w->figures()->choice, w->choice());
        EXPECT_EQ(w->figures()->choice.measure, measure);
        const QString text = written();
        if (QLatin1String(o.button) == QLatin1String("image")) {
            EXPECT_TRUE(text.contains(QLatin1String("<svg")));
            // SVG is XML, so a caption with an ampersand or an angle bracket stands in it in
            // escaped form.
            EXPECT_TRUE(text.contains(percentileMeasures()[measure].caption.toHtmlEscaped()));
        } else {
            EXPECT_EQ(text.toStdString(), percentileText(*w->figures()).toStdString());
        }
        // The dialog appears once for a file although two runs were started, and not at all for
        // the clipboard.
        EXPECT_EQ(p.user.prompts.size(), o.file ? 1u : 0u);
        {
            const std::lock_guard lock(mutex);
            // Exactly two runs began. The first was told to stop by the change of weight; the
            // second, whose figures were written, was not.
            ASSERT_EQ(stops.size(), 2u);
            EXPECT_TRUE(stops[0].stop_requested());
            EXPECT_FALSE(stops[1].stop_requested());
        }

        // Once: later figures write nothing.
        w->runner().setBeforeWork({});
        p.user.clipboardText.clear();
        QFile::remove(path);
        w->measureList()->setCurrentIndex(0);
        w->flush();
        EXPECT_TRUE(written().isEmpty());
    }
}

TEST_F(PercentilesGui, EscClosesItAndAClosedWindowFollowsNothing) {
    PercentilesWindow* w = open();
    ASSERT_TRUE(w);
    w->activateWindow();
    // The key goes to the list and not to the window, so a control that has the focus must let Esc
    // through.
    QTest::keyClick(w->measureList(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(win.openWindows().contains(w));
    // The window is still used after it is closed, so closing must hide it and not delete it.
    const std::uint64_t runs = w->runner().generation();
    officesSouth();
    settle();
    EXPECT_EQ(w->runner().generation(), runs);
    EXPECT_EQ(open(), w);
    // One run for the reopening, not one for each of the four boxes changed while it was closed.
    EXPECT_EQ(w->runner().generation(), runs + 1);
    EXPECT_EQ(w->figures()->sets[0].name, kNotShown);
}

TEST_F(PercentilesGui, MediansInTheTableAreTheWindows) {
    // Found by caption, so the test does not depend on a fixed index; -1 stays when no caption
    // matches and the assertion below stops the test.
    int median = -1;
    for (int m = 0; m < static_cast<int>(tableMeasures().size()); ++m)
        if (tableMeasures()[m].caption ==
            QStringLiteral("Median: ") + percentileMeasures()[0].caption)
            median = m;
    ASSERT_GE(median, 0);
    // The figures the table has always had keep their indices.
    EXPECT_EQ(tableMeasures()[defaultTableMeasure()].median, -1);
    // The medians form one block at the end of the list, one for each of the window's measures.
    // With ten of those, the first median is the tenth from the end.
    EXPECT_EQ(median, static_cast<int>(tableMeasures().size() - percentileMeasures().size()));

    officesSouth();
    PercentilesWindow* pct = open();
    ASSERT_TRUE(pct);
    started.trigger("&Tables...");
    TableWindow* table = win.tablesWindow();
    ASSERT_TRUE(table);
    table->setChoice({1, 3, median});
    table->flush();
    pct->flush();
    // Offices by region: one cell, its margins and the total are the set.
    const TwoWayTable& t = *table->table();
    ASSERT_EQ(t.rows, (QStringList{QStringLiteral("Office"), marginCaption()}));
    ASSERT_EQ(t.cols, (QStringList{QStringLiteral("South"), marginCaption()}));
    // Copies: the figures are replaced as the criteria change below.
    const PercentileSummary set = pct->figures()->sets[0].summary;
    const PercentilePoint m = set.points[3];
    // The cell, both margins and the total cover the same buildings here, so all four must show
    // the window's median to the last bit.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) {
            const Figure& cell = t.at(r, c).figure;
            EXPECT_EQ(cell.estimate, m.value);
            EXPECT_EQ(cell.low, m.low);
            EXPECT_EQ(cell.high, m.high);
            // The standard error is taken back from the interval: half its width divided by t. An
            // interval from 38 to 42 with t = 2 gives 4 / 4 = 1.
            EXPECT_NEAR(cell.se, (m.high - m.low) / (2 * set.t), 1e-12 * m.value);
            EXPECT_EQ(cell.df, set.df);
            EXPECT_EQ(tableCellText(t, r, c), format(m.value, Fmt::Two));
            const double rse = 100 * cell.se / m.value;
            // Both limits belong to the middle flag: a relative error of 25 or 50 gives 1, 24.9
            // gives 0 and 50.1 gives 2.
            EXPECT_EQ(tableCellFlag(t, r, c), rse > 50 ? 2 : rse >= 25 ? 1 : 0);
        }

    // All buildings by activity and region: the total is the base's median, and the cell of
    // offices in the South that of the set before.
    for (auto [g, i, v] : {std::tuple{G::PBA, 7, 0}, std::tuple{G::PBA, 0, 1},
                           std::tuple{G::theRegion, 3, 0}, std::tuple{G::theRegion, 0, 1}})
        p.st.boxes.set(g, i, v);
    table->flush();
    pct->flush();
    const TwoWayTable& all = *table->table();
    // This test never sets a base, so the second set is still all buildings, the same set the
    // criteria now describe.
    const PercentilePoint& base = pct->figures()->sets[1].summary.points[3];
    // The margins come last in both directions, so the last row and column meet in the total.
    const CellEstimate& total = all.at(int(all.rows.size()) - 1, int(all.cols.size()) - 1);
    EXPECT_EQ(total.figure.estimate, base.value);
    EXPECT_EQ(total.figure.low, base.low);
    EXPECT_EQ(total.figure.high, base.high);
    const int office = int(all.rows.indexOf(QStringLiteral("Office")));
    const int south = int(all.cols.indexOf(QStringLiteral("South")));
    // indexOf gives -1 for a missing label, which must not reach at() as an index.
    ASSERT_GE(office, 0);
    ASSERT_GE(south, 0);
    EXPECT_EQ(all.at(office, south).figure.estimate, m.value);
    EXPECT_EQ(all.at(office, south).figure.low, m.low);
    EXPECT_EQ(all.at(office, south).figure.high, m.high);
}

} // namespace
