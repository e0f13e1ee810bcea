// The figure details pane in the main window: the figure of the cell selected in the front grid,
// of the cell or panel box pointed at, and of the panel box gone to, number for number as the
// tooltip writes it; a hint where there is no figure; the form the room allows.
#include "app/main_window.h"
#include "core/runner.h"
#include "results/details_view.h"
#include "results/grids.h"
#include "results/results_view.h"
#include "results/shading.h"
#include "results/shading_fixture.h"
#include "support/gui_fixture.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

struct DetailsGui : GuiTest {
    Program p{QString()};
    std::unique_ptr<MainWindow> w;

    void SetUp() override {
        writeDesignDatabase(p.folder.file(QStringLiteral("kesta.mdb")));
        w = std::make_unique<MainWindow>(p.ctx);
        w->loadSurvey();
        prepareGrids(p.ctx);
        // A desk with room under the grids for every form of the pane.
        w->resize(1600, 1000);
        w->show();
        settle();
        // The food sales buildings: figures of every reliability.
        p.st.boxes.set(G::PBA, 0, 0);
        p.st.boxes.set(G::PBA, 2, 1);
        p.user.answer(QStringLiteral("yes"));
        w->button(QStringLiteral("showblds"))->click();
        settle();
    }

    // The sampling errors are estimated off the window's thread: wait until they have landed.
    static void settle() {
        EXPECT_TRUE(Pending::waitAll(60000));
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }

    DetailsView* pane() const { return w->details(); }
    GridsView* grids() const { return w->findChild<GridsView*>(); }

    void select(int g, int row, int col) {
        grids()->setCurrentIndex(g);
        p.st.grid(g).setSelection({row, col, row, col});
        QApplication::processEvents();
    }

    // What the pane shows against the figure's own tooltip, line by line.
    void expectShows(const Figure& f) {
        ASSERT_NE(pane()->form(), DetailsView::Form::Hidden);
        const QStringList tip = figureTip(f).split(QLatin1Char('\n'));
        const auto v = [this](const char* name) { return pane()->value(QLatin1String(name)); };
        EXPECT_EQ(tip.value(1), QStringLiteral("Estimate: ") + v("estimate"));
        EXPECT_EQ(tip.value(2), QStringLiteral("Standard error: ") + v("se") +
                                    QStringLiteral(" (RSE ") + v("rse") + QLatin1Char(')'));
        EXPECT_TRUE(tip.value(3).startsWith(
            QStringLiteral("95% interval: ") + v("low") + QStringLiteral(" to ") + v("high") +
            QStringLiteral(" (t with ") + v("df") + QLatin1Char(' ')))
            << tip.value(3).toStdString();
        EXPECT_EQ(v("interval"), v("low") + QStringLiteral(" to ") + v("high"));
        EXPECT_EQ(tip.value(4), QStringLiteral("Surveyed buildings: ") + v("n"));
        EXPECT_TRUE(tip.value(5).endsWith(QStringLiteral(": ") + v("deff")))
            << tip.value(5).toStdString();
        EXPECT_TRUE(pane()->hint().isEmpty());
    }
};

} // namespace

TEST_F(DetailsGui, ShowsTheSelectedCellThePointedAtOneAndThePanelBoxGoneTo) {
    const Reliability* r = p.st.reliability();
    ASSERT_NE(r, nullptr);
    struct Case {
        int grid, row, col;
    };
    // A cell of every grid, the first and last rows and columns among them, shaded and not.
    const Case cases[] = {{0, 1, 1}, {0, 7, 4}, {1, 2, 2}, {1, 7, 1}, {2, 1, 3}, {2, 5, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "grid " << c.grid << " cell " << c.row << "," << c.col);
        select(c.grid, c.row, c.col);
        EXPECT_EQ(pane()->place(), FigurePlace::cell(c.grid, c.row, c.col));
        const Figure* f = cellFigure(*r, c.grid, c.row, c.col);
        ASSERT_NE(f, nullptr);
        expectShows(*f);
        // Its name over the words of its tooltip.
        const auto d = figureDetails(p.st, *r, FigurePlace::cell(c.grid, c.row, c.col));
        ASSERT_TRUE(d.has_value());
        EXPECT_EQ(pane()->heading(), d->heading + QLatin1Char('\n') + d->subheading);
    }

    // Pointing at another cell of the front grid shows it; leaving the grid, the selection again.
    select(1, 3, 2);
    GridView* grid = grids()->grid(1);
    emit grid->entered(grid->model()->index(6, 4));
    EXPECT_EQ(pane()->place(), FigurePlace::cell(1, 6, 4));
    expectShows(*cellFigure(*r, 1, 6, 4));
    // A heading is nothing to point at: the selection shows meanwhile.
    emit grid->entered(grid->model()->index(0, 4));
    EXPECT_EQ(pane()->place(), FigurePlace::cell(1, 3, 2));
    emit grid->entered(grid->model()->index(6, 4));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid->viewport(), &leave);
    EXPECT_EQ(pane()->place(), FigurePlace::cell(1, 3, 2));
    expectShows(*cellFigure(*r, 1, 3, 2));

    // A panel box: pointed at, then gone to with the keyboard.
    auto* box = w->findChild<QLineEdit*>(QLatin1String(panelBoxName(PanelBox::nworkers)));
    ASSERT_NE(box, nullptr);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(pane()->place(), FigurePlace::panel(PanelBox::nworkers));
    expectShows(*panelFigure(*r, PanelBox::nworkers));
    QApplication::sendEvent(box, &leave);
    EXPECT_EQ(pane()->place(), FigurePlace::cell(1, 3, 2));
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(box, &focus);
    EXPECT_EQ(pane()->place(), FigurePlace::panel(PanelBox::nworkers));
    expectShows(*panelFigure(*r, PanelBox::nworkers));

    // Another front grid shows its own selection.
    select(0, 2, 3);
    grids()->setCurrentIndex(2);
    QApplication::processEvents();
    const Grid::Range s = p.st.grid(2).selection();
    EXPECT_EQ(pane()->place(), FigurePlace::cell(2, s.row1, s.col1));
}

