/*
 * Turns the ticked boxes of a Criteria into a WHERE clause and into the summing statement over
 * main that carries it. clauseParts() first reduces the boxes to one list per restricting group,
 * and compose() writes the text from those lists. composition() keeps the latest results in a ring
 * behind a mutex, so boxes still found there are not composed again; makesql() and showSql() get
 * their text through it. Within a non-fuel group boxes are joined by OR and the groups by AND;
 * fuel groups work the other way round.
 */
#include "criteria/composer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>

namespace kesta {
namespace {

const char* const kHead = "Select sum([elbtu5]) as electot, "
                          "sum([ngbtu5]) as ngtot, "
                          "sum([fkbtu5]) as fktot, "
                          "sum([stbtu5]) as sttot, "
                          "sum([hwbtu5]) as hwtot, "
                          "sum([mfbtu5]) as mftot, "
                          "sum([sqft5]) as sqfttot, "
                          "sum([nwker5]) as nwkertot, "
                          "sum([adjwt5]) as wttot, "
                          "sum([n]) as nblds, "
                          "sum([bulbsf]) as totbulbsf, "
                          "sum([bulbs])  as totbulbs, "
                          "sum([fluorsf]) as totfluorsf, "
                          "sum([fluors])  as totfluors, "
                          "sum([cflrsf]) as totcflrsf, "
                          "sum([cflrs])  as totcflrs, "
                          "sum([hidsf]) as tothidsf, "
                          "sum([hids])  as tothids, "
                          "sum([otltsf]) as tototltsf, "
                          "sum([otlts])  as tototlts, "
                          "sum([elExp])  as elExptot, "
                          "sum([ngExp])  as ngExptot, "
                          "sum([fkExp])  as fkExptot, "
                          "sum([stExp])  as stExptot, "
                          "sum([hwExp])  as hwExptot ";

bool on(const Criteria& b, G g, int i) {
    return b.state(g, i) != 0;
}

/// How a code group writes its codes: the field of the first term, the joiner of later ones,
/// and the code of box i (i + offset, with a leading "0" when offset is set).
struct CodeField {
    G group;
    const char* first;
    const char* joiner;
    bool quoted;
    int offset;
};

const CodeField kCodeFields[] = {
    {G::Theyr, "[yrconc5] = ", " OR [YRCONC5] = ", false, 0},
    {G::theRegion, "[region5] = ", " OR [REGION5] = ", true, 0},
    {G::zone, "[climate5] = ", " OR [CLIMATE5] = ", true, 0},
    {G::thesize, "[sqftc5] = ", " OR [sqftc5] = ", true, 1},
};

const CodeField* codeField(G g) {
    for (const CodeField& f : kCodeFields)
        if (f.group == g)
            return &f;
    return nullptr;
}

// Box 3 of thesize becomes "04": the offset gives 4, the zero goes in front, then the quotes go
// round both. Box 3 of Theyr stays a bare 3.
QString code(const CodeField& f, int i) {
    QString c = QString::number(i + f.offset);
    if (f.offset)
        c.prepend(QLatin1Char('0'));
    if (f.quoted)
        c = QLatin1Char('"') + c + QLatin1Char('"');
    return c;
}

// The non-fuel groups in the order the clause joins them.
const G kAssembly[] = {G::Theyr, G::theRegion, G::PBA,   G::thesize, G::zone,  G::roof, G::Material,
                       G::ac,    G::HeatEquip, G::bulbs, G::special, G::owner, G::DSM};

/// The ticked boxes of a code or predicate group from box 1 on; nullopt when its any box
/// leaves the group unrestricted.
std::optional<std::vector<int>> restriction(const Criteria& b, G g) {
    const GroupDef& d = groupDef(g);
    if (on(b, d.anyGroup, d.anyIndex))
        return std::nullopt;
    std::vector<int> boxes;
    for (int i = std::max(1, d.first); i <= d.last; ++i)
        if (on(b, g, i))
            boxes.push_back(i);
    // An empty list is not the same as nullopt: the any box is off, yet nothing is ticked in its
    // place. ClauseParts::valid() reports that case.
    return boxes;
}

/// The ticked boxes of a fuel-use group; nullopt when the group does not restrict: `Fuels`
/// box 0 ticked, or a condition shorter than 3 characters (no box ticked).
std::optional<std::vector<int>> fuelRestriction(const Criteria& b, G g) {
    if (on(b, G::Fuels, 0))
        return std::nullopt;
    std::vector<int> boxes;
    qsizetype length = 0;
    for (int i = 0; i <= 4; ++i)
        if (on(b, g, i)) {
            // Counts the text fuelCondition() will write, short of its closing bracket: 1 for the
            // opening bracket, 5 for each " AND ".
            length += (boxes.empty() ? 1 : 5) + predicate(g, i).size();
            boxes.push_back(i);
        }
    if (length < 3)
        return std::nullopt;
    return boxes;
}

// Each piece ends in " AND " so that pieces can be strung together; compose() cuts the last one
// off. Boxes 1 and 3 of thesize give ([sqftc5] = "02" OR [sqftc5] = "04"), and two predicates p
// and q give ((p OR q)).
QString groupPiece(const GroupCondition& c) {
    QString cond;
    if (const CodeField* f = codeField(c.group)) {
        for (int i : c.boxes)
            cond += (cond.isEmpty() ? QString() : QLatin1String(f->joiner)) + code(*f, i);
        return QLatin1Char('(') + QLatin1String(f->first) + cond + QStringLiteral(") AND ");
    }
    for (int i : c.boxes)
        cond +=
            (cond.isEmpty() ? QStringLiteral("(") : QStringLiteral(" OR ")) + predicate(c.group, i);
    return QLatin1Char('(') + cond + QStringLiteral(")) AND ");
}

// Gives (p AND q) for predicates p and q. The opening bracket comes with the first box, so the
// list must not be empty; fuelRestriction() returns nullopt rather than an empty one.
QString fuelCondition(const GroupCondition& c) {
    QString cond;
    for (int i : c.boxes)
        cond += (cond.isEmpty() ? QStringLiteral("(") : QStringLiteral(" AND ")) +
                predicate(c.group, i);
    return cond + QLatin1Char(')');
}

} // namespace

bool ClauseParts::valid() const {
    return std::all_of(groups.begin(), groups.end(),
                       [](const GroupCondition& c) { return !c.boxes.empty(); });
}

ClauseParts clauseParts(const Criteria& b) {
    ClauseParts parts;
    for (G g : kAssembly)
        if (auto boxes = restriction(b, g))
            parts.groups.push_back({g, std::move(*boxes)});
    for (G g : {G::Electricity, G::Gas, G::Oil})
        if (auto boxes = fuelRestriction(b, g))
            parts.fuels.push_back({g, std::move(*boxes)});
    return parts;
}

// The empty text answers a group that writes no codes, box 0 and below, and a box past the group's
// last.
QString codeComparison(G g, int index) {
    const CodeField* f = codeField(g);
    if (!f || index < 1 || index > groupDef(g).last)
        return QString();
    return QLatin1String(f->first) + code(*f, index);
}

namespace {

std::atomic<std::uint64_t> g_compositions{0};

std::shared_ptr<const Composition> compose(const Criteria& b) {
    auto out = std::make_shared<Composition>();
    out->parts = clauseParts(b);
    const ClauseParts& parts = out->parts;
    QString clause = QStringLiteral("WHERE (");
    for (const GroupCondition& c : parts.groups)
        clause += groupPiece(c);
    // Two fuel groups with conditions (p) and (q) give (((p)) OR ((q))). The outermost pair keeps
    // the OR from reaching into the groups joined by AND before it.
    for (size_t k = 0; k < parts.fuels.size(); ++k)
        clause += (k == 0 ? QStringLiteral("((") : QStringLiteral(" OR (")) +
                  fuelCondition(parts.fuels[k]) + QLatin1Char(')');
    if (!parts.fuels.empty())
        clause += QLatin1Char(')');
    // True only when groups restrict and no fuel does. Five characters go, as the space before AND
    // belongs to the joiner too.
    if (clause.endsWith(QLatin1String("AND ")))
        clause.chop(5);
    clause += QLatin1Char(')');

    out->statement = QLatin1String(kHead) + QStringLiteral(" FROM main ");
    // With nothing restricted the clause is "WHERE ()", 8 characters, which is no valid SQL, so
    // the statement goes without it.
    if (clause.size() > 10)
        out->statement += clause;
    // Moved only now, as the statement above still needed the text.
    out->clause = std::move(clause);
    ++g_compositions;
    return out;
}

// The boxes on screen, the set shown and a few sets a window compares: more than enough.
constexpr size_t kRecent = 16;

struct Recent {
    struct Entry {
        std::uint64_t version = 0;
        Criteria states;
        std::shared_ptr<const Composition> composition;
    };
    std::mutex mutex;
    std::array<Entry, kRecent> entries;
    size_t next = 0;

