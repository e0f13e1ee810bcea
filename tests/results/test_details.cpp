// The words of the figure details pane: every figure of the panel and the grids as its tooltip
// writes it, named as the reliability table names it, with the column it stands in.
#include "results/details.h"

#include "app/evaluate.h"
#include "results/grids.h"
#include "results/shading.h"
#include "results/shading_fixture.h"
#include "survey/loaded.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace kesta;
using namespace kesta::test;

namespace {

// The estimate runs on a worker and lands through the event loop: wait until it has.
void settle() {
    EXPECT_TRUE(Pending::waitAll(60000));
}

/// The design fixture with the set of its 8 food sales buildings shown: every shading flag
/// occurs among its figures.
struct FoodSales : ::testing::Test {
    FoodSales()
        : path(dir.filePath(QStringLiteral("kesta.mdb"))),
          p((ensureCoreApplication(), writeDesignDatabase(path))), shading(p.ctx) {
        prepareGrids(p.ctx);
        survey.load(path);
        shading.setSurvey(&survey);
        p.st.boxes.set(G::PBA, 0, 0);
        p.st.boxes.set(G::PBA, 2, 1);
        p.user.answer(QStringLiteral("yes")); // few buildings: go on
        showNewSet(p.ctx);
        settle();
    }
    QTemporaryDir dir;
    QString path;
    Program p;
    LoadedSurvey survey;
    Shading shading;
};

// Every place a figure can be shown: the six panel boxes and every cell of the three grids,
// headings included.
std::vector<FigurePlace> everyPlace(const MainState& st) {
    std::vector<FigurePlace> out;
    for (int b = 0; b < kPanelBoxes; ++b)
        out.push_back(FigurePlace::panel(static_cast<PanelBox>(b)));
    for (int g = 0; g < 3; ++g)
        for (int r = 0; r < st.grid(g).rows(); ++r)
            for (int c = 0; c < st.grid(g).cols(); ++c)
                out.push_back(FigurePlace::cell(g, r, c));
    return out;
}

std::string where(const FigurePlace& p) {
    return "grid " + std::to_string(p.grid) + " row " + std::to_string(p.row) + " col " +
           std::to_string(p.col);
}

} // namespace

TEST_F(FoodSales, EveryFigureInTheWordsOfItsTooltip) {
    const Reliability* r = p.st.reliability();
    ASSERT_NE(r, nullptr);
    std::map<QString, QString> names; // figure id: its name in the reliability table
    for (const ReliabilityRow& row : reliabilityRows(*r))
        names[row.figure.id] = row.name;
    std::set<int> flags;
    int shown = 0;
    for (const FigurePlace& place : everyPlace(p.st)) {
        SCOPED_TRACE(where(place));
        const Figure* f = placedFigure(*r, place);
        const std::optional<FigureDetails> d = figureDetails(p.st, *r, place);
        ASSERT_EQ(d.has_value(), f != nullptr);
        if (!f)
            continue;
        ++shown;
        flags.insert(f->flag);
        // The same figure as the cell's or the box's own tooltip, number for number.
        const QString tip = figureTip(*f);
        const QStringList lines = tip.split(QLatin1Char('\n'));
        EXPECT_EQ(lines.value(0), d->words);
        EXPECT_EQ(lines.value(1), QStringLiteral("Estimate: ") + d->estimate);
        EXPECT_EQ(lines.value(2), QStringLiteral("Standard error: ") + d->se +
                                      QStringLiteral(" (RSE ") + d->rse + QLatin1Char(')'));
        if (std::isnan(f->low))
            EXPECT_EQ(lines.value(3), QStringLiteral("95% interval: ") + d->interval);
        else
            EXPECT_TRUE(lines.value(3).startsWith(
                QStringLiteral("95% interval: ") + d->low + QStringLiteral(" to ") + d->high +
                QStringLiteral(" (t with ") + d->df + QLatin1Char(' ')))
                << lines.value(3).toStdString();
        EXPECT_TRUE(lines.value(3).startsWith(QStringLiteral("95% interval: ") + d->interval));
        EXPECT_EQ(lines.value(4), QStringLiteral("Surveyed buildings: ") + d->n);
        EXPECT_TRUE(lines.value(5).endsWith(QStringLiteral(": ") + d->deff))
            << lines.value(5).toStdString();
        if (f->flag > 0)
            EXPECT_EQ(lines.value(6), d->reliability);
        else
            EXPECT_EQ(d->reliability, QStringLiteral("RSE under 25%"));
        // Named as the reliability table names it; in two lines for the pane, a grid's figure
        // by its tab, row and column headings.
        EXPECT_EQ(d->name, names.at(f->id));
        if (place.isPanel())
            EXPECT_EQ(d->heading + QLatin1Char('\n') + d->subheading,
                      d->name + QLatin1Char('\n') + d->words);
        else
            EXPECT_EQ(d->heading + QStringLiteral(", ") + d->subheading,
                      MainState::tab2Caption(place.grid) + QStringLiteral(": ") +
                          p.st.grid(place.grid).cell(place.row, 0) + QStringLiteral(", ") +
                          p.st.grid(place.grid).cell(0, place.col));
        EXPECT_DOUBLE_EQ(d->estimateValue, f->estimate);
        for (const auto& [shown, figure] :
             {std::pair{d->lowValue, f->low}, {d->highValue, f->high}})
            EXPECT_TRUE(shown == figure || (std::isnan(shown) && std::isnan(figure)));
    }
    EXPECT_EQ(shown, 5 + 28 + 24 + 15); // the panel less the count, row 1 of expenditures empty
    EXPECT_EQ(flags, (std::set<int>{0, 1, 2})) << "the fixture shows every kind of figure";
}