TEST_F(DetailsGui, AHintWhereThereIsNoFigure) {
    struct Case {
        int grid, row, col;
        const char* hint; // how the hint begins
    };
    const Case cases[] = {{0, 0, 2, "Select"}, {1, 1, 3, "Select"}, {2, 3, 0, "Select"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "grid " << c.grid << " cell " << c.row << "," << c.col);
        select(c.grid, c.row, c.col);
        EXPECT_FALSE(pane()->details().has_value());
        EXPECT_TRUE(pane()->hint().startsWith(QLatin1String(c.hint)))
            << pane()->hint().toStdString();
        EXPECT_TRUE(pane()->value(QStringLiteral("estimate")).isEmpty());
    }
    auto* box = w->findChild<QLineEdit*>(QLatin1String(panelBoxName(PanelBox::bldcount)));
    ASSERT_NE(box, nullptr);
    QFocusEvent focus(QEvent::FocusIn);
    QApplication::sendEvent(box, &focus);
    EXPECT_TRUE(pane()->hint().startsWith(QLatin1String("The surveyed buildings are counted")));
}

TEST_F(DetailsGui, TheLargestFormTheRoomTakesAndNoneWhereThereIsNoRoom) {
    select(1, 4, 2);
    // A pane of its own over the window's panel and grids, sized at will.
    DetailsView own(p.ctx, w->findChild<PanelView*>(), grids(), nullptr);
    own.resize(pane()->width(), 0);
    own.show();
    DetailsView* d = &own;
    using F = DetailsView::Form;
    // From the widest form down: the pane shows the first that fits whole, or none.
    const F order[] = {F::Column, F::Full, F::Pictured, F::Compact, F::Brief, F::Line};
    const int width = d->width();
    ASSERT_GT(width, 0);
    const QSize column = d->need(F::Column), full = d->need(F::Full),
                pictured = d->need(F::Pictured), compact = d->need(F::Compact),
                brief = d->need(F::Brief), line = d->need(F::Line);
    ASSERT_GT(column.height(), full.height());
    ASSERT_GT(full.height(), pictured.height());
    ASSERT_GT(pictured.height(), compact.height());
    ASSERT_GT(compact.height(), brief.height());
    ASSERT_GT(brief.height(), line.height());
    ASSERT_GT(line.height(), 0);
    struct Case {
        int height;
        F form;
    };
    const Case cases[] = {{column.height() + 40, F::Column},   {column.height(), F::Column},
                          {column.height() - 1, F::Full},      {full.height(), F::Full},
                          {full.height() - 1, F::Pictured},    {pictured.height(), F::Pictured},
                          {pictured.height() - 1, F::Compact}, {compact.height(), F::Compact},
                          {compact.height() - 1, F::Brief},    {brief.height(), F::Brief},
                          {brief.height() - 1, F::Line},       {line.height(), F::Line},
                          {line.height() - 1, F::Hidden},      {0, F::Hidden}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        d->resize(width, c.height);
        QApplication::processEvents();
        EXPECT_EQ(d->form(), c.form);
        EXPECT_EQ(d->pane()->isVisibleTo(d), c.form != F::Hidden);
        if (c.form == F::Hidden)
            continue;
        for (F f : order)
            if (f == c.form)
                break;
            else
                EXPECT_GT(d->need(f).height(), c.height); // a wider form did not fit
        // Every line shown whole, inside the pane.
        for (QLabel* l : d->pane()->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(d->pane()) || l->minimumSize() == l->maximumSize())
                continue;
            const QRect in(l->mapTo(d->pane(), QPoint(0, 0)), l->size());
            EXPECT_TRUE(d->pane()->rect().contains(in)) << l->objectName().toStdString();
            EXPECT_GE(l->height(), l->minimumSizeHint().height()) << l->objectName().toStdString();
        }
        EXPECT_FALSE(d->value(QStringLiteral("estimate")).isEmpty());
        if (c.form == F::Line) {
            EXPECT_TRUE(d->line().startsWith(d->details()->name)) << d->line().toStdString();
            EXPECT_TRUE(d->line().contains(d->value(QStringLiteral("estimate"))));
            EXPECT_TRUE(d->line().endsWith(d->value(QStringLiteral("interval"))));
        }
    }
    // The line is one line of text; too narrow even for it: nothing.
    EXPECT_LE(line.height(), 2 * QFontMetrics(gridFont()).height());
    d->resize(std::min({compact.width(), brief.width(), line.width()}) - 1, column.height() + 40);
    QApplication::processEvents();
    EXPECT_EQ(d->form(), F::Hidden);
    EXPECT_TRUE(d->value(QStringLiteral("estimate")).isEmpty());
}
