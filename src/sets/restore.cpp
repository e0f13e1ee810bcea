#include "sets/restore.h"

#include "core/database.h"
#include "core/names.h"
#include "sets/record.h"

#include <optional>

namespace kesta {

namespace {

enum class Reading { Split, Digits, Walk };

struct Box {
    G group;
    int index;
};

/// One group restore routine: the boxes it unticks (an optional box, a range, an optional
/// box, in that order), the box that "0" ticks, the group the indices name, its reading and
/// the title of its messages.
struct RestoreRoutine {
    const char* column;
    std::optional<Box> before;
    G group;
    int from, to;
    std::optional<Box> after;
    Box zero;
    Reading reading;
    const char* title;
};

const RestoreRoutine kRoutines[] = {
    {"pbas", {}, G::PBA, 1, 14, Box{G::PBA, 0}, {G::PBA, 0}, Reading::Split, "setpbas"},
    {"yrs", {}, G::Theyr, 1, 11, Box{G::Theyr, 0}, {G::Theyr, 0}, Reading::Split, "setyrserr"},
    {"regs",
     {},
     G::theRegion,
     1,
     4,
     Box{G::theRegion, 0},
     {G::theRegion, 0},
     Reading::Digits,
     "setregs"},
    {"sizes",
     {},
     G::thesize,
     0,
     8,
     Box{G::thesize, 0},
     {G::thesize, 0},
     Reading::Digits,
     "setsizes"},
    {"zones", {}, G::zone, 1, 5, Box{G::zone, 0}, {G::zone, 0}, Reading::Digits, "setregs"},
    {"cooling", {}, G::ac, 1, 8, Box{G::ac, 0}, {G::ac, 0}, Reading::Digits, "setcool"},
    {"electricity",
     Box{G::Fuels, 0},
     G::Electricity,
     0,
     4,
     {},
     {G::Electricity, 0},
     Reading::Digits,
     "setelec"},
    {"gas", Box{G::Fuels, 0}, G::Gas, 0, 4, {}, {G::Gas, 0}, Reading::Digits, "setgas"},
    {"oil", Box{G::Fuels, 0}, G::Oil, 0, 4, {}, {G::Oil, 0}, Reading::Digits, "setoil"},
    {"heating",
     {},
     G::HeatEquip,
     1,
     7,
     Box{G::HeatEquip, 0},
     {G::HeatEquip, 0},
     Reading::Digits,
     "setroofs"},
    {"walls",
     {},
     G::Material,
     1,
     6,
     Box{G::Material, 0},
     {G::Material, 0},
     Reading::Digits,
     "setregs"},
    {"roofs", {}, G::roof, 1, 7, Box{G::roof, 0}, {G::roof, 0}, Reading::Digits, "setroofs"},
    {"special",
     Box{G::special, 0},
     G::special,
     1,
     5,
     {},
     {G::special, 0},
     Reading::Walk,
     "setlights"},
    {"lights",
     Box{G::lighting, 0},
     G::bulbs,
     1,
     25,
     {},
     {G::lighting, 0},
     Reading::Walk,
     "setlights"},
    {"owner", {}, G::owner, 0, 4, Box{G::owner, 0}, {G::owner, 0}, Reading::Digits, "setowner"},
    {"dsms", {}, G::DSM, 1, 16, Box{G::DSM, 0}, {G::DSM, 0}, Reading::Split, "setdsm"},
};

const RestoreRoutine& routine(const QString& column) {
    for (const RestoreRoutine& r : kRoutines)
        if (column.compare(QLatin1String(r.column), Qt::CaseInsensitive) == 0)
            return r;
    throw Error(QStringLiteral("Item not found in this collection: ") + column);
}

/// The text of a bad part as a message quotes it: at most 60 characters.
QString quotedPart(QStringView part) {
    constexpr qsizetype kMost = 60;
    return QLatin1Char('"') +
           (part.size() > kMost ? part.left(kMost).toString() + QStringLiteral("...")
                                : part.toString()) +
           QLatin1Char('"');
}

/// What went wrong in one routine's run over a list: the first failure and how many parts
/// failed. A damaged list may hold thousands of bad parts; the user hears of it once.
struct Damage {
    int parts = 0;
    QString first;     // the first failure's description
    QString firstPart; // the part it came from, quoted
};

/// Ticks the box that `part` names; a part that names no box of the group is counted in
/// `damage` with the description a failing step gives, and ticks nothing.
void tick(Criteria& b, G g, QStringView part, Damage& damage) {
    bool ok = false;
    const int i = part.trimmed().toInt(&ok, 10);
    QString failure;
    if (!ok)
        failure = QStringLiteral("Type mismatch");
    else if (!groupDef(g).has(i))
        failure = QStringLiteral("Control array element '%1' doesn't exist").arg(i);
    else
        b.set(g, i, 1);
    if (failure.isEmpty())
        return;
    if (damage.parts++ == 0) {
        damage.first = failure;
        damage.firstPart = quotedPart(part);
    }
}

/// The parts of a damaged list as a message names them: the part the first failure came from
/// and how many more failed.
QString partsText(const Damage& damage) {
    QString text = QStringLiteral("part ") + damage.firstPart;
    if (damage.parts == 2)
        text += QStringLiteral(", and 1 more part");
    else if (damage.parts > 2)
        text += QStringLiteral(", and %1 more parts").arg(damage.parts - 1);
    return text;
}

/// One group restore routine over `list`: unticks its boxes, then ticks those the list names.
/// The parts that name no box are one failure of the routine, whatever their number.
Damage run(Criteria& b, const RestoreRoutine& r, const QString& list) {
    Damage damage;
    if (r.before)
        b.set(r.before->group, r.before->index, 0);
    for (int i = r.from; i <= r.to; ++i)
        b.set(r.group, i, 0);
    if (r.after)
        b.set(r.after->group, r.after->index, 0);

    // Every reading walks the list once, so even a list of a million characters is read at
    // once.
    const QStringView text(list);
    switch (r.reading) {
    case Reading::Split: {
        qsizetype from = 0;
        for (;;) {
            const qsizetype comma = text.indexOf(QLatin1Char(','), from);
            tick(b, r.group, text.mid(from, comma < 0 ? -1 : comma - from), damage);
            if (comma < 0)
                break;
            from = comma + 1;
        }
        break;
    }
    case Reading::Digits:
        for (qsizetype pos = 0; pos < text.size(); pos += 2)
            tick(b, r.group, text.mid(pos, 1), damage);
        break;
    case Reading::Walk: {
        if (list == QLatin1String("0")) {
            b.set(r.zero.group, r.zero.index, 1);
            break;
        }
        // One round per odd position, as many as a list of one-digit indices would need. Once
        // no comma is left, the surplus rounds would only tick the last box again.
        qsizetype from = 0;
        for (qsizetype pos = 0; pos < text.size(); pos += 2) {
            const qsizetype comma = text.indexOf(QLatin1Char(','), from);
            if (comma < 0) {
                tick(b, r.group, text.mid(from), damage);
                break;
            }
            tick(b, r.group, text.mid(from, comma - from), damage);
            from = comma + 1;
        }
        break;
    }
    }
    return damage;
}

} // namespace

void restoreGroup(Context& ctx, const QString& column, const QString& list) {
    const RestoreRoutine& r = routine(column);
    const Damage damage = run(ctx.st.boxes, r, list);
    if (damage.parts > 0)
        ctx.user.message(QLatin1String(r.title),
                         QStringLiteral("The stored criteria of %1 are damaged: %2 (list %3, %4).")
                             .arg(displayName(ctx.st.listSelectedText()), damage.first,
                                  QLatin1String(r.column), partsText(damage)));
}

std::vector<UnreadColumn> restoreStoredCriteria(Criteria& b, const Snapshot& rec) {
    std::vector<UnreadColumn> unread;
    const auto failed = [&](const char* column, const QString& why) {
        unread.push_back({QLatin1String(column), why});
    };
    // A fuel use column without a value leaves its group as it is.
    const auto restore = [&](const char* column, bool nullLeavesGroup = false) {
        QString list;
        try {
            if (nullLeavesGroup && rec.isNull(QString::fromLatin1(column)))
                return;
            list = rec.text(QString::fromLatin1(column));
        } catch (const std::exception& e) {
            failed(column, errorText(e));
            return;
        }
        const Damage damage = run(b, routine(QLatin1String(column)), list);
        if (damage.parts > 0)
            failed(column,
                   damage.first + QStringLiteral(" (") + partsText(damage) + QLatin1Char(')'));
    };
    for (const char* c : {"pbas", "yrs", "regs", "sizes", "zones", "cooling"})
        restore(c);

    QString fuel;
    bool fuelRead = false;
    try {
        fuel = rec.text(u"fuel");
        fuelRead = true;
    } catch (const std::exception& e) {
        failed("fuel", errorText(e));
    }
    if (fuelRead) {
        for (int i = 0; i <= 4; ++i)
            for (G g : {G::Electricity, G::Gas, G::Oil})
                b.set(g, i, 0);
        if (fuel == QLatin1String("0")) {
            for (const char* c : {"electricity", "gas", "oil"})
                restore(c, true);
        } else {
            b.set(G::Fuels, 0, 1);
        }
    }

    for (const char* c : {"heating", "walls", "roofs", "special", "lights", "owner", "dsms"})
        restore(c);
    return unread;
}

QString unreadColumnsText(const QString& setName, const std::vector<UnreadColumn>& unread) {
    const QString set = setName.isEmpty()
                            ? QStringLiteral("the building set without a name")
                            : QStringLiteral("the '%1' building set").arg(displayName(setName));
    QString text = QStringLiteral("Some stored criteria of %1 cannot be read, so their groups "
                                  "may not show what was stored:")
                       .arg(set);
    for (const UnreadColumn& u : unread)
        text += QStringLiteral("\r\n") + u.column + QStringLiteral(": ") + u.why;
    return text;
}

bool setchex(Context& ctx, const Snapshot& record) {
    if (ctx.st.starting)
        return true;
    const std::vector<UnreadColumn> unread = restoreStoredCriteria(ctx.st.boxes, record);
    if (!unread.empty())
        ctx.user.message(QStringLiteral("setchex"),
                         unreadColumnsText(ctx.st.listSelectedText(), unread));
    return unread.empty();
}

void setchex(Context& ctx) {
    if (ctx.st.starting)
        return;
    std::optional<Snapshot> rec;
    reported(ctx, QStringLiteral("setchex"), [&] { rec = listedSet(ctx, ctx.st.listSelected()); });
    if (rec)
        setchex(ctx, *rec);
}

Criteria storedCriteria(const Snapshot& record) {
    Criteria b;
    restoreStoredCriteria(b, record);
    return b;
}

} // namespace kesta
