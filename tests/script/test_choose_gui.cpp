// Choosing a drop-down list's entry from a script: as a person would, and never a greyed one.
// The driver's sources belong to its executable alone, so the one under test is compiled here.
#include "script/choose.cpp"

#include "support/gui_fixture.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::script;

namespace {

TEST(ChooseEntry, TakesAnEnabledEntryAndFailsOnAGreyedOne) {
    test::application();
    QComboBox combo;
    combo.setObjectName(QStringLiteral("tableshow"));
    combo.addItems({QStringLiteral("Estimates"), QStringLiteral("Row percentages"),
                    QStringLiteral("Standard errors")});
    qobject_cast<QStandardItemModel*>(combo.model())->item(1)->setEnabled(false);
    combo.show();
    test::settle();
    QList<int> activated;
    QObject::connect(&combo, &QComboBox::activated, &combo, [&](int i) { activated << i; });

    chooseEntry(&combo, 2);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(activated, QList<int>{2});

    struct Case {
        int entry;
        const char* says;
    };
    for (const Case& c :
         {Case{1, "entry 1 of tableshow is greyed"}, Case{3, "tableshow has no entry 3"},
          Case{-1, "tableshow has no entry -1"}}) {
        try {
            chooseEntry(&combo, c.entry);
            ADD_FAILURE() << "entry " << c.entry << " was taken";
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.text().toStdString(), c.says);
        }
        EXPECT_EQ(combo.currentIndex(), 2) << c.entry;
        EXPECT_EQ(activated, QList<int>{2}) << c.entry;
        EXPECT_FALSE(combo.view()->isVisible()) << c.entry;
    }
}

} // namespace
