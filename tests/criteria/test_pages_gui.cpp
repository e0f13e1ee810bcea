// The criteria pages as the user reads them: each heading stands once on its page, over the
// first box of the group it names.
#include "criteria/criteria_view.h"
#include "support/gui_fixture.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

// A heading that sits over the neighbouring column, appears twice or is missing from its page
// fails its case; SCOPED_TRACE names the heading in the failure.
TEST(CriteriaPages, EachHeadingStandsOverTheGroupItNames) {
    StartedWindow s;
    CriteriaView* criteria = s.win.criteria();
    const struct Case {
        int tab;
        const char* heading;
        G group;
    } cases[] = {
        {1, "Size", G::thesize},
        {1, "Vintage", G::Theyr},
        {3, "Heating", G::HeatEquip},
        {3, "Cooling", G::ac},
        {6, "Percent of Floorspace Lit by Specific Equipment", G::bulbs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        const GroupDef& d = groupDef(c.group);
        ASSERT_EQ(d.tab, c.tab);
        QWidget* box = criteria->box(c.group, d.first);
        ASSERT_TRUE(box);
        // The page has to be in front and the events settled first: widgets of a hidden page are
        // not visible, and their positions may not have been laid out yet.
        criteria->setCurrentIndex(c.tab);
        settle();
        QList<QLabel*> found;
        for (QLabel* l : criteria->widget(c.tab)->findChildren<QLabel*>())
            if (l->text() == QLatin1String(c.heading))
                found << l;
        ASSERT_EQ(found.size(), 1);
        const QLabel* label = found.front();
        EXPECT_TRUE(label->isVisible());
        // Label and box may have different parents, so both are mapped to window coordinates
        // before they are compared.
        const QRect head(label->mapTo(&s.win, QPoint()), label->size());
        const QRect first(box->mapTo(&s.win, QPoint()), box->size());
        EXPECT_LE(head.bottom(), first.top());
        // The heading may start at most 12 pixels right of the box and must reach past the box's
        // left edge.
        EXPECT_LE(head.left(), first.left() + 12);
        EXPECT_GT(head.right(), first.left());
    }
}

} // namespace
