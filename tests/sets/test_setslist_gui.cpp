// The sets list widget: clicks select and show a set, Shift opens the stored-set commands.
#include "app/main_window.h"
#include "app/startup.h"
#include "sets/setslist_view.h"
#include "setsfixture.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

TEST(SetsListView, ClicksSelectAndShiftOpensTheCommands) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    SetsProgram p;
    insertSet(p.db(), QStringLiteral("All Buildings"), {{"nblds", 4806.4}, {"bldcount", 6751}});
    insertSet(p.db(), QStringLiteral("Offices"),
              {{"nblds", 705.3}, {"bldcount", 1120}, {"pbas", "7"}});
    insertSet(p.db(), QStringLiteral("Warehouses, Midwest"), {{"nblds", 120.6}, {"bldcount", 9}});
    const QString before = QDir::currentPath();
    MainWindow w(p.ctx);
    startup(p.ctx);
    w.resize(1280, 800);
    w.show();
    QApplication::processEvents();

    SetsListView* list = w.setsList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 0);

    const QPoint offices = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, offices);
    EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Offices"));
    EXPECT_EQ(p.st.panel(PanelBox::nbuildings), QStringLiteral("705.3"));
    EXPECT_TRUE(p.st.boxes.ticked(G::PBA, 7));

    const QPoint last = list->visualItemRect(list->item(2)).center();
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, last);
    EXPECT_TRUE(p.user.prompts.empty());
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::ShiftModifier, last);
    ASSERT_EQ(p.user.prompts.size(), 1u);
    EXPECT_EQ(p.user.prompts[0].kind, QStringLiteral("popup"));
    EXPECT_EQ(p.st.listSelectedText(), QStringLiteral("Offices")); // Shift selects nothing

    w.grab().save(buildDir() + QStringLiteral("/sets-list.png"));
    QDir::setCurrent(before);
}

} // namespace
