/*
 * Holds the record sets that BoxBitmaps selects for given box states against the rows SQLite
 * returns for the clause composed from the same states. Sql turns rowids into positions, so both
 * sides become ordered lists of positions that can be compared directly. A state that yields no
 * valid clause must be refused by both. Box states come from random draws, simulated clicks and
 * hand-picked cases; further tests cover single boxes, thread counts, a missing column, the
 * splitting of conditions at their ORs, and cancelling.
 */
#include "survey/bitmaps.h"

#include "criteria/composer.h"
#include "criteria/rules.h"
#include "survey/survey_fixture.h"

#include <gtest/gtest.h>
#include <random>

using namespace kesta;
using kesta::test::SurveyFixture;

namespace {

/// The records SQLite selects, as positions in rowid order.
class Sql {
public:
    explicit Sql(const QString& path) : m_db(Database::openFile(path)) {
        // The right side of the assignment is evaluated first, so size() is read before the new
        // key goes in and the first record gets 0. Where rowid 4 is missing, rowids 1, 2, 3 and 5
        // become 0, 1, 2 and 3.
        for (Snapshot s = m_db.snapshot(QStringLiteral("select rowid as r from main order by "
                                                       "rowid"));
             !s.eof(); s.moveNext())
            m_position[s.field(u"r").toLongLong()] = m_position.size();
    }

    /// nullopt when SQLite refuses the statement.
    std::optional<std::vector<std::size_t>> where(const QString& condition) const {
        std::vector<std::size_t> out;
        try {
            // The condition is a whole clause including its "where", or empty to select every
            // record.
            for (Snapshot s = m_db.snapshot(QStringLiteral("Select rowid as r from main ") +
                                            condition + QStringLiteral(" order by rowid"));
                 !s.eof(); s.moveNext())
                out.push_back(m_position.at(s.field(u"r").toLongLong()));
        } catch (const Error&) {
            // A refusal is an answer of its own, distinct from an empty list, and is compared with
            // a selection that has no value.
            return std::nullopt;
        }
        return out;
    }

    /// What the composer's clause selects; the long form leaves out a clause of 10 characters
    /// or fewer, and so does this.
    std::optional<std::vector<std::size_t>> clause(const Criteria& b) const {
        const QString c = makesql(b, u"short");
        return where(c.size() > 10 ? c : QString());
    }