TEST_F(FoodSales, ColumnOfAFigureAndWhatIsSaidWithoutOne) {
    const Reliability* r = p.st.reliability();
    ASSERT_NE(r, nullptr);
    struct Case {
        FigurePlace place;
        size_t figures; // in its column
        int current;    // the index of the place's own figure among them
        QString name;
    };
    const Case cases[] = {
        {FigurePlace::cell(0, 3, 2), 7, 2, QStringLiteral("Consumption: Per Building (M_Btus)")},
        {FigurePlace::cell(1, 7, 4), 6, 5, QStringLiteral("Expenditures: Per Worker ($)")},
        {FigurePlace::cell(2, 1, 3), 5, 0,
         QStringLiteral("Lighting: Percent of Total Floorspace Lighted with Equip.")},
        {FigurePlace::panel(PanelBox::nworkers), 5, 1, QStringLiteral("Results panel")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(where(c.place));
        const std::vector<ColumnFigure> column = columnFigures(p.st, *r, c.place);
        ASSERT_EQ(column.size(), c.figures);
        for (size_t i = 0; i < column.size(); ++i) {
            EXPECT_EQ(column[i].current, int(i) == c.current) << i;
            EXPECT_EQ(column[i].rseText, readablePercent(column[i].rse));
        }
        EXPECT_EQ(columnName(p.st, c.place), c.name);
        const Figure* own = placedFigure(*r, c.place);
        ASSERT_NE(own, nullptr);
        EXPECT_DOUBLE_EQ(column[size_t(c.current)].rse, own->rse);
        EXPECT_EQ(column[size_t(c.current)].flag, own->flag);
    }
    // The grid column's rows by their headings, as in the grid.
    const std::vector<ColumnFigure> lighting = columnFigures(p.st, *r, FigurePlace::cell(2, 4, 1));
    ASSERT_EQ(lighting.size(), 5u);
    EXPECT_EQ(lighting[3].heading, QStringLiteral("High Intensity Discharge"));

    // No figure: a heading, the empty row, the count of surveyed buildings.
    for (const FigurePlace& none :
         {FigurePlace::cell(0, 0, 2), FigurePlace::cell(1, 1, 3), FigurePlace::cell(0, 4, 0),
          FigurePlace::panel(PanelBox::bldcount)}) {
        SCOPED_TRACE(where(none));
        EXPECT_FALSE(figureDetails(p.st, *r, none).has_value());
        EXPECT_TRUE(columnFigures(p.st, *r, none).empty());
    }
    EXPECT_TRUE(detailsHint(p.st, FigurePlace::panel(PanelBox::bldcount))
                    .startsWith(QStringLiteral("The surveyed buildings are counted")));
    EXPECT_TRUE(detailsHint(p.st, FigurePlace::cell(0, 0, 2)).startsWith(QStringLiteral("Select")));
}

TEST(Details, HintsWhileNoErrorsAreKnown) {
    ensureCoreApplication();
    MainState st;
    EXPECT_EQ(detailsHint(st, FigurePlace::cell(1, 4, 2)), QStringLiteral("No set is shown yet."));
    ShownSet shown;
    shown.kind = ShownSet::Kind::Stored;
    shown.name = QStringLiteral("Offices");
    st.setShown(shown);
    EXPECT_EQ(detailsHint(st, FigurePlace::cell(1, 4, 2)),
              QStringLiteral("The sampling errors of this set are not known."));
    // Where the store cannot be built the pane says why.
    st.setReliabilityUnavailable(QStringLiteral("Sampling errors unavailable: not enough memory"));
    EXPECT_EQ(detailsHint(st, FigurePlace::cell(1, 4, 2)),
              QStringLiteral("Sampling errors unavailable: not enough memory"));
}
