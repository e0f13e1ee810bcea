// The criteria boxes' tooltips on the window: the words at once, the counts once known.
#include "app/main_window.h"
#include "core/facts.h"
#include "criteria/criteria_view.h"
#include "criteria/tips.h"
#include "support/gui_fixture.h"

#include <QApplication>
#include <gtest/gtest.h>
#include <map>

using namespace kesta;
using namespace kesta::test;

namespace {

class Counts final : public SurveyFacts {
public:
    // Keyed by gi(group) and box index. A missing key comes back as nullopt, so a count that is
    // not known stays distinct from a count of zero.
    std::map<std::pair<int, int>, int> known;
    std::optional<int> boxCount(G g, int index) const override {
        const auto it = known.find({gi(g), index});
        return it == known.end() ? std::nullopt : std::optional(it->second);
    }
};

TEST(BoxTipsOnTheWindow, WordsFirstAndCountsWhenTheyAreKnown) {
    test::application();
    Program p;
    Counts counts; // outlives the window that asks it
    MainWindow w(p.ctx);
    CriteriaView* criteria = w.criteria();
    int boxes = 0;
    // Runs from d.first to d.last, since a group need not start at box 0, and counts the boxes in
    // step. The total checked afterwards keeps a shortened group table from passing unnoticed.
    for (const GroupDef& d : allGroups())
        for (int i = d.first; i <= d.last; ++i, ++boxes) {
            CriteriaBox* b = criteria->box(d.id, i);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->toolTip(), boxTip(d.id, i)) << b->objectName().toStdString();
        }
    EXPECT_EQ(boxes, 149);

    w.setFacts(&counts);
    EXPECT_EQ(criteria->box(G::PBA, 7)->toolTip(), QStringLiteral("Principal activity: Office"));
    counts.known[{gi(G::PBA), 7}] = 1184;
    counts.known[{gi(G::bulbs), 7}] = 2;
    // A plain map cannot report its own changes, so the signal is emitted by hand once both counts
    // are in.
    emit counts.changed();
    EXPECT_EQ(criteria->box(G::PBA, 7)->toolTip(),
              QStringLiteral("Principal activity: Office\n1,184 surveyed buildings"));
    EXPECT_EQ(criteria->box(G::bulbs, 7)->toolTip(),
              QStringLiteral("Fluorescent: 1 - 25% of floorspace\n2 surveyed buildings"));
    // Box 8 has no entry in the map, so the signal leaves it with its words alone.
    EXPECT_EQ(criteria->box(G::PBA, 8)->toolTip(), boxTip(G::PBA, 8));
}

} // namespace
