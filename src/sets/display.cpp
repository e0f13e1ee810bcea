/*
 * Puts a stored set on screen: its record is read once, then the criteria, the panel boxes, two
 * fuel grids, the lighting grid and the chart are filled from it, and the store and trash controls
 * follow its building count. Steps mostly run in their own silent() call, so each box or cell is
 * worked out separately. Order matters, since later steps read back panel text written earlier.
 * The description handed to setShown() comes last, and reselectShown() relies on it when a later
 * set cannot be read.
 */
#include "sets/display.h"

#include "core/database.h"
#include "core/numfmt.h"
#include "core/smallsets.h"
#include "core/surveyfile.h"
#include "criteria/composer.h"
#include "criteria/rules.h"
#include "graphs/selector.h"
#include "sets/record.h"
#include "sets/restore.h"

#include <memory>
#include <optional>

namespace kesta {

namespace {

using Value = MaybeNumber;

/// A stored number; no value (Null or no record) is nullopt.
Value stored(const std::optional<Snapshot>& rec, const char* column) {
    // A missing record throws, which abandons the caller's whole step; only a column without a
    // number comes back as nullopt.
    if (!rec)
        throw Error(QStringLiteral("No current record."));
    return rec->maybeNumber(QString::fromLatin1(column));
}

// No value gives empty text, so the cell stays blank instead of showing 0.
QString plain(Value v) {
    return v ? plainNumber(*v) : QString();
}

struct FuelRow {
    int row;
    const char* column;
};
// The position in this array is also the index into SetFigures::consumption, so reordering changes
// both.
constexpr FuelRow kConsumption[] = {{1, "PrimaryElec"}, {2, "siteElec"}, {3, "ng"}, {4, "fk"},
                                    {5, "st"},          {6, "hw"},       {7, "mf"}};
// Rows start at 2, so fillFuelGrid() leaves row 1 of this grid alone. Indexes therefore run one
// behind consumption: elexp is expenditure[0], while siteElec is consumption[1].
constexpr FuelRow kExpenditures[] = {{2, "elexp"}, {3, "ngexp"}, {4, "fkexp"},
                                     {5, "stexp"}, {6, "hwexp"}, {7, "mfexp"}};
struct LightRow {
    const char* blds;
    const char* sf;
};
// Entry i fills row i + 1 of the lighting grid and index i of the lighting figures. The display
// loop has its own bound of 5, to be changed together with this list.
constexpr LightRow kLighting[] = {{"bulbsblds", "bulbsf"},
                                  {"fluorblds", "fluorsf"},
                                  {"compactblds", "compactsf"},
                                  {"hidsblds", "hidsf"},
                                  {"otherblds", "othersf"}};

/// Fills a fuel grid column by column, column 1 for all rows first. `sqftFactor` is 1000 in
/// the consumption grid and 1 in the expenditures grid.
template <size_t N>
void fillFuelGrid(MainState& st, int g, const FuelRow (&rows)[N],
                  const std::optional<Snapshot>& rec, double sqftFactor) {
    Grid& grid = st.grid(g);
    for (int col = 1; col <= 4; ++col)
        for (const FuelRow& r : rows)
            silent([&] {
                const Value x = stored(rec, r.column);
                Value v;
                switch (col) {
                case 1:
                    v = x;
                    break;
                case 2:
                    v = times(quotient(x, stored(rec, "nblds")), 1000);
                    break;
                case 3:
                    // With x = 30 and sqft = 600 the quotient is 0.05: the consumption grid gets
                    // 50 from it, the expenditures grid 0.05.
                    v = times(quotient(x, stored(rec, "sqft")), sqftFactor);
                    break;
                default:
                    v = times(quotient(x, stored(rec, "nworkers")), 1000);
                    break;
                }
                // Reached only when the reads above succeed; if one throws, the cell keeps the
                // text it had.
                grid.setCell(r.row, col, format(v, Fmt::Two));
            });
}

/// The stored totals of the record as numbers.
SetFigures storedFigures(const Snapshot& rec) {
    SetFigures f;
    auto number = [&](const char* column) -> MaybeNumber {
        MaybeNumber v;
        // v is declared outside the silent step, so a failed read leaves that one figure empty and
        // the others are still read.
        silent([&] { v = rec.maybeNumber(QString::fromLatin1(column)); });
        return v;
    };
    f.buildings = number("nblds");
    f.surveyed = number("bldcount");
    f.workers = number("nworkers");
    f.floorspace = number("sqft");
    for (size_t i = 0; i < std::size(kConsumption); ++i)
        f.consumption[i] = number(kConsumption[i].column);
    for (size_t i = 0; i < std::size(kExpenditures); ++i)
        f.expenditure[i] = number(kExpenditures[i].column);
    for (size_t i = 0; i < std::size(kLighting); ++i) {
        f.lightingBuildings[i] = number(kLighting[i].blds);
        f.lightingFloorspace[i] = number(kLighting[i].sf);
    }
    return f;
}

ShownSet shownSet(const Context& ctx, ShownSet::Kind kind) {
    ShownSet s;
    s.kind = kind;
    s.boxes = ctx.st.boxes;
    // Composed from the copy just taken, so clause and boxes always describe the same criteria.
    s.clause = composition(s.boxes)->clause;
    s.file = ctx.databasePath();
    s.fileGeneration = ctx.file ? ctx.file->generation() : 0;
    return s;
}

/// Selects again, without displaying it, the entry of the set on screen; none when it is not
/// in the list.
void reselectShown(MainState& st) {
    // The row is looked up first; the name serves only when no row is known or the list has no
    // rows. A known row missing from the list gives -1 without trying the name.
    int entry = -1;
    if (st.shownRow() >= 0 && !st.listRows().isEmpty())
        entry = static_cast<int>(st.listRows().indexOf(st.shownRow()));
    else if (st.shown().kind == ShownSet::Kind::Stored)
        entry = static_cast<int>(st.listEntries().indexOf(st.shownName()));
    st.setListSelected(entry);
}

} // namespace

void displayStoredSet(Context& ctx) {
    MainState& st = ctx.st;
    if (st.starting)
        return;
    // Held by pointer so that it can be ended early, before a message or the final steps.
    std::unique_ptr<Hourglass> pointer;
    silent([&] { pointer = std::make_unique<Hourglass>(st); });
    // A file changed outside the program is taken in before its set is read.
    if (ctx.file)
        ctx.file->check();

    // The record is read once. A set that cannot be read at all (no file, no row) would fail
    // every step below: it is reported once, and the set shown before stays on screen.
    const QString name = st.listSelectedText();
    std::optional<Snapshot> rec;
    try {
        rec = listedSet(ctx, st.listSelected());
    } catch (const std::exception& e) {
        pointer.reset();
        ctx.user.message(QStringLiteral("setchex"), errorText(e));
        reselectShown(st);
        return;
    }
    // Stays false if setchex() throws, and is passed on with the shown set.
    bool criteriaRead = false;
    silent([&] { criteriaRead = setchex(ctx, *rec); });

    auto panel = [&](PanelBox b, const char* column, Fmt f) {
        silent([&] { st.setPanel(b, format(stored(rec, column), f)); });
    };
    panel(PanelBox::nbuildings, "nblds", Fmt::One);
    panel(PanelBox::bldcount, "bldcount", Fmt::Whole);
    panel(PanelBox::nworkers, "nworkers", Fmt::Whole);
    panel(PanelBox::floorspace, "sqft", Fmt::Whole);

    // Read back from the box just filled, so the lighting percentages rest on the floorspace as
    // displayed, not on the stored figure. This must follow the floorspace panel.
    Value shownFloorspace;
    silent([&] { shownFloorspace = shownValue(st.panel(PanelBox::floorspace)); });
    silent([&] {
        st.setPanel(PanelBox::floorspaceperbld,
                    format(quotient(stored(rec, "sqft"), stored(rec, "nblds")), Fmt::One));
    });
    silent([&] {
        st.setPanel(
            PanelBox::floorspaceperworker,
            format(times(quotient(stored(rec, "sqft"), stored(rec, "nworkers")), 1000), Fmt::One));
    });

    fillFuelGrid(st, 0, kConsumption, rec, 1000);
    silent([&] { st.grid(0).setCell(0, 0, name); });
    fillFuelGrid(st, 1, kExpenditures, rec, 1);
    silent([&] { st.grid(1).setCell(0, 0, name); });

    Grid& light = st.grid(2);
    for (int r = 0; r < 5; ++r) {
        const LightRow& l = kLighting[r];
        silent([&] { light.setCell(r + 1, 1, plain(stored(rec, l.blds))); });
        silent([&] { light.setCell(r + 1, 2, plain(stored(rec, l.sf))); });
        silent([&] {
            light.setCell(
                r + 1, 3,
                format(times(quotient(stored(rec, l.sf), shownFloorspace), 100), Fmt::One));
        });
    }
    silent([&] { light.setCell(0, 0, name); });

    silent([&] { redrawSelectedChart(ctx); });
    silent([&] {
        // The comparison is strict: a count equal to kDisplayTooFew is still too few, so storing
        // is off and the trash shows.
        const bool enough = shownValue(st.panel(PanelBox::bldcount)) > kDisplayTooFew;
        st.setTrashVisible(!enough);
        st.setStoreEnabled(enough);
    });
    pointer.reset();
    for (int tab = 0; tab < kCriteriaTabs; ++tab)
        silent([&] { refreshmarker(st, tab); });
    // Taken after setchex() has run, so it copies the boxes as they stand once the record's
    // criteria have been handled.
    ShownSet shown = shownSet(ctx, ShownSet::Kind::Stored);
    shown.name = name;
    shown.row = rec->field(u"rowid").toLongLong();
    shown.figures = storedFigures(*rec);
    shown.criteriaRead = criteriaRead;
    st.setShown(std::move(shown));
}

// Leaves the panel boxes and grids untouched; only the chart, the controls, the markers and the
// shown set change, with storing off as for a set that is too small.
void displayNoStoredSet(Context& ctx) {
    MainState& st = ctx.st;
    if (st.starting)
        return;
    Hourglass pointer(st);
    silent([&] { redrawSelectedChart(ctx); });
    st.setTrashVisible(true);
    st.setStoreEnabled(false);
    for (int tab = 0; tab < kCriteriaTabs; ++tab)
        silent([&] { refreshmarker(st, tab); });
    st.setShown(shownSet(ctx, ShownSet::Kind::None));
}

} // namespace kesta
