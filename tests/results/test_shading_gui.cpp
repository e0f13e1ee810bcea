/*
 * Drives the real main window over the design fixture and checks that the figures in
 * p.st.reliability() reach what the user sees: cell and box shading, tooltips, legend, the
 * reliability window and the clipboard. A test ticks boxes, clicks "showblds" and settles, since
 * the figures arrive through the event loop, then compares the widgets with cellFigure,
 * panelFigure and reliabilityText. The last test departs from this on purpose and looks after a
 * single frame. Two tests also save screenshots in the build directory.
 */
#include "app/main_window.h"
#include "core/runner.h"
#include "results/grids.h"
#include "results/reliability_window.h"
#include "results/results_view.h"
#include "results/shading.h"
#include "results/shading_fixture.h"
#include "support/gui_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// The window is declared after the program and so destroyed before it, as it works on p.ctx.
struct ShadingGui : GuiTest {
    Program p{QString()};
    std::unique_ptr<MainWindow> w;

    void SetUp() override {
        // The database must be in the program's folder before the window loads the survey from
        // there.
        writeDesignDatabase(p.folder.file(QStringLiteral("kesta.mdb")));
        w = std::make_unique<MainWindow>(p.ctx);
        w->loadSurvey();
        prepareGrids(p.ctx);
        w->show();
        settle();
    }

    // The sampling errors are estimated off the window's thread: wait until they have landed.
    static void settle() { EXPECT_TRUE(Pending::waitAll(60000)); }

    void showFoodSales() {
        p.st.boxes.set(G::PBA, 0, 0);
        p.st.boxes.set(G::PBA, 2, 1);
        // Queued before the click, because the question about the small set comes up while the
        // click is being handled.
        p.user.answer(QStringLiteral("yes"));
        w->button(QStringLiteral("showblds"))->click();
        settle();
    }

    static void save(const QImage& image, const QString& name) {
        const QString path = buildDir() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
};

// A tooltip drawn as the window would show it, for the screenshot.
QImage withTip(QWidget& window, QWidget* anchor, const QString& tip) {
    QImage shot = window.grab().toImage();
    QLabel label(tip);
    label.setFont(windowFont());
    label.setStyleSheet(
        QStringLiteral("background: #ffffe1; border: 1px solid black; padding: 3px;"));
    // The label is never shown, so no layout gives it a size; it has to be set before the label is
    // grabbed.
    label.adjustSize();
    QPainter painter(&shot);
    // The tip's upper left corner goes to the centre of the anchor, in window coordinates: for an
    // anchor of 100 by 20 that is 50 right and 10 down from its corner. The anchor must lie inside
    // the window for mapTo to work.
    const QPoint at = anchor->mapTo(&window, QPoint(anchor->width() / 2, anchor->height() / 2));
    painter.drawImage(at, label.grab().toImage());
    return shot;
}

} // namespace

TEST_F(ShadingGui, CellsAndBoxesAreShadedWithTipsAndTheTextsStay) {
    showFoodSales();
    const Reliability* r = p.st.reliability();
    ASSERT_NE(r, nullptr);

    int shaded = 0;
    GridView* grid = w->grids()->grid(0);
    for (int row = 0; row < grid->rowCount(); ++row)
        for (int col = 0; col < grid->columnCount(); ++col) {
            SCOPED_TRACE(testing::Message() << row << "," << col);
            QTableWidgetItem* it = grid->item(row, col);
            EXPECT_EQ(it->text(), p.st.grid(0).cell(row, col));
            const Figure* f = cellFigure(*r, 0, row, col);
            // Headings and empty cells have no figure and must not carry a tip, not even one left
            // from an earlier set.
            if (!f) {
                EXPECT_TRUE(it->toolTip().isEmpty());
                continue;
            }
            EXPECT_EQ(it->toolTip(), figureTip(*f));
            const QVariant bg = it->data(Qt::BackgroundRole);
            if (f->flag == 0) {
                // A reliable cell has no background of its own at all, as opposed to one painted
                // in the normal colour.
                EXPECT_FALSE(bg.isValid());
            } else {
                ++shaded;
                EXPECT_EQ(bg.value<QBrush>().color(), shadingColour(f->flag));
            }
        }
    EXPECT_GT(shaded, 0);

    auto* nb = w->panel()->findChild<QLineEdit*>(QStringLiteral("nbuildings"));
    auto* count = w->panel()->findChild<QLineEdit*>(QStringLiteral("bldcount"));
    ASSERT_TRUE(nb && count);
    EXPECT_EQ(nb->text(), p.st.panel(PanelBox::nbuildings));
    EXPECT_TRUE(nb->toolTip().startsWith(QStringLiteral("Thousand buildings\nEstimate: ")));
    EXPECT_TRUE(count->toolTip().isEmpty());
    // Line edits are shaded through the Base colour of their palette, where the cells use a
    // background brush.
    EXPECT_EQ(nb->palette().color(QPalette::Base),
              shadingColour(panelFigure(*r, PanelBox::nbuildings)->flag));
    EXPECT_EQ(w->legend()->text(), QStringLiteral("RSE 25-50%  RSE over 50%: use with caution"));

    // The first page is brought forward and laid out so that visualItemRect below gives the cell's
    // real place.
    w->grids()->setCurrentIndex(0);
    settle();
    // Cell 1,1 is the fallback; the search prefers the first cell of column 2 that has the heavier
    // shading.
    int row = 1, col = 1;
    for (int rr = 1; rr < grid->rowCount(); ++rr)
        if (cellFlag(*r, 0, rr, 2) == 2) {
            row = rr;
            col = 2;
            break;
        }
    const QRect cell = grid->visualItemRect(grid->item(row, col));
    // A grid item is not a widget, so an empty child with the cell's geometry serves as anchor for
    // the tip.
    QWidget anchor(grid->viewport());
    anchor.setGeometry(cell);
    save(withTip(*w, &anchor, grid->item(row, col)->toolTip()), QStringLiteral("shading.png"));

    // A set of every building: reliable figures, the shading goes.
    p.st.boxes.set(G::PBA, 2, 0);
    p.st.boxes.set(G::PBA, 0, 1);
    w->button(QStringLiteral("showblds"))->click();
    settle();
    EXPECT_FALSE(grid->item(2, 1)->data(Qt::BackgroundRole).isValid());
}