    // SQLite's sum over no rows, or over Nulls alone, is Null; it is read as 0 here so that it can
    // be compared with a box's count.
    double sum(const QString& expr, const QString& condition) const {
        const Snapshot s = m_db.snapshot(QStringLiteral("Select sum(") + expr +
                                         QStringLiteral(") as s from main ") + condition);
        return s.isNull(u"s") ? 0.0 : s.number(u"s");
    }

private:
    Database m_db;
    std::map<qint64, std::size_t> m_position;
};

// The lists compare equal only if forEach visits the records in ascending order, as the SQL side
// sorts by rowid.
std::vector<std::size_t> positions(const RecordSet& r) {
    std::vector<std::size_t> out;
    r.forEach([&](std::size_t i) { out.push_back(i); });
    return out;
}

// Scales the top 53 bits of a draw by 2 to the power -53, giving a value from 0 up to but not
// including 1. Multiplied by a small n and truncated, it gives 0 to n - 1. Unlike the standard
// distributions, it gives the same values with every standard library.
double uniform(std::mt19937_64& rng) {
    return static_cast<double>(rng() >> 11) * 0x1.0p-53;
}

/// Box states drawn at random: most groups as they start, the others restricted by a few
/// boxes, now and then by none (no valid SQL), by the any box together with others, or with a
/// state other than 1.
Criteria randomCriteria(std::mt19937_64& rng) {
    Criteria b;
    auto chance = [&](double p) { return uniform(rng) < p; };
    for (const GroupDef& d : allGroups()) {
        // Groups of fuel use are drawn separately below. Of the remaining groups, about 55 in 100
        // stay as they start.
        if (d.kind == GroupKind::AnyOnly || d.kind == GroupKind::FuelUse || chance(0.55))
            continue;
        if (!chance(0.05))
            b.set(d.anyGroup, d.anyIndex, 0);
        if (chance(0.03))
            continue; // restricted by no box at all
        // One to three draws, which may hit the same box twice and so tick fewer.
        const int boxes = 1 + static_cast<int>(uniform(rng) * 3);
        for (int k = 0; k < boxes; ++k) {
            // Both ends can be drawn: with first 1, last 4 and a draw of 0.99, the index is 1 + 3
            // = 4.
            const int i = d.first + static_cast<int>(uniform(rng) * (d.last - d.first + 1));
            // Some groups hold their any box among their own boxes. Drawing it here would undo the
            // choice made above, so it is passed over, which can also leave the group with no box.
            if (d.anyGroup == d.id && i == d.anyIndex)
                continue;
            b.set(d.id, i, chance(0.1) ? 2 : 1);
        }
    }
    if (chance(0.5)) {
        if (!chance(0.05))
            b.set(G::Fuels, 0, 0);
        // Index 0 is drawn like the others, so it often comes together with other boxes of its
        // fuel. All fifteen draws miss in about 3.5 cases of 100 (0.8 to the power 15), which can
        // leave Fuels unticked with no fuel box.
        for (G g : {G::Electricity, G::Gas, G::Oil})
            for (int i = 0; i <= 4; ++i)
                if (chance(0.2))
                    b.set(g, i, 1);
    }
    return b;
}

/// Box states reached by clicking boxes at random from the starting states, the interaction
/// rules running after each click as they do for the user.
Criteria clickedCriteria(std::mt19937_64& rng) {
    test::ensureCoreApplication();
    static MainState st;
    static test::QueuedUser user;
    static Context ctx{st, user, QString()};
    // The state is static and shared by all calls, so the boxes are reset here; otherwise one draw
    // would start from the clicks of the last.
    st.boxes.setStartingStates();
    const auto groups = allGroups();
    const int clicks = 1 + static_cast<int>(uniform(rng) * 8);
    for (int k = 0; k < clicks; ++k) {
        const GroupDef& d = groups[static_cast<size_t>(uniform(rng) * groups.size())];
        const int i = d.first + static_cast<int>(uniform(rng) * (d.last - d.first + 1));
        // The box is flipped before the rules run, so boxReleased sees it in its new state and may
        // change other boxes in response.
        st.boxes.set(d.id, i, st.boxes.state(d.id, i) ? 0 : 1);
        boxReleased(ctx, d.id, i, Qt::LeftButton, Qt::NoModifier);
    }
    return st.boxes;
}

// Counts what the draws reached, so that a test can fail when its random cases no longer cover the
// states it is meant for.
struct Tally {
    int valid = 0, invalid = 0, fuelBoxZeroJoined = 0;
};

// Validity is judged three ways, by the bitmaps, by SQLite and by the clause's parts, and all must
// agree. The ASSERT leaves this function on a mismatch, so want holds a value wherever it is
// dereferenced below; the caller's loop goes on to its next case.
void expectSelectsAsSql(const BoxBitmaps& bm, const Sql& sql, const Criteria& b, Tally& tally) {
    const ClauseParts parts = clauseParts(b);
    const auto got = bm.select(b);
    const auto want = sql.clause(b);
    const std::string clause = makesql(b, u"short").toStdString();
    ASSERT_EQ(got.has_value(), want.has_value()) << clause;
    EXPECT_EQ(got.has_value(), parts.valid()) << clause;
    if (!got) {
        ++tally.invalid;
        return;
    }
    ++tally.valid;
    for (const GroupCondition& f : parts.fuels)
        if (f.boxes.size() > 1 && f.boxes.front() == 0)
            ++tally.fuelBoxZeroJoined;
    EXPECT_EQ(positions(*got), *want) << clause;
}

// The options count only when bundled is false; otherwise no fixture is made.
struct Source {
    const char* name;
    SurveyFixture::Options options;
    bool bundled;
};

TEST(Bitmaps, RandomCriteriaSelectWhatTheirClauseSelects) {
    const Source cases[] = {{"bundled", {}, true},
                            {"fixture", {}, false},
                            {"fixture without design, with gaps", {23, false, true, true}, false}};
    for (const Source& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared ahead of the store and the connection so that it outlives them within each
        // round; its file disappears with it.
        std::optional<SurveyFixture> fx;
        if (!c.bundled)
            fx.emplace(c.options);
        const QString path = c.bundled ? test::bundledDatabase() : fx->path();
        const auto store = SurveyStore::load(path);
        const auto bm = BoxBitmaps::build(*store);
        const Sql sql(path);
        // The fixed seed is set anew for each source, so a failing case comes up again on the next
        // run.
        std::mt19937_64 rng(20240607);
        Tally tally;
        const int draws = c.bundled ? 150 : 300;
        for (int k = 0; k < draws; ++k)
            expectSelectsAsSql(*bm, sql, randomCriteria(rng), tally);
        // Adds half as many cases again: 150 + 75 = 225 on the bundled table and 300 + 150 = 450
        // on a fixture. More than two thirds of them must turn out valid below.
        for (int k = 0; k < draws / 2; ++k)
            expectSelectsAsSql(*bm, sql, clickedCriteria(rng), tally);
        // The draws reach every kind of state: valid and invalid SQL, and a fuel's box 0 joined
        // with other boxes of its fuel, whose ORs then bind more loosely than the ANDs.
        EXPECT_GT(tally.valid, draws);
        EXPECT_GT(tally.invalid, 3);
        EXPECT_GT(tally.fuelBoxZeroJoined, 3);
    }
}

// Each case sets its boxes in the order listed, on top of the starting states. Several lean on the
// fixture's edge values, such as the bulbp5 values of 25 and 26, and those restricted by no box
// check that both sides refuse alike.
TEST(Bitmaps, HandPickedClausesSelectWhatSqlSelects) {
    using Ticks = std::vector<std::tuple<G, int, int>>;
    const std::pair<const char*, Ticks> cases[] = {
        {"nothing", {}},
        {"office", {{G::PBA, 0, 0}, {G::PBA, 7, 1}}},
        {"four groups",
         {{G::Theyr, 0, 0},
          {G::Theyr, 3, 1},
          {G::Theyr, 5, 1},
          {G::theRegion, 0, 0},
          {G::theRegion, 2, 1},
          {G::PBA, 0, 0},
          {G::PBA, 6, 1},
          {G::PBA, 7, 1},
          {G::thesize, 0, 0},
          {G::thesize, 1, 1},
          {G::thesize, 8, 1}}},
        {"two fuels",
         {{G::Fuels, 0, 0}, {G::Electricity, 1, 1}, {G::Electricity, 3, 1}, {G::Gas, 0, 1}}},
        {"any electricity and secondary heating",
         {{G::Fuels, 0, 0}, {G::Electricity, 0, 1}, {G::Electricity, 2, 1}}},
        {"any gas, gas cooling, any oil and oil water heating",
         {{G::Fuels, 0, 0}, {G::Gas, 0, 1}, {G::Gas, 3, 1}, {G::Oil, 0, 1}, {G::Oil, 4, 1}}},
        {"fuels unticked with no fuel box", {{G::Fuels, 0, 0}}},
        {"a group and fuels", {{G::roof, 0, 0}, {G::roof, 7, 1}, {G::Fuels, 0, 0}, {G::Oil, 1, 1}}},
        {"zones bulbs oil",
         {{G::zone, 0, 0},
          {G::zone, 1, 1},
          {G::zone, 2, 1},
          {G::lighting, 0, 0},
          {G::bulbs, 2, 1},
          {G::bulbs, 7, 1},
          {G::Fuels, 0, 0},
          {G::Oil, 4, 1}}},
        {"bands meeting at 25", {{G::lighting, 0, 0}, {G::bulbs, 2, 1}, {G::bulbs, 3, 1}}},
        {"no windows or DSM", {{G::DSM, 0, 0}, {G::DSM, 15, 1}}},
        {"every DSM box",
         {{G::DSM, 0, 0},
          {G::DSM, 1, 1},
          {G::DSM, 2, 1},
          {G::DSM, 3, 1},
          {G::DSM, 4, 1},
          {G::DSM, 5, 1},
          {G::DSM, 6, 1},
          {G::DSM, 7, 1},
          {G::DSM, 8, 1},
          {G::DSM, 9, 1},
          {G::DSM, 10, 1},
          {G::DSM, 11, 1},
          {G::DSM, 12, 1},
          {G::DSM, 13, 1},
          {G::DSM, 14, 1},
          {G::DSM, 15, 1},
          {G::DSM, 16, 1}}},
        {"other walls and non-government",
         {{G::Material, 0, 0}, {G::Material, 6, 1}, {G::owner, 0, 0}, {G::owner, 4, 1}}},
        {"any box ticked with others", {{G::PBA, 7, 1}, {G::special, 2, 1}}},
        {"activity restricted by no box", {{G::PBA, 0, 0}}},
        {"vintage restricted by no box", {{G::Theyr, 0, 0}, {G::PBA, 0, 0}, {G::PBA, 3, 1}}},
        {"lamps restricted by no box", {{G::lighting, 0, 0}}},
    };
    SurveyFixture fx({});
    const auto store = SurveyStore::load(fx.path());
    const auto bm = BoxBitmaps::build(*store);
    const Sql sql(fx.path());
    for (const auto& [name, ticks] : cases) {
        SCOPED_TRACE(name);
        Criteria b;
        for (auto [g, i, s] : ticks)
            b.set(g, i, s);
        const auto got = bm->select(b);
        const auto want = sql.clause(b);
        ASSERT_EQ(got.has_value(), want.has_value());
        // Where both sides refuse the state there is nothing more to compare.
        if (got) {
            EXPECT_EQ(positions(*got), *want);
        }
    }
}

TEST(Bitmaps, EveryBoxHoldsAndCountsWhatItsPredicateSelects) {
    SurveyFixture fx({});
    const auto store = SurveyStore::load(fx.path());
    const auto bm = BoxBitmaps::build(*store);
    const Sql sql(fx.path());
    int checked = 0;
    for (const GroupDef& d : allGroups())
        for (const BoxDef& box : d.boxes) {
            SCOPED_TRACE(QStringLiteral("%1(%2)").arg(d.qname()).arg(box.index).toStdString());
            QString condition;
            // In code groups the comparison is built from the group and the index; other boxes
            // carry their own predicate text. A box with neither leaves the condition empty and
            // must hold every record.
            if (d.kind == GroupKind::Code)
                condition = codeComparison(d.id, box.index);
            else if (box.predicate)
                condition = QString::fromUtf16(box.predicate);
            const QString where =
                condition.isEmpty() ? QString() : QStringLiteral("where ") + condition;
            const RecordSet* records = bm->box(d.id, box.index);
            ASSERT_NE(records, nullptr);
            EXPECT_EQ(positions(*records), *sql.where(where));
            // The count is the sum of n over the box's records, not their number. Records whose n
            // is Null add nothing to it on the SQL side.
            EXPECT_EQ(*bm->boxCount(d.id, box.index), sql.sum(QStringLiteral("n"), where));
            ++checked;
        }
    // Pins the total so that a box lost from the definitions is noticed; it has to change when
    // boxes are added or removed. The two lookups after it use indexes with no box and must give
    // null, not an empty set.
    EXPECT_EQ(checked, 149);
    EXPECT_EQ(bm->box(G::bulbs, 0), nullptr);
    EXPECT_EQ(bm->box(G::PBA, 15), nullptr);
}

TEST(Bitmaps, AnyNumberOfThreadsGivesTheSameBitmaps) {
    SurveyFixture fx({23, true, true, true});
    const auto store = SurveyStore::load(fx.path());
    WorkOptions one, three;
    one.threads = 1;
    three.threads = 3;
    // With words of 64 bits, for instance, the ranges 0 to 39 and 40 to 79 both have records in
    // the first word, so two threads may have bits to set in the same one.
    three.blockRecords = 40; // ranges whose first and last words hold records of others
    const auto a = BoxBitmaps::build(*store, one);
    const auto b = BoxBitmaps::build(*store, three);
    for (const GroupDef& d : allGroups())
        for (const BoxDef& box : d.boxes)
            EXPECT_EQ(*a->box(d.id, box.index), *b->box(d.id, box.index))
                << d.qname().toStdString() << box.index;
}

TEST(Bitmaps, ABoxTheTableCannotEvaluateMakesItsClausesInvalid) {
    // Leaving out the column makes SQLite refuse any clause that names it. The box must then be
    // null and its count without a value, since an empty set would pass for a valid answer of no
    // records.
    SurveyFixture fx({23, true, true, false, {QStringLiteral("OTLT15")}});
    const auto store = SurveyStore::load(fx.path());
    const auto bm = BoxBitmaps::build(*store);
    const Sql sql(fx.path());
    EXPECT_EQ(bm->box(G::special, 5), nullptr);
    EXPECT_FALSE(bm->boxCount(G::special, 5));
    Criteria skylights;
    skylights.set(G::special, 0, 0);
    skylights.set(G::special, 5, 1);
    EXPECT_FALSE(bm->select(skylights));
    EXPECT_FALSE(sql.clause(skylights));
    // The group's other boxes are unaffected.
    Criteria delamping;
    delamping.set(G::special, 0, 0);
    delamping.set(G::special, 1, 1);
    ASSERT_TRUE(bm->select(delamping));
    EXPECT_EQ(positions(*bm->select(delamping)), *sql.clause(delamping));
}

// The terms are compared as exact text: only the word "or" goes, and the blanks around it stay
// with their terms. Quotes, brackets and parentheses shield an "or" inside them, as do longer
// words such as "color". A condition with a case expression comes back whole, even though it has
// an "or" after the end.
TEST(Bitmaps, OrTermsSplitAtTopLevelOrsOnly) {
    const std::pair<const char*, std::vector<const char*>> cases[] = {
        {"PBA5 = \"14\"", {"PBA5 = \"14\""}},
        {"Elht15 = \"1\" or elht25 = \"1\"  or elcool5=\"1\" or elwatr5 = \"1\" ",
         {"Elht15 = \"1\" ", " elht25 = \"1\"  ", " elcool5=\"1\" ", " elwatr5 = \"1\" "}},
        {"WLCNS5 = \"02\" or WLCNS5 Between \"07\" and \"16\"",
         {"WLCNS5 = \"02\" ", " WLCNS5 Between \"07\" and \"16\""}},
        {"a = 1 OR (b = 2 or c = 3)", {"a = 1 ", " (b = 2 or c = 3)"}},
        {"a = \"x or y\" or b = 'p or q'", {"a = \"x or y\" ", " b = 'p or q'"}},
        {"[or] = 1 or [a or b] = 2", {"[or] = 1 ", " [a or b] = 2"}},
        {"color = 1 or order5 = 2 or ore = 3", {"color = 1 ", " order5 = 2 ", " ore = 3"}},
        {"a = \"say \"\"or\"\"\" or b = 1", {"a = \"say \"\"or\"\"\" ", " b = 1"}},
        {"case when a or b then 1 end = 1 or c = 2", {"case when a or b then 1 end = 1 or c = 2"}},
        {"TRG5 = \"2\" AND VAV5 = \"2\"", {"TRG5 = \"2\" AND VAV5 = \"2\""}},
    };
    for (const auto& [in, want] : cases) {
        QStringList expected;
        for (const char* w : want)
            expected << QString::fromLatin1(w);
        EXPECT_EQ(orTerms(QString::fromLatin1(in)), expected) << in;
    }
}

// The stop is requested before the build starts, so the outcome does not depend on timing. The
// build must throw instead of returning bitmaps that are only partly filled.
TEST(Bitmaps, AStopRequestedBeforehandCancels) {
    const auto store = SurveyStore::load(test::bundledDatabase());
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(BoxBitmaps::build(*store, {stop.get_token()}), Cancelled);
}

} // namespace