    // The caller holds the mutex. The slot overwritten is the one filled longest ago, however
    // often it has been found since.
    void add(const Criteria& b, std::shared_ptr<const Composition> c) {
        Entry& e = entries[next];
        e.version = b.version();
        e.states = b;
        e.states.changed = nullptr;
        e.composition = std::move(c);
        next = (next + 1) % kRecent;
    }
};

Recent& recent() {
    static Recent r;
    return r;
}

} // namespace

std::shared_ptr<const Composition> composition(const Criteria& b) {
    const std::uint64_t version = b.version();
    Recent& r = recent();
    {
        const std::lock_guard lock(r.mutex);
        // Unused slots have version 0 and no composition, so the pointer is tested before the
        // version counts.
        for (const Recent::Entry& e : r.entries)
            if (e.composition && e.version == version)
                return e.composition;
        for (const Recent::Entry& e : r.entries)
            if (e.composition && e.states.sameStates(b)) {
                std::shared_ptr<const Composition> c = e.composition;
                // Equal boxes under another version share the composition; entering them under
                // their own version lets the next lookup end in the first loop.
                r.add(b, c);
                return c;
            }
    }
    // Composed outside the lock, so other lookups need not wait. Two threads may then compose the
    // same boxes, which costs a slot but gives equal text. The criteria must not change during the
    // call, as add() reads them again after compose().
    std::shared_ptr<const Composition> c = compose(b);
    const std::lock_guard lock(r.mutex);
    r.add(b, c);
    return c;
}

std::uint64_t compositionsMade() {
    return g_compositions;
}

QString makesql(const Criteria& b, QStringView form) {
    const std::shared_ptr<const Composition> c = composition(b);
    // Any form other than exactly "short" gives the whole statement.
    return form == u"short" ? c->clause : c->statement;
}

void showSql(Context& ctx) {
    const QString clause = makesql(ctx.st, u"short");
    QString text;
    if (clause.size() > 9)
        text = QStringLiteral("The current set of buildings is defined by the following 'Where' "
                              "clause:\r\n\r\n") +
               clause;
    else
        text = QStringLiteral("The current 'Where' clause includes all buildings.  No dimensions "
                              "have been selected.");
    ctx.user.message(QStringLiteral("Where Clause Definition"), text);
    // The message shows the clause alone, while the clipboard gets the full statement, ready to
    // run.
    ctx.user.setClipboard(makesql(ctx.st, u"long"));
}

} // namespace kesta
