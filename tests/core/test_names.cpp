// How a set name is cut before it is drawn.
#include "core/names.h"

#include <QList>
#include <gtest/gtest.h>

using namespace kesta;

namespace {

QString repeated(const QString& piece, int times) {
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

TEST(DisplayName, KeepsNamesWithinTheBudgetAndCutsLongerOnesWholeCharactersAtATime) {
    const QString a = QStringLiteral("a");
    const QString globe = QString::fromUtf8("\xF0\x9F\x8C\x8D"); // one character, two units
    const QString dots = QString::fromUtf8("\xE2\x80\xA6");
    struct Case {
        const char* what;
        QString name, shown;
    } cases[] = {
        {"empty", QString(), QString()},
        {"short", QStringLiteral("Offices, South"), QStringLiteral("Offices, South")},
        {"exactly the budget", repeated(a, 80), repeated(a, 80)},
        {"one over", repeated(a, 81), repeated(a, 79) + dots},
        {"very long", repeated(QStringLiteral("xyz"), 40000),
         repeated(QStringLiteral("xyz"), 26) + QStringLiteral("x") + dots},
        // Eighty characters in 160 units fit; eighty-one do not.
        {"pairs at the budget", repeated(globe, 80), repeated(globe, 80)},
        {"pairs over it", repeated(globe, 81), repeated(globe, 79) + dots},
        {"80 characters in 82 units", repeated(a, 78) + globe + QStringLiteral("b"),
         repeated(a, 78) + globe + QStringLiteral("b")},
        // Cut where the 79th unit is the first half of a pair: the pair stays whole.
        {"pair across the cut", repeated(a, 78) + globe + QStringLiteral("bb"),
         repeated(a, 78) + globe + dots},
        {"pair after the cut", repeated(a, 79) + globe + globe, repeated(a, 79) + dots},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = displayName(c.name);
        EXPECT_EQ(shown, c.shown);
        EXPECT_LE(shown.toUcs4().size(), kNameBudget);
        EXPECT_FALSE(!shown.isEmpty() && shown.back().isHighSurrogate()) << "a pair split";
    }
}

} // namespace
