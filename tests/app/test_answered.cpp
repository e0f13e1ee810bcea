// Show New Set, the charts and the envelope on the column store against the same routines on
// the engine: for random criteria, byte for byte the same texts on screen, the same charts,
// the same messages and the same stored "Untitled" row.
#include "app/evaluate.h"
#include "app/startup.h"
#include "core/database.h"
#include "core/runner.h"
#include "graphs/selector.h"
#include "support/fixture.h"
#include "survey/answers_fixture.h"
#include "survey/loaded.h"
#include "tools/envelope.h"

#include <QCoreApplication>
#include <bit>
#include <gtest/gtest.h>

using namespace kesta;
using namespace kesta::test;

namespace {

/// What a routine leaves behind to be compared: every text, chart and message.
QStringList screen(const MainState& st) {
    QStringList out = screenTexts(st);
    for (ChartId id : {ChartId::Graph1, ChartId::Graph2, ChartId::timegraph}) {
        const ChartModel& m = st.chart(id);
        out << m.title() << m.caption() << QString::number(m.kind()) << QString::number(m.visible())
            << QString::number(m.pointCount()) << QString::number(m.setCount());
        for (int p = 1; p <= m.pointCount(); ++p) {
            out << m.pointLabel(p) << m.legendText(p) << QString::number(m.colour(p));
            for (int s = 1; s <= m.setCount(); ++s)
                out << (m.hasValue(s, p)
                            ? QString::number(std::bit_cast<std::uint64_t>(m.value(s, p)))
                            : QStringLiteral("-"));
        }
    }
    const EnvelopeState& e = st.envelope;
    out << e.thelabel << e.Stories << e.length << e.wideness << e.TotalWall << e.Glass << e.Roof
        << e.Volume << e.ratio;
    return out;
}

QStringList prompts(const QueuedUser& u) {
    QStringList out;
    for (const QueuedUser::Prompt& p : u.prompts)
        out << p.title + QLatin1Char('|') + p.text;
    return out;
}

/// The stored "Untitled" row, every column but the row's identity.
QStringList untitled(const Context& ctx) {
    QStringList out;
    Snapshot s = Database::open(ctx).snapshot(
        QStringLiteral("Select * from sets where [setname] = ?"), {QStringLiteral("Untitled")});
    for (s.moveFirst(); !s.eof(); s.moveNext())
        for (const QString& c : s.columns()) {
            const QVariant v = s.field(c);
            out << c + QLatin1Char('=') + QString::fromLatin1(v.typeName()) + QLatin1Char(':') +
                       (v.typeId() == QMetaType::Double
                            ? QString::number(std::bit_cast<std::uint64_t>(v.toDouble()))
                            : v.toString());
        }
    return out;
}

/// A program started as kesta starts it, its statements answered by the engine or, once
/// loaded, by the column store.
struct Started {
    explicit Started(bool store) {
        if (store) {
            survey.load(p.ctx.databasePath());
            EXPECT_TRUE(Pending::waitAll(60000));
            EXPECT_TRUE(survey.ready());
            p.ctx.answers = &survey;
        }
        startup(p.ctx);
        // The texts Show New Set writes, before its store is displayed from the record.
        QObject::connect(&p.st, &MainState::shownChanged, &p.st, [this] {
            if (p.st.shown().kind == ShownSet::Kind::Evaluated)
                evaluated = screen(p.st);
        });
    }
    Program p;
    LoadedSurvey survey;
    QStringList evaluated;
};

TEST(Answered, RandomCriteriaShowTheSameTextsChartsAndStoredRows) {
    ensureCoreApplication();
    Started engine(false), store(true);
    Draws d(1992);
    int empty = 0, single = 0;
    for (int k = 0; k < 48; ++k) {
        const Criteria boxes = randomCriteria(d, k < 24 ? 20 : 50);
        const int type = k % 7, measure = d.below(8);
        const std::size_t records = store.survey.bitmaps()->select(boxes)->count();
        empty += records == 0;
        single += records == 1;
        for (Started* s : {&engine, &store}) {
            MainState& st = s->p.st;
            s->p.user.prompts.clear();
            s->evaluated.clear();
            for (const GroupDef& g : allGroups())
                for (const BoxDef& b : g.boxes)
                    st.boxes.set(g.id, b.index, boxes.state(g.id, b.index));
            selectCombo(s->p.ctx, 0, type);
            if (st.combo(2).entries.size() > measure)
                selectCombo(s->p.ctx, 2, measure);
            s->p.user.answer(QStringLiteral("yes")); // a small set is shown all the same
            showNewSet(s->p.ctx);
            s->p.user.answer(QStringLiteral("ok"));
            showEnvelope(s->p.ctx);
        }
        const std::string what =
            "case " + std::to_string(k) + " (" + std::to_string(records) + " records)";
        EXPECT_EQ(store.evaluated, engine.evaluated) << what;
        EXPECT_EQ(screen(store.p.st), screen(engine.p.st)) << what;
        EXPECT_EQ(prompts(store.p.user), prompts(engine.p.user)) << what;
        EXPECT_EQ(store.p.user.clipboardText, engine.p.user.clipboardText) << what;
        EXPECT_EQ(untitled(store.p.ctx), untitled(engine.p.ctx)) << what;
    }
    EXPECT_GT(empty, 0);
    EXPECT_GT(single, 0);
}

} // namespace
