/*
 * Works out the average building of the set the boxes describe and leaves its measures as texts in
 * the envelope state. showEnvelope puts the statement on the clipboard and into a survey question,
 * then derives the figures from the one snapshot that answers it. Its steps share R, H and A, so
 * their order matters: the volume needs roof and height, the ratio all three.
 */
#include "tools/envelope.h"

#include "core/answers.h"
#include "core/names.h"
#include "core/numfmt.h"
#include "core/surveyschema.h"
#include "criteria/composer.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace kesta {
namespace {

const QString kTitle = QStringLiteral("getevelopeerr");

// Rounds to the nearest integer, halves to the even neighbour, into an integer of the given
// width; a value that does not fit is an overflow.
template <class Int> Int roundTo(double v) {
    const double r = std::nearbyint(v);
    // Tested after rounding and before the cast, which is undefined for a value out of range. In
    // 16 bits 32767.4 becomes 32767 and passes, while 32767.5 becomes 32768 and throws.
    if (!std::isfinite(r) || r < double(std::numeric_limits<Int>::min()) ||
        r > double(std::numeric_limits<Int>::max()))
        throw Error(QStringLiteral("Overflow"));
    return static_cast<Int>(r);
}

std::int32_t product32(std::int64_t a, std::int64_t b) {
    const std::int64_t p = a * b;
    if (p < std::numeric_limits<std::int32_t>::min() ||
        p > std::numeric_limits<std::int32_t>::max())
        throw Error(QStringLiteral("Overflow"));
    return static_cast<std::int32_t>(p);
}

QString glassClass(int c) {
    switch (c) {
    case 1:
        return QStringLiteral("25% or less");
    case 2:
        return QStringLiteral("25% to 50%");
    case 3:
        return QStringLiteral("51% to 75%");
    case 4:
        return QStringLiteral("more than 75%");
    default:
        return QStringLiteral("Unknown");
    }
}

} // namespace

QString envelopeStatement(const Criteria& boxes) {
    QString clause = makesql(boxes, u"short");
    // A clause of nine characters or fewer is replaced, not extended, so the envelope condition
    // applies either way.
    if (clause.size() > 9)
        clause += QStringLiteral(" AND ") + kEnvelopeCondition;
    else
        clause = QStringLiteral(" Where ") + kEnvelopeCondition;
    return QStringLiteral("Select (sum([glsspc5])/sum([adjwt5])) as glass, "
                          "(sum([nfloor5])/sum([adjwt5])) as stories, "
                          "(sum([bldlen5])/sum([adjwt5])) as len, "
                          "(sum([bldwid5])/sum([adjwt5])) as wid from main ") +
           clause;
}

void showEnvelope(Context& ctx) {
    MainState& st = ctx.st;
    EnvelopeState& e = st.envelope;
    // Each step is trapped on its own; a failure restores the pointer and the tool goes on.
    auto step = [&](auto&& body) {
        try {
            body();
        } catch (const std::exception& ex) {
            st.setHourglass(false);
            ctx.user.message(kTitle, errorText(ex));
        }
    };

    // Working values start at zero, as the tool's variables do when a step that sets them fails.
    QString statement;
    Snapshot snap;
    std::int32_t R = 0, A = 0;
    std::int16_t H = 0;

    step([&] { st.setHourglass(true); });
    step([&] { statement = envelopeStatement(st.boxes); });
    step([&] { ctx.user.setClipboard(statement); });
    step([&] {
        SurveyQuestion q;
        q.kind = SurveyQuestion::Kind::Envelope;
        q.boxes = st.boxes;
        q.boxes.changed = nullptr;
        q.statement = statement;
        snap = surveyResult(ctx, q);
        snap.moveFirst();
    });
    step([&] { e.loaded = true; });
    step([&] {
        e.thelabel = QStringLiteral("Average Building Envelope for the \"") +
                     displayName(st.listSelectedText()) + QStringLiteral("\" Set");
    });
    step([&] {
        // All three are rounded before a text is written, so an overflow in one leaves all three
        // texts as they were.
        const auto L = roundTo<std::int16_t>(snap.number(u"len"));
        const auto W = roundTo<std::int16_t>(snap.number(u"wid"));
        const auto S = roundTo<std::int16_t>(snap.number(u"stories"));
        e.length = QString::number(L) + QStringLiteral(" ft");
        e.wideness = QString::number(W) + QStringLiteral(" ft");
        e.Stories = QString::number(S);
    });
    step([&] {
        // Taken from the unrounded sides, so it can differ from the product of those shown: 100.4
        // by 50.4 shows 100 ft and 50 ft, but a roof of 5060 sqft.
        R = roundTo<std::int32_t>(snap.number(u"len") * snap.number(u"wid"));
        e.Roof = format(R, Fmt::Whole) + QStringLiteral(" sqft");
    });
    // Ten feet to a floor: 2.34 floors make H 23.
    step([&] { H = roundTo<std::int16_t>(10.0 * snap.number(u"stories")); });
    step([&] { e.Volume = format(product32(R, H), Fmt::Whole) + QStringLiteral(" cuft"); });
    step([&] {
        A = roundTo<std::int32_t>(2.0 * H * snap.number(u"wid") + 2.0 * H * snap.number(u"len"));
        e.TotalWall = format(A, Fmt::Whole) + QStringLiteral(" sqft");
    });
    step([&] {
        const double volume = product32(R, H);
        // A failed roof or height step leaves its zero here, and floating-point division would not
        // throw by itself.
        if (volume == 0)
            throw Error(QStringLiteral("Division by zero"));
        // With the sides above and H 23, A is 6937 and the volume 116380: the share is 11997 /
        // 116380, about 10.31 percent, and the text shows its inverse, about 9.7. Adding in double
        // keeps the sum from overflowing 32 bits.
        const double share = (double(A) + R) / volume * 100.0;
        if (share == 0)
            throw Error(QStringLiteral("Division by zero"));
        e.ratio = QStringLiteral("1 to ") + format(100.0 / share, Fmt::Plain);
    });
    step([&] { e.Glass = glassClass(roundTo<std::int16_t>(snap.number(u"glass"))); });
    step([&] {
        e.visible = true;
        st.windowsUpdated();
    });
    st.setHourglass(false);
}

void closeEnvelope(Context& ctx) {
    ctx.st.envelope = EnvelopeState{};
    ctx.st.windowsUpdated();
}

} // namespace kesta