TEST_F(ShadingGui, ReliabilityWindowListsEveryFigureAndCopies) {
    QAction* show = menuCommand(*w, "Show &Reliability");
    ASSERT_NE(show, nullptr);
    // It follows "Show &Envelope" on the menu bar.
    const QList<QAction*> bar = w->menuBar()->actions();
    // indexOf gives -1 for an action that is not on the bar and 0 for the first one; either would
    // make the lookup of the entry before it invalid.
    ASSERT_GT(bar.indexOf(show), 0);
    EXPECT_EQ(bar.at(bar.indexOf(show) - 1)->text(), QStringLiteral("Show &Envelope"));

    show->trigger();
    settle();
    auto* win = qobject_cast<ReliabilityWindow*>(w->window(QStringLiteral("reliability")));
    ASSERT_NE(win, nullptr);
    EXPECT_TRUE(w->openWindows().contains(win));
    EXPECT_EQ(win->windowTitle(), QStringLiteral("Reliability of the Estimates"));
    EXPECT_FALSE(win->isModal());
    EXPECT_EQ(win->table()->rowCount(), 0); // no set yet

    showFoodSales();
    // The window was opened before any set was shown and fills itself when the figures land: 5 +
    // 28 + 24 + 15 rows.
    ASSERT_EQ(win->table()->rowCount(), 72);
    EXPECT_EQ(win->table()->columnCount(), 10);
    EXPECT_EQ(win->table()->horizontalHeaderItem(3)->text(), QStringLiteral("RSE (%)"));
    EXPECT_EQ(win->table()->horizontalHeaderItem(5)->text(), QStringLiteral("95% High"));
    EXPECT_EQ(win->table()->horizontalHeaderItem(6)->text(), QStringLiteral("Degrees of\nFreedom"));
    EXPECT_EQ(win->table()->horizontalHeaderItem(8)->text(),
              QStringLiteral("Reporting\n(non-zero)"));
    EXPECT_TRUE(win->table()->horizontalHeaderItem(9)->text().contains(
        QStringLiteral("simple random sample")));
    EXPECT_EQ(win->table()->item(0, 0)->text(), QStringLiteral("Buildings (thousand)"));
    EXPECT_EQ(win->table()->item(0, 6)->text(), QString::number(p.st.reliability()->panel[0].df));
    EXPECT_EQ(win->table()->item(0, 7)->text(), QStringLiteral("8"));
    EXPECT_EQ(win->table()->item(0, 8)->text(),
              QString::number(p.st.reliability()->panel[0].reporting));

    win->findChild<QPushButton*>(QStringLiteral("Copy"))->click();
    // The copy holds the whole table with its heading line, in the same words as reliabilityText.
    EXPECT_EQ(p.user.clipboardText,
              reliabilityText(*p.st.reliability(), QStringLiteral("\r\n")));
    EXPECT_TRUE(p.user.clipboardText.startsWith(QStringLiteral("Figure\tEstimate\tSE\t")));

    win->resize(900, 640);
    settle();
    save(win->grab().toImage(), QStringLiteral("reliability.png"));
}

// A set whose sampling errors are already known is shaded in the first frame that shows its
// figures: never that frame with the shading of the set shown before.
TEST_F(ShadingGui, AKnownSetIsShadedInTheFirstFrameThatShowsIt) {
    w->loadSurvey();
    settle();
    showFoodSales();
    // Kept to recognise the same figures later by their address.
    const Reliability* food = p.st.reliability();
    ASSERT_NE(food, nullptr);
    QPushButton* show = w->button(QStringLiteral("showblds"));
    p.st.boxes.set(G::PBA, 2, 0);
    p.st.boxes.set(G::PBA, 0, 1);
    show->click();
    settle();
    // Another set must really have taken over, or the return to food sales would prove nothing.
    ASSERT_NE(p.st.reliability(), food);

    p.st.boxes.set(G::PBA, 0, 0);
    p.st.boxes.set(G::PBA, 2, 1);
    p.user.answer(QStringLiteral("yes"));
    show->click();
    // The next frame, and nothing else the routine left for the event loop.
    QCoreApplication::sendPostedEvents(w.get(), QEvent::UpdateRequest);
    EXPECT_EQ(p.st.reliability(), food);
    GridView* grid = w->grids()->grid(0);
    int shaded = 0;
    for (int row = 1; row < grid->rowCount(); ++row)
        for (int col = 1; col < grid->columnCount(); ++col)
            if (const Figure* f = cellFigure(*food, 0, row, col); f && f->flag > 0) {
                ++shaded;
                EXPECT_EQ(grid->item(row, col)->data(Qt::BackgroundRole).value<QBrush>().color(),
                          shadingColour(f->flag));
            }
    // Guards against a loop that met no flagged cell and so checked nothing.
    EXPECT_GT(shaded, 0);
    // Lets the work still queued finish before the window is destroyed.
    settle();
}
