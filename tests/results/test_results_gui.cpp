/*
 * Puts the results widgets on screen over a fixture database and measures them as laid out, rather
 * than testing the figures behind them. The fixture holds one Program, whose context is handed
 * both to the views and to showNewSet, so the chosen activity reaches the widgets through that
 * shared state. Each test selects a set, lets Qt process its events, then reads geometry, fonts
 * and text. Images of the views are saved to the build directory as a by-product and are not
 * compared with anything.
 */
#include "results/results_view.h"

#include "app/evaluate.h"
#include "core/gauge.h"
#include "results/grids.h"
#include "results/results_fixture.h"
#include "support/gui_fixture.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

struct ResultsGui : GuiTest {
    Program p{QString()};

    void SetUp() override {
        writeFixtureDatabase(p.folder.file(QStringLiteral("kesta.mdb")));
        prepareGrids(p.ctx);
        showgage(p.ctx, QStringLiteral("end"), 100);
    }

    void showActivity(int box, const char* answer = nullptr) {
        // Clears the other activity boxes too, so a second call replaces the earlier choice
        // instead of adding to it.
        for (int i = 0; i <= 14; ++i)
            p.st.boxes.set(G::PBA, i, i == box ? 1 : 0);
        // The answer has to be in place before showNewSet runs, since a question about the set
        // comes up during that call.
        if (answer)
            p.user.answer(QString::fromLatin1(answer));
        showNewSet(p.ctx);
    }

    static void save(QWidget& w, const QString& name) {
        const QString path = buildDir() + QLatin1Char('/') + name;
        EXPECT_TRUE(w.grab().save(path)) << path.toStdString();
    }
};

TEST_F(ResultsGui, GridsHaveThePrescribedShapeAndEverythingFits) {
    showActivity(7); // the office set of the fixture: the widest figures
    GridsView view(p.ctx, nullptr);
    view.resize(view.sizeHint());
    view.show();
    QApplication::processEvents();

    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // A page that is not current is hidden, so each grid is made current and events are
        // processed before its geometry is read.
        view.setCurrentIndex(i);
        QApplication::processEvents();
        GridView* g = view.grid(i);
        // The window's sans-serif face, whose digits share one width.
        EXPECT_EQ(QFontInfo(g->font()).family(), QStringLiteral("Liberation Sans"));
        const QFontMetrics digits(g->font());
        for (char d = '1'; d <= '9'; ++d)
            EXPECT_EQ(digits.horizontalAdvance(QLatin1Char(d)),
                      digits.horizontalAdvance(QLatin1Char('0')));
        EXPECT_NEAR(g->font().pointSizeF(), 8.25, 0.01);
        EXPECT_FALSE(g->font().bold());
        // At 96 dots per inch a pixel is 15 twips: 1660 / 15 = 110.67 rounds to 111, and 840 / 15
        // is exactly 56.
        EXPECT_EQ(g->columnWidth(0), 111); // 1660 twips
        EXPECT_EQ(g->rowHeight(0), 56);    // 840 twips
        EXPECT_EQ(g->columnWidth(1), i == 2 ? 83 : 62);
        EXPECT_EQ(g->rowHeight(1), i == 2 ? 38 : 27);
        EXPECT_FALSE(g->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(g->verticalScrollBar()->isVisible());
        // The whole grid is in view: the last cell lies inside the viewport.
        const QRect last = g->visualItemRect(g->item(g->rowCount() - 1, g->columnCount() - 1));
        EXPECT_TRUE(g->viewport()->rect().contains(last)) << last.right() << "," << last.bottom();

        for (int r = 0; r < g->rowCount(); ++r)
            for (int c = 0; c < g->columnCount(); ++c) {
                const QString text = g->item(r, c)->text();
                // Leaves a margin of 2 pixels at each side and 1 above and below, so a 60 by 26
                // rectangle offers its text 56 by 24.
                const QRect cell = g->visualItemRect(g->item(r, c)).adjusted(2, 1, -2, -1);
                // Headings are set in the type that fits them, never below 6.5 points.
                const QFont f =
                    r == 0 || c == 0 ? headingFont(g->font(), text, cell.size()) : g->font();
                EXPECT_GE(f.pointSizeF(), 6.5);
                // The height of 1000 leaves wrapped text free to grow downwards, so the result
                // shows what it needs. Wrapping happens only between words, so a single word that
                // is too long shows up as excess width.
                const QRect need = QFontMetrics(f).boundingRect(QRect(0, 0, cell.width(), 1000),
                                                                Qt::TextWordWrap, text);
                EXPECT_LE(need.width(), cell.width()) << text.toStdString();
                EXPECT_LE(need.height(), cell.height()) << text.toStdString();
            }
        EXPECT_EQ(g->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
        EXPECT_EQ(g->item(2, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        save(view, QStringLiteral("results-grids-%1.png").arg(i));
    }
}

TEST_F(ResultsGui, PanelShowsTheBoxesAndTheWarningLiesOverTheGrid) {
    GridsView grids(p.ctx, nullptr);
    PanelView panel(p.ctx, nullptr);
    grids.resize(grids.sizeHint());
    panel.resize(panel.sizeHint());
    grids.show();
    panel.show();
    // Both views are already visible here, so they must pick up the new set themselves.
    showActivity(2, "yes"); // one building, shown anyway
    QApplication::processEvents();

    auto* box = panel.findChild<QLineEdit*>(QStringLiteral("bldcount"));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("1"));
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_TRUE(panel.font().bold());
    EXPECT_NEAR(panel.font().pointSizeF(), 8.25, 0.01);

    ASSERT_TRUE(p.st.trashVisible());
    EXPECT_TRUE(grids.trash()->isVisible());
    GridView* g = grids.grid(grids.currentIndex());
    const QRect cell = g->visualItemRect(g->item(0, 0));
    // A widget's geometry is in its parent's coordinates, so the cell is mapped from the viewport
    // to the view before the two are compared.
    const QRect onGrid(g->viewport()->mapTo(&grids, cell.topLeft()), cell.size());
    EXPECT_TRUE(onGrid.contains(grids.trash()->geometry()));

    save(panel, QStringLiteral("results-panel.png"));
    save(grids, QStringLiteral("results-grids-trash.png"));
}

} // namespace
